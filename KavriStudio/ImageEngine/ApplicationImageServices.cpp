#include "ImageEngine/ApplicationImageServices.hpp"

#include "Color/AdvancedColorEngine.hpp"
#include "Color/RepresentativeFilmLooks.hpp"
#include "Effects/EffectRenderer.hpp"
#include "ImageEngine/LocalDetail.hpp"

namespace kavri {

std::shared_ptr<const ApplicationImageServices> ApplicationImageServices::shared() {
    static const auto services = std::make_shared<const ApplicationImageServices>();
    return services;
}

ApplicationImageServices::ApplicationImageServices()
    : masks_(imaging::ColorSpace::extendedLinearDisplayP3, [](const imaging::Image& image, double texture, double clarity,
                                                               double vibrance) {
          return applyLocalDetail(image, texture, clarity, vibrance);
      }) {}

bool ApplicationImageServices::provides(Feature feature) const {
    return feature == Feature::advancedColor || feature == Feature::effects || feature == Feature::masks;
}

imaging::Image ApplicationImageServices::applyMasks(const imaging::Image& image, const std::vector<LayerMask>& masks) const {
    return masks_.applyMasks(image, masks);
}

imaging::Image ApplicationImageServices::maskOverlay(const LayerMask& mask, const imaging::Image& picture,
                                                     const imaging::Rect& rect) const {
    return masks_.overlayImage(mask, picture, rect);
}

imaging::Image ApplicationImageServices::applyAdvancedColor(const imaging::Image& image,
                                                            const AdvancedColorSettings& settings) const {
    return AdvancedColorEngine::apply(settings, image, imaging::ColorSpace::extendedLinearDisplayP3);
}

void ApplicationImageServices::validateEffects(const std::vector<EditorEffect>& effects) const {
    validateEffectRenderers(effects);
}

imaging::Image ApplicationImageServices::renderEffects(const imaging::Image& image, const std::vector<EditorEffect>& effects) const {
    return renderEditorEffects(image, effects, EffectRenderContext{});
}

bool ApplicationImageServices::hasFilmLook(const std::string& look) const {
    return RepresentativeFilmLooks::recipe(look) != nullptr;
}

imaging::Image ApplicationImageServices::applyFilmLook(const imaging::Image& image, const std::string& look) const {
    return RepresentativeFilmLooks::apply(look, image, imaging::ColorSpace::extendedLinearDisplayP3);
}

}  // namespace kavri
