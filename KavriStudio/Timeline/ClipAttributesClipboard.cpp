/*
 * Copies the look, motion and sound of a linked group into a clipboard value and pastes chosen
 * groups of them onto another clip. Capture reads the group once and keeps plain copies, so a
 * later paste needs only the clipboard, the target and the project. Pasting starts from the
 * target, lets each requested group overwrite its own fields, and returns the result without
 * touching the project. Times are rescaled from the copied length to the target's, and pasted
 * nodes, effects and keyframes get new identifiers so that two clips never share them.
 */
#include "Timeline/ClipAttributesClipboard.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Timeline/LinkedClips.hpp"

namespace kavri {

namespace {

// Floor for the copied duration when it is used as a divisor. A zero-length source then gives a
// very large ratio instead of a division by zero, and clampedTime brings the scaled times back
// inside the clip.
constexpr double kShortestSource = 0.000001;

// `value` within 0…limit; a value that is not a number counts as 0.
double clampedTime(double value, double limit) {
    // Every comparison with NaN is false, so the negated test catches it together with zero and
    // negatives. Testing `value <= 0` would let NaN through to std::min, which would return it.
    if (!(value > 0)) return 0;
    return std::min(value, limit);
}

// A missing graph counts as unmasked. The colour paste asks this of both the copied graph and the
// one it would replace.
bool hasMaskedNode(const std::optional<VideoColorGraph>& graph) {
    return graph && std::any_of(graph->nodes.begin(), graph->nodes.end(), [](const auto& n) { return n.mask.has_value(); });
}

// A clip whose asset is missing counts as not RAW.
bool isRawClip(const TimelineClip& clip, const StudioProject& project) {
    const MediaAsset* asset = project.asset(clip.assetID);
    return asset && asset->kind == MediaKind::raw;
}

}  // namespace

const char* attributeGroupTitle(TimelineAttributeGroup group) {
    switch (group) {
        case TimelineAttributeGroup::color: return "색상";
        case TimelineAttributeGroup::effects: return "효과";
        case TimelineAttributeGroup::motion: return "변형 · 불투명도";
        case TimelineAttributeGroup::audio: return "오디오 · 페이드";
    }
    // Reached only by a value outside the four enumerators, since each of them returns above.
    return "";
}

// The three picture groups need nothing but the video role. Sound is decided in steps: the audio
// role is enough, any other explicit role rules it out, and a clip without a role depends on its
// file.
bool supportsAttributeGroup(TimelineAttributeGroup group, const TimelineClip& clip, const StudioProject& project) {
    const TimelineMediaRole role = project.mediaRole(clip);
    if (group != TimelineAttributeGroup::audio) return role == TimelineMediaRole::video;
    if (role == TimelineMediaRole::audio) return true;
    if (clip.mediaRole) return false;
    const MediaAsset* asset = project.asset(clip.assetID);
    // An unknown audio flag counts as sound, so only a file known to be silent is refused.
    return asset && asset->kind == MediaKind::video && asset->hasAudio.value_or(true);
}

double effectClockStart(const TimelineClip& clip, const StudioProject& project) {
    const MediaAsset* asset = project.asset(clip.assetID);
    // The mask offset times a movie's masks, not its effects.
    if (asset && asset->kind == MediaKind::video)
        return clip.sourceIn + (clip.multicam ? clip.multicam->effectTimeOffset : 0);
    return clip.sourceIn + clip.maskTimeOffset.value_or(0);
}

double effectPlaybackRate(const TimelineClip& clip, const StudioProject& project) {
    const MediaAsset* asset = project.asset(clip.assetID);
    return asset && asset->kind == MediaKind::video ? clip.playbackRate.value_or(1) : 1;
}

// Renames in two passes. An input may name a node that comes later in the list, so every new
// identifier must exist before any connection is rewritten. An identifier that matches no node of
// the graph is kept as it is.
std::optional<VideoColorGraph> withFreshNodeIDs(const std::optional<VideoColorGraph>& graph) {
    if (!graph) return std::nullopt;
    VideoColorGraph fresh = *graph;
    std::unordered_map<Uuid, Uuid> renamed;
    for (auto& node : fresh.nodes) {
        const Uuid id = Uuid::random();
        renamed.emplace(node.id, id);
        node.id = id;
    }
    auto follow = [&](const Uuid& id) {
        auto it = renamed.find(id);
        return it == renamed.end() ? id : it->second;
    };
    for (auto& node : fresh.nodes)
        for (auto& input : node.inputs) input.nodeID = follow(input.nodeID);
    fresh.outputID = follow(fresh.outputID);
    return fresh;
}

// Takes the picture part from the first member in the video role and the sound part from the first
// member that supports sound. These can be two linked clips or one combined clip. Either part
// stays empty when no member offers it, while the name comes from the clip that was asked for.
std::optional<TimelineClipAttributesClipboard> TimelineClipAttributesClipboard::capture(const Uuid& clipID,
                                                                                        const StudioProject& project) {
    const std::vector<TimelineClip> members = linkedGroup(project, clipID);
    if (members.empty()) return std::nullopt;
    TimelineClipAttributesClipboard clipboard;
    for (const TimelineClip& m : members)
        if (m.id == clipID) clipboard.sourceName = m.name;
    for (const TimelineClip& m : members) {
        if (project.mediaRole(m) != TimelineMediaRole::video) continue;
        // The values are matched to the fields of Visual by position. Several neighbours are plain
        // doubles, so a swapped pair would still compile; keep this order and the struct's in
        // step.
        clipboard.visual = Visual{m.adjustments, m.colorGraph, m.effects,   m.x,         m.y,
                                  m.scale,       m.opacity,    m.duration,  m.fadeIn,    m.fadeOut,
                                  m.keyframes,   m.quickMotion, isRawClip(m, project)};
        break;
    }
    for (const TimelineClip& m : members) {
        if (!supportsAttributeGroup(TimelineAttributeGroup::audio, m, project)) continue;
        clipboard.audio = Audio{m.volume, m.duration, m.fadeIn, m.fadeOut, m.audioEffects, m.audioAutomation};
        break;
    }
    return clipboard;
}

std::set<TimelineAttributeGroup> TimelineClipAttributesClipboard::availableGroups() const {
    std::set<TimelineAttributeGroup> groups;
    // This assignment replaces the whole set, so it has to come before the insert for sound.
    if (visual) groups = {TimelineAttributeGroup::color, TimelineAttributeGroup::effects, TimelineAttributeGroup::motion};
    if (audio) groups.insert(TimelineAttributeGroup::audio);
    return groups;
}

TimelineClip TimelineClipAttributesClipboard::applying(const TimelineClip& target,
                                                       const std::set<TimelineAttributeGroup>& groups,
                                                       const StudioProject& project) const {
    // A group is pasted only when it was requested, the target supports it and the clipboard holds
    // that part. A group that fails the test is skipped silently, without an error.
    auto wants = [&](TimelineAttributeGroup g) {
        return groups.count(g) && supportsAttributeGroup(g, target, project) &&
               (g == TimelineAttributeGroup::audio ? audio.has_value() : visual.has_value());
    };
    TimelineClip c = target;
    const double d = target.duration;
    if (wants(TimelineAttributeGroup::color)) {
        // A mask on either side refuses the paste. The throw leaves only the local copy behind, so
        // the caller's target is unchanged.
        if (hasMaskedNode(visual->graph) || hasMaskedNode(target.colorGraph)) throw StudioError(kMaskedNodePasteMessage);
        if (visual->graph && visual->graph->rawDevelopment && visual->rawSource != isRawClip(target, project))
            throw StudioError(kRawDevelopmentPasteMessage);
        if (visual->graph) visual->graph->validated();
        c.adjustments = visual->adjustments;
        c.colorGraph = withFreshNodeIDs(visual->graph);
    }
    if (wants(TimelineAttributeGroup::effects)) {
        c.effects = visual->effects;
        if (c.effects) {
            const double rate = effectPlaybackRate(target, project);
            for (std::size_t i = 0; i < c.effects->size(); ++i) {
                EditorEffect& effect = c.effects->mutableAt(i);
                effect.id = Uuid::random();
                // The range and offset belonged to the source clip's time, so the pasted effect
                // starts without them.
                effect.timeRange.reset();
                effect.proceduralTimeOffset.reset();
                if (effect.kind != EffectKind::zoomTransition || !effect.zoomTransition || !effect.zoomTransition->isValid())
                    continue;
                ZoomTransitionSettings& zoom = *effect.zoomTransition;
                // Ratio of the target's span in source time to the copied one. A target of 4 s at
                // rate 2 spans 8; with a copied span of 4, k is 2 and an entrance of 0.5 becomes
                // 1. It must be computed before clockSpan is overwritten below.
                const double k = d * rate / zoom.clockSpan;
                zoom.entranceDuration *= k;
                zoom.exitDuration *= k;
                zoom.clockStart = effectClockStart(target, project);
                zoom.clockSpan = d * rate;
                zoom.normalizeDurations();
            }
        }
    }
    if (wants(TimelineAttributeGroup::motion)) {
        // Ratio of the target's length to the copied one. Going from 10 s to 5 s gives 0.5, so a
        // keyframe at 8 lands at 4 and a fade of 2 becomes 1.
        const double r = d / std::max(visual->duration, kShortestSource);
        c.x = visual->x;
        c.y = visual->y;
        c.scale = visual->scale;
        c.opacity = visual->opacity;
        c.keyframes = visual->keyframes;
        for (MotionKeyframe& key : c.keyframes) {
            key.id = Uuid::random();
            key.time = clampedTime(r * key.time, d);
        }
        c.fadeIn = clampedTime(visual->fadeIn * r, d);
        c.fadeOut = clampedTime(visual->fadeOut * r, d);
        c.quickMotion = visual->quickMotion ? std::optional(visual->quickMotion->scaled(r)) : std::nullopt;
    }
    if (wants(TimelineAttributeGroup::audio)) {
        const double m = d / std::max(audio->duration, kShortestSource);
        c.volume = audio->volume;
        c.audioEffects = audio->effects;
        c.audioAutomation = audio->automation ? std::optional(audio->automation->scalingTime(m)) : std::nullopt;
        // When motion and sound are both pasted onto a combined clip, these fades replace the ones
        // set by the motion group, because sound comes last.
        c.fadeIn = clampedTime(audio->fadeIn * m, d);
        c.fadeOut = clampedTime(audio->fadeOut * m, d);
    }
    return c;
}

}  // namespace kavri
