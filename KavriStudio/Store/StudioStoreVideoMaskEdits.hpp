#pragma once

#include <optional>
#include <string>

#include "Masks/LayerMask.hpp"
#include "Model/StudioProject.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreMaskCanvasVideo.hpp"

namespace kavri {

// Plain edits on the values that hold video masks. They never validate or commit; a missing
// target leaves the value as it was.
void appendComponent(LayerMask& mask, const MaskComponent& component);
// Replaces the first component with the id; nothing when none has it.
void replaceComponent(LayerMask& mask, const Uuid& id, const MaskComponent& with);
void replaceComponent(LayerMask& mask, const MaskComponent& component);
// Removes every component with the id, keeping the others in their order.
void removeComponents(LayerMask& mask, const Uuid& id);

// The video-mask target's masks, each change one undo step; an absent mask id means the
// selected mask. Changes that leave a mask invalid or equal are dropped without a message.
void setVideoMaskInverted(StudioStore& store, bool inverted, const std::optional<Uuid>& maskID = std::nullopt);
void setVideoMaskEnabled(StudioStore& store, bool enabled, const std::optional<Uuid>& maskID = std::nullopt);
// "클립 가리기" limits where the clip is visible; any other label makes the mask limit adjustments.
void setVideoMaskEffect(StudioStore& store, const std::string& label, const std::optional<Uuid>& maskID = std::nullopt);
// The field becomes value ÷ scale (the panel shows feather and density as percentages).
void setVideoMaskValue(StudioStore& store, double value, double LayerMask::*field, double scale,
                       const std::optional<Uuid>& maskID = std::nullopt);
void setVideoMaskAdjustment(StudioStore& store, double value, double MaskAdjustments::*field,
                            const std::optional<Uuid>& maskID = std::nullopt);
// Removes the mask from the target and selects the first remaining mask and its first component.
void deleteVideoMask(StudioStore& store, const Uuid& maskID);

// Keys the selected component's shape at the playhead as it is shown there now (a key within
// 1e-6 s is replaced).
void addVideoMaskShapeKeyframe(StudioStore& store);
// Removes the selected component's shape keys within half a frame of the playhead.
void deleteVideoMaskShapeKeyframe(StudioStore& store);
// Empties the tracking (and its origin) or the shape keys of the selected component.
void clearVideoMaskAnimation(StudioStore& store, bool trackingOnly);
// Removes vertex `index` of the selected polygon (more than 3 remain) or inserts after it the
// midpoint towards the next vertex (at most 64 in all); only on an outline without shape keys.
void editVideoMaskPolygonPoint(StudioStore& store, int index, bool remove);

// Whether the selected component can be tracked: the selected clip's media is a video, a
// component is selected and its shape at the playhead has bounds to follow.
bool canTrackVideoMask(const StudioStore& store);
// "추적 <n>프레임 · <first>–<last>초 (원본)" over the component's tracking samples (mask times),
// with " · 보간 <m>프레임" after the count when m of them were bridged; none without samples.
std::optional<std::string> videoMaskTrackingSummary(const std::optional<MaskComponent>& component);

// The editing range of mask edits: "현재 프레임" keys the shape at the playhead, "전체 구간"
// moves the whole animation. Choosing one closes an open editing gesture first.
std::string videoMaskFrameEditingSelection(const StudioStore& store);
void setVideoMaskFrameEditingSelection(StudioStore& store, const std::string& selection);
// The timeline time of the selected component's shape key before (or after) the playhead, a key
// at the playhead not counting; none without a clip, a component or such a key.
std::optional<double> videoMaskShapeKeyframeJumpTime(const StudioStore& store, bool previous);
// Pauses and moves the playhead to that key.
void jumpToVideoMaskShapeKeyframe(StudioStore& store, bool previous);

// The numeric geometry of the selected component as shown at the playhead, in percent, for the
// component a field was built for (another or no component reads 0 and ignores writes). Writes
// go through updateVideoMaskComponent; numbers that are not finite are ignored.
// A point's coordinate: written clamped to −400…500 %.
double videoMaskPointValue(const StudioStore& store, const Uuid& componentID, std::size_t index, bool y);
void setVideoMaskPointValue(StudioStore& store, const Uuid& componentID, std::size_t index, bool y, double value);
// The full width (or height) of a radial or rectangle shape: twice the corner's offset from the
// centre; written at most 400 %, and a size below 0.01 % becomes the smallest one.
double videoMaskSizeValue(const StudioStore& store, const Uuid& componentID, bool y);
void setVideoMaskSizeValue(StudioStore& store, const Uuid& componentID, bool y, double value);
// Hardness: reads 100 without a selected component; written clamped to 0…100 %.
double videoMaskHardnessValue(const StudioStore& store, const Uuid& componentID);
void setVideoMaskHardnessValue(StudioStore& store, const Uuid& componentID, double value);

// What a right click on the monitor's mask overlay opens the mask menu for: the handle nearest
// the pointer (within the hit radius, in the press order), else the selected mask with the
// selected component; none without a selected mask.
struct VideoMaskMenuSubject {
    Uuid maskID;
    std::optional<Uuid> componentID;
    friend bool operator==(const VideoMaskMenuSubject&, const VideoMaskMenuSubject&) = default;
};
std::optional<VideoMaskMenuSubject> videoMaskCanvasMenuSubject(const StudioStore& store, const VideoMaskGeometry& g,
                                                               std::optional<Point> hover);

}  // namespace kavri
