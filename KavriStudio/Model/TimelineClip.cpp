/*
 * Carries one timeline clip between its struct and JSON. A shared template writes the tree and the
 * printed text, and a second one reads the tree and the in-place view, so each key is spelled once
 * per direction. Optional fields travel as optionals in both directions, and no default is filled
 * in on the way. Numbers are not checked against each other or against any range here.
 */
#include "Model/TimelineClip.hpp"

#include "Platform/Foundation/JsonPrinter.hpp"
#include "Platform/Foundation/JsonView.hpp"

namespace kavri {

// The codings read in place of the parts read here (defined beside their records).
void from_json(const JsonView& j, Adjustments& v);
void from_json(const JsonView& j, EditorEffect& v);
void from_json(const JsonView& j, LayerMask& v);
void from_json(const JsonView& j, MotionKeyframe& v);
void from_json(const JsonView& j, TimelineClip& v);

// Each record written through one template, into nlohmann-json's tree and the printed document alike.
template <class J>
void writeTimelineClip(J& j, const TimelineClip& v) {
    // The optional itself is passed on, not its resolved meaning, so a clip without a playback
    // rate is not turned into one with rate 1. A key changed here must change in readTimelineClip
    // too.
    json::put(j, "id", v.id);
    json::put(j, "isAdjustmentLayer", v.isAdjustmentLayer);
    json::put(j, "assetID", v.assetID);
    json::put(j, "name", v.name);
    json::put(j, "track", v.track);
    json::put(j, "start", v.start);
    json::put(j, "sourceIn", v.sourceIn);
    json::put(j, "playbackRate", v.playbackRate);
    json::put(j, "preservesAudioPitch", v.preservesAudioPitch);
    json::put(j, "maskTimeOffset", v.maskTimeOffset);
    json::put(j, "duration", v.duration);
    json::put(j, "volume", v.volume);
    json::put(j, "opacity", v.opacity);
    json::put(j, "scale", v.scale);
    json::put(j, "x", v.x);
    json::put(j, "y", v.y);
    json::put(j, "fadeIn", v.fadeIn);
    json::put(j, "fadeOut", v.fadeOut);
    json::put(j, "adjustments", v.adjustments);
    json::put(j, "keyframes", v.keyframes);
    json::put(j, "quickMotion", v.quickMotion);
    json::put(j, "effects", v.effects);
    json::put(j, "masks", v.masks);
    json::put(j, "audioEffects", v.audioEffects);
    json::put(j, "audioAutomation", v.audioAutomation);
    json::put(j, "audioProcessingRange", v.audioProcessingRange);
    json::put(j, "layerTracking", v.layerTracking);
    json::put(j, "multicam", v.multicam);
    json::put(j, "caption", v.caption);
    json::put(j, "isTitle", v.isTitle);
    json::put(j, "colorGraph", v.colorGraph);
    json::put(j, "mediaRole", v.mediaRole);
    json::put(j, "linkID", v.linkID);
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "labelColor", v.labelColor);
}

void to_json(Json& j, const TimelineClip& v) {
    j = Json::object();
    writeTimelineClip(j, v);
}
// Hands the fields straight to the printer, with no tree built in between.
void print_json(JsonPrinter& j, const TimelineClip& v) { writeTimelineClip(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readTimelineClip(const J& j, TimelineClip& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    // Absent stays absent instead of becoming false. The two mean the same but compare unequal, so
    // filling in the default would make a clip differ from the one it was saved from.
    v.isAdjustmentLayer = json::optional<bool>(j, "isAdjustmentLayer");
    // Required on adjustment layers as well, although the id need not name an asset there.
    v.assetID = json::required<Uuid>(j, "assetID");
    v.name = json::required<Text>(j, "name");
    v.track = json::required<std::int64_t>(j, "track");
    v.start = json::required<double>(j, "start");
    v.sourceIn = json::required<double>(j, "sourceIn");
    // With sourceIn 2 and rate 2, the clip shows media second 8 at local second 3; with the rate
    // absent it shows second 5.
    v.playbackRate = json::optional<double>(j, "playbackRate");
    v.preservesAudioPitch = json::optional<bool>(j, "preservesAudioPitch");
    v.maskTimeOffset = json::optional<double>(j, "maskTimeOffset");
    // Timeline seconds, not media seconds: a duration of 4 at rate 2 runs through 8 seconds of
    // media.
    v.duration = json::required<double>(j, "duration");
    v.volume = json::required<double>(j, "volume");
    v.opacity = json::required<double>(j, "opacity");
    v.scale = json::required<double>(j, "scale");
    v.x = json::required<double>(j, "x");
    v.y = json::required<double>(j, "y");
    v.fadeIn = json::required<double>(j, "fadeIn");
    v.fadeOut = json::required<double>(j, "fadeOut");
    v.adjustments = json::required<Adjustments>(j, "adjustments");
    // A clip without animation stores an empty list, which leaves x, y, scale and opacity in
    // force.
    v.keyframes = json::required<std::vector<MotionKeyframe>>(j, "keyframes");
    v.quickMotion = json::optional<ClipQuickMotion>(j, "quickMotion");
    // An absent list and an empty one remain two different states, for the masks below as well.
    v.effects = json::optional<CowList<EditorEffect>>(j, "effects");
    v.masks = json::optional<CowList<LayerMask>>(j, "masks");
    v.audioEffects = json::optional<ClipAudioSettings>(j, "audioEffects");
    v.audioAutomation = json::optional<ClipAudioAutomation>(j, "audioAutomation");
    v.audioProcessingRange = json::optional<AudioProcessingRange>(j, "audioProcessingRange");
    v.layerTracking = json::optional<LayerTracking>(j, "layerTracking");
    v.multicam = json::optional<MulticamClipReference>(j, "multicam");
    v.caption = json::optional<CaptionStyle>(j, "caption");
    v.isTitle = json::optional<bool>(j, "isTitle");
    v.colorGraph = json::optional<VideoColorGraph>(j, "colorGraph");
    // Left absent when not stored, so StudioProject::mediaRole keeps deriving the role from the
    // asset.
    v.mediaRole = json::optional<TimelineMediaRole>(j, "mediaRole");
    v.linkID = json::optional<Uuid>(j, "linkID");
    // Absent means enabled here but false for isTitle, so the two optionals need opposite defaults
    // wherever they are tested.
    v.isEnabled = json::optional<bool>(j, "isEnabled");
    v.labelColor = json::optional<TimelineClipLabel>(j, "labelColor");
}

void from_json(const Json& j, TimelineClip& v) { readTimelineClip(j, v); }
void from_json(const JsonView& j, TimelineClip& v) { readTimelineClip(j, v); }

}  // namespace kavri
