#include "Timeline/LinkedClips.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "Model/ProjectValidation.hpp"

namespace kavri {
namespace {

bool hasSourceTimeline(const MediaAsset* asset) {
    return asset && (asset->kind == MediaKind::video || asset->kind == MediaKind::audio);
}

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
    if (!it->linkID) return {*it};
    std::vector<TimelineClip> group;
    for (const TimelineClip& c : project.clips)
        if (c.linkID == it->linkID) group.push_back(c);
    return group;
}

namespace {

void checkOverlapsAndSources(const StudioProject& project, const CowList<TimelineClip>& clips) {
    // Per track, sorted by start: each clip must end before the next begins (1 µs slack).
    std::map<std::pair<int, int>, std::vector<std::pair<double, double>>> tracks;
    for (const TimelineClip& c : clips)
        tracks[{static_cast<int>(project.mediaRole(c)), c.track}].emplace_back(c.start, c.start + c.duration);
    for (auto& [key, spans] : tracks) {
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i)
            if (spans[i].first < spans[i - 1].second - 0.000001) throw StudioError(kTrackOverlapMessage);
    }
    for (const TimelineClip& c : clips) {
        const MediaAsset* asset = project.asset(c.assetID);
        if (!hasSourceTimeline(asset) || !(asset->duration > 0)) continue;
        if (asset->duration + 1.0 / 600 < c.sourceIn + c.duration * c.playbackRate.value_or(1))
            throw StudioError(kLinkedSourceRangeMessage);
    }
}

}  // namespace

void validateLinkedSourceRanges(const StudioProject& project, const CowList<TimelineClip>& clips) {
    StudioProject proposed = project;
    proposed.clips = clips;
    validate(proposed);
    checkOverlapsAndSources(project, clips);
}

void validateEditedClips(const StudioProject& validProject, const CowList<TimelineClip>& clips) {
    // Every clip check but one looks at a single clip, so the clips still shared with the valid
    // project (the same element, not an equal one) need no second look. The one exception,
    // distinct identifiers, is checked over the whole list.
    std::unordered_set<const TimelineClip*> unchanged;
    unchanged.reserve(validProject.clips.size());
    for (const TimelineClip& c : validProject.clips) unchanged.insert(&c);
    std::unordered_set<Uuid> ids;
    ids.reserve(clips.size());
    StudioProject changed = validProject;
    changed.clips = {};
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (!ids.insert(clips[i].id).second) return validateLinkedSourceRanges(validProject, clips);
        if (!unchanged.count(&clips[i])) changed.clips.appendShared(clips, i);
    }
    validate(changed);
    checkOverlapsAndSources(validProject, clips);
}

CowList<TimelineClip> renewDividedLinks(const CowList<TimelineClip>& clips, const std::unordered_set<Uuid>& movedIDs,
                                        const std::unordered_map<Uuid, Uuid>& newLinkIDs) {
    std::unordered_set<Uuid> inside, outside;
    for (const TimelineClip& c : clips)
        if (c.linkID) (movedIDs.count(c.id) ? inside : outside).insert(*c.linkID);
    CowList<TimelineClip> result = clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const TimelineClip& c = clips[i];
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

std::optional<std::vector<EditorEffect>> shiftZoomTransitionClocks(const std::optional<std::vector<EditorEffect>>& effects,
                                                                   double seconds) {
    if (!effects || seconds == 0) return effects;
    auto shifted = effects;
    for (EditorEffect& effect : *shifted)
        if (effect.zoomTransition) effect.zoomTransition->clockStart += seconds;
    return shifted;
}

void advanceAnimationOrigin(TimelineClip& clip, double d) {
    if (d == 0) return;
    const double offset = clip.maskTimeOffset.value_or(0);
    const double t = clip.sourceIn + d * clip.playbackRate.value_or(1) + offset;
    if (t >= 0) {
        const double moved = offset + d;
        clip.maskTimeOffset = moved == 0 ? std::nullopt : std::optional<double>(moved);
        return;
    }
    const double shift = -t;
    if (clip.layerTracking) clip.layerTracking = clip.layerTracking->shiftedInTime(shift);
    clip.effects = shiftZoomTransitionClocks(clip.effects, shift);
    if (clip.effects) {
        for (EditorEffect& effect : *clip.effects) {
            if (isProcedural(effect.kind)) effect.proceduralTimeOffset = effect.proceduralTimeOffset.value_or(0) - t;
            if (effect.timeRange) {
                effect.timeRange->start -= t;
                effect.timeRange->end -= t;
            }
        }
    }
    if (clip.masks)
        for (std::size_t i = 0; i < clip.masks->size(); ++i) clip.masks->mutableAt(i) = shiftedInTime((*clip.masks)[i], shift);
    clip.maskTimeOffset = clip.sourceIn == 0 ? std::nullopt : std::optional<double>(-clip.sourceIn);
}

}  // namespace kavri
