#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Imaging/Image.hpp"
#include "Retouch/PhotoFaceAdjustmentValues.hpp"
#include "Retouch/VideoFaceLandmarks.hpp"

namespace kavri {

// Reshapes the eyes, nose and mouth of up to three faces by the face liquify amounts. Each
// feature is measured along the line through the eyes and warped inside an ellipse around it,
// softly limited to the face's box. Geometry here runs with y upwards from the picture's bottom
// edge (as the landmarks do); the warp flips it into the picture's rows.
namespace PhotoFaceLiquifyEngine {

struct Feature {
    Point center;
    double width = 0;   // along the eye line
    double height = 0;  // across it
};

struct FaceFrame {
    imaging::Rect faceBounds;  // y up
    Point axis;                // unit vector from the picture-left eye to the picture-right eye
    double eyeDistance = 0;
    std::optional<Feature> leftEye, rightEye, nose, mouth;
};

struct Operation {
    std::string feature;  // "leftEye", "rightEye", "nose" or "mouth"
    Point center;
    Point axis;
    Point radii;          // along and across the axis
    Point scale{1, 1};    // along and across the axis
    double angle = 0;
    Point translation;    // along and across the axis
    double upperScale = 1;
    double lowerScale = 1;
    double smile = 0;
    double mouthHalfWidth = 0;
    imaging::Rect faceBounds;
};

imaging::Image apply(const imaging::Image& image, const std::vector<VideoFaceLandmarks>& faces,
                     const PhotoFaceLiquifySettings& settings);
std::vector<Operation> operations(const VideoFaceLandmarks& face, const PhotoFaceLiquifySettings& settings,
                                  const imaging::Rect& extent);
std::optional<FaceFrame> faceFrame(const VideoFaceLandmarks& face, const imaging::Rect& extent);
std::optional<Feature> feature(const std::vector<Point>& points, const imaging::Rect& extent, Point axis, double eyeDistance);
// Where the warp of one operation samples for the destination point p (y up).
Point warpedSample(const Operation& operation, Point p);

}  // namespace PhotoFaceLiquifyEngine

}  // namespace kavri
