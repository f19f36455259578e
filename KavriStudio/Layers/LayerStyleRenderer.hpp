#pragma once

#include <optional>
#include <vector>

#include "Layers/ImageLayerStyles.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// The styled picture of one photo layer, not yet blended: drop shadow and outer glow behind,
// the layer's pixels at the fill opacity with colour overlay, gradient overlay, inner glow and
// inner shadow inside its shape, the stroke on top, and the blend-if gate over the whole.
// `layer` is placed in output pixels (y downwards), `background` is the composite beneath it,
// `extent` the output rectangle and `scale` output pixels per canvas pixel (style lengths are in
// canvas pixels). Absent, switched-off, neutral or invalid styles return `layer` itself.
imaging::Image renderLayerStyle(const imaging::Image& layer, const imaging::Image& background,
                                const std::optional<ImageLayerStyles>& styles, const imaging::Rect& extent, double scale);

// The gradient overlay's colours over `extent`: the stops sorted by location (equal locations
// keep their order) along the direction of `angle` (0: left to right, 90: bottom to top) through
// the centre of `bounds`, spanning |cos| × width + |sin| × height; the end colours hold beyond.
imaging::Image layerStyleGradientImage(const std::vector<LayerGradientStop>& stops, double angle,
                                       const imaging::Rect& bounds, const imaging::Rect& extent);

// A style colour (sRGB components, opaque) in the working space.
imaging::Color layerStyleWorkingColor(const RGBColor& color);

}  // namespace kavri
