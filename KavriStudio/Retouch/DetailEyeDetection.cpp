/*
 * Turns face landmarks into eye regions in fractions of the picture, with y counted from the
 * bottom, and estimates each iris radius from the eye's opening.
 */
#include "Retouch/DetailEyeDetection.hpp"

#include <algorithm>

#include "Retouch/VideoFaceLandmarks.hpp"

namespace kavri {

std::vector<DetailEyeRegion> eyeRegions(const std::vector<vision::FaceObservation>& faces, int width, int height) {
    std::vector<DetailEyeRegion> eyes;
    if (width <= 0 || height <= 0) return eyes;
    const double W = width, H = height;
    for (const vision::FaceObservation& face : faces) {
        // Written as a negated comparison so that a NaN confidence is left out too.
        if (!(face.confidence >= kFaceMinimumConfidence)) continue;
        const vision::FaceLandmarks& l = face.landmarks;
        for (const auto& [outline, pupil] : {std::pair{&l.leftEye, l.leftPupil}, std::pair{&l.rightEye, l.rightPupil}}) {
            if (outline->size() < 4) continue;
            DetailEyeRegion eye;
            double x0 = 1, x1 = 0, y0 = 1, y1 = 0;
            for (const Point& p : *outline) {
                const NormalizedPoint n{p.x / W, 1 - p.y / H};
                eye.contour.push_back(n);
                x0 = std::min(x0, n.x), x1 = std::max(x1, n.x), y0 = std::min(y0, n.y), y1 = std::max(y1, n.y);
            }
            eye.pupil = {pupil.x / W, 1 - pupil.y / H};
            const double eyeW = (x1 - x0) * W, eyeH = (y1 - y0) * H;
            // The width is tested first, so the ratio is never taken with a zero width.
            if (!(eyeW > 4) || !(eyeH / eyeW > 0.12)) continue;
            // The smaller limit wins: an eye 40 pixels wide and 12 high gives min(9.2, 7.8) = 7.8
            // pixels. Dividing by each side of the picture separately keeps the iris round in
            // pixels.
            const double r = std::min(0.23 * eyeW, 0.65 * eyeH);
            eye.irisRadius = {r / W, r / H};
            eyes.push_back(std::move(eye));
        }
    }
    return eyes;
}

std::optional<std::vector<DetailEyeRegion>> detectEyeRegions(vision::FaceLandmarkProvider& provider, const imaging::Bitmap& picture) {
    try {
        return eyeRegions(provider.detectFaces(picture), picture.width, picture.height);
    } catch (...) {
        // An empty list means no usable eye was found; null keeps a failed detection apart from
        // that.
        return std::nullopt;
    }
}

}  // namespace kavri
