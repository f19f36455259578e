#pragma once

#include <optional>

#include "Masks/LayerMask.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

// Appends the component to the layer's mask with maskID, or, without such a mask, adds newMask
// (giving the layer a mask list when it has none). Nothing happens when the layer is missing.
void addMaskComponent(StudioProject& p, const Uuid& layerID, const std::optional<Uuid>& maskID,
                      const MaskComponent& component, const LayerMask& newMask);

}  // namespace kavri
