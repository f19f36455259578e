/*
 * Runs a whole plan on a copy of the project and hands the copy back only when it passes. The
 * input is checked first, then the actions run in order and each sees the results of those before
 * it. The limits and the overlap rule are applied to the end state alone, so steps in between may
 * break them. An error at any point discards the copy, which is what makes a plan take effect
 * whole or not at all.
 */
#include "AIEditing/AIEditExecutor.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "Model/ProjectValidation.hpp"

namespace kavri::AIEditExecutor {
namespace {

constexpr double kTolerance = 0.000001;

bool isTimed(const MediaAsset& asset) { return asset.kind == MediaKind::video || asset.kind == MediaKind::audio; }

bool clipsDiffer(const CowList<TimelineClip>& a, const CowList<TimelineClip>& b) {
    if (a.size() != b.size()) return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (&a[i] != &b[i] && !(a[i] == b[i])) return true;
    return false;
}

void validateClip(const TimelineClip& c, const StudioProject& project) {
    const double end = c.start + c.duration;
    // Times are limited to one day; the negated comparison also catches a NaN sourceIn.
    if (!std::isfinite(end) || end > 86'400 || !(c.sourceIn <= 86'400)) throw StudioError(kAIEditClipTimeMessage);
    const MediaAsset* asset = project.asset(c.assetID);
    if (!c.isAdjustmentLayer.value_or(false) && !asset) throw StudioError(kAIEditClipTimeMessage);
    if (asset && isTimed(*asset)) {
        // Source seconds used: 4 s at rate 1.5 take 6, so with sourceIn 5 the media must last 11
        // s.
        const double source = c.duration * c.playbackRate.value_or(1);
        if (!std::isfinite(asset->duration) || !(asset->duration > 0) || !std::isfinite(source) || !(source > 0) ||
            !(c.sourceIn + source <= asset->duration + kTolerance))
            throw StudioError(std::string(kAIEditSourceRangePrefix) + c.name);
    }
    for (double v : {c.volume, c.opacity, c.scale, c.x, c.y, c.fadeIn, c.fadeOut})
        if (!std::isfinite(v)) throw StudioError(kAIEditTransformRangeMessage);
    // Wider than what a plan may set: volume goes up to 4 here but 2 in transformRanges, so a
    // louder clip already in the project does not block a plan.
    if (c.volume < 0 || c.volume > 4 || c.opacity < 0 || c.opacity > 1 || !(c.scale > 0) || c.fadeIn < 0 ||
        c.fadeIn > c.duration || c.fadeOut < 0 || c.fadeOut > c.duration)
        throw StudioError(kAIEditTransformRangeMessage);
    const Adjustments& a = c.adjustments;
    // Only finiteness is required of the adjustments; the narrower ranges hold for the values in a
    // plan.
    for (double v : {a.exposure, a.contrast, a.saturation, a.temperature, a.tint, a.highlights, a.shadows, a.sharpness})
        if (!std::isfinite(v)) throw StudioError(kAIEditKeyframeValuesMessage);
    if (c.keyframes.size() > 4'096) throw StudioError(kAIEditKeyframeValuesMessage);
    std::unordered_set<Uuid> ids;
    std::unordered_set<double> times;
    for (const MotionKeyframe& k : c.keyframes) {
        // Duplicate times are compared exactly, without a tolerance.
        if (!ids.insert(k.id).second || !times.insert(k.time).second) throw StudioError(kAIEditKeyframeValuesMessage);
        for (double v : {k.time, k.x, k.y, k.scale, k.opacity})
            if (!std::isfinite(v)) throw StudioError(kAIEditKeyframeValuesMessage);
        if (k.time < 0 || k.time > c.duration || !(k.scale > 0) || k.opacity < 0 || k.opacity > 1)
            throw StudioError(kAIEditKeyframeValuesMessage);
    }
}

}  // namespace

// For example, 0.25 s at 30 fps is frame 7.5, which rounds to 8 and gives 0.2667 s. The rate must
// not be 0.
double snapped(double time, std::int64_t frameRate) {
    const double fps = static_cast<double>(frameRate);
    return std::round(time * fps) / fps;
}

std::size_t clipIndex(const Uuid& clipID, const StudioProject& project) {
    for (std::size_t i = 0; i < project.clips.size(); ++i)
        if (project.clips[i].id == clipID) return i;
    throw AIEditError(kAIEditMissingClipMessage);
}

void validate(const StudioProject& project) {
    kavri::validate(project);
    if (project.clips.size() > 10'000) throw StudioError(kAIEditClipCountMessage);
    std::unordered_set<Uuid> ids;
    // Unique ids make the first match of clipIndex the only one.
    for (const TimelineClip& c : project.clips)
        if (!ids.insert(c.id).second) throw StudioError(kAIEditClipCountMessage);
    for (const TimelineClip& c : project.clips) validateClip(c, project);
}

// Overlap of two clips on one track: from the later start to the earlier end.
//   C:  |=======|
//   F:       |=======|
//            ^--^  overlap, allowed only when it was exactly there before the plan
void checkOverlaps(const StudioProject& before, const StudioProject& after) {
    // Clips made by the plan have no entry here, so an overlap they cause counts as new.
    std::unordered_map<Uuid, const TimelineClip*> old;
    for (const TimelineClip& c : before.clips) old.emplace(c.id, &c);
    for (const TimelineClip& c : after.clips) {
        auto was = old.find(c.id);
        // Skips clips that kept their place; a pair with one changed clip is still found from that
        // clip's side.
        if (was != old.end() && was->second->start == c.start && was->second->duration == c.duration &&
            was->second->track == c.track)
            continue;
        for (const TimelineClip& f : after.clips) {
            if (f.id == c.id || f.track != c.track) continue;
            const double from = std::max(c.start, f.start);
            const double to = std::min(c.start + c.duration, f.start + f.duration);
            // Touching clips pass: 0 to 5 and 5 to 8 share no time.
            if (!(to - from > kTolerance)) continue;
            auto oldF = old.find(f.id);
            bool kept = was != old.end() && oldF != old.end() && was->second->track == c.track &&
                        oldF->second->track == c.track;
            if (kept) {
                const TimelineClip& a = *was->second;
                const TimelineClip& b = *oldF->second;
                const double oldFrom = std::max(a.start, b.start);
                const double oldTo = std::min(a.start + a.duration, b.start + b.duration);
                // Both ends must stay put: an overlap from 4 to 5 that shrinks to 4.5 to 5 is
                // refused.
                kept = std::abs(oldFrom - from) <= kTolerance && std::abs(oldTo - to) <= kTolerance;
            }
            if (!kept) throw AIEditError(kAIEditOverlapMessage);
        }
    }
}

Result apply(const std::string& message, const std::vector<AIEditAction>& actions, const StudioProject& project) {
    if (project.workspace != Workspace::video) throw AIEditError(kAIEditWorkspaceMessage);
    AIEditPlan::validate(message, actions);
    // Qualified, because argument-dependent lookup would also find kavri::validate.
    AIEditExecutor::validate(project);
    Result result{project, 0};
    for (const AIEditAction& action : actions) {
        // Remembers the clips before this action, to tell whether it changed them.
        const CowList<TimelineClip> noted = result.project.clips;
        apply(action, result.project);
        if (clipsDiffer(noted, result.project.clips)) ++result.actionCount;
    }
    AIEditExecutor::validate(result.project);
    checkOverlaps(project, result.project);
    // A move away and back counts as two changes, yet leaves the project as it was, so the count
    // returns to 0.
    if (result.project == project) result.actionCount = 0;
    return result;
}

}  // namespace kavri::AIEditExecutor
