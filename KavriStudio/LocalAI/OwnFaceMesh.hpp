#pragma once

#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnImageResampling.hpp"
#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri {

// The face detection network sees the picture letterboxed into 128 × 128 ("input", 1 × 3 × 128 ×
// 128, values −1…1) and answers for 896 anchors: "regressors" (1 × 896 × 16: the box centre
// offset, its width and height, then six key points, in input pixels) and "classificators"
// (1 × 896 × 1, a logit).
inline constexpr int kOwnFaceDetectionSide = 128;
inline constexpr int kOwnFaceDetectionAnchors = 896;
// The face mesh network sees a face upright in 192 × 192 ("input", values 0…1) and answers 468
// points ("landmarks", x, y and depth in input pixels) and whether a face is there ("face_flag", a
// logit).
inline constexpr int kOwnFaceMeshSide = 192;
inline constexpr int kOwnFaceMeshPoints = 468;

// One face the detector found, in picture pixels (y downwards).
struct OwnFaceDetection {
    Point centre;
    double width = 0;
    double height = 0;
    Point rightEye;  // the person's right eye, on the left of a frontal face
    Point leftEye;
    double score = 0;
    bool operator==(const OwnFaceDetection&) const = default;
};

// How a picture of w × h lies in the detector's square: scaled by `scale` and moved by the offset.
struct OwnFaceLetterbox {
    double scale = 1;
    double xOffset = 0;
    double yOffset = 0;
};
OwnFaceLetterbox ownFaceLetterbox(int width, int height);

// The faces of the detector's answer: anchors scoring at least 0.5, overlapping boxes (IoU above
// 0.3) merged into the best one, mapped back through the letterbox, best first.
std::vector<OwnFaceDetection> ownFaceDetections(const std::vector<float>& regressors, const std::vector<float>& classificators,
                                                const OwnFaceLetterbox& letterbox);

// The 468 points of every face in the picture, in picture pixels; each face is seen upright
// (turned by the line between its eyes) in a square 1.5 times its box. Faces the mesh network does
// not confirm are left out. Errors: OwnAIError (missingModels, invalidModel), dispatch::Cancelled.
std::vector<std::vector<Point>> ownFaceMeshes(OwnAIEngine& engine, const OwnRGBA8& picture,
                                              const dispatch::CancellationToken& cancellation = {});

// The outlines of the mesh's parts, as indices into its 468 points, each in order round the part.
namespace OwnFaceMeshOutline {
extern const std::vector<int> faceOval;
extern const std::vector<int> outerLips;
extern const std::vector<int> innerLips;
extern const std::vector<int> rightEye;
extern const std::vector<int> leftEye;
extern const std::vector<int> rightBrow;
extern const std::vector<int> leftBrow;
}  // namespace OwnFaceMeshOutline

}  // namespace kavri
