#pragma once

// A store with its real document operations (open, save, autosave, restore) over temporary
// folders and a virtual-time main queue; panels and alerts answer from the test.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/ProjectDocument.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Store/StudioStore.hpp"
#include "StoreHarness.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/MediaFixtures.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {

struct ScriptedInterface : StoreInterfaceServices {
    std::vector<std::filesystem::path> openChoice;
    std::optional<std::filesystem::path> saveChoice;
    std::optional<std::size_t> alertAnswer;
    std::vector<OpenPanelOptions> openPanels;
    std::vector<SavePanelOptions> savePanels;
    std::vector<AlertRequest> alerts;
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions& o) override {
        openPanels.push_back(o);
        return openChoice;
    }
    std::optional<std::filesystem::path> runSavePanel(const SavePanelOptions& o) override {
        savePanels.push_back(o);
        return saveChoice;
    }
    std::optional<std::size_t> runAlert(const AlertRequest& a) override {
        alerts.push_back(a);
        return alertAnswer;
    }
};

// Other windows, as the documents object would answer for them.
struct OtherWindows : StoreDocumentServices {
    std::vector<std::filesystem::path> shown;   // documents another window shows
    std::vector<std::filesystem::path> focused;
    bool focusWindowShowing(const std::filesystem::path& url, const StudioStore&) override {
        for (const auto& p : shown)
            if (p == url) {
                focused.push_back(url);
                return true;
            }
        return false;
    }
    bool isProjectFree(const std::filesystem::path& url, const StudioStore&) override {
        for (const auto& p : shown)
            if (p == url) return false;
        return true;
    }
};

struct SessionHarness {
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<ScriptedInterface> interface = std::make_shared<ScriptedInterface>();
    std::shared_ptr<OtherWindows> windows = std::make_shared<OtherWindows>();
    std::function<MediaAsset(const std::string&)> loader;
    double clockSeconds = 1000;
    std::filesystem::path recovery = app.folders().applicationSupport.parent_path() / "Window";
    std::filesystem::path media = app.folders().home / "Media";
    std::unique_ptr<StudioStore> store;
    // The window's preview scheduler, when a test plays the timeline (none: previews do nothing).
    std::shared_ptr<StoreVideoPreviewScheduler> previewScheduler;

    explicit SessionHarness(bool managed = true, std::optional<bool> restores = false) {
        std::filesystem::create_directories(media);
        makeStore(managed, restores);
    }
    // A harness over the folders another test process of this program made under `root`.
    // `scheduler` makes the window's preview scheduler under the harness's main queue.
    SessionHarness(const std::filesystem::path& root, double clock, bool managed, std::optional<bool> restores,
                   const std::function<std::shared_ptr<StoreVideoPreviewScheduler>()>& scheduler = {})
        : app(root), clockSeconds(clock) {
        if (scheduler) previewScheduler = scheduler();
        std::filesystem::create_directories(media);
        makeStore(managed, restores);
    }

    void makeStore(bool managed, std::optional<bool> restores = false) {
        StudioStore::Options options;
        options.services.interface = interface;
        options.services.documents = windows;
        options.defaults = &defaults;
        options.clock = [this] { return Date(clockSeconds); };
        options.recoveryDirectory = recovery;
        if (managed) options.projectRoot = app.folders().desktop;
        options.restoresLastSession = restores;
        options.loadMediaAsset = loader;
        options.services.videoPreviewScheduler = previewScheduler;
        store = std::make_unique<StudioStore>(std::move(options));
    }

    // A photo project whose two pictures exist in the media folder (small PNGs of their own
    // sizes, since a managed save copies only what reads as a picture).
    StudioProject photoProject() {
        StudioProject p = makePhotoProject();
        p.name = "여행";
        for (std::size_t i = 0; i < p.assets.size(); ++i) {
            auto path = media / p.assets[i].name.str();
            std::filesystem::create_directories(path.parent_path());
            imaging::ImageContext context;
            imaging::ImageWriteOptions options;
            options.format = imaging::ImageFileFormat::png;
            imaging::writeImage(imaging::testing::rampImage(4 + static_cast<int>(i), 3), context, path.string(), options);
            p.assets.mutableAt(i).path = path.string();
        }
        return p;
    }
    // A video project whose one clip plays a short generated movie (30 frames) of the media folder.
    StudioProject clipProject() {
        const std::filesystem::path movie = media / "clip.mp4";
        av::MovieWriterSettings settings;
        settings.width = 64;
        settings.height = 32;
        settings.frameDuration = av::MediaTime(1, 30);
        testing::writeIndexMovie(movie.string(), settings, 30);
        StudioProject p;
        p.name = "여행";
        p.workspace = Workspace::video;
        p.frameRate = 30;
        MediaAsset asset;
        asset.name = "clip.mp4";
        asset.path = movie.string();
        asset.kind = MediaKind::video;
        asset.width = 64;
        asset.height = 32;
        asset.duration = 1;
        TimelineClip clip;
        clip.assetID = asset.id;
        clip.name = "장면";
        clip.duration = 1;
        p.assets = {asset};
        p.clips = {clip};
        return p;
    }
    std::filesystem::path writeDocument(const StudioProject& p, const std::string& name = "여행.kavri") {
        auto path = media / name;
        ProjectDocument::write(p, path.string());
        return path;
    }
    static void writeFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    // Runs due main-queue work, then lets an autosave that has started finish its file work.
    void runAutosave(double seconds = 0) {
        if (seconds > 0) queue->advance(seconds);
        queue->runUntilIdle();
        while (store->isAutosaveScheduled() && queue->pendingCount() == 0) {
            if (!queue->waitForWork()) break;
            queue->runUntilIdle();
        }
    }
    // Renames the first clip through the commit, as an inspector edit does.
    void renameFirstClip(const std::string& name) {
        StudioProject edited = *store->project;
        edited.clips.mutableAt(0).name = name;
        clockSeconds += 1;
        store->applyDocumentEdit(std::move(edited));
    }
    // Renames the first layer through the commit, as an inspector edit does.
    void renameFirstLayer(const std::string& name) {
        StudioProject edited = *store->project;
        edited.layers.mutableAt(0).name = name;
        clockSeconds += 1;
        store->applyDocumentEdit(std::move(edited));
    }
};

}  // namespace kavri::test
