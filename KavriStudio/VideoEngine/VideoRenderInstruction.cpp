/*
 * Decides which layers a timeline segment shows and how loud a clip is over time. Prepared layers
 * are filtered and sorted into an instruction that holds its own copies of them. Volume follows a
 * separate path: either the automation curve or the fades become a chain of ramps on the clip's
 * mix input.
 */
#include "VideoEngine/VideoRenderInstruction.hpp"

#include <algorithm>
#include <cmath>

#include "Audio/VolumeCurve.hpp"

namespace kavri::videoengine {

std::vector<MaskComponent> automaticMaskComponents(const TimelineClip& clip) {
    // These pointers lead into the clip, which outlives the call; only the components that pass
    // the filter are copied.
    std::vector<const LayerMask*> masks;
    if (clip.masks)
        for (const LayerMask& mask : *clip.masks)
            if (mask.isEnabled) masks.push_back(&mask);
    if (clip.colorGraph && clip.colorGraph->isEnabled)
        for (const VideoColorNode& node : clip.colorGraph->nodes)
            if (node.kind == VideoColorNodeKind::correction && node.isEnabled && node.mask && node.mask->isEnabled)
                masks.push_back(&*node.mask);
    std::vector<MaskComponent> components;
    for (const LayerMask* mask : masks)
        for (const MaskComponent& component : mask->components)
            if (component.isEnabled.value_or(true) && component.automaticVideo) components.push_back(component);
    return components;
}
namespace {

// The automation curve may differ from the exact product by this linear gain.
constexpr double kVolumeCurveTolerance = 0.0001;

// For a clip at 10 lasting 5, t = 8 becomes 10 and t = 20 becomes 15. A picture range wholly
// outside the clip therefore collapses to an empty interval at one edge.
double clampedIntoClip(const TimelineClip& clip, double t) {
    const double s = clip.start;
    return std::min(std::max(s, t), s + clip.duration);
}

av::MediaTimeRange timelineRange(double start, double end) {
    return av::MediaTimeRange::fromStartEnd(av::MediaTime::fromSeconds(start), av::MediaTime::fromSeconds(end));
}

}  // namespace

double VideoRenderLayer::pictureStart() const {
    return clampedIntoClip(clip, pictureRange ? pictureRange->lower : clip.start);
}

double VideoRenderLayer::pictureEnd() const {
    return clampedIntoClip(clip, pictureRange ? pictureRange->upper : clip.start + clip.duration);
}

VideoRenderInstruction::VideoRenderInstruction(av::MediaTimeRange timeRange, std::vector<VideoRenderLayer> layers,
                                               VideoColorMode colorMode, double frameRate)
    : av::VideoCompositionInstruction(timeRange), layers_(std::move(layers)), colorMode_(colorMode),
      frameRate_(frameRate) {}

std::vector<av::TrackID> VideoRenderInstruction::requiredSourceTrackIDs() const {
    std::vector<av::TrackID> ids;
    ids.reserve(layers_.size());
    for (const VideoRenderLayer& layer : layers_) ids.push_back(layer.trackID);
    return ids;
}

std::shared_ptr<const VideoRenderInstruction> makeInstruction(const std::vector<VideoRenderLayer>& layers,
                                                              VideoColorMode colorMode, const StudioProject& project,
                                                              double start, double end) {
    // Written as a negation so that a NaN bound is refused along with an empty or reversed
    // segment.
    if (!(start < end)) return nullptr;
    std::vector<VideoRenderLayer> seen;
    for (const VideoRenderLayer& layer : layers) {
        // The interval is half-open: with pictures at 0 to 5 and 5 to 10, a segment starting at 5
        // shows only the second, so a cut never shows both.
        if (layer.isVisible && layer.pictureStart() <= start && start < layer.pictureEnd()) seen.push_back(layer);
    }
    // Layers on the same track keep their input order, which a plain sort would not promise.
    std::stable_sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.clip.track < b.clip.track; });
    // The constructor is private and open to this friend function only, so make_shared could not
    // call it.
    return std::shared_ptr<const VideoRenderInstruction>(new VideoRenderInstruction(
        timelineRange(start, end), std::move(seen), colorMode, static_cast<double>(project.frameRate)));
}

double fadeFactor(const TimelineClip& clip, double t) {
    return clipFadeFactor(VolumeCurveClip{clip.duration, clip.volume, clip.fadeIn, clip.fadeOut, std::nullopt}, t);
}

// An enabled automation whose gains are all 1 yields false, which sends the clip down the plain
// fade path.
bool usesVolumeAutomation(const TimelineClip& clip) {
    if (!clip.audioAutomation || !clip.audioAutomation->isEnabled) return false;
    const auto notUnity = [](const AudioGainPoint& p) { return p.gain != 1; };
    const ClipAudioAutomation& automation = *clip.audioAutomation;
    return std::ranges::any_of(automation.manual, notUnity) ||
           (automation.ducking && std::ranges::any_of(automation.ducking->points, notUnity));
}

void applyVolumeEnvelope(av::AudioMixInputParameters& parameters, const TimelineClip& clip) {
    const double s = clip.start;
    if (usesVolumeAutomation(clip)) {
        const std::vector<AudioGainPoint> curve = effectiveVolumeCurve(clip, kVolumeCurveTolerance);
        const double first = curve.empty() ? clip.volume : curve.front().gain;
        parameters.setVolume(static_cast<float>(first), av::MediaTime::zero());
        // Neighbouring points share an end, so the ramps join without gaps. A curve of one point
        // makes no ramp and leaves the constant level set above.
        for (std::size_t i = 1; i < curve.size(); ++i) {
            const AudioGainPoint& p = curve[i - 1];
            const AudioGainPoint& q = curve[i];
            parameters.setVolumeRamp(static_cast<float>(p.gain), static_cast<float>(q.gain),
                                     timelineRange(s + p.time, s + q.time));
        }
        return;
    }

    const double v = clip.volume, d = clip.duration;
    const auto volumeAt = [&](double t) { return static_cast<float>(v * fadeFactor(clip, t)); };
    parameters.setVolume(volumeAt(0), av::MediaTime::zero());
    // A ramp is linear, so it must end wherever the fade factor bends. With d = 10, fadeIn = 2 and
    // fadeOut = 3 the breaks are 0, 2, 7 and 10: up, level, down. The min and max keep fades
    // longer than the clip inside it.
    std::vector<double> breaks{0, d};
    if (clip.fadeIn > 0) breaks.push_back(std::min(clip.fadeIn, d));
    if (clip.fadeOut > 0) breaks.push_back(std::max(d - clip.fadeOut, 0.0));
    // Overlapping fades cross where t / fadeIn equals (d - t) / fadeOut. With d = 4 and both fades
    // 3 that is t = 2, at factor 2/3. Without this break the ramp from 1 to 3 would stay flat at
    // 1/3 and miss the peak.
    if (clip.fadeIn > 0 && clip.fadeOut > 0 && d < clip.fadeIn + clip.fadeOut) {
        breaks.push_back(d * clip.fadeIn / (clip.fadeIn + clip.fadeOut));
    }
    std::ranges::sort(breaks);
    // Unique drops only adjacent equals, hence the sort before it. Repeated breaks, such as a fade
    // as long as the clip, would otherwise make zero-length ramps; a clip of duration 0 keeps one
    // break and gets none.
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    for (std::size_t i = 1; i < breaks.size(); ++i) {
        const double a = breaks[i - 1], b = breaks[i];
        parameters.setVolumeRamp(volumeAt(a), volumeAt(b), timelineRange(s + a, s + b));
    }
}

}  // namespace kavri::videoengine
