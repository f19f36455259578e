/*
 * Switches a multicam cut to another angle by changing its asset and source-in while its place and
 * length stay. All refusals that concern the sources, dependent tracking or masks, and range come
 * before the copy is edited; the edited copy then has to pass the reference's own validity check.
 * The effect and mask offsets absorb the change of source-in, so their clocks read the same as
 * before.
 */
#include "Timeline/MulticamAngleChange.hpp"

#include <cmath>

namespace kavri {

namespace {

constexpr double kTimeSlack = 0.000001;
constexpr double kZeroMaskOffset = 1e-12;

// A mask whose components have neither animation nor raster does not tie the cut to its angle.
bool hasTrackedOrSelectionComponent(const LayerMask& mask) {
    for (const MaskComponent& c : mask.components)
        if (c.animation || c.raster) return true;
    return false;
}

// Tracking of its own, another clip following it, or a mask whose shape belongs to the old
// picture (tracked or keyframed outlines, painted selections) ties the cut to its angle.
bool dependsOnThePicture(const TimelineClip& clip, const StudioProject& project) {
    if (clip.layerTracking) return true;
    for (const TimelineClip& other : project.clips)
        if (other.layerTracking && other.layerTracking->source.clipID == clip.id) return true;
    if (clip.masks)
        for (const LayerMask& mask : *clip.masks)
            if (hasTrackedOrSelectionComponent(mask)) return true;
    if (clip.colorGraph)
        for (const VideoColorNode& node : clip.colorGraph->nodes)
            if (node.mask && hasTrackedOrSelectionComponent(*node.mask)) return true;
    return false;
}

// Whether [from, from + span] lies in the angle's usable source range, within the slack.
bool fitsUsableRange(double from, double span, const MulticamReferenceAngle& angle) {
    // A negative lower bound counts as 0, since source time starts there. A start of -0.0000005
    // still fits through the slack, and the caller then sets it to 0.
    const double lowest = angle.lower < 0 ? -kTimeSlack : angle.lower - kTimeSlack;
    return std::isfinite(from) && from >= lowest && from + span <= angle.upper + kTimeSlack;
}

}  // namespace

TimelineClip changingMulticamAngle(const TimelineClip& clip, const Uuid& angleAssetID, const StudioProject& project) {
    if (!clip.multicam || !clip.multicam->isValid(clip)) throw StudioError(kMulticamAngleSourceMessage);
    const MulticamClipReference& reference = *clip.multicam;
    const std::optional<std::size_t> currentIndex = reference.angleIndex(clip.assetID);
    const std::optional<std::size_t> targetIndex = reference.angleIndex(angleAssetID);
    if (!currentIndex || !targetIndex) throw StudioError(kMulticamAngleSourceMessage);
    const MulticamReferenceAngle& current = reference.angles[*currentIndex];
    const MulticamReferenceAngle& target = reference.angles[*targetIndex];
    const MediaAsset* currentAsset = project.asset(clip.assetID);
    const MediaAsset* targetAsset = project.asset(angleAssetID);
    if (!currentAsset || !targetAsset || !current.matches(*currentAsset) || !target.matches(*targetAsset))
        throw StudioError(kMulticamAngleSourceMessage);
    // Placed after the source checks, so choosing the current angle still throws when the
    // reference or an asset no longer matches.
    if (angleAssetID == clip.assetID) return clip;
    if (dependsOnThePicture(clip, project)) throw StudioError(kMulticamAngleDependentsMessage);

    const double s = clip.sourceIn;
    // Source time used by the cut: 4 s on the timeline at rate 2 needs 8 s of source.
    const double span = clip.duration * clip.playbackRate.value_or(1);
    // With s = 12, a current offset of 2 and a target offset of 5, g is 15.
    const double g = s - current.offset + target.offset;
    // The negated comparisons also refuse NaN, for which every ordered comparison is false.
    if (!fitsUsableRange(g, span, target) || !(s >= current.lower - kTimeSlack) ||
        !(s + span <= current.upper + kTimeSlack))
        throw StudioError(kMulticamAngleRangeMessage);

    TimelineClip switched = clip;
    switched.assetID = angleAssetID;
    switched.sourceIn = g < 0 ? 0 : g;
    // Taken from the stored source-in, after the clamp to 0, so sourceIn + shift gives s again. In
    // the example, 12 - 15 = -3.
    const double shift = s - switched.sourceIn;
    switched.multicam->effectTimeOffset += shift;
    const double maskOffset = shift + clip.maskTimeOffset.value_or(0);
    // Rounding can leave a tiny remainder where offsets cancel, for instance after switching there
    // and back; it is stored as no offset.
    if (std::abs(maskOffset) < kZeroMaskOffset) switched.maskTimeOffset.reset();
    else switched.maskTimeOffset = maskOffset;
    switched.audioProcessingRange.reset();
    // A name that differs from the old asset's name is kept.
    if (clip.name == currentAsset->name) switched.name = targetAsset->name;
    if (!switched.multicam->isValid(switched)) throw StudioError(kMulticamAngleTimingMessage);
    return switched;
}

}  // namespace kavri
