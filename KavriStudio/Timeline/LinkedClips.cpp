/*
 * Supports edits on linked clips: it gathers a link group, checks a proposed clip list, gives a
 * divided group a second link and moves timed content when a clip's start changes. Both list
 * checks run validate before checkOverlapsAndSources, which compares clips with each other and
 * with their sources. EditedClipsCheck recognises untouched clips by address. That works because
 * copy-on-write lists share elements, and renewDividedLinks asks for a mutable element just where
 * a link changes.
 */
#include "Timeline/LinkedClips.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "Model/ProjectValidation.hpp"
#include "Timeline/SourceRangeCheck.hpp"

namespace kavri {
namespace {

// advanceAnimationOrigin changes proceduralTimeOffset for the kinds listed here when it has to
// move content. A kind that is not listed falls to the default and keeps its offset.
bool isProcedural(EffectKind kind) {
    switch (kind) {
        case EffectKind::turbulentDisplace:
        case EffectKind::filmGrain:
        case EffectKind::neonLine:
        case EffectKind::cameraShake:
        case EffectKind::rgbGlitch: return true;
        default: return false;
    }
}

}  // namespace

std::vector<TimelineClip> linkedGroup(const StudioProject& project, const Uuid& clipID) {
    auto it = std::find_if(project.clips.begin(), project.clips.end(),
                           [&](const TimelineClip& c) { return c.id == clipID; });
    if (it == project.clips.end()) return {};
    // Two absent links compare equal, so without this return an unlinked clip would gather every
    // other unlinked clip of the project.
    if (!it->linkID) return {*it};
    std::vector<TimelineClip> group;
    for (const TimelineClip& c : project.clips)
        if (c.linkID == it->linkID) group.push_back(c);
    return group;
}

namespace {

void checkOverlapsAndSources(const StudioProject& project, const CowList<TimelineClip>& clips) {
    // Sorted by (role, track, start): each clip must end before the next of its track begins (1 µs slack).
    struct Span {
        // Role and track packed into one number: a role valued 1 on track 2 gives 1026. Roles stay
        // apart as long as tracks lie between 0 and 1023.
        int lane;
        double start;
        double end;
    };
    std::vector<Span> spans;
    spans.reserve(clips.size());
    for (const TimelineClip& c : clips)
        spans.push_back({static_cast<int>(project.mediaRole(c)) * 1024 + static_cast<int>(c.track), c.start,
                         c.start + c.duration});
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.lane != b.lane ? a.lane < b.lane : a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    // Comparing neighbours is enough once sorted, because the first clip to run into an earlier
    // one does so against its predecessor. After a clip ending at 5.0, a start of 4.9999995 passes
    // and 4.99 throws.
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].lane == spans[i - 1].lane && spans[i].start < spans[i - 1].end - 0.000001)
            throw StudioError(kTrackOverlapMessage);
    checkSourceRanges(project, clips);
}

}  // namespace

void validateLinkedSourceRanges(const StudioProject& project, const CowList<TimelineClip>& clips) {
    StudioProject proposed = project;
    proposed.clips = clips;
    validate(proposed);
    checkOverlapsAndSources(project, clips);
}

EditedClipsCheck::EditedClipsCheck(const StudioProject& validProject) {
    // Addresses are kept rather than copies, so the project's elements must stay in place while
    // this object is used. An equal clip stored elsewhere counts as changed.
    unchanged_.reserve(validProject.clips.size());
    for (const TimelineClip& c : validProject.clips) unchanged_.insert(&c);
}

void EditedClipsCheck::operator()(const StudioProject& validProject, const CowList<TimelineClip>& clips,
                                  const std::vector<std::size_t>& timeShifted) const {
    // Every clip check but two looks at a single clip without its time, so the clips still shared
    // with the valid project (the same element, not an equal one), and those only moved in time,
    // need no second look. Distinct identifiers are checked over the whole list, start times here.
    std::vector<char> shifted(clips.size(), 0);
    for (std::size_t i : timeShifted)
        if (i < clips.size()) shifted[i] = 1;
    // Repeated identifiers have equal hashes, found by sorting the hashes; the rare list with equal
    // hashes (a repeat, or by chance) takes the full check, which names the fault exactly.
    std::vector<std::size_t> idHashes;
    idHashes.reserve(clips.size());
    for (const TimelineClip& c : clips) idHashes.push_back(std::hash<Uuid>{}(c.id));
    std::sort(idHashes.begin(), idHashes.end());
    if (std::adjacent_find(idHashes.begin(), idHashes.end()) != idHashes.end())
        return validateLinkedSourceRanges(validProject, clips);
    // The copy keeps the project's other data, so the remaining clips are validated against the
    // same assets and settings.
    StudioProject changed = validProject;
    changed.clips = {};
    for (std::size_t i = 0; i < clips.size(); ++i) {
        // A shifted clip with a negative or non-finite start is not skipped here, which leaves it
        // for validate to judge.
        if (shifted[i] && std::isfinite(clips[i].start) && clips[i].start >= 0) continue;
        if (unchanged_.count(&clips[i])) continue;
        changed.clips.appendShared(clips, i);
    }
    validate(changed);
    // This needs the whole list, since a moved clip can collide with one that did not change.
    checkOverlapsAndSources(validProject, clips);
}

CowList<TimelineClip> renewDividedLinks(const CowList<TimelineClip>& clips, const std::unordered_set<Uuid>& movedIDs,
                                        const std::unordered_map<Uuid, Uuid>& newLinkIDs) {
    if (movedIDs.empty()) return clips;  // nothing moved can divide a group
    std::unordered_set<Uuid> inside, outside;
    for (const TimelineClip& c : clips)
        if (c.linkID) (movedIDs.count(c.id) ? inside : outside).insert(*c.linkID);
    CowList<TimelineClip> result = clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const TimelineClip& c = clips[i];
        // Say A and B share link L, only A moved and L maps to M: A takes M and B keeps L. A group
        // that moved whole is not in `outside` and keeps its link, as does a clip whose link has
        // no mapping.
        if (!c.linkID || !movedIDs.count(c.id) || !outside.count(*c.linkID)) continue;
        auto mapped = newLinkIDs.find(*c.linkID);
        if (mapped != newLinkIDs.end()) result.mutableAt(i).linkID = mapped->second;
    }
    return result;
}

LayerMask shiftedInTime(const LayerMask& mask, double seconds) {
    LayerMask shifted = mask;
    for (MaskComponent& component : shifted.components) {
        if (!component.animation) continue;
        for (auto& key : component.animation->shapeKeyframes) key.time += seconds;
        for (auto& sample : component.animation->tracking) sample.time += seconds;
    }
    return shifted;
}

std::optional<CowList<EditorEffect>> shiftZoomTransitionClocks(const std::optional<CowList<EditorEffect>>& effects,
                                                               double seconds) {
    // A NaN or infinite shift would leave every clock unusable; such a move is no move.
    if (!effects || seconds == 0 || !std::isfinite(seconds)) return effects;
    // The copy shares its elements until mutableAt is called, so effects without a zoom-transition
    // clock stay shared with the input.
    auto shifted = effects;
    for (std::size_t i = 0; i < shifted->size(); ++i)
        if ((*shifted)[i].kind == EffectKind::zoomTransition && (*shifted)[i].zoomTransition)
            shifted->mutableAt(i).zoomTransition->clockStart += seconds;
    return shifted;
}

// Tries first to express the move as a new maskTimeOffset, leaving the content untouched: with
// sourceIn 0, rate 1 and no offset, d = 2 just stores 2. If the origin t would be negative, the
// content moves later by -t and the origin becomes 0. With sourceIn 5, offset -3, rate 1 and d =
// -4, t is -2, so a mask keyframe at 1 goes to 3.
void advanceAnimationOrigin(TimelineClip& clip, double d) {
    if (d == 0) return;
    const double offset = clip.maskTimeOffset.value_or(0);
    const double t = clip.sourceIn + d * clip.playbackRate.value_or(1) + offset;
    if (t >= 0) {
        const double moved = offset + d;
        // A zero offset is stored as absent, the same form the reads above treat as 0.
        clip.maskTimeOffset = moved == 0 ? std::nullopt : std::optional<double>(moved);
        return;
    }
    const double shift = -t;
    if (clip.layerTracking) clip.layerTracking = clip.layerTracking->shiftedInTime(shift);
    clip.effects = shiftZoomTransitionClocks(clip.effects, shift);
    if (clip.effects) {
        for (std::size_t i = 0; i < clip.effects->size(); ++i) {
            EditorEffect& effect = clip.effects->mutableAt(i);
            if (isProcedural(effect.kind)) effect.proceduralTimeOffset = effect.proceduralTimeOffset.value_or(0) - t;
            if (effect.timeRange) {
                effect.timeRange->start -= t;
                effect.timeRange->end -= t;
            }
        }
    }
    if (clip.masks)
        for (std::size_t i = 0; i < clip.masks->size(); ++i) clip.masks->mutableAt(i) = shiftedInTime((*clip.masks)[i], shift);
    // Makes sourceIn + maskTimeOffset exactly 0, which matches content already moved by `shift`.
    // In the example above the offset becomes -5.
    clip.maskTimeOffset = clip.sourceIn == 0 ? std::nullopt : std::optional<double>(-clip.sourceIn);
}

}  // namespace kavri
