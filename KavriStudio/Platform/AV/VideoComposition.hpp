#pragma once

#include "Platform/AV/ColorTags.hpp"
#include "Platform/AV/Composition.hpp"
#include "Platform/AV/MediaTime.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavri::av {

class VideoCompositor;

// What the compositor is told about one stretch of the composition. Callers subclass it to carry
// their own layers; an instruction is never changed once made, so any thread may read it.
class VideoCompositionInstruction {
public:
    explicit VideoCompositionInstruction(MediaTimeRange timeRange) : timeRange_(timeRange) {}
    virtual ~VideoCompositionInstruction() = default;

    const MediaTimeRange& timeRange() const { return timeRange_; }
    virtual bool enablePostProcessing() const { return false; }
    virtual bool containsTweening() const { return true; }
    virtual TrackID passthroughTrackID() const { return kInvalidTrackID; }
    // The tracks whose decoded frames the compositor needs, in the order it names them.
    virtual std::vector<TrackID> requiredSourceTrackIDs() const = 0;

private:
    MediaTimeRange timeRange_;
};

// An instruction that only names its tracks.
class TrackListInstruction final : public VideoCompositionInstruction {
public:
    TrackListInstruction(MediaTimeRange timeRange, std::vector<TrackID> tracks)
        : VideoCompositionInstruction(timeRange), tracks_(std::move(tracks)) {}
    std::vector<TrackID> requiredSourceTrackIDs() const override { return tracks_; }

private:
    std::vector<TrackID> tracks_;
};

// The kind of compositor a video composition asks for. Every pipeline (a player item, an export)
// makes its own instance; two compositions with the same name share a pipeline's instance.
struct VideoCompositorClass {
    std::string name;
    std::function<std::shared_ptr<VideoCompositor>()> make;
};

// How the picture of a composition is made: the size and frame clock of the output, its colour
// signal, and the instructions that cover the composition from 0 to its end without gaps.
struct VideoComposition {
    int renderWidth = 0;
    int renderHeight = 0;
    MediaTime frameDuration = MediaTime(1, 30);
    ColorTags colorProperties = ColorTags::rec709();
    std::vector<std::shared_ptr<const VideoCompositionInstruction>> instructions;
    VideoCompositorClass customVideoCompositorClass;

    // The first instruction whose range holds the time, or null.
    std::shared_ptr<const VideoCompositionInstruction> instructionAt(const MediaTime& time) const;
};

}  // namespace kavri::av
