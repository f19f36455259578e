#pragma once

// Pure edits and texts of the inspector's clip, layer, geometry and mask rows: each edit changes
// a project or clip value in place and leaves it equal when it cannot act, so the store's commit
// records nothing for it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// Clamps a typed value: below the lower bound becomes the lower bound, then above the upper bound
// becomes the upper bound (so an empty range yields its upper bound).
double clampToRange(double value, double lower, double upper);

// A numeric row of the clip and transform sections.
struct ClipNumberRow {
    std::string_view label;
    double TimelineClip::*property;
    double lower;
    double upper;
};
inline constexpr double kClipTimeLimit = 86400;   // seconds
inline constexpr double kClipMinimumDuration = 0.04;
inline constexpr double kClipPositionLimit = 16384;  // output pixels either way

// The fade rows keep fade in plus fade out within the clip: each may grow only into what the
// other leaves of the duration.
ClipNumberRow fadeInRow(const TimelineClip& clip);
ClipNumberRow fadeOutRow(const TimelineClip& clip);

// Whether the clip's asset is a movie or sound file, which is what the source-in row needs.
bool showsSourceInRow(const StudioProject& project, const TimelineClip& clip);

// "V1" … "V16" or "A1" … "A16" for the track indexes 0 … 15.
inline constexpr int kTrackCount = 16;
std::string trackOptionTitle(TimelineMediaRole role, int index);
// A picker index as a track, when it is a whole number within 0 … 15.
std::optional<int> checkedTrackIndex(double value);

// "1.50s  ·  1.00×  ·  50%": time, scale and opacity of a keyframe row.
std::string keyframeRowText(const MotionKeyframe& keyframe);

// The first clip with the id loses every keyframe with the keyframe id.
void removeKeyframe(StudioProject& project, const Uuid& clipID, const Uuid& keyframeID);

// Blend mode titles in picker order.
struct BlendModeOption {
    BlendMode mode;
    std::string_view title;
};
const std::vector<BlendModeOption>& blendModeOptions();

// The first layer with the id gets the value; nothing changes when there is none.
void setLayerBlendMode(StudioProject& project, const Uuid& layerID, BlendMode mode);
void setLayerOpacity(StudioProject& project, const Uuid& layerID, double opacity);

// A rename's name: trimmed of white space and line breaks, 1 … 240 user-perceived characters;
// none when it is not accepted.
inline constexpr std::size_t kItemNameLimit = 240;
std::optional<std::string> acceptedItemName(std::string_view name);
// Renames the first clip (or layer) with the id; nothing changes when there is none.
void renameItem(StudioProject& project, const Uuid& id, const std::string& name, bool clips);

// The geometry rows of the clip controls: shown value = factor × model value, and a typed or
// dragged value is stored as clamp(value ÷ factor) of the model range.
struct ClipGeometryRow {
    std::string_view title;
    std::string_view unit;
    double TimelineClip::*property;
    double factor;
    double lower;
    double upper;
    std::optional<std::pair<double, double>> slider;  // in display units
};
const std::vector<ClipGeometryRow>& clipGeometryRows();
double geometryModelValue(const ClipGeometryRow& row, double displayed);

// Whether the geometry controls apply: a video-editing workspace with a selected clip whose role
// is video.
bool isClipGeometryAvailable(const StudioProject& project, const TimelineClip* selected);

// Position, scale and opacity back to their neutral values and no keyframes; the rest stays.
void resetClipGeometry(TimelineClip& clip);

// One mask row of the clip controls: the clip's own masks in order, then the masks of its colour
// nodes in node order.
struct ClipMaskRow {
    std::string title;
    std::string help;
    LayerMask mask;
    std::optional<Uuid> nodeID;  // absent: a mask on the clip itself
};
std::vector<ClipMaskRow> clipMaskRows(const TimelineClip& clip);

// Switches or removes one mask of the clip (on the clip, or a colour node's when a node id is
// given); unchanged when the mask or node cannot be found or no longer carries that mask.
void updateClipMask(TimelineClip& clip, const Uuid& maskID, const std::optional<Uuid>& nodeID, bool remove,
                    std::optional<bool> isEnabled);

// "화면 추적" or "위치 추적".
std::string_view trackingTitle(LayerTrackingMode mode);

}  // namespace kavri
