/*
 * Puts a component into an existing mask of a layer, or gives the layer a ready-made mask when the
 * wanted one is not found.
 */
#include "Store/MaskComponentEdits.hpp"

#include "Store/ListLookup.hpp"

namespace kavri {

void addMaskComponent(StudioProject& p, const Uuid& layerID, const std::optional<Uuid>& maskID,
                      const MaskComponent& component, const LayerMask& newMask) {
    const auto index = indexOfID(p.layers, layerID);
    if (!index) return;
    ImageLayer& layer = p.layers.mutableAt(*index);
    if (maskID && layer.masks) {
        if (const auto mask = indexOfID(*layer.masks, *maskID)) {
            layer.masks->mutableAt(*mask).components.push_back(component);
            return;
        }
    }
    if (!layer.masks) layer.masks = CowList<LayerMask>{};
    // newMask goes in as given; component is not added to it here.
    layer.masks->push_back(newMask);
}

}  // namespace kavri
