#pragma once

#include <optional>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Effects/EditorEffect.hpp"
#include "Layers/ImageLayerStyles.hpp"
#include "Masks/LayerMask.hpp"
#include "Model/Adjustments.hpp"
#include "Model/CowList.hpp"
#include "Model/LiquifyStroke.hpp"
#include "Photo/ImageCrop.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Retouch/RetouchStroke.hpp"  // also DetailRetouchSettings
#include "Values/ModelEnums.hpp"

namespace kavri {

// One photo layer of the image and raw workspaces. Its stroke and mask lists are copy-on-write
// (and mask rasters share their bytes), so an edit of any other field copies none of them.
struct ImageLayer {
    Uuid id = Uuid::random();
    Uuid assetID;  // the asset whose picture the layer shows
    Text name;
    bool isVisible = true;
    double opacity = 1;  // 0…1
    BlendMode blendMode = BlendMode::normal;
    std::optional<ImageLayerStyles> layerStyles;
    std::optional<CaptionStyle> textRecipe;  // present on a text layer
    Adjustments adjustments;
    CowList<LiquifyStroke> strokes;  // in drawing order
    std::optional<ImageCrop> crop;
    std::optional<double> liquifyAmount;  // 0…1; absent means 1
    std::optional<DetailRetouchSettings> detailRetouch;
    std::optional<CowList<RetouchStroke>> retouchStrokes;
    std::optional<CowList<LayerMask>> masks;
    std::optional<std::vector<EditorEffect>> effects;
    friend bool operator==(const ImageLayer&, const ImageLayer&) = default;
};

void to_json(Json& j, const ImageLayer& v);
void from_json(const Json& j, ImageLayer& v);

}  // namespace kavri
