#pragma once

#include <memory>

#include "ImageEngine/ImageEngineServices.hpp"

namespace kavri {

// The renderers of other areas that the application's image engines use (photo previews,
// exports, timeline compositing). A feature is provided here once its renderer exists; the
// rest stay refused by the base class.
class ApplicationImageServices final : public ImageEngineServices {
public:
    // One instance for the whole process; the services keep no state of their own.
    static std::shared_ptr<const ApplicationImageServices> shared();

    bool provides(Feature feature) const override;
    // The engine's pictures are linear extended Display P3.
    imaging::Image applyAdvancedColor(const imaging::Image& image, const AdvancedColorSettings& settings) const override;
    // Photo layers' effects: the built-in kinds render; the others are refused before a render.
    void validateEffects(const std::vector<EditorEffect>& effects) const override;
    imaging::Image renderEffects(const imaging::Image& image, const std::vector<EditorEffect>& effects) const override;
    // The ten built-in film looks.
    bool hasFilmLook(const std::string& look) const override;
    imaging::Image applyFilmLook(const imaging::Image& image, const std::string& look) const override;
    // Text layers: the text drawn from the layer's recipe at the size asked for.
    imaging::Image textImage(const CaptionStyle& style, int width, int height) const override;
};

}  // namespace kavri
