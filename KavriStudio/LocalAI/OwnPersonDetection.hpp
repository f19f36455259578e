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
    // For the segmentation to confirm: a likely person, or one seen only in another view.
    bool unconfirmed = false;
    bool seenCloser = false;   // in a closer view (OwnDetectorView::closer)
    bool seenFurther = false;  // in a view of the whole picture smaller in the square

    // The square the person stands in: the body circle's square, widened for hair, hands and
    // loose clothes.
    struct Area {
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    Area area() const;
    bool operator==(const OwnPersonDetection&) const = default;
};

// Someone far off: their area (OwnPersonDetection::area) no larger than this share of the
// picture's shorter side on either side (a person about a tenth of the picture's height and less).
inline constexpr double kOwnFarOffSide = 0.35;
bool ownFarOff(const OwnPersonDetection& person, int width, int height);

// A detection scoring at least kOwnSurePersonScore is a person; below it the detector's guesses
// include fish, statues and logos. A person cut by the frame's edge scores lower, and a movie's
// compression lowers the score again (down to about 0.4): beside someone surely found, a
// detection scoring at least kOwnLikelyPersonScore is a likely person, for the segmentation to
// confirm (ownPersonMask, OwnPersonDetection::unconfirmed).
inline constexpr double kOwnSurePersonScore = 0.6;
inline constexpr double kOwnLikelyPersonScore = 0.35;

// A square of the picture the detector looks at, in picture pixels: its top-left corner and
// side. It may reach beyond the picture's edges, where the detector sees black (as in the
// letterbox's bars), so that someone cut by an edge is seen with room round them. A mirrored view
// shows the square flipped left to right; its answers are flipped back. A closer view chooses its
// way round itself (mirrored when its right half is the brighter), so that the same part of a
// mirrored picture reaches the detector the same. Only a sure score in the view of the whole
// picture at its full size, as it stands, makes a confirmed person here: any other detection is
// unconfirmed (OwnPersonDetection::unconfirmed), for the segmentation to confirm; the people
// search weighs the whole view both ways round (ownPersonMask).
struct OwnDetectorView {
    double x = 0, y = 0, side = 1;
    bool mirrored = false;
    bool whole = false;
    bool closer = false;  // a part of the picture, larger in the square than in the whole view
    bool operator==(const OwnDetectorView&) const = default;
};

// Whether the right half of a picture (width × height × 3 bytes) is the brighter: each pixel of
// the left half against its mirror image in the right half, on every `rowStep`-th row. A picture
// and its mirror image get opposite answers (but for an exact tie), so a view shown mirrored when
// it holds reaches the detector the same either way round.
bool ownRightHalfBrighter(const std::uint8_t* rgb, int width, int height, int rowStep = 1);

// The whole picture (width × height) in the middle of the detector's square, its longer side
// taking `fill` of the square's side (a whole view when it fills it).
OwnDetectorView ownLetterboxView(int width, int height, double fill = 1);

// The people of the detector's answer for one view: anchors scoring at least `least`, mapped to
// picture pixels, not merged, best first.
std::vector<OwnPersonDetection> ownPersonDetections(const std::vector<float>& regressors, const std::vector<float>& classificators,
                                                    const OwnDetectorView& view, double least = kOwnSurePersonScore);

// How much two detections' face boxes overlap: their intersection over their union. Detections
// overlapping more than kOwnMergingOverlap are one person.
inline constexpr double kOwnMergingOverlap = 0.3;
double ownFaceOverlap(const OwnPersonDetection& a, const OwnPersonDetection& b);

// One detection per person: of detections whose face boxes overlap (IoU above 0.3) the best one
// stays. The order is by score, ties by place, so that the merged answer for a mirrored picture
// is the mirror of the answer for the picture. Best first.
std::vector<OwnPersonDetection> ownMergedDetections(std::vector<OwnPersonDetection> found);

// The detector's people in the views of the picture, merged (ownMergedDetections), scoring at
// least `least`. Errors: OwnAIError (missingModels, invalidModel), dispatch::Cancelled.
// `rgb` is the picture's pixels without alpha, width × height × 3 bytes.
std::vector<OwnPersonDetection> ownDetectInViews(OwnAIEngine& engine, const std::vector<std::uint8_t>& rgb, int width, int height,
                                                 const std::vector<OwnDetectorView>& views, double least,
                                                 const dispatch::CancellationToken& cancellation = {});

}  // namespace kavri
