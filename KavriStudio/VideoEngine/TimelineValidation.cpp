/*
 * Decides whether a project can become a timeline, throwing at the first rule it breaks. Both
 * entry points run the same check per clip and then one overlap pass; they differ in which clips
 * get the first check and in whether the model's own project check runs before it. Nothing is kept
 * between calls, and sorting works on copies or pointers, so the project stays as it was.
 */
#include "VideoEngine/TimelineValidation.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Model/ProjectValidation.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri::videoengine {
namespace {

bool clipValuesAreValid(const TimelineClip& clip) {
    // Testing the sum covers start and duration together: a NaN or infinity in either one leaves
    // `end` non-finite.
    const double end = clip.start + clip.duration;
    for (double v : {end, clip.volume, clip.opacity, clip.scale, clip.x, clip.y, clip.fadeIn, clip.fadeOut}) {
        if (!std::isfinite(v)) return false;
    }
    return clip.volume >= 0 && clip.volume <= kMaxClipVolume && clip.opacity >= 0 && clip.opacity <= 1 &&
           clip.scale > 0 && clip.fadeIn >= 0 && clip.fadeOut >= 0;
}

bool keyframeIsValid(const MotionKeyframe& k, double clipDuration) {
    for (double v : {k.time, k.x, k.y, k.scale, k.opacity}) {
        if (!std::isfinite(v)) return false;
    }
    // These tests refuse on a match, and NaN matches none of them, so the finiteness loop has to
    // come first. Time counts from the clip's start with both ends allowed: in a 4 s clip, 0 and 4
    // pass and 4.01 fails.
    if (k.time < 0 || k.time > clipDuration || k.scale <= 0 || k.opacity < 0 || k.opacity > 1) return false;
    return !k.outgoingCurve || MotionTimingCurve::isValid(k.outgoingCurve->x1, k.outgoingCurve->y1,
                                                          k.outgoingCurve->x2, k.outgoingCurve->y2);
}

void validateClip(const TimelineClip& clip) {
    if (clip.quickMotion && !clip.quickMotion->isValid()) throw StudioError(kQuickMotionMessage);
    if (!clipValuesAreValid(clip)) throw StudioError(kClipValuesMessagePrefix + clip.name);

    std::vector<MotionKeyframe> sorted = clip.keyframes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    for (const MotionKeyframe& k : sorted) {
        if (!keyframeIsValid(k, clip.duration)) throw StudioError(kKeyframeMessagePrefix + clip.name);
    }
    // Duplicates are found by exact equality: keys at 1.0 and 1.0 shrink the set and are refused,
    // while 1.0 and 1.001 both stay.
    std::set<double> times;
    for (const MotionKeyframe& k : sorted) times.insert(k.time);
    if (times.size() < sorted.size()) throw StudioError(kDuplicateKeyframeMessagePrefix + clip.name);
}

void validateNoOverlap(const StudioProject& project) {
    std::map<std::pair<TimelineMediaRole, int>, std::vector<const TimelineClip*>> groups;
    // The role is part of the key, so clips with the same track number but different roles are
    // never compared.
    for (const TimelineClip& clip : project.clips) groups[{project.mediaRole(clip), clip.track}].push_back(&clip);
    for (auto& [key, clips] : groups) {
        std::stable_sort(clips.begin(), clips.end(), [](const auto* a, const auto* b) { return a->start < b->start; });
        for (std::size_t i = 1; i < clips.size(); ++i) {
            const TimelineClip& a = *clips[i - 1];
            // In start order, comparing neighbours is enough. A clip ending at 2.0 accepts a next
            // start of 1.9999995 but not 1.9.
            if (!(a.start + a.duration <= clips[i]->start + kOverlapTolerance)) throw StudioError(kOverlapMessage);
        }
    }
}

}  // namespace

void validate(const StudioProject& project) {
    // The qualifier matters: the bare name would also find this very function.
    kavri::validate(project);
    if (project.clips.empty()) throw StudioError(kEmptyTimelineMessage);
    for (const TimelineClip& clip : project.clips) validateClip(clip);
    validateNoOverlap(project);
}

void validateClipChanges(const StudioProject& project, const StudioProject& base) {
    if (project.clips.empty()) throw StudioError(kEmptyTimelineMessage);
    std::unordered_set<const TimelineClip*> shared;
    shared.reserve(base.clips.size());
    // Identity is the address, not the value, so an equal copy of a base clip is checked again.
    for (const TimelineClip& clip : base.clips) shared.insert(&clip);
    for (const TimelineClip& clip : project.clips)
        if (!shared.count(&clip)) validateClip(clip);
    // Overlaps need every clip, because a moved clip can run into one that did not change.
    validateNoOverlap(project);
}

}  // namespace kavri::videoengine
