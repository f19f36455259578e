#pragma once

// A window's store and a module manager over temporary folders, with the main queue under the
// test's control, for the manager and its sheet.

#include <memory>

#include "Modules/ModuleFixtures.hpp"
#include "Modules/ResourceModuleManager.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {

struct ModuleStoreHarness {
    testing::ScopedAppFolders folders;
    ScopedMainQueue queue;
    testing::TemporaryFolder files;
    MemoryUserDefaults defaults;
    ResourceModuleInstaller installer{folders.folders().applicationSupport / "Modules"};
    std::unique_ptr<ResourceModuleManager> manager =
        std::make_unique<ResourceModuleManager>(installer, defaults, ModuleDownloadOptions{});
    std::shared_ptr<StudioStore> store;
    TestPublisherKey key;
    int archives = 0;

    ModuleStoreHarness() {
        StudioStore::Options options;
        options.defaults = &defaults;
        options.recoveryDirectory = files / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
    }

    // Runs what the background work hands back until the manager is idle again.
    void settle() {
        while (*manager->busy) {
            ASSERT_TRUE(queue->waitForWork()) << "the module work never handed back";
            queue->runUntilIdle();
        }
        queue->runUntilIdle();
    }

    std::filesystem::path archive(const std::string& id, const std::string& version, const std::vector<ModuleFile>& files_,
                                  std::vector<Workspace> workspaces = {Workspace::video, Workspace::image}) {
        ResourceModuleManifest m = manifestFor(id, version, files_, std::move(workspaces));
        m.name = "모듈 " + id;
        return files.write(id + "-" + std::to_string(++archives) + ".kavrimodule", moduleArchive(manifestText(m), files_));
    }

    // Installs through the manager and waits; the installed module.
    InstalledResourceModule installed(const std::string& id, const std::vector<ModuleFile>& files_ = sampleModuleFiles(),
                                      std::vector<Workspace> workspaces = {Workspace::video, Workspace::image}) {
        manager->install(archive(id, "1.0.0", files_, std::move(workspaces)).string(), false);
        settle();
        for (const auto& m : *manager->modules)
            if (m.manifest.id == id) return m;
        throw std::runtime_error("not installed: " + manager->error->value_or(""));
    }

    static MediaAsset asset(MediaKind kind, const std::string& name, bool hasAudio = false) {
        MediaAsset a;
        a.name = name;
        a.path = "/media/" + name;
        a.kind = kind;
        a.width = kind == MediaKind::audio ? 0 : 640;
        a.height = kind == MediaKind::audio ? 0 : 360;
        a.duration = kind == MediaKind::video || kind == MediaKind::audio ? 60 : 0;
        if (hasAudio) a.hasAudio = true;
        return a;
    }

    // A photo, a video with sound and a sound file; a layer of the photo, a video clip linked to
    // its audio clip, and a clip of the sound file.
    void openProject(Workspace workspace) {
        StudioProject p;
        p.name = "모듈 시험";
        p.workspace = workspace;
        const MediaAsset photo = asset(MediaKind::image, "photo.jpg");
        const MediaAsset movie = asset(MediaKind::video, "movie.mov", true);
        const MediaAsset sound = asset(MediaKind::audio, "sound.wav");
        p.assets = {photo, movie, sound};
        ImageLayer layer;
        layer.assetID = photo.id;
        layer.name = "사진";
        p.layers = {layer};
        const Uuid link = Uuid::random();
        TimelineClip picture, picturesSound, music;
        picture.assetID = picturesSound.assetID = movie.id;
        picture.duration = picturesSound.duration = music.duration = 5;
        picture.mediaRole = TimelineMediaRole::video;
        picturesSound.mediaRole = TimelineMediaRole::audio;
        picture.linkID = picturesSound.linkID = link;
        music.assetID = sound.id;
        music.start = 5;
        p.clips = {picture, picturesSound, music};
        store->project = p;
        store->reconcileSelection();
        store->showingHome = false;
        queue->runUntilIdle();
    }
};

}  // namespace kavri::test
