#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Masks/LayerMask.hpp"
#include "Model/MediaAsset.hpp"
#include "Model/ProjectColorSettings.hpp"
#include "Model/StudioProject.hpp"
#include "Model/TimelineClip.hpp"
#include "Platform/AV/AudioMix.hpp"
#include "Platform/AV/VideoComposition.hpp"
#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri::videoengine {

// One picture layer of a prepared timeline: the clip as it was when prepared and where its frames
// come from. Photos, titles and adjustment layers name a carrier track whose frames are never read.
struct VideoRenderLayer {
    // Timeline seconds in which source picture exists.
    struct PictureRange {
        double lower = 0;
        double upper = 0;
        friend bool operator==(const PictureRange&, const PictureRange&) = default;
    };

    av::TrackID trackID = av::kInvalidTrackID;
    TimelineClip clip;
    AffineTransform sourceTransform;  // the source track's preferred transform; identity for stills
    std::optional<MediaAsset> stillAsset;  // photo or title: the frame is built from this asset
    bool isVisible = true;                 // false when the clip or its track is switched off
    std::vector<MaskComponent> automaticComponents;
    std::optional<Text> automaticSourceID;  // present only with automatic components
    std::optional<PictureRange> pictureRange;  // absent: the whole clip

    // The picture interval, both ends clamped into the clip [start, start + duration].
    double pictureStart() const;
    double pictureEnd() const;

    friend bool operator==(const VideoRenderLayer&, const VideoRenderLayer&) = default;
};

// The clip's enabled automatic video mask components, for which mattes are computed per frame:
// those of its enabled masks, then those of the enabled masks of the enabled correction nodes of
// its enabled colour graph, in order (a component held by two masks is listed twice).
std::vector<MaskComponent> automaticMaskComponents(const TimelineClip& clip);

// What the compositor renders for one segment of the timeline: the layers seen in it, bottom of
// the stack first, in the timeline's colour mode. Immutable, so render threads read it unlocked.
class VideoRenderInstruction final : public av::VideoCompositionInstruction {
public:
    const std::vector<VideoRenderLayer>& layers() const { return layers_; }
    VideoColorMode colorMode() const { return colorMode_; }
    double frameRate() const { return frameRate_; }
    // Every layer's track in layer order, carrier tracks included.
    std::vector<av::TrackID> requiredSourceTrackIDs() const override;

private:
    friend std::shared_ptr<const VideoRenderInstruction> makeInstruction(const std::vector<VideoRenderLayer>&,
                                                                         VideoColorMode, const StudioProject&,
                                                                         double, double);
    VideoRenderInstruction(av::MediaTimeRange timeRange, std::vector<VideoRenderLayer> layers,
                           VideoColorMode colorMode, double frameRate);

    std::vector<VideoRenderLayer> layers_;
    VideoColorMode colorMode_;
    double frameRate_;
};

// The instruction of the segment start…end: the visible layers whose picture covers `start`, sorted
// by track (stable). Null when start < end does not hold. Segment boundaries are cut at every
// picture start and end, so covering the start means covering the whole segment.
std::shared_ptr<const VideoRenderInstruction> makeInstruction(const std::vector<VideoRenderLayer>& layers,
                                                              VideoColorMode colorMode, const StudioProject& project,
                                                              double start, double end);

// The clip's fade multiplier at clip time t, in [0, 1]: the smaller of its fade-in and fade-out
// ramps, so overlapping fades meet below 1 instead of adding up.
double fadeFactor(const TimelineClip& clip, double t);

// Automation is used when it is switched on and some manual or ducking gain differs from 1.
bool usesVolumeAutomation(const TimelineClip& clip);

// Writes the clip's volume over time onto its mix input as ramps in timeline time: its automation
// curve when in use, else its volume times the fade factor. Throws the curve's StudioError.
void applyVolumeEnvelope(av::AudioMixInputParameters& parameters, const TimelineClip& clip);

}  // namespace kavri::videoengine
