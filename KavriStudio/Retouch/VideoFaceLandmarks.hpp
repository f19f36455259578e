#pragma once

#include <optional>
#include <vector>

#include "Platform/Vision/FaceLandmarks.hpp"

namespace kavri {

// A rectangle in 0…1 coordinates of a picture, origin at the lower left.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    friend bool operator==(const NormalizedRect&, const NormalizedRect&) = default;
};

// One detected face in 0…1 coordinates of the picture, origin at the lower left (y upwards).
// "Left" and "right" are the sides of the picture. A missing region is an empty list.
struct VideoFaceLandmarks {
    NormalizedRect bounds;
    std::vector<Point> contour;  // the jaw line
    std::vector<Point> leftEye;
    std::vector<Point> rightEye;
    std::vector<Point> leftBrow;
    std::vector<Point> rightBrow;
    std::vector<Point> nose;
    std::vector<Point> lips;  // the outer lip line
    bool frontal = false;     // |roll| and |yaw| both below 0.35 rad

    // A box and landmarks that hang together like a face (sizes, eyes above mouth above chin).
    bool isPlausible() const;
    // Finite values within generous bounds: what the mask drawing accepts.
    bool isDrawable() const;
    friend bool operator==(const VideoFaceLandmarks&, const VideoFaceLandmarks&) = default;
};

inline constexpr double kFaceMinimumConfidence = 0.65;
inline constexpr double kFrontalLimit = 0.35;

// A detection on a picture of width × height pixels (top-left origin) as normalised landmarks;
// none when its confidence is below 0.65, it has no landmarks, or its box is narrower or lower
// than the given shares of the picture.
std::optional<VideoFaceLandmarks> faceLandmarks(const vision::FaceObservation& observation, int width, int height,
                                                double minimumWidth, double minimumHeight);

}  // namespace kavri
