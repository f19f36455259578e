#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Masks/LayerMask.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The part of a mask that decides its thumbnail: the components' shapes, ranges and raster
// digests with the mask's inversion, feather and density. Names, effects, adjustments, the
// enabled state of the mask and the raster bytes stay out, so renaming or adjusting a mask keeps
// its thumbnail.
struct MaskThumbnailGeometry {
    struct Component {
        MaskTool tool = MaskTool::brush;
        MaskOperation operation = MaskOperation::add;
        std::vector<NormalizedPoint> points;
        double radius = 0;
        double hardness = 0;
        double opacity = 0;
        std::optional<double> flow;
        std::optional<bool> inverted;
        std::optional<bool> isEnabled;
        std::optional<std::string> rasterDigest;
        std::optional<ColorRangeMask> colorRange;
        std::optional<LuminanceRangeMask> luminanceRange;
        friend bool operator==(const Component&, const Component&) = default;
    };

    std::vector<Component> components;
    bool inverted = false;
    double feather = 0;
    double density = 1;

    MaskThumbnailGeometry() = default;
    explicit MaskThumbnailGeometry(const LayerMask& mask);

    friend bool operator==(const MaskThumbnailGeometry&, const MaskThumbnailGeometry&) = default;
};

void to_json(Json& j, const MaskThumbnailGeometry::Component& v);
void to_json(Json& j, const MaskThumbnailGeometry& v);

}  // namespace kavri
