#pragma once

#include <optional>
#include <vector>

#include "Audio/ClipAudioAutomation.hpp"
#include "Audio/ClipAudioSettings.hpp"
#include "Captions/CaptionStyle.hpp"
#include "Effects/EditorEffect.hpp"
#include "Masks/LayerMask.hpp"
#include "Model/Adjustments.hpp"
#include "Model/AudioProcessingRange.hpp"
#include "Model/CowList.hpp"
#include "Model/TimelineClipLabel.hpp"
#include "Model/VideoColorGraph.hpp"
#include "Motion/ClipQuickMotion.hpp"
#include "Motion/MotionKeyframe.hpp"
#include "Multicam/MulticamClipReference.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Tracking/LayerTracking.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// One clip of the timeline. Times are seconds: `start` and `duration` on the timeline, `sourceIn`
// in the media; at clip-local time t the clip shows media time sourceIn + t × playbackRate.
struct TimelineClip {
    Uuid id = Uuid::random();
    std::optional<bool> isAdjustmentLayer;  // absent means false
    Uuid assetID;  // need not name an asset on an adjustment layer
    Text name;
    std::int64_t track = 0;  // within the clip's media role, 0 the first
    double start = 0;
    double sourceIn = 0;
    std::optional<double> playbackRate;         // absent means 1
    std::optional<bool> preservesAudioPitch;    // absent means true
    std::optional<double> maskTimeOffset;       // seconds added to source time for masks and tracking; absent means 0
    double duration = 0;
    double volume = 1;   // gain factor
    double opacity = 1;  // 0…1
    double scale = 1;    // after fitting into the frame
    double x = 0;        // output pixels from the centred position
    double y = 0;        // output pixels, positive downwards
    double fadeIn = 0;   // seconds
    double fadeOut = 0;  // seconds
    Adjustments adjustments;
    std::vector<MotionKeyframe> keyframes;  // when not empty, they replace x, y, scale and opacity
    std::optional<ClipQuickMotion> quickMotion;
    std::optional<CowList<EditorEffect>> effects;  // copy-on-write: moving or trimming the clip shares it
    std::optional<CowList<LayerMask>> masks;  // copy-on-write: other edits of the clip share it
    std::optional<ClipAudioSettings> audioEffects;
    std::optional<ClipAudioAutomation> audioAutomation;
    std::optional<AudioProcessingRange> audioProcessingRange;
    std::optional<LayerTracking> layerTracking;
    std::optional<MulticamClipReference> multicam;
    std::optional<CaptionStyle> caption;  // present on a caption clip
    std::optional<bool> isTitle;          // absent means false
    std::optional<VideoColorGraph> colorGraph;
    std::optional<TimelineMediaRole> mediaRole;  // absent: derived from the asset
    std::optional<Uuid> linkID;                  // clips holding the same value are linked
    std::optional<bool> isEnabled;               // absent means enabled
    std::optional<TimelineClipLabel> labelColor;
    friend bool operator==(const TimelineClip&, const TimelineClip&) = default;
};

void to_json(Json& j, const TimelineClip& v);
void print_json(JsonPrinter& j, const TimelineClip& v);
void from_json(const Json& j, TimelineClip& v);

}  // namespace kavri
