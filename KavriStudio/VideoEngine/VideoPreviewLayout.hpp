#pragma once

#include <optional>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri::videoengine {

// The structure of a timeline that decides its composition's tracks: which media each clip reads,
// where and how fast. A player item is rebuilt only when this changes; anything else (position,
// opacity, colour, effects) is swapped into the shown item as a new video composition and mix.
struct VideoPreviewLayout {
    enum class SourceKind { media, captionCarrier, adjustmentCarrier };
    struct Source {
        SourceKind kind = SourceKind::media;
        Uuid assetID;  // media only; compared only for media
        friend bool operator==(const Source& a, const Source& b) {
            return a.kind == b.kind && (a.kind != SourceKind::media || a.assetID == b.assetID);
        }
    };
    struct Clip {
        Uuid id;
        Source source;
        int track = 0;
        double start = 0;
        double sourceIn = 0;
        double duration = 0;
        double playbackRate = 1;
        bool preservesAudioPitch = true;
        std::optional<TimelineMediaRole> mediaRole;
        std::optional<bool> isAdjustmentLayer;
        std::optional<ClipAudioSettings> audioEffects;  // absent when neutral
        std::optional<AudioProcessingRange> audioProcessingRange;  // the valid range only
        friend bool operator==(const Clip&, const Clip&) = default;
    };

    std::vector<MediaAsset> assets;  // the assets clips read as media, in project order
    std::vector<Clip> clips;         // in project order
    int width = 0;
    int height = 0;
    int frameRate = 0;
    VideoColorMode colorMode = VideoColorMode::rec709;

    static VideoPreviewLayout make(const StudioProject& project);
    friend bool operator==(const VideoPreviewLayout&, const VideoPreviewLayout&) = default;
};

}  // namespace kavri::videoengine
