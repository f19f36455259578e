#pragma once

#include <optional>
#include <vector>

#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Vision/FaceLandmarks.hpp"
#include "Retouch/RetouchStroke.hpp"

namespace kavri {

// The eyes of the faces found in an 8-bit RGBA picture, in the order of the faces, each face's
// picture-left eye first: faces below 0.65 confidence, eyes with fewer than four outline points,
// eyes at most 4 pixels wide and nearly closed eyes (height at most 12 % of the width) are left
// out. None when the detection failed.
std::optional<std::vector<DetailEyeRegion>> detectEyeRegions(vision::FaceLandmarkProvider& provider, const imaging::Bitmap& picture);

// The same for detections already made on a picture of width × height pixels.
std::vector<DetailEyeRegion> eyeRegions(const std::vector<vision::FaceObservation>& faces, int width, int height);

}  // namespace kavri
