#pragma once

#include <memory>
#include <optional>

#include "Platform/Foundation/UserDefaults.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {

// The sheets of this folder are widgets: the folder's one application (TimelineWidgetEnvironment)
// serves them.

// A store on a video project: a 10-second clip of a 60-second file at `rate`, another at 30 s.
struct SheetFixture {
    test::ScopedMainQueue queue;
    testing::TemporaryFolder folder;
    MemoryUserDefaults defaults;
    std::shared_ptr<StudioStore> store;
    Uuid clipID;

    explicit SheetFixture(std::optional<double> rate = std::nullopt, std::optional<bool> keepPitch = std::nullopt) {
        StudioStore::Options options;
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        StudioProject p;
        p.workspace = Workspace::video;
        MediaAsset video;
        video.kind = MediaKind::video;
        video.path = "/media/a.mov";
        video.duration = 60;
        video.width = 1920;
        video.height = 1080;
        p.assets = {video};
        TimelineClip clip;
        clip.assetID = video.id;
        clip.name = "인터뷰";
        clip.duration = 10 / rate.value_or(1);
        clip.playbackRate = rate;
        clip.preservesAudioPitch = keepPitch;
        clip.mediaRole = TimelineMediaRole::video;
        clipID = clip.id;
        TimelineClip later = clip;
        later.id = Uuid::random();
        later.start = 30;
        p.clips = {clip, later};
        store->project = p;
        store->showingHome = false;
    }
};

}  // namespace kavri
