#pragma once

#include <memory>

#include "ImageEngine/ImageEngineServices.hpp"
#include "Masks/MaskEngine.hpp"

namespace kavri {

// The renderers of other areas that the application's image engines use (photo previews,
// exports, timeline compositing). A feature is provided here once its renderer exists; the
// rest stay refused by the base class.
class ApplicationImageServices final : public ImageEngineServices {
public:
    // One instance for the whole process; the only state is the photo mask engine's caches.
    static std::shared_ptr<const ApplicationImageServices> shared();
    ApplicationImageServices();

    bool provides(Feature feature) const override;
    // The engine's pictures are linear extended Display P3.
    imaging::Image applyAdvancedColor(const imaging::Image& image, const AdvancedColorSettings& settings) const override;
    // Photo layers' effects: the built-in kinds render; the others are refused before a render.
    void validateEffects(const std::vector<EditorEffect>& effects) const override;
    imaging::Image renderEffects(const imaging::Image& image, const std::vector<EditorEffect>& effects) const override;
    // The ten built-in film looks.
    bool hasFilmLook(const std::string& look) const override;
    imaging::Image applyFilmLook(const imaging::Image& image, const std::string& look) const override;
    // Photo layers' masks, through the photo mask engine (no mask clock, no automatic mattes).
    imaging::Image applyMasks(const imaging::Image& image, const std::vector<LayerMask>& masks) const override;
    imaging::Image maskOverlay(const LayerMask& mask, const imaging::Image& picture, const imaging::Rect& rect) const override;

private:
    MaskEngine masks_;
};

}  // namespace kavri
