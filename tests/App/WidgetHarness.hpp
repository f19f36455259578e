/*
 * Builds a StudioStore over recording fakes, so a view test can script the user's replies
 * beforehand and inspect the requests afterwards. ViewHarness hands the store shared pointers to
 * the fakes and keeps the same pointers, through which the test sets openChoice and answers or
 * reads alerts, imports and pauses. Replies must be in place before the action that asks for them.
 * A dialog that runs its own Qt event loop is answered by pressInNextModal, which has to be called
 * before the dialog opens.
 */
#pragma once

// Views over a store whose panels, alerts and neighbours answer from the test, on the offscreen
// platform and a virtual-time main queue. The application object exists for the whole program.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/ProjectDocument.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {

// openChoice is returned for each panel until the test changes it, while answers is used up one
// entry per alert.
struct AnsweringInterface : StoreInterfaceServices {
    std::vector<std::filesystem::path> openChoice;
    std::vector<OpenPanelOptions> openPanels;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::size_t> answers;
    std::vector<AlertRequest> alerts;
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions& o) override {
        openPanels.push_back(o);
        return openChoice;
    }
    void revealInFileManager(const std::filesystem::path& p) override { revealed.push_back(p); }
    // With answers {1, 2} the first alert returns 1, the second 2 and the third nullopt, so an
    // unscripted alert shows up only as an extra entry in alerts.
    std::optional<std::size_t> runAlert(const AlertRequest& a) override {
        alerts.push_back(a);
        if (answers.empty()) return std::nullopt;
        std::size_t answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

struct WatchedNeighbours : StoreDocumentServices {
    std::vector<std::vector<std::filesystem::path>> imports;
    void importMedia(StudioStore&, const std::vector<std::filesystem::path>& files, std::optional<Uuid>) override {
        imports.push_back(files);
    }
};

struct WatchedTimeline : StoreTimelineServices {
    int pauses = 0;
    int importCancels = 0;
    void pause(StudioStore&) override { ++pauses; }
    void cancelTimelineImportOperation(StudioStore&) override { ++importCancels; }
};

// Members are destroyed in reverse order, so the harness drops its store before the services,
// settings, queue and folders that store was built over.
struct ViewHarness {
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<AnsweringInterface> interface = std::make_shared<AnsweringInterface>();
    std::shared_ptr<WatchedNeighbours> neighbours = std::make_shared<WatchedNeighbours>();
    std::shared_ptr<WatchedTimeline> timeline = std::make_shared<WatchedTimeline>();
    std::shared_ptr<StudioStore> store;

    ViewHarness() { store = makeStore(); }

    // A store over the harness's services and settings; a second one is the application started again.
    std::shared_ptr<StudioStore> makeStore() {
        StudioStore::Options options;
        options.services.interface = interface;
        options.services.documents = neighbours;
        options.services.timeline = timeline;
        // The address is passed, not a copy, so stores made here share one set of settings and
        // must not use it after the harness is gone.
        options.defaults = &defaults;
        options.recoveryDirectory = app.folders().applicationSupport;
        options.restoresLastSession = false;
        return std::make_shared<StudioStore>(std::move(options));
    }

    std::filesystem::path writeProject(const std::string& fileName, const std::string& name,
                                       Workspace workspace = Workspace::video) {
        StudioProject project;
        project.name = name;
        project.workspace = workspace;
        project.canvasWidth = 1920;
        project.canvasHeight = 1080;
        project.frameRate = 30;
        auto path = app.folders().home / fileName;
        ProjectDocument::write(project, path.string());
        return path;
    }
};

// Answers the next modal dialog (a nested event loop) by pressing its button with this text.
inline void pressInNextModal(const QString& buttonText, std::shared_ptr<std::vector<QString>> seen = nullptr) {
    // The zero timer fires on the next event loop pass, normally the loop the dialog itself
    // starts. The captures are copies because the caller may have returned by then.
    QTimer::singleShot(0, [buttonText, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        // The press is used up even if no dialog is open yet; nothing arms it again.
        if (!modal) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && seen) seen->push_back(box->text());
        // The text must match exactly, including any mnemonic ampersand. Without a match nothing
        // is pressed and the dialog stays open.
        for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
            if (b->text() == buttonText) return b->click();
    });
}

}  // namespace kavri::test
