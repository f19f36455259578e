// The Premiere template bridge sheet with chosen files and a linked job, for review.

#include <QDir>

#include <filesystem>
#include <fstream>

#include "App/StudioView.hpp"
#include "Modules/MogrtBridge.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {
namespace {

// Creates the missing parent folders, replaces an existing file and returns the path, so that a
// call can stand inside MogrtFileReference::make. The unnamed stream closes at the end of its
// statement, so the file is complete on return.
std::filesystem::path written(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

}  // namespace

void addMogrtScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.switchWorkspace(Workspace::video);
        store.error = std::nullopt;
        const std::filesystem::path home = QDir::homePath().toStdString();
        const std::filesystem::path exchange = home / "Premiere 교환";
        MogrtBridgeJob job;
        job.id = Uuid::random();
        job.projectID = store.project->id;
        job.name = store.project->name.str();
        job.templateName = "하단 자막 바.mogrt";
        // The same path that the template loop below writes for its first name, so the job points
        // at a file that exists.
        job.originalTemplatePath = (home / "템플릿" / job.templateName).string();
        job.originalPresetPath = (home / "ProRes 4444 알파.epr").string();
        job.width = store.project->canvasWidth;
        job.height = store.project->canvasHeight;
        job.frameRate = store.project->frameRate;
        const std::filesystem::path folder = exchange / ("KAVRI-MOGRT-" + job.id.toString());
        // Creating the job's folder also creates the exchange folder above it; both are referenced
        // further down.
        written(folder / "job.json", json::writeDocument(json::encode(job)));

        MogrtBridge bridge(store.userDefaults());
        MogrtBridgeConfiguration c;
        for (const char* name : {"하단 자막 바.mogrt", "오프닝 타이틀.mogrt", "엔딩 크레딧.mogrt"})
            c.templates.push_back(MogrtFileReference::make(written(home / "템플릿" / name, "mogrt")));
        // The loop has just added three templates, so front() is valid, and it is the one the job
        // names.
        c.selectedTemplate = c.templates.front().id;
        c.preset = MogrtFileReference::make(written(job.originalPresetPath, "preset"));
        c.exchangeFolder = MogrtFileReference::make(exchange);
        c.lastJobFolder = MogrtFileReference::make(folder);
        bridge.configuration = c;
        // The bridge is a local that ends with this step. What the sheet can find afterwards is
        // what save() put into the store's user defaults, so it comes before the sheet is shown.
        bridge.save();
        if (StudioView* window = StudioView::of(store)) window->showingMogrtBridge = true;
    });
    // The switch to the video workspace may report the demo's missing media a moment later.
    steps.push_back([&store] { store.error = std::nullopt; });
    steps.push_back(shot("mogrt-bridge.png"));
    steps.push_back([&store] {
        if (StudioView* window = StudioView::of(store)) window->showingMogrtBridge = false;
    });
}

}  // namespace kavri::screenshots
