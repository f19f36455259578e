/*
 * Carries out single plan actions on a working project, one function per action type, chosen by
 * the visitor in apply. Each function finds its clip or asset by id, computes the new state and
 * writes it into the clip list, or throws. Overlaps and most value ranges are not checked here,
 * because the caller judges the project once after the last action. The colour helpers are shared
 * by reading and editing, so both agree on which adjustments an edit starts from.
 */
#include <algorithm>
#include <cmath>

#include "AIEditing/AIEditExecutor.hpp"
#include "Model/ClipAudioProcessing.hpp"
#include "Motion/MotionValue.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri::AIEditExecutor {
namespace {

using A = AIEditAction;

bool isTimed(const MediaAsset* asset) {
    return asset && (asset->kind == MediaKind::video || asset->kind == MediaKind::audio);
}

// Gives a pointer to the named field, or null for an unknown name, which the caller turns into an
// error. The names must match adjustmentRanges, as a name found just there passes validation and
// then throws here.
double* adjustmentField(Adjustments& a, const std::string& name) {
    if (name == "exposure") return &a.exposure;
    if (name == "contrast") return &a.contrast;
    if (name == "saturation") return &a.saturation;
    if (name == "temperature") return &a.temperature;
    if (name == "tint") return &a.tint;
    if (name == "highlights") return &a.highlights;
    if (name == "shadows") return &a.shadows;
    if (name == "sharpness") return &a.sharpness;
    return nullptr;
}

double* transformField(TimelineClip& c, const std::string& name) {
    if (name == "volume") return &c.volume;
    if (name == "opacity") return &c.opacity;
    if (name == "scale") return &c.scale;
    if (name == "x") return &c.x;
    if (name == "y") return &c.y;
    if (name == "fadeIn") return &c.fadeIn;
    if (name == "fadeOut") return &c.fadeOut;
    return nullptr;
}

// Cuts the gain curves to the part between from and to, in seconds of the old clip. The new clip
// must still be a copy of the old one: its automation is dereferenced on the strength of old's
// check alone.
void cutAutomation(TimelineClip& clip, const TimelineClip& old, double from, double to) {
    if (!old.audioAutomation) return;
    clip.audioAutomation->manual = AudioGainPoint::segment(old.audioAutomation->manual, from, to);
    if (old.audioAutomation->ducking)
        clip.audioAutomation->ducking->points = AudioGainPoint::segment(old.audioAutomation->ducking->points, from, to);
}

void clipAdjust(const A::ClipAdjust& a, StudioProject& project) {
    TimelineClip& clip = project.clips.mutableAt(clipIndex(a.clipID, project));
    const Adjustments base = targetAdjustments(clip);
    // Edits a copy, so an unknown name throws before any of the clip's adjustments change.
    Adjustments edited = base;
    for (const auto& [name, value] : a.values) {
        double* field = adjustmentField(edited, name);
        if (!field) throw AIEditError(kAIEditUnknownAdjustmentMessage);
        *field = value;
    }
    // Leaves before a node is made: neutral values on a graph without a correction node add
    // nothing.
    if (edited == base) return;
    if (!clip.colorGraph || !clip.colorGraph->isEnabled) {
        clip.adjustments = std::move(edited);
        return;
    }
    // Works on a copy of the graph, so a throw below leaves the clip's own graph as it was.
    VideoColorGraph graph = *clip.colorGraph;
    if (auto node = correctionNodeIndex(graph)) {
        graph.nodes[*node].adjustments = std::move(edited);
    } else {
        auto output = std::find_if(graph.nodes.begin(), graph.nodes.end(),
                                   [&](const VideoColorNode& n) { return n.id == graph.outputID; });
        // The new stage takes over the output's single input; with none or several there is no one
        // place to insert it.
        if (output == graph.nodes.end() || output->inputs.size() != 1) throw AIEditError(kAIEditGraphOutputMessage);
        VideoColorNode stage;
        stage.id = Uuid::random();
        stage.name = kCorrectionNodeName;
        stage.kind = VideoColorNodeKind::correction;
        // Placed relative to the output and held within a million units: an output at (500, 100)
        // gives (280, 260).
        stage.position = {std::max(output->position.x - 220, -1'000'000.0), std::min(output->position.y + 160, 1'000'000.0)};
        stage.inputs = output->inputs;
        stage.isEnabled = true;
        stage.adjustments = std::move(edited);
        // Rewired before the insert, which invalidates the output iterator. The chain source ->
        // output becomes source -> stage -> output, and the stage stands ahead of the output in
        // the list.
        output->inputs = {VideoColorInput{stage.id, 1}};
        graph.nodes.insert(output, std::move(stage));
    }
    graph.validated();
    clip.colorGraph = std::move(graph);
}

// Writes the values as they come, with no clamping. Ranges were checked on the action, and fades
// are compared with the clip's duration after the whole plan, so a later trim can still bring them
// into line.
void clipTransform(const A::ClipTransform& a, StudioProject& project) {
    TimelineClip& clip = project.clips.mutableAt(clipIndex(a.clipID, project));
    for (const auto& [name, value] : a.values) {
        double* field = transformField(clip, name);
        if (!field) throw AIEditError(kAIEditUnknownTransformMessage);
        *field = value;
    }
}

// A trim moves the clip's content by w timeline seconds at its head and cuts its tail:
//   old:  |<-w->|=========== d ===========|<- c ->|
//   new:        |=========== d ===========|
void trim(const A::Trim& a, StudioProject& project) {
    const std::size_t index = clipIndex(a.clipID, project);
    // Refers into the clip list, so the new clip is built completely before mutableAt replaces the
    // entry.
    const TimelineClip& old = project.clips[index];
    const MediaAsset* asset = project.asset(old.assetID);
    if (!old.isAdjustmentLayer.value_or(false) && !asset) throw AIEditError(kAIEditMissingMediaMessage);
    double w = 0;
    if (isTimed(asset)) {
        if (a.sourceIn == old.sourceIn && a.duration == old.duration) return;
        // Source seconds become timeline seconds: moving sourceIn from 2 to 5 at rate 1.5 gives w
        // = 2. It is negative when the trim uncovers earlier material, and stays 0 for media
        // without a source time.
        w = (a.sourceIn - old.sourceIn) / old.playbackRate.value_or(1);
    } else {
        if (a.sourceIn != 0) throw AIEditError(kAIEditStillSourceInMessage);
        if (a.sourceIn == old.sourceIn && a.duration == old.duration) return;
    }
    const double d = a.duration;
    TimelineClip clip = old;
    clip.sourceIn = a.sourceIn;
    clip.duration = d;
    // A fade loses what the cut takes from its side. With an old duration of 10, w = 2 and d = 5,
    // c is 3: a fade-in of 3 shrinks to 1 and a fade-out of 4 to 1. An extended side keeps its
    // fade, limited to d.
    clip.fadeIn = std::min(std::max(old.fadeIn - std::max(w, 0.0), 0.0), d);
    const double c = old.duration - w - d;
    clip.fadeOut = std::min(std::max(old.fadeOut - std::max(c, 0.0), 0.0), d);
    // Automation and keyframes are stored in clip time, so both keep the window from w to w + d of
    // the old clip.
    cutAutomation(clip, old, w, w + d);
    carryAudioProcessingRange(clip, old);
    if (!old.keyframes.empty()) clip.keyframes = trimmedKeyframes(old.keyframes, std::nullopt, w, w + d);
    project.clips.mutableAt(index) = std::move(clip);
}

// Sets the place without looking at neighbours; overlaps are checked after the last action, so two
// moves in one plan can swap clips.
void move(const A::Move& a, StudioProject& project) {
    TimelineClip& clip = project.clips.mutableAt(clipIndex(a.clipID, project));
    clip.start = snapped(a.start, project.frameRate);
    clip.track = a.track;
}

void split(const A::Split& a, StudioProject& project) {
    const std::size_t index = clipIndex(a.clipID, project);
    const TimelineClip old = project.clips[index];
    const double D = old.duration;
    const double f = 1.0 / static_cast<double>(project.frameRate);
    // The cut in clip time: 4.01 s at 30 fps snaps to 4.0, and a clip starting at 1 is cut at P =
    // 3.
    const double P = snapped(a.time, project.frameRate) - old.start;
    // Leaves a frame on both sides, with a small tolerance for rounding. The negated form also
    // rejects NaN.
    if (!(f - 0.000001 <= P && P <= D - f + 0.000001)) throw AIEditError(kAIEditSplitFrameMessage);
    // A cut on the edge of a fade is allowed: with D = 10, a fade-in of 1 and a fade-out of 2, P
    // may run from 1 to 8.
    if (!(old.fadeIn <= P && P <= D - old.fadeOut)) throw AIEditError(kAIEditSplitFadeMessage);
    TimelineClip left = old;
    left.duration = P;
    // The left half keeps the fade-in and the right half the fade-out; the edges at the cut get
    // none, so the join does not dip.
    left.fadeOut = 0;
    TimelineClip right = old;
    // The left half keeps the id, so later actions in the plan that name this clip reach the left
    // half.
    right.id = Uuid::random();
    right.start = old.start + P;
    right.duration = D - P;
    right.fadeIn = 0;
    cutAutomation(left, old, 0, P);
    cutAutomation(right, old, P, D);
    // Timed media continues at the source point of the cut: P = 3 at rate 2 adds 6 to sourceIn.
    // Other clips have no source time, so their animation origin is advanced instead.
    if (isTimed(project.asset(old.assetID)))
        right.sourceIn += P * old.playbackRate.value_or(1);
    else
        advanceAnimationOrigin(right, P);
    carryAudioProcessingRange(left, old);
    carryAudioProcessingRange(right, old);
    // A quick motion spans its clip; each half keeps its own part of it instead of replaying it.
    if (old.quickMotion) {
        left.quickMotion = old.quickMotion->split(0, P, D);
        right.quickMotion = old.quickMotion->split(P, D, D);
    }
    if (!old.keyframes.empty()) {
        left.keyframes = trimmedKeyframes(old.keyframes, std::nullopt, 0, P);
        right.keyframes = trimmedKeyframes(old.keyframes, std::nullopt, P, D);
        // Fresh ids, so that no keyframe id is shared with the left half.
        for (MotionKeyframe& key : right.keyframes) key.id = Uuid::random();
    }
    project.clips.mutableAt(index) = std::move(left);
    // Appended at the end of the list, not beside the left half, so the indices of other clips do
    // not change.
    project.clips.push_back(std::move(right));
}

void addMedia(const A::AddMedia& a, StudioProject& project) {
    const MediaAsset* asset = project.asset(a.assetID);
    if (!asset) throw AIEditError(kAIEditMissingAssetMessage);
    double duration = 0;
    // A given duration wins even for timed media; one longer than the source is refused by the
    // range check after the plan.
    if (a.duration)
        duration = *a.duration;
    else if (isTimed(asset))
        duration = asset->duration;
    else
        throw AIEditError(kAIEditStillDurationMessage);
    TimelineClip clip;
    clip.id = Uuid::random();
    clip.assetID = asset->id;
    clip.name = asset->name;
    clip.track = a.track;
    clip.start = snapped(a.start, project.frameRate);
    clip.sourceIn = 0;
    clip.duration = duration;
    project.clips.push_back(std::move(clip));
}

void keyframe(const A::Keyframe& a, StudioProject& project) {
    TimelineClip& clip = project.clips.mutableAt(clipIndex(a.clipID, project));
    // Checked before and after snapping, because rounding can pass the end: in a clip of 1.02 s at
    // 30 fps, 1.02 snaps to 1.0333 and is refused.
    if (!(a.time <= clip.duration)) throw AIEditError(kAIEditKeyframeTimeMessage);
    const double t = snapped(a.time, project.frameRate);
    if (!(t <= clip.duration)) throw AIEditError(kAIEditKeyframeTimeMessage);
    for (MotionKeyframe& key : clip.keyframes) {
        // A key already on this frame is overwritten and keeps its id; a second one at the same
        // time would fail the clip check.
        if (std::abs(key.time - t) > 0.000001) continue;
        key.time = t;
        key.x = a.x;
        key.y = a.y;
        key.scale = a.scale;
        key.opacity = a.opacity;
        return;
    }
    MotionKeyframe key;
    key.id = Uuid::random();
    key.time = t;
    key.x = a.x;
    key.y = a.y;
    key.scale = a.scale;
    key.opacity = a.opacity;
    clip.keyframes.push_back(key);
    // The new key was appended, so sorting restores time order.
    std::stable_sort(clip.keyframes.begin(), clip.keyframes.end(),
                     [](const MotionKeyframe& l, const MotionKeyframe& r) { return l.time < r.time; });
}

}  // namespace

// A node that is disabled, masked, renamed or not directly before the output does not qualify, and
// clipAdjust then inserts a new one. The index holds until the node list changes.
std::optional<std::size_t> correctionNodeIndex(const VideoColorGraph& graph) {
    auto output = std::find_if(graph.nodes.begin(), graph.nodes.end(),
                               [&](const VideoColorNode& n) { return n.id == graph.outputID; });
    if (output == graph.nodes.end() || output->inputs.size() != 1) return std::nullopt;
    const Uuid feeding = output->inputs.front().nodeID;
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const VideoColorNode& n = graph.nodes[i];
        if (n.id == feeding && n.kind == VideoColorNodeKind::correction && n.name == kCorrectionNodeName &&
            n.isEnabled && !n.mask)
            return i;
    }
    return std::nullopt;
}

Adjustments targetAdjustments(const TimelineClip& clip) {
    if (clip.colorGraph && clip.colorGraph->isEnabled) {
        if (auto node = correctionNodeIndex(*clip.colorGraph)) return clip.colorGraph->nodes[*node].adjustments;
        // With an enabled graph the clip's own adjustments are not the base, so a new node starts
        // from neutral.
        return Adjustments{};
    }
    return clip.adjustments;
}

void apply(const AIEditAction& action, StudioProject& project) {
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, A::ClipAdjust>) clipAdjust(a, project);
            else if constexpr (std::is_same_v<T, A::ClipTransform>) clipTransform(a, project);
            else if constexpr (std::is_same_v<T, A::Trim>) trim(a, project);
            else if constexpr (std::is_same_v<T, A::Move>) move(a, project);
            else if constexpr (std::is_same_v<T, A::Split>) split(a, project);
            else if constexpr (std::is_same_v<T, A::AddMedia>) addMedia(a, project);
            else keyframe(a, project);
        },
        action.payload);
}

}  // namespace kavri::AIEditExecutor
