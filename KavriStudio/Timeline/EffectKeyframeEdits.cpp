/*
 * Inserts, changes and removes keyframes on a copy of a clip, finding keys by ID and throwing when
 * a rule is broken. Inserting makes sure the two boundary keys exist, and the other edits
 * recognise them by their time, not by a flag. Key times are therefore compared with one shared
 * tolerance, while the stored order is restored after a value is set.
 */
#include "Timeline/EffectKeyframeEdits.hpp"

#include <algorithm>
#include <cmath>

#include "Motion/MotionValue.hpp"

namespace kavri {

namespace {

bool sameTime(double a, double b) { return std::abs(a - b) < kKeyframeTimeTolerance; }

// Returns a reference so that reading and writing share one mapping from property to member.
// Opacity leaves the switch and is returned below it, so each path yields a member.
double& field(MotionKeyframe& keyframe, EffectKeyframeProperty property) {
    switch (property) {
    case EffectKeyframeProperty::time: return keyframe.time;
    case EffectKeyframeProperty::x: return keyframe.x;
    case EffectKeyframeProperty::y: return keyframe.y;
    case EffectKeyframeProperty::scale: return keyframe.scale;
    case EffectKeyframeProperty::opacity: break;
    }
    return keyframe.opacity;
}

// The snapped time of an inner key, checked against its neighbours in time order.
double innerKeyframeTime(const TimelineClip& clip, const Uuid& keyframeID, double value, double frameRate) {
    // At 30 fps, 1.01 s is frame 30.3 and snaps to 1.0 s. A value of 0.01 s snaps to 0 and is then
    // refused, because that time belongs to the start key.
    const double snapped = std::round(value * frameRate) / frameRate;
    const std::vector<MotionKeyframe> ordered = keyframesOrderedByTime(clip.keyframes);
    // The caller has already found this ID in the clip; std::next below depends on the search
    // succeeding.
    const auto at = std::ranges::find(ordered, keyframeID, &MotionKeyframe::id);
    bool fits = snapped > 0 && snapped < clip.duration;
    if (at != ordered.begin() && snapped - std::prev(at)->time <= kKeyframeTimeTolerance) fits = false;
    if (std::next(at) != ordered.end() && std::next(at)->time - snapped <= kKeyframeTimeTolerance) fits = false;
    if (!fits) throw StudioError(kKeyframeNeighbourTimeMessage);
    return snapped;
}

}  // namespace

bool isStartOrEndKeyframe(const MotionKeyframe& keyframe, double clipDuration) {
    return sameTime(keyframe.time, 0) || sameTime(keyframe.time, clipDuration);
}

double keyframeValue(const MotionKeyframe& keyframe, EffectKeyframeProperty property) {
    // field needs a mutable keyframe, so the value is read from a copy.
    MotionKeyframe copy = keyframe;
    return field(copy, property);
}

InsertedEffectKeyframe insertingEffectKeyframe(const TimelineClip& clip, double time) {
    if (!std::isfinite(time) || !std::isfinite(clip.duration) || !(clip.duration > 0))
        throw StudioError(kKeyframeTimeMessage);
    const double clamped = std::clamp(time, 0.0, clip.duration);
    TimelineClip changed = clip;
    // The boundary keys go in before the requested one, and each insertion sees the result of the
    // one before it.
    for (double t : {0.0, clip.duration, clamped})
        changed.keyframes = keyframesInsertingKeyframe(changed, t, Uuid::random());
    // The key is looked up by time because the requested moment may already have had a key with
    // its own ID, for instance when time is clamped to 0 or to the duration.
    const auto found = std::ranges::find_if(changed.keyframes, [&](const MotionKeyframe& k) { return sameTime(k.time, clamped); });
    if (found == changed.keyframes.end()) throw StudioError(kKeyframeAddFailedMessage);
    return {std::move(changed), found->id};
}

TimelineClip settingEffectKeyframe(const TimelineClip& clip, const Uuid& keyframeID, EffectKeyframeProperty property,
                                   double value, double frameRate) {
    // The frame rate must be valid for every property, although only a time edit uses it.
    if (!std::isfinite(value) || !std::isfinite(frameRate) || !(frameRate > 0)) throw StudioError(kKeyframeValueMessage);
    const auto found = std::ranges::find(clip.keyframes, keyframeID, &MotionKeyframe::id);
    if (found == clip.keyframes.end()) throw StudioError(kKeyframeValueMessage);
    switch (property) {
    case EffectKeyframeProperty::x:
    case EffectKeyframeProperty::y:
        if (std::abs(value) > 1'000'000) throw StudioError(kKeyframePositionMessage);
        break;
    case EffectKeyframeProperty::scale:
        // The model stores factors, so the limits 0.01 and 100 are the 1% and 10,000% of the
        // message.
        if (value < 0.01 || value > 100) throw StudioError(kKeyframeScaleMessage);
        break;
    case EffectKeyframeProperty::opacity:
        if (value < 0 || value > 1) throw StudioError(kKeyframeOpacityMessage);
        break;
    case EffectKeyframeProperty::time:
        if (isStartOrEndKeyframe(*found, clip.duration)) {
            // Entering a boundary key's present time again is accepted and changes nothing. The
            // raw value is compared, since a clip's duration need not lie on the frame grid.
            if (sameTime(value, found->time)) return clip;
            throw StudioError(kKeyframeFixedTimeMessage);
        }
        value = innerKeyframeTime(clip, keyframeID, value, frameRate);
        break;
    }
    TimelineClip changed = clip;
    // The position found in the original also holds in the copy, but only until the keys are
    // sorted again below.
    const auto index = static_cast<std::size_t>(found - clip.keyframes.begin());
    field(changed.keyframes[index], property) = value;
    changed.keyframes = keyframesOrderedByTime(std::move(changed.keyframes));
    return changed;
}

TimelineClip removingEffectKeyframe(const TimelineClip& clip, const Uuid& keyframeID) {
    const auto found = std::ranges::find(clip.keyframes, keyframeID, &MotionKeyframe::id);
    // An unknown ID is settled before the boundary test, which needs a real key to look at.
    if (found == clip.keyframes.end()) return clip;
    if (isStartOrEndKeyframe(*found, clip.duration)) throw StudioError(kKeyframeKeepEndsMessage);
    TimelineClip changed = clip;
    std::erase_if(changed.keyframes, [&](const MotionKeyframe& k) { return k.id == keyframeID; });
    return changed;
}

}  // namespace kavri
