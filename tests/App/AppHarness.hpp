#pragma once

// The application's documents over temporary folders and a virtual-time main queue, with a
// window system that records what the documents ask of it and alerts that answer from the test.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/KavriApp.hpp"
#include "App/WorkspaceDocuments.hpp"
#include "Model/ProjectDocument.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {

struct FakeWindows : DocumentWindowSystem {
    std::vector<Uuid> opened;
    std::vector<Uuid> raised;
    std::vector<Uuid> hidden;
    std::map<Uuid, std::vector<std::string>> titles;
    std::vector<Uuid> withSheet;
    int lastClosed = 0;
    void openWindow(WorkspaceDocuments& documents, const Uuid& id) override {
        opened.push_back(id);
        documents.attach(id);
    }
    void raiseWindow(const Uuid& id) override { raised.push_back(id); }
    void hideWindow(const Uuid& id) override { hidden.push_back(id); }
    void setWindowTitle(const Uuid& id, const std::string& title) override { titles[id].push_back(title); }
    bool hasAttachedSheet(const Uuid& id) const override {
        return std::find(withSheet.begin(), withSheet.end(), id) != withSheet.end();
    }
    void lastWindowClosed() override { ++lastClosed; }
};

// Every window's alerts: the answers are taken in order; without one the alert cannot be shown.
struct ScriptedAlerts : StoreInterfaceServices {
    std::shared_ptr<std::vector<std::size_t>> answers;
    std::shared_ptr<std::vector<std::string>> asked;
    std::string window;
    std::optional<std::size_t> runAlert(const AlertRequest& request) override {
        asked->push_back(window + ":" + request.message);
        if (answers->empty()) return std::nullopt;
        std::size_t answer = answers->front();
        answers->erase(answers->begin());
        return answer;
    }
};

// Records which window's playback was paused.
struct PauseLog : StoreTimelineServices {
    std::shared_ptr<std::vector<std::string>> log;
    std::string window;
    void pause(StudioStore&) override { log->push_back(window); }
};

struct TerminationLog : TerminationPresenter {
    std::vector<bool> replies;
    int notices = 0;
    int hides = 0;
    std::function<void()> quitNow;
    void replyToTermination(bool quit) override { replies.push_back(quit); }
    void showSavingNotice(std::function<void()> quit) override {
        ++notices;
        quitNow = std::move(quit);
    }
    void hideSavingNotice() override { ++hides; }
};

struct AppHarness {
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    FakeWindows windows;
    TerminationLog termination;
    std::shared_ptr<std::vector<std::size_t>> alertAnswers = std::make_shared<std::vector<std::size_t>>();
    std::shared_ptr<std::vector<std::string>> alertsAsked = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<std::string>> pauses = std::make_shared<std::vector<std::string>>();
    std::filesystem::path base = app.folders().applicationSupport / "Window Sessions";
    std::filesystem::path projects = app.folders().home / "Projects";
    std::unique_ptr<KavriApp> kavri;

    // `managedPrimary`: the main window keeps its projects in managed folders, as the installed
    // application does.
    explicit AppHarness(bool managedPrimary = false) { start(managedPrimary); }

    void start(bool managedPrimary = false) {
        kavri.reset();
        WorkspaceDocuments::Settings settings;
        settings.base = base;
        settings.projectRoot = projects;
        settings.defaults = &defaults;
        if (managedPrimary) settings.primary.projectRoot = projects;
        auto maker = [this](StudioStore::Options options, const Uuid& id) {
            auto alerts = std::make_shared<ScriptedAlerts>();
            alerts->answers = alertAnswers;
            alerts->asked = alertsAsked;
            alerts->window = id.toString().substr(0, 8);
            options.services.interface = alerts;
            auto timeline = std::make_shared<PauseLog>();
            timeline->log = pauses;
            timeline->window = alerts->window;
            options.services.timeline = timeline;
            return std::make_shared<StudioStore>(std::move(options));
        };
        kavri = std::make_unique<KavriApp>(windows, termination, maker, std::move(settings));
    }

    WorkspaceDocuments& documents() { return kavri->documents(); }
    StudioStore& store(std::size_t index) { return *documents().entries().at(index).store; }
    const Uuid& id(std::size_t index) { return documents().entries().at(index).id; }
    // The short name the window's services log under.
    std::string name(std::size_t index) { return id(index).toString().substr(0, 8); }

    // Runs due main-queue work and lets started autosaves finish their file work (an autosave
    // still waiting for its quiet period needs `seconds` to pass first).
    void settle(double seconds = 0) {
        if (seconds > 0) queue->advance(seconds);
        queue->runUntilIdle();
        auto saving = [this] {
            for (const auto& e : documents().entries())
                if (e.store->isAutosaveScheduled()) return true;
            return false;
        };
        while (saving()) {
            ASSERT_TRUE(queue->waitForWork()) << "an autosave never finished";
            queue->runUntilIdle();
        }
    }

    // An edit through the commit, as the title bar's rename makes it.
    static void rename(StudioStore& store, const std::string& name) {
        StudioProject edited = *store.project;
        edited.name = name;
        store.applyDocumentEdit(std::move(edited));
    }

    std::filesystem::path writeProject(const std::string& fileName, const std::string& projectName) {
        StudioProject project;
        project.name = projectName;
        project.workspace = Workspace::video;
        project.canvasWidth = 1920;
        project.canvasHeight = 1080;
        project.frameRate = 30;
        std::filesystem::create_directories(app.folders().home / "Documents");
        auto path = app.folders().home / "Documents" / fileName;
        ProjectDocument::write(project, path.string());
        return path;
    }
};

}  // namespace kavri::test
