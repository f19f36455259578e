#pragma once

#include <functional>
#include <optional>

#include "InspectorRows/AppliedLayerEdits.hpp"

namespace kavri {

class StudioStore;

// ---- the applied-edits list of a photo layer ----

// Shows or hides (toggle true) or removes (toggle false) one applied edit of a photo layer, as
// one undo step. Nothing while busy, in a timeline workspace or for a layer not in the project.
// Leaves every interactive mode first (an open gesture is committed, colour sampling and the mask
// gesture end, mask editing and the mask overlay go off), even when nothing changes after. A
// removed mask that was the selected one clears the mask selection and its overlay.
void updateAppliedLayerEdit(StudioStore& store, const AppliedLayerEditTarget& target, const Uuid& layerID, bool toggle);

// Opens the inspector where the edit is made, for the layer: switches to the image workspace when
// the current one has no such tab, selects the layer, shows the tab and then the perceptual page,
// the mask, or the retouch brush of the edit. Changes no document. Nothing while busy.
void openAppliedLayerEdit(StudioStore& store, const AppliedLayerEdit& edit, const Uuid& layerID);

// ---- the layer style of a photo layer ----

// The layer's style, or the default record when it has none or the layer is gone.
ImageLayerStyles currentLayerStyles(const StudioStore& store, const Uuid& layerID);

// Applies `mutation` to a copy of the current style and stores it as the layer's style, as one
// undo step (recorded with the open gesture instead while one is open). Nothing happens when the
// store moved to another session, is busy or is in a timeline workspace, when the changed style
// is invalid, or when nothing changes; nothing is reported.
void updateLayerStyles(StudioStore& store, const Uuid& layerID, const Uuid& session,
                       const std::function<void(ImageLayerStyles&)>& mutation);

// Ends an open gesture, then removes the layer's style as one undo step (nothing when it has none).
// Refused, with nothing ended, under the same conditions as `updateLayerStyles`: another session,
// busy or a timeline workspace.
void resetLayerStyles(StudioStore& store, const Uuid& layerID, const Uuid& session);

// The gradient stop operations of the style editor; each is one `updateLayerStyles` mutation.
namespace LayerGradientStops {
// The stops by location, equal locations in their stored order.
std::vector<LayerGradientStop> sorted(const std::vector<LayerGradientStop>& stops);
// A new stop in the middle of the widest gap (the first of equal gaps), coloured with the mean of
// its neighbours and appended; nothing with fewer than two stops.
void add(LayerGradientOverlayStyle& gradient);
void remove(LayerGradientOverlayStyle& gradient, const Uuid& id);
// `percent` ÷ 100 limited to 0…1 (not a number: 0) for the first stop with the id.
void setLocation(LayerGradientOverlayStyle& gradient, const Uuid& id, double percent);
void setColor(LayerGradientOverlayStyle& gradient, const Uuid& id, const RGBColor& color);
}  // namespace LayerGradientStops

}  // namespace kavri
