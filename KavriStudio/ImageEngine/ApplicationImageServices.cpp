#include "ImageEngine/ApplicationImageServices.hpp"

#include "Color/AdvancedColorEngine.hpp"
#include "Color/RepresentativeFilmLooks.hpp"
#include "Effects/EffectRenderer.hpp"
#include "ImageEngine/PhotoTextPicture.hpp"

namespace kavri {

std::shared_ptr<const ApplicationImageServices> ApplicationImageServices::shared() {
    static const auto services = std::make_shared<const ApplicationImageServices>();
    return services;
}

bool ApplicationImageServices::provides(Feature feature) const {
    return feature == Feature::advancedColor || feature == Feature::effects || feature == Feature::textLayers;
}

imaging::Image ApplicationImageServices::textImage(const CaptionStyle& style, int width, int height) const {
    return photoTextImage(style, width, height);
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
