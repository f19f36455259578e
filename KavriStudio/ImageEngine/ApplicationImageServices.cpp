/*
 * Hands each request of the image engine to the renderer that does the work. The constructor takes
 * or builds one landmark provider and gives it to both the face and the detail engine, so they
 * work from the same model. Colour, effects, film looks and text go to free or static functions
 * and use no member. The methods are const, yet the two retouch engines sit behind shared pointers
 * and keep changing state, which is why face retouch runs under a lock.
 */
#include "ImageEngine/ApplicationImageServices.hpp"

#include "Captions/CaptionRenderer.hpp"
#include "Color/AdvancedColorEngine.hpp"
#include "Color/RepresentativeFilmLooks.hpp"
#include "Effects/EffectRenderer.hpp"
#include "Retouch/DetailEyeDetection.hpp"
#include "ImageEngine/LocalDetail.hpp"

namespace kavri {

std::shared_ptr<const ApplicationImageServices> ApplicationImageServices::shared() {
    // Built on the first call; the language lets one thread run this initialiser while others
    // wait, so every caller gets the same object.
    static const auto services = make();
    return services;
}

std::shared_ptr<const ApplicationImageServices> ApplicationImageServices::make(std::shared_ptr<const NativeVisionFaceLandmarkProvider> faces) {
    return std::make_shared<const ApplicationImageServices>(std::move(faces));
}

// Members are set up in the order the class declares them, so faces_ is ready before the body
// builds the engines from it. The body has to read faces_, because the argument is null by then,
// moved from or never given.
ApplicationImageServices::ApplicationImageServices(std::shared_ptr<const NativeVisionFaceLandmarkProvider> faces)
    : masks_(imaging::ColorSpace::extendedLinearDisplayP3, [](const imaging::Image& image, double texture, double clarity,
                                                               double vibrance) {
          return applyLocalDetail(image, texture, clarity, vibrance);
      }),
      faces_(faces ? std::move(faces)
                   : std::make_shared<const NativeVisionFaceLandmarkProvider>(FaceModelDescriptor::visionFaceLandmarks())) {
    // The callbacks hold this copy of the pointer and not this object, so the provider lives as
    // long as either engine, even one that outlives the services.
    std::shared_ptr<const NativeVisionFaceLandmarkProvider> provider = faces_;
    faceEngine_ = std::make_shared<VideoFaceRetouchEngine>(
        [provider](const imaging::Bitmap& picture) { return provider->detectLandmarks(picture); });
    detailEngine_ = std::make_shared<DetailRetouchEngine>(
        [provider](const imaging::Bitmap& picture) { return detectEyeRegions(provider->vision(), picture); });
}

bool ApplicationImageServices::provides(Feature feature) const {
    return feature == Feature::advancedColor || feature == Feature::effects || feature == Feature::portrait ||
           feature == Feature::detailRetouch || feature == Feature::textLayers || feature == Feature::masks;
}

imaging::Image ApplicationImageServices::applyPortrait(const imaging::Image& image, const imaging::Image& source,
                                                       const std::optional<PhotoFaceAdjustmentValues>& values, double time,
                                                       double skin, double eyes, double jaw) const {
    // Held through the whole render, so calls from several threads on one instance take turns.
    // Code that uses the engine through faceEngine() stays apart from this call only by taking the
    // same lock.
    std::lock_guard lock(faceEngine_->lock());
    return faceEngine_->apply(image, source, values, time, skin, eyes, jaw);
}

imaging::Image ApplicationImageServices::renderDetailRetouch(const imaging::Image& image, const DetailRetouchSettings& settings,
                                                             const std::vector<RetouchStroke>& strokes,
                                                             const std::optional<RetouchPreviewKey>& identity) const {
    return detailEngine_->render(image, settings, strokes, identity);
}

imaging::Image ApplicationImageServices::applyMasks(const imaging::Image& image, const std::vector<LayerMask>& masks) const {
    return masks_.applyMasks(image, masks);
}

imaging::Image ApplicationImageServices::applyMaskAdjustments(const imaging::Image& image,
                                                              const MaskAdjustments& adjustments) const {
    return masks_.adjustedImage(image, adjustments);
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
    // A fresh default context goes into each call, so nothing set for one render carries over to
    // the next. Nothing is checked here; validateEffects is a separate call.
    return renderEditorEffects(image, effects, EffectRenderContext{});
}

bool ApplicationImageServices::hasFilmLook(const std::string& look) const {
    return RepresentativeFilmLooks::recipe(look) != nullptr;
}

imaging::Image ApplicationImageServices::applyFilmLook(const imaging::Image& image, const std::string& look) const {
    return RepresentativeFilmLooks::apply(look, image, imaging::ColorSpace::extendedLinearDisplayP3);
}

imaging::Image ApplicationImageServices::textImage(const CaptionStyle& style, int width, int height) const {
    return CaptionRenderer::cachedImage(style, width, height);
}

}  // namespace kavri
