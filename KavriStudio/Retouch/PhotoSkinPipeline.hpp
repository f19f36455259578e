#pragma once

#include <optional>
#include <vector>

#include "Platform/Imaging/Image.hpp"
#include "Retouch/PhotoFaceAdjustmentValues.hpp"
#include "Retouch/VideoFaceLandmarks.hpp"

namespace kavri {

// The portrait values on a picture whose faces are known: smoothing, blemish removal and tone
// evenness on the skin, skin brightening, then eyes and jaw through the face retouch, and last
// the face liquify. Skin is found per pixel by a colour-likelihood table, inside the faces only.
namespace PhotoSkinPipeline {

// `reference` is the picture skin is recognised in (the layer as it entered its adjustments);
// the masks are the face retouch's for these faces (made here when the skin mask is missing).
imaging::Image apply(const imaging::Image& picture, const imaging::Image& reference,
                     const std::vector<VideoFaceLandmarks>& faces, const PhotoFaceAdjustmentValues& values,
                     const std::optional<imaging::Image>& skinMask, const std::optional<imaging::Image>& eyeMask);

// How much a colour (0…1 per channel) looks like skin, 0…1.
double skinLikelihood(double r, double g, double b);
// skinLikelihood over a 32³ grid (red fastest), four equal floats per entry; built once.
const std::vector<float>& skinCube();
// The reference's skin likelihood (as its alpha, and as its premultiplied grey) blurred by radius.
imaging::Image skinLikelihoodMask(const imaging::Image& reference, double radius);
// The picture with its edges repeated, blurred by max(factor × faceWidth, 0.01), cropped.
imaging::Image blurred(const imaging::Image& picture, double factor, double faceWidth, const imaging::Rect& extent);

// One pixel of the skin texture step (unpremultiplied colours; skin = the skin weight).
imaging::Color skinTexturePixel(imaging::Color original, imaging::Color fine, imaging::Color spot, imaging::Color tone,
                                float skin, float smoothing, float blemish, float evenness, float definition);

}  // namespace PhotoSkinPipeline

}  // namespace kavri
