#pragma once

#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnImageResampling.hpp"
#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri {

// The pose detection network sees the picture letterboxed into 224 × 224 ("input", 1 × 3 × 224 ×
// 224, values −1…1) and answers for 2254 anchors: "regressors" (1 × 2254 × 12: the face box's
// centre offset, width and height, then four key points, in input pixels) and "classificators"
// (1 × 2254 × 1, a logit). The key points are the middle of the hips, a point on the circle round
// the whole body, the middle of the shoulders and a point on the circle round the upper body.
inline constexpr int kOwnPoseDetectionSide = 224;
inline constexpr int kOwnPoseDetectionAnchors = 2254;

// One person the detector found, in picture pixels (y downwards).
struct OwnPersonDetection {
    Point faceCentre;
    double faceWidth = 0;
    double faceHeight = 0;
    Point hips;          // the middle of the hips (outside the picture for someone cut off at the waist)
    double bodyRadius = 0;  // the circle round hips of this radius holds the whole body
    double score = 0;
    // For the segmentation to confirm: a likely person, or one seen only from further off.
    bool unconfirmed = false;

    // The square the person stands in: the body circle's square, widened for hair, hands and
    // loose clothes.
    struct Area {
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    Area area() const;
    bool operator==(const OwnPersonDetection&) const = default;
};

// A detection scoring at least kOwnSurePersonScore is a person; below it the detector's guesses
// include fish, statues and logos. A person cut by the frame's edge scores lower, and a movie's
// compression lowers the score again (down to about 0.4): beside someone surely found, a
// detection scoring at least kOwnLikelyPersonScore is a likely person, for the segmentation to
// confirm (ownPersonMask, OwnPersonDetection::unconfirmed).
inline constexpr double kOwnSurePersonScore = 0.6;
inline constexpr double kOwnLikelyPersonScore = 0.35;

// The people of the detector's answer for a picture of width × height letterboxed into the middle
// of its square, the longer side taking `fill` of it: anchors scoring at least `least`, overlapping
// face boxes (IoU above 0.3) merged into the best one, mapped back through the letterbox, best first.
std::vector<OwnPersonDetection> ownPersonDetections(const std::vector<float>& regressors, const std::vector<float>& classificators,
                                                    int width, int height, double fill = 1, double least = kOwnSurePersonScore);

// The people in a picture, by the pose detection network on the whole picture; where it surely
// finds nobody, again on the picture at 0.4 and then 0.3 of the size in the middle of the
// detector's square (someone filling the frame is seen as from further off). The first view
// with someone surely found gives its sure and likely people, best first; without one the list is
// empty. Likely people and everyone from the further views are unconfirmed: on a picture without
// anyone, a movie's compression can lift a guess there to a sure score. Errors: OwnAIError
// (missingModels, invalidModel), dispatch::Cancelled.
// `rgb` is the picture's pixels without alpha, width × height × 3 bytes.
std::vector<OwnPersonDetection> ownDetectPeople(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                                const dispatch::CancellationToken& cancellation = {});

}  // namespace kavri
