#include "Platform/Vision/VisionModuleParts.hpp"

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Vision/DenseAlignment.hpp"
#include "Platform/Vision/OutlineTracker.hpp"
#include "Platform/Vision/PictureSharpness.hpp"
#include "Platform/Vision/PlanarPoses.hpp"

namespace kavri::vision::detail {

class OpenCvTracker final : public TrackerRun {
public:
    OpenCvTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners, BoxUse use);
    TrackerObservation firstObservation() const override;
    std::optional<TrackerObservation> track(const imaging::Bitmap& frame) override;
    void narrowTo(const std::vector<Point>& outline) override;
    double blurredBy() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace {

constexpr int kMaxFeatures = 300;
constexpr std::size_t kMaxFollowed = 60;   // features followed frame to frame (the prediction needs few)
constexpr std::size_t kMaxRefined = 160;   // features looked for against a reference, spread evenly
const cv::Size kWindow(21, 21);
const cv::Size kRefineWindow(13, 13);
constexpr int kFlowLevels = 3;       // coarse to fine: follows well over 40 pixels a frame
constexpr int kRefineLevels = 1;     // against a warped reference only a small error is left
constexpr int kReferenceLevels = 4;  // a reference is warped from the level nearest its shrink
constexpr double kForwardBackwardLimit = 1.5;  // pixels a feature may miss its start on the way back
constexpr double kInlierDistance = 2.0;        // pixels between a found feature and the fitted motion
constexpr int kRansacRounds = 200;
constexpr int kFeatureInset = 4;         // pixels inside the region's edge that features are kept (a large region)
constexpr int kMarginAroundRegion = 16;  // pixels of context kept around the region when refining
constexpr int kRefreshInterval = 5;      // frames between two refreshes of the recent reference
constexpr double kRefreshShown = 0.85;    // shares of the region shown as predicted that let the
constexpr double kRedetectShown = 0.7;    // recent reference be replaced, or features be taken anew
constexpr double kLeastSeen = 0.5;        // share of the region judged in sight that a full confidence needs
constexpr double kAdoptConfidence = kTrackerSureConfidence;  // the tracker carries on from poses at least this sure
constexpr std::size_t kLeastAgreeing = 12;  // inliers that, near the prediction, make a fit sound under a cover
constexpr double kPredictionReach = 8.0;    // pixels a fit may lie from the prediction, and further a frame lost
constexpr double kSpreadShare = 0.65;     // share of the region the features must span to fix a perspective
constexpr int kCell = 8;                  // side of the cells the confidence compares, in pixels
constexpr double kCellMatch = 0.6;        // normalised cross-correlation of a cell seen as predicted
constexpr double kCellTexture = 3.0;      // grey levels of deviation that make a cell comparable
constexpr double kCellFound = 0.8;        // correlation at which a cell's texture counts as found near its place
constexpr int kCellSearch = 8;            // pixels (at the compared level) a cell's texture is looked for each way
constexpr double kCarriedReach = 3.0;     // pixels a pose found after a loss that nothing else proves may lie from
constexpr double kCarriedGrowth = 0.25;   // the carried one, and further a frame lost (the carried step's error adds up)
constexpr double kRepeatLikeness = 0.6;   // autocorrelation at which a shift of the region's pattern repeats it
constexpr std::size_t kMostRepeats = 6;   // repeats of the pattern a pose is tested against
constexpr double kProofMargin = 0.05;     // how much better the references must fit at a pose than one repeat away
constexpr int kLightCell = 16;            // side of the cells the light is compared on, in pixels
constexpr double kBlurGap = 1.4;          // ratio of sharpness between reference and frame that is matched
constexpr double kBlurOneWay = 1.6;       // spread of that ratio over four ways beyond which a blur runs one way
constexpr double kBlurStep = 3.5;         // pixels the region must move by, on the frame or its reference, for that to be a motion blur
constexpr double kOutOfFocus = 2.0;       // ratio of the whole first frame's sharpness to a frame's that is a focus pull
constexpr double kBlurSteps[] = {0.5, 0.75, 1.0, 1.35, 1.7, 2.1, 2.6, 3.2, 4.0};  // blurs tried, sigma in pixels
constexpr double kLeftBehind = 1.5;       // pixels (at the compared level) the region must have moved off a cell that stays
constexpr std::size_t kStepsAveraged = 4;  // steps of the region against its surroundings averaged at a loss
constexpr int kSceneCells = 4;            // cells a side of the frame those corners are taken in, as many in each
constexpr int kSceneCorners = 160;        // corners followed outside the region to tell how its surroundings moved
constexpr std::size_t kLeastScene = 24;   // of them, those that must agree on one motion
constexpr double kSceneAgreeing = 0.3;    // and the share of those followed that must
constexpr double kSceneSpread = 0.25;     // share of the frame the corners that agree must spread over
constexpr int kKeyPatch = 23;             // side of the patch a keypoint's descriptor reads, in pixels
constexpr int kKeysKept = 400;            // keypoints of a reference frame matched after a loss
constexpr int kKeysLooked = 1500;         // keypoints looked for in the frame round the region
constexpr float kMatchRatio = 0.8f;       // a match counts only when clearly nearer than the next one
constexpr std::size_t kLeastMatched = 10; // matches agreeing on one motion that put the region somewhere
constexpr double kMatchedAgreement = 4.0; // pixels a pose may lie from where the matches put the region
constexpr double kFoundReach = 0.5;       // share of the region's side a pose found again may lie from the carried one
constexpr double kBridgeMiss = 10.0;      // pixels the carried pose may miss the one found again by: a quarter of it is the most
                                          // the frames between can be off where the region sped up or slowed down
constexpr double kRepeatReach = 0.3;      // share of the shortest repeat the carried pose must lie within to pick one
constexpr int kFramesBeforePerspective = 6;  // frames a box is found on before its perspective is fitted
constexpr double kPlaneOverAffine = 1.4;  // how many more features a box's perspective must explain than its affine
                                          // motion when they do not spread over the region
constexpr double kPatchPlaneOverAffine = 1.1;  // and a feature's patch's, wherever they lie
constexpr double kTurnedResidual = 2.0;   // times the full fit's distance from the features that agree at which
                                          // a fit keeping the last frame's perspective (or a box's affine motion)
                                          // misses them by a turn out of the picture's plane
constexpr double kTurnAgreeing = 0.7;     // share of the features looked for that must agree for that turn: a
                                          // cover or a look-alike over part of the region takes more of them
                                          // (and that must be found at all for their outline to stand for it)
constexpr double kOutlineBand = 2;        // pixels round the region's content its first picture takes in, so that its outline counts
constexpr int kOutlinePixels = 30000;     // pixels of the region that picture is aligned on at most
constexpr double kFlatBeyond = 0.1;       // share of the region's cells beyond its features' reach with texture, at most, that leaves it flat there
constexpr double kOutlineHidden = 0.5;    // share of its textured cells the alignment finds hidden beyond which it is not taken
constexpr double kOutlineSharp = 1.2;     // ratio of the first frame's sharpness to the frame's above which it is not aligned on
// Whether a region textured beyond its features' reach is aligned along its outline too (the rule
// before took only one flat there), and how much less sharp than the first frame (at most) a frame
// may be for the features' turn out of the picture's plane to stand against the last frame's
// perspective (0: however blurred). Both were chosen by bench/planar-tuning.sh on the seeded
// benches' tune part and the truth clips' tuning part; they are set otherwise only there.
#ifndef KAVRI_OUTLINE_PAST_TEXTURE
#define KAVRI_OUTLINE_PAST_TEXTURE 1
#endif
#ifndef KAVRI_TURN_SHARPEST
#define KAVRI_TURN_SHARPEST 0
#endif
constexpr bool kOutlinePastTexture = KAVRI_OUTLINE_PAST_TEXTURE != 0;
constexpr double kTurnSharpest = KAVRI_TURN_SHARPEST;
// Whether a turn out of the picture's plane is shown by how far the fits leave the median feature
// that agrees with them (rather than the root mean square of those distances): for the four corners
// against the last frame's perspective, and for a box's homography against its affine motion. A few
// features on something small moving over the region on its own (a fly, a reflection), or at its
// edge where the background shows through their window, lie up to the inlier distance from any fit,
// and a fit of the region's perspective bends to take them in: their distances alone make the root
// mean square of the fit that does not bend twice the other's while the median feature lies as near
// to either. Both were chosen by bench/planar-tuning.sh on the seeded benches' tune part and the
// truth clips' tuning part; they are set otherwise only there.
#ifndef KAVRI_TURN_MEDIAN
#define KAVRI_TURN_MEDIAN 1
#endif
#ifndef KAVRI_PLANE_MEDIAN
#define KAVRI_PLANE_MEDIAN 1
#endif
constexpr bool kTurnByMedian = KAVRI_TURN_MEDIAN != 0;
constexpr bool kPlaneByMedian = KAVRI_PLANE_MEDIAN != 0;
// How much less sharp than the first frame (at most) a frame may be for new features to be taken
// on it (0: however blurred; twice, as a focus pull is told). Chosen by bench/planar-tuning.sh on
// the seeded benches' tune part and the truth clips' tuning part; set otherwise only there.
#ifndef KAVRI_DETECT_SHARPEST
#define KAVRI_DETECT_SHARPEST 2.0
#endif
constexpr double kDetectSharpest = KAVRI_DETECT_SHARPEST;
// How much sharper than a frame out of focus the region's reference must be there, whatever the
// light of the two, for the frame to keep the last frame's perspective, stretch and shear (0: the
// rule before, 1.3 times the plain gradient energy of the reference already brought to the frame's
// light, whose lowered contrast passed for blur and hid most of a focus pull from it). Chosen by
// bench/planar-tuning.sh on the seeded benches' tune part and the truth clips' tuning part; set
// otherwise only there.
#ifndef KAVRI_HELD_SHARPER
#define KAVRI_HELD_SHARPER 1.35
#endif
constexpr double kHeldSharper = KAVRI_HELD_SHARPER;
constexpr double kLitHeldSharper = 1.3;
// Whether a box narrowed to textured content that holds too few of its features takes the content's
// own corners (0: the rule before, the whole box kept with the features on the background round
// it). Chosen by bench/planar-tuning.sh on the seeded benches' tune part and the truth clips'
// tuning part; set otherwise only there.
#ifndef KAVRI_NARROW_INNER
#define KAVRI_NARROW_INNER 1
#endif
constexpr bool kNarrowToInner = KAVRI_NARROW_INNER != 0;
// The share of the features looked for under which those that agree, on a region seen on one side
// only under a cover over most of it, fix only how it moved on: the turn and the change of size
// fitted on the few left swing its far corners, under the cover, by pixels (0: the rule before,
// the turn and size fitted on them too). Chosen by bench/planar-tuning.sh on the seeded benches'
// tune part and the truth clips' tuning part; set otherwise only there.
#ifndef KAVRI_FEW_AGREEING
#define KAVRI_FEW_AGREEING 0.25
#endif
constexpr double kFewAgreeing = KAVRI_FEW_AGREEING;
// The next three were chosen on the seeded benches' turning posters and focus pulls over a cluttered
// poster (24 or 40 features, 1.25 or 1.5 times, 0.95 or all of them).
constexpr std::size_t kPartFeatures = 40;  // features agreeing over the part of the region they lie on that may show its turn
constexpr double kPartTurnedResidual = 1.25;  // times the full fit's distance from them at which the last frame's perspective
                                              // (or a box's affine motion) misses them by a turn there
constexpr double kPlaneNearlyAsMany = 0.95;  // share of the affine motion's features such a box's homography must explain
                                             // (its RANSAC may leave one or two out at the inlier distance)
// Features of those a box's affine motion explains that its homography may leave out and still
// show a turn out of the picture's plane where it leaves the rest far nearer (one just beyond the
// inlier distance under the perspective, within it under the affine motion, says nothing of the
// turn: taking the affine motion there dropped the perspective the frames around it had, 4 to 9 px).
// Chosen on the seeded benches' turning posters; 0 gives the rule before, as many as the affine motion.
// Set otherwise only in a tuning build.
#ifndef KAVRI_PLANE_SPARE
#define KAVRI_PLANE_SPARE 1
#endif
constexpr std::size_t kPlaneSpareFeatures = KAVRI_PLANE_SPARE;
// How far (pixels) the corners the last frames predict for a box must lie from a parallelogram for
// its perspective to be kept on a frame whose features fit its homography no worse than its affine
// motion and so cannot tell the two apart: there the pose nearer the prediction is taken, where the
// affine motion was, which dropped the perspective of the frames before for a frame or two (a
// poster turned away, its far corners 5 to 16 px off). A box still facing the camera keeps the
// rule before. Chosen on the seeded benches' mask boxes; 0 gives the rule before. Set otherwise only
// in a tuning build.
#ifndef KAVRI_PLANE_KEPT_TURN
#define KAVRI_PLANE_KEPT_TURN 4
#endif
constexpr double kPlaneKeptTurn = KAVRI_PLANE_KEPT_TURN;
// How many times less sharp than the first frame, over the whole frame, a frame may be for a box to
// take a homography on it: a blur rising through a focus pull moves the features by small errors
// that their homography fits as a perspective a flat poster facing the camera does not have (9 px
// off a parallelogram at 1.8 times less sharp), and the frames after keep that turn. 0 gives the
// rule before, a frame out of focus only. Chosen on the seeded benches' point and mask-box runs; set
// otherwise only in a tuning build.
#ifndef KAVRI_PLANE_SHARPEST
#define KAVRI_PLANE_SHARPEST 1.35
#endif
constexpr double kPlaneSharpest = KAVRI_PLANE_SHARPEST;
// How many times less sharp than the first frame, over the whole frame, a frame may be for a box to
// fit its perspective, stretch and shear on it where the region is blurrier than its reference:
// beyond, on the way out of focus, it keeps the last frame's as on a frame out of focus. The affine
// motion fitted on a box's features blurred by a focus pull shears it a few pixels one way and back
// between frames. 0 gives the rule before, a frame out of focus only. Chosen on the seeded benches'
// point and mask-box runs; set otherwise only in a tuning build.
#ifndef KAVRI_BOX_HELD_BLUR
#define KAVRI_BOX_HELD_BLUR 1.7
#endif
constexpr double kBoxHeldBlur = KAVRI_BOX_HELD_BLUR;
// The share of its 8 × 8 cells with texture under which a point's patch is followed by its edges
// and its outline (a region drawn round a thing: 27 %). A point's patch is a square round the point
// and takes in what lies round the thing it is on: a poster of a few flat areas, in a patch as wide
// as it or a little wider, shows texture (the background's) on 27 to 30 % of the cells, and the 8
// to 30 corners there, a few at the poster's corners and along its borders and the rest on the
// background, were followed as a textured patch's are; the fits on them jumped by pixels from one
// frame to the next and the point was lost within 6 to 52 frames with most of the poster in view.
// A patch on a poster cut from a photograph with plain parts, turning out of the picture's plane,
// mostly shows texture on 30 % and more of its cells: followed by its edges through the turn, its
// point went 7 to 26 px off (some such patches lie under 30 % and go so too). 0 gives the rule
// before, a region's share. Chosen on the seeded benches' point runs; set otherwise only in a
// tuning build.
#ifndef KAVRI_POINT_FLAT_SHARE
#define KAVRI_POINT_FLAT_SHARE 0.3
#endif
constexpr double kPointFlatShare = KAVRI_POINT_FLAT_SHARE;

bool isUsable(const Homography& h) {
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(h.val[i])) return false;
    return std::abs(cv::determinant(h)) > 1e-12 && std::abs(h(2, 2)) > 1e-12;
}

// Area scale of the map at a point (the Jacobian's determinant): target pixels per source pixel, squared.
double areaScale(const Homography& h, cv::Point2f p) {
    const double w = h(2, 0) * p.x + h(2, 1) * p.y + h(2, 2);
    const cv::Point2f q = apply(h, p);
    const double a = (h(0, 0) - q.x * h(2, 0)) / w, b = (h(0, 1) - q.x * h(2, 1)) / w;
    const double c = (h(1, 0) - q.y * h(2, 0)) / w, d = (h(1, 1) - q.y * h(2, 1)) / w;
    return a * d - b * c;
}

double polygonArea(const std::vector<cv::Point2f>& q) {
    double a = 0;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const cv::Point2f& p = q[i];
        const cv::Point2f& n = q[(i + 1) % q.size()];
        a += double(p.x) * n.y - double(n.x) * p.y;
    }
    return a / 2;
}

bool insideConvex(const std::vector<cv::Point2f>& q, cv::Point2f p) {
    for (std::size_t i = 0; i < q.size(); ++i) {
        const cv::Point2f a = q[(i + 1) % q.size()] - q[i];
        const cv::Point2f b = p - q[i];
        if (double(a.x) * b.y - double(a.y) * b.x < 0) return false;
    }
    return true;
}

// Least squares x' = a·x + b·y + c, y' = d·x + e·y + f, about the points' centroids.
std::optional<Homography> fitAffine(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                                    const std::vector<int>& use) {
    if (use.size() < 3) return std::nullopt;
    double mx = 0, my = 0, nx = 0, ny = 0;
    for (int i : use) mx += from[i].x, my += from[i].y, nx += to[i].x, ny += to[i].y;
    const double n = double(use.size());
    mx /= n, my /= n, nx /= n, ny /= n;
    double sxx = 0, sxy = 0, syy = 0, sxu = 0, syu = 0, sxv = 0, syv = 0;
    for (int i : use) {
        const double x = from[i].x - mx, y = from[i].y - my, u = to[i].x - nx, v = to[i].y - ny;
        sxx += x * x, sxy += x * y, syy += y * y;
        sxu += x * u, syu += y * u, sxv += x * v, syv += y * v;
    }
    const double det = sxx * syy - sxy * sxy;
    if (!(std::abs(det) > 1e-9 * std::max(1.0, sxx * syy))) return std::nullopt;
    const double a = (sxu * syy - syu * sxy) / det, b = (syu * sxx - sxu * sxy) / det;
    const double d = (sxv * syy - syv * sxy) / det, e = (syv * sxx - sxv * sxy) / det;
    const Homography h(a, b, nx - a * mx - b * my, d, e, ny - d * mx - e * my, 0, 0, 1);
    if (!isUsable(h) || cv::determinant(h) <= 0) return std::nullopt;
    return h;
}

// Gauss–Newton steps on the distances between the mapped and the found points (the direct linear
// transform minimises an algebraic error, which leans at the plane's far corners).
Homography refinedHomography(Homography h, const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                             const std::vector<int>& use) {
    for (int iteration = 0; iteration < 3; ++iteration) {
        cv::Matx<double, 8, 8> normal = cv::Matx<double, 8, 8>::zeros();
        cv::Matx<double, 8, 1> gradient = cv::Matx<double, 8, 1>::zeros();
        for (int i : use) {
            const double x = from[i].x, y = from[i].y;
            const double w = h(2, 0) * x + h(2, 1) * y + 1;
            const double u = (h(0, 0) * x + h(0, 1) * y + h(0, 2)) / w;
            const double v = (h(1, 0) * x + h(1, 1) * y + h(1, 2)) / w;
            const double ju[8] = {x / w, y / w, 1 / w, 0, 0, 0, -u * x / w, -u * y / w};
            const double jv[8] = {0, 0, 0, x / w, y / w, 1 / w, -v * x / w, -v * y / w};
            const double ru = to[i].x - u, rv = to[i].y - v;
            for (int r = 0; r < 8; ++r) {
                gradient(r) += ju[r] * ru + jv[r] * rv;
                for (int c = 0; c < 8; ++c) normal(r, c) += ju[r] * ju[c] + jv[r] * jv[c];
            }
        }
        cv::Matx<double, 8, 1> step;
        if (!cv::solve(normal, gradient, step, cv::DECOMP_CHOLESKY)) break;
        Homography next = h;
        for (int k = 0; k < 8; ++k) next.val[k] += step(k);
        if (!isUsable(next)) break;
        h = next;
    }
    return h;
}

// Direct linear transform on points normalised to mean 0 and mean distance √2.
std::optional<Homography> fitHomography(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                                        const std::vector<int>& use, bool polish) {
    if (use.size() < 4) return std::nullopt;
    if (use.size() == 4) {
        // A minimal set: the exact map of four points (none when three of them line up).
        const cv::Point2f a[4] = {from[use[0]], from[use[1]], from[use[2]], from[use[3]]};
        const cv::Point2f b[4] = {to[use[0]], to[use[1]], to[use[2]], to[use[3]]};
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                for (int k = j + 1; k < 4; ++k) {
                    const cv::Point2f u = a[j] - a[i], v = a[k] - a[i];
                    if (std::abs(double(u.x) * v.y - double(u.y) * v.x) < 1.0) return std::nullopt;
                }
        const cv::Mat m = cv::getPerspectiveTransform(a, b);
        Homography h;
        for (int i = 0; i < 9; ++i) h.val[i] = m.at<double>(i);
        if (!isUsable(h)) return std::nullopt;
        return h;
    }
    auto normaliser = [&](const std::vector<cv::Point2f>& pts) {
        double mx = 0, my = 0;
        for (int i : use) mx += pts[i].x, my += pts[i].y;
        mx /= double(use.size()), my /= double(use.size());
        double d = 0;
        for (int i : use) d += std::hypot(pts[i].x - mx, pts[i].y - my);
        d /= double(use.size());
        const double s = d > 1e-9 ? std::sqrt(2.0) / d : 1.0;
        return Homography(s, 0, -s * mx, 0, s, -s * my, 0, 0, 1);
    };
    const Homography tf = normaliser(from), tt = normaliser(to);
    cv::Mat a(int(use.size()) * 2, 9, CV_64F);
    int r = 0;
    for (int i : use) {
        const cv::Point2f p = apply(tf, from[i]), q = apply(tt, to[i]);
        const double row1[9] = {-p.x, -p.y, -1, 0, 0, 0, q.x * p.x, q.x * p.y, q.x};
        const double row2[9] = {0, 0, 0, -p.x, -p.y, -1, q.y * p.x, q.y * p.y, q.y};
        std::copy(row1, row1 + 9, a.ptr<double>(r++));
        std::copy(row2, row2 + 9, a.ptr<double>(r++));
    }
    cv::Mat h;
    cv::SVD::solveZ(a, h);
    if (h.empty()) return std::nullopt;
    Homography hn;
    for (int i = 0; i < 9; ++i) hn.val[i] = h.at<double>(i);
    Homography result = tt.inv() * hn * tf;
    if (!isUsable(result)) return std::nullopt;
    result = result * (1.0 / result(2, 2));
    if (polish && use.size() >= 8) result = refinedHomography(result, from, to, use);
    return result;
}

struct Fit {
    Homography motion;
    std::vector<int> inliers;
    std::size_t tested = 0;  // features the fit was asked to explain
};

// Least squares x' = a·x − b·y + c, y' = b·x + a·y + d: a move, a turn and an even change of size.
std::optional<Homography> fitSimilarity(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                                        const std::vector<int>& use) {
    if (use.size() < 2) return std::nullopt;
    double mx = 0, my = 0, nx = 0, ny = 0;
    for (int i : use) mx += from[i].x, my += from[i].y, nx += to[i].x, ny += to[i].y;
    const double n = double(use.size());
    mx /= n, my /= n, nx /= n, ny /= n;
    double dot = 0, cross = 0, norm = 0;
    for (int i : use) {
        const double x = from[i].x - mx, y = from[i].y - my, u = to[i].x - nx, v = to[i].y - ny;
        dot += x * u + y * v, cross += x * v - y * u, norm += x * x + y * y;
    }
    if (!(norm > 1e-9)) return std::nullopt;
    const double a = dot / norm, b = cross / norm;
    const Homography h(a, -b, nx - a * mx + b * my, b, a, ny - b * mx - a * my, 0, 0, 1);
    if (!isUsable(h) || cv::determinant(h) <= 0) return std::nullopt;
    return h;
}

// How much a fitted motion may change: a similarity, an affine motion, a homography.
enum class FitShape { similarity, affine, homography };

FitShape shapeOf(TrackerModel model) { return model == TrackerModel::box ? FitShape::affine : FitShape::homography; }

// RANSAC over minimal sets (2 points for a similarity, 3 for a box, 4 for a plane), then least
// squares on the inliers of the best set, twice. The random sequence is fixed, so a run repeats exactly.
std::optional<Fit> fitMotion(FitShape shape, const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                             const std::vector<int>& candidates, cv::RNG& rng) {
    const std::size_t minimal = shape == FitShape::similarity ? 2 : shape == FitShape::affine ? 3 : 4;
    if (candidates.size() < minimal + 2) return std::nullopt;
    auto fit = [&](const std::vector<int>& use, bool polish) {
        return shape == FitShape::similarity ? fitSimilarity(from, to, use)
               : shape == FitShape::affine   ? fitAffine(from, to, use)
                                             : fitHomography(from, to, use, polish);
    };
    auto inliersOf = [&](const Homography& h) {
        std::vector<int> in;
        for (int i : candidates) {
            const cv::Point2f p = apply(h, from[i]);
            if (std::hypot(p.x - to[i].x, p.y - to[i].y) < kInlierDistance) in.push_back(i);
        }
        return in;
    };
    std::vector<int> best;
    for (int round = 0; round < kRansacRounds && best.size() < candidates.size(); ++round) {
        std::vector<int> pick;
        while (pick.size() < minimal) {
            const int i = candidates[std::size_t(rng.uniform(0, int(candidates.size())))];
            if (std::find(pick.begin(), pick.end(), i) == pick.end()) pick.push_back(i);
        }
        const std::optional<Homography> h = fit(pick, false);
        if (!h) continue;
        std::vector<int> in = inliersOf(*h);
        if (in.size() > best.size()) best = std::move(in);
        // Stop once a set is all but certainly found (99 % with this inlier share).
        const double share = double(best.size()) / double(candidates.size());
        if (round > 10 && share > 0.8) break;
        if (round > 40 && share > 0.6) break;
    }
    if (best.size() < minimal + 2) return std::nullopt;
    std::optional<Homography> refined = fit(best, true);
    if (!refined) return std::nullopt;
    std::vector<int> in = inliersOf(*refined);
    if (in.size() >= minimal + 2) {
        if (std::optional<Homography> again = fit(in, true)) refined = again;
    }
    return Fit{*refined, inliersOf(*refined), candidates.size()};
}

// Follows `from` in image a to image b (both pyramids or images), starting at `to`, and keeps the
// points that find their way back; their new positions are written into `to`.
std::vector<int> flow(cv::InputArray a, cv::InputArray b, const std::vector<cv::Point2f>& from,
                      std::vector<cv::Point2f>& to, cv::Size window, int levels) {
    if (from.empty()) return {};
    std::vector<cv::Point2f> ahead = to, back = from;
    std::vector<uchar> status, backStatus;
    std::vector<float> error;
    const cv::TermCriteria term(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.02);
    cv::calcOpticalFlowPyrLK(a, b, from, ahead, status, error, window, levels, term, cv::OPTFLOW_USE_INITIAL_FLOW);
    cv::calcOpticalFlowPyrLK(b, a, ahead, back, backStatus, error, window, levels, term, cv::OPTFLOW_USE_INITIAL_FLOW);
    std::vector<int> kept;
    for (std::size_t k = 0; k < from.size(); ++k) {
        if (!status[k] || !backStatus[k]) continue;
        if (std::hypot(back[k].x - from[k].x, back[k].y - from[k].y) > kForwardBackwardLimit) continue;
        to[k] = ahead[k];
        kept.push_back(int(k));
    }
    return kept;
}

// A frame kept to be compared with later ones: its grey levels at several sizes and the motion
// that places the region on it.
struct Reference {
    std::vector<cv::Mat> levels;  // level k is 2^k times smaller; index coordinates scale by 2^-k
    Homography motion;
    double step = 0;  // pixels the region's corners moved at most from the frame before it (the first: to the next)
};

// The image levels of an optical-flow pyramid built with derivatives (images and derivatives alternate).
std::vector<cv::Mat> imageLevels(const std::vector<cv::Mat>& pyramid) {
    std::vector<cv::Mat> levels;
    for (std::size_t i = 0; i < pyramid.size() && levels.size() < std::size_t(kReferenceLevels); i += 2)
        levels.push_back(pyramid[i]);
    return levels;
}

// A reference warped onto a rectangle of the current frame's pyramid level `level`, read from the
// reference level nearest below the warp's shrink so that a shrinking warp does not alias.
struct WarpedReference {
    cv::Mat picture;
    Homography toReference;  // rectangle pixel → reference level pixel
    cv::Size referenceSize;
};

WarpedReference warped(const Reference& ref, const Homography& motion, const cv::Rect& rect, int level,
                       cv::Point2f centre) {
    const Homography toCurrent = motion * ref.motion.inv();  // reference full size → current full size
    const double shrink = std::sqrt(std::max(areaScale(toCurrent, apply(ref.motion, centre)), 1e-12));
    const double footprint = std::ldexp(1.0, level) / shrink;  // reference pixels under one warped pixel
    const int from = std::clamp(int(std::floor(std::log2(std::max(footprint, 1.0)))), 0, int(ref.levels.size()) - 1);
    WarpedReference w;
    w.toReference = scaling(std::ldexp(1.0, -from)) * toCurrent.inv() * scaling(std::ldexp(1.0, level)) *
                    shift(rect.x, rect.y);
    w.referenceSize = ref.levels[std::size_t(from)].size();
    cv::warpPerspective(ref.levels[std::size_t(from)], w.picture, cv::Mat(w.toReference), rect.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
    return w;
}

bool insideSize(cv::Point2f p, cv::Size s, float margin) {
    return p.x >= margin && p.y >= margin && p.x < float(s.width) - 1 - margin && p.y < float(s.height) - 1 - margin;
}

struct CellTally {
    int textured = 0;  // cells where some reference shows texture
    int matched = 0;   // of those, cells the frame shows as that reference does under the motion
    int covered = 0;   // unmatched cells whose texture the frame shows nowhere near: hidden by something
};

// The cells along the region's edges and at its corners, and those in its middle, tallied apart: a
// pose that has shrunk, turned or skewed away from the region shows its middle nearly right and its
// edges wrong, so each part counts as much as the other, however many cells it holds.
struct CellTallies {
    CellTally edge, middle;
};

// Normalised cross-correlation of the kCell × kCell blocks at (ax, ay) of a and (bx, by) of b, with
// the variances of both; 0 when either is flat.
struct BlockMatch {
    double correlation = 0, varianceA = 0, varianceB = 0;
};

BlockMatch blockMatch(const cv::Mat& a, int ax, int ay, const cv::Mat& b, int bx, int by) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int j = 0; j < kCell; ++j) {
        const std::uint8_t* p = a.ptr<std::uint8_t>(ay + j) + ax;
        const std::uint8_t* q = b.ptr<std::uint8_t>(by + j) + bx;
        for (int i = 0; i < kCell; ++i) sa += p[i], sb += q[i], saa += p[i] * p[i], sbb += q[i] * q[i], sab += p[i] * q[i];
    }
    const double n = kCell * kCell;
    BlockMatch m;
    m.varianceA = saa / n - (sa / n) * (sa / n);
    m.varianceB = sbb / n - (sb / n) * (sb / n);
    const double cov = sab / n - (sa / n) * (sb / n);
    if (m.varianceA > 1e-6 && m.varianceB > 1e-6) m.correlation = cov / std::sqrt(m.varianceA * m.varianceB);
    return m;
}

// Whether the frame shows the reference's block at (x, y) of `picture` somewhere within kCellSearch
// pixels of (cx, cy): a motion that is wrong there moves the texture away from where it puts it, a
// cover takes it out of sight.
bool foundNear(const cv::Mat& picture, int x, int y, const cv::Mat& current, int cx, int cy) {
    const int x0 = std::max(0, cx - kCellSearch), x1 = std::min(current.cols - kCell, cx + kCellSearch);
    const int y0 = std::max(0, cy - kCellSearch), y1 = std::min(current.rows - kCell, cy + kCellSearch);
    for (int v = y0; v <= y1; ++v)
        for (int u = x0; u <= x1; ++u) {
            const BlockMatch m = blockMatch(picture, x, y, current, u, v);
            if (m.varianceB >= kCellTexture * kCellTexture && m.correlation >= kCellFound) return true;
        }
    return false;
}

// Compares the cells of `rect` (at the current level) that lie wholly inside the region with the
// warped references: a cell counts when some reference shows texture there, matches when that
// reference's picture correlates with the current one (and, when `movesWithRegion` is given, its
// picture came with the region from the last frame), and counts as covered when it matches none
// and no reference's texture of it is found near its place, or when `staysBehind` finds it showing
// what the first frame showed at the same place.
CellTallies compareCells(const cv::Mat& current, const cv::Rect& rect, const std::vector<cv::Point2f>& region,
                         const std::vector<WarpedReference>& refs, const std::function<bool(int, int)>& movesWithRegion,
                         const std::function<bool(int, int)>& staysBehind) {
    CellTallies tallies;
    // A cell is on the edge when its centre lies within a cell and a half of the region's outline.
    auto nearTheOutline = [&](cv::Point2f c) {
        for (std::size_t i = 0; i < region.size(); ++i) {
            const cv::Point2f a = region[i], b = region[(i + 1) % region.size()];
            const cv::Point2f ab = b - a;
            const float t = std::clamp((c - a).dot(ab) / std::max(ab.dot(ab), 1e-6f), 0.0f, 1.0f);
            const cv::Point2f d = c - (a + ab * t);
            if (d.dot(d) <= 2.25f * kCell * kCell) return true;
        }
        return false;
    };
    std::vector<const WarpedReference*> texturedRefs;  // the references that show texture in a cell
    for (int y = 0; y + kCell <= rect.height; y += kCell) {
        for (int x = 0; x + kCell <= rect.width; x += kCell) {
            const float gx = float(rect.x + x), gy = float(rect.y + y);
            const bool inside = insideConvex(region, {gx, gy}) && insideConvex(region, {gx + kCell - 1, gy}) &&
                                insideConvex(region, {gx, gy + kCell - 1}) &&
                                insideConvex(region, {gx + kCell - 1, gy + kCell - 1});
            if (!inside) continue;
            bool matched = false;
            std::vector<const WarpedReference*>& textured = texturedRefs;
            textured.clear();
            for (const WarpedReference& ref : refs) {
                const cv::Point2f at = apply(ref.toReference, {float(x) + kCell / 2.0f, float(y) + kCell / 2.0f});
                if (!insideSize(at, ref.referenceSize, kCell)) continue;
                const BlockMatch m = blockMatch(ref.picture, x, y, current, rect.x + x, rect.y + y);
                if (m.varianceA < kCellTexture * kCellTexture) continue;
                textured.push_back(&ref);
                if (m.correlation >= kCellMatch) matched = true;
            }
            if (textured.empty()) continue;
            // A match that does not move with the region lies on something passing over it that looks
            // like it, or shows the region where something passed over it on the last frame: either
            // way the cell is covered, neither matched nor wrong.
            const bool passedOver = matched && movesWithRegion && !movesWithRegion(x, y);
            if (passedOver) matched = false;
            CellTally& tally = nearTheOutline({gx + kCell / 2.0f, gy + kCell / 2.0f}) ? tallies.edge : tallies.middle;
            ++tally.textured;
            tally.matched += matched;
            if (!matched && (passedOver || (staysBehind && staysBehind(x, y)) || std::ranges::none_of(textured, [&](const WarpedReference* ref) {
                                 return foundNear(ref->picture, x, y, current, rect.x + x, rect.y + y);
                             })))
                ++tally.covered;
        }
    }
    return tallies;
}

// The middle value of `v` (the upper of the two middle ones for an even count); `v` not empty.
double medianOf(std::vector<double> v) {
    const auto middle = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

// The move, the median one, from `from` to `to` of the points at `which` (not empty).
Homography movedOn(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to, const std::vector<int>& which) {
    std::vector<double> dx, dy;
    for (int i : which) {
        dx.push_back(double(to[std::size_t(i)].x - from[std::size_t(i)].x));
        dy.push_back(double(to[std::size_t(i)].y - from[std::size_t(i)].y));
    }
    return shift(medianOf(std::move(dx)), medianOf(std::move(dy)));
}

// Brings the warped reference's grey levels to the frame's light: a gain and an offset, each the
// median over the cells inside the region (`region`, in the pictures' coordinates) where the two
// show the same pattern, so that a cover or a highlight over part of it leaves them be. Optical flow
// assumes the grey levels hold; under a change of light it would stretch the region instead.
void matchLight(cv::Mat& picture, const cv::Mat& current, const std::vector<cv::Point2f>& region) {
    std::vector<double> gains, means, currentMeans;
    for (int y = 0; y + kLightCell <= picture.rows; y += kLightCell)
        for (int x = 0; x + kLightCell <= picture.cols; x += kLightCell) {
            const float x1 = float(x + kLightCell - 1), y1 = float(y + kLightCell - 1);
            if (!insideConvex(region, {float(x), float(y)}) || !insideConvex(region, {x1, float(y)}) ||
                !insideConvex(region, {float(x), y1}) || !insideConvex(region, {x1, y1}))
                continue;
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int j = 0; j < kLightCell; ++j) {
                const std::uint8_t* p = picture.ptr<std::uint8_t>(y + j) + x;
                const std::uint8_t* q = current.ptr<std::uint8_t>(y + j) + x;
                for (int i = 0; i < kLightCell; ++i) sa += p[i], sb += q[i], saa += p[i] * p[i], sbb += q[i] * q[i], sab += p[i] * q[i];
            }
            const double n = kLightCell * kLightCell, ma = sa / n, mb = sb / n;
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            if (va < 16 || vb < 4 || cov / std::sqrt(va * vb) < 0.7) continue;
            gains.push_back(std::sqrt(vb / va));
            means.push_back(ma);
            currentMeans.push_back(mb);
        }
    if (gains.size() < 4) return;
    const double gain = std::clamp(medianOf(gains), 0.25, 4.0);
    std::vector<double> offsets(means.size());
    for (std::size_t i = 0; i < means.size(); ++i) offsets[i] = currentMeans[i] - gain * means[i];
    const double offset = medianOf(offsets);
    if (std::abs(gain - 1) < 0.01 && std::abs(offset) < 1) return;
    picture.convertTo(picture, CV_8U, gain, offset);
}

// How much sharper the warped reference is than the frame inside the region (1: as sharp; 0 when it
// cannot tell), whatever the light of the two (`anyLight`) or by their gradients as they stand.
double sharperBy(const cv::Mat& picture, const cv::Mat& current, const std::vector<cv::Point2f>& region, bool anyLight) {
    const cv::Mat mask = insideMask(picture.size(), region);
    if (cv::countNonZero(mask) < 64) return 0;
    const double a = anyLight ? sharpnessAtAnyLight(picture, mask) : meanOf(sharpnessOf(picture, mask));
    const double b = anyLight ? sharpnessAtAnyLight(current, mask) : meanOf(sharpnessOf(current, mask));
    return a > 0 && b > 0 ? a / b : 0;
}

// Brings the sharper of the warped reference and the frame to the other's blur (a focus pull, a
// shaking camera's motion blur), so that the features are looked for in pictures that look alike:
// between a sharp and a blurred picture optical flow leans towards the blurred one's strongest
// edges. Measured whatever the light of the two: a picture brought to a blurred frame's light first
// loses contrast with it, which would pass for blur and leave it sharper than the frame. `region`
// is in their coordinates. True when one of them was blurred; `oneWay` tells that the two are
// blurred along different ways (a shaking camera's motion blur, on the frame or on the reference),
// which no even blur matches.
bool matchBlur(cv::Mat& picture, cv::Mat& current, const std::vector<cv::Point2f>& region, bool& oneWay) {
    oneWay = false;
    const cv::Mat mask = insideMask(picture.size(), region);
    if (cv::countNonZero(mask) < 64) return false;
    const std::array<double, 4> ea = sharpnessOf(picture, mask), eb = sharpnessOf(current, mask);
    // A blur along one way (a camera's shake) is not matched by an even one.
    double least = 1e300, most = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        if (!(ea[k] > 0) || !(eb[k] > 0)) return false;
        least = std::min(least, eb[k] / ea[k]), most = std::max(most, eb[k] / ea[k]);
    }
    oneWay = most / least > kBlurOneWay;
    if (oneWay) return false;
    const double a = sharpnessAtAnyLight(picture, mask), b = sharpnessAtAnyLight(current, mask);
    if (!(a > 0) || !(b > 0) || std::abs(std::log(a / b)) < std::log(kBlurGap)) return false;
    cv::Mat& sharper = a > b ? picture : current;
    const double target = std::min(a, b);
    double chosen = 0, closest = std::abs(std::log(std::max(a, b) / target));
    cv::Mat best;
    for (const double sigma : kBlurSteps) {
        cv::Mat blurred;
        cv::GaussianBlur(sharper, blurred, cv::Size(0, 0), sigma);
        const double miss = std::abs(std::log(sharpnessAtAnyLight(blurred, mask) / target));
        if (miss >= closest) break;  // blurring further only moves away
        closest = miss, chosen = sigma, best = std::move(blurred);
    }
    if (chosen > 0) sharper = std::move(best);
    return chosen > 0;
}

// Shifts (first-frame pixels) by which the region's pattern repeats itself, strongest first: the
// peaks of its autocorrelation away from no shift. Read at a level where the region is at most 160
// pixels across, over shifts of up to a third of it.
std::vector<cv::Point2f> repeatsOf(const std::vector<cv::Mat>& levels, const std::vector<cv::Point2f>& corners) {
    const cv::Rect box = cv::boundingRect(corners) & cv::Rect(0, 0, levels.front().cols, levels.front().rows);
    int level = 0;
    while (level + 1 < int(levels.size()) && (std::min(box.width, box.height) >> level) > 160) ++level;
    const float k = std::ldexp(1.0f, -level);
    const cv::Rect r = cv::Rect(int(float(box.x) * k), int(float(box.y) * k), int(float(box.width) * k),
                                int(float(box.height) * k)) &
                       cv::Rect(0, 0, levels[std::size_t(level)].cols, levels[std::size_t(level)].rows);
    const int reachX = r.width / 3, reachY = r.height / 3;
    if (reachX < 6 || reachY < 6) return {};
    const cv::Mat image = levels[std::size_t(level)](r);
    cv::Mat score, peaks;
    cv::matchTemplate(image, image(cv::Rect(reachX, reachY, r.width - 2 * reachX, r.height - 2 * reachY)), score,
                      cv::TM_CCOEFF_NORMED);
    cv::dilate(score, peaks, cv::Mat::ones(7, 7, CV_8U));
    std::vector<std::pair<float, cv::Point2f>> found;
    for (int y = 0; y < score.rows; ++y)
        for (int x = 0; x < score.cols; ++x) {
            const float v = score.at<float>(y, x);
            if (v < kRepeatLikeness || v < peaks.at<float>(y, x) || std::hypot(x - reachX, y - reachY) < 4) continue;
            found.push_back({v, cv::Point2f(float(x - reachX), float(y - reachY)) / k});
        }
    std::ranges::sort(found, [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<cv::Point2f> repeats;
    for (std::size_t i = 0; i < found.size() && repeats.size() < kMostRepeats; ++i) repeats.push_back(found[i].second);
    return repeats;
}

// At most `most` of the indices, spread evenly over them.
std::vector<int> evenShare(const std::vector<int>& all, std::size_t most) {
    std::vector<int> out;
    const double step = std::max(1.0, double(all.size()) / double(most));
    for (double k = 0; k < double(all.size()); k += step) out.push_back(all[std::size_t(k)]);
    return out;
}

// How the scene round the region moved from one frame to the next (optical-flow pyramids of both):
// a move, turn and change of size fitted to corners taken outside the region (`region`, on the
// first frame) and followed, so that what passes over the region, moving otherwise, is outvoted by
// what stays behind it. Where two motions are told apart and `near` is given (the step the
// surroundings last made), the one nearer it is taken instead. None when too few agree.
std::optional<Homography> sceneStep(const std::vector<cv::Mat>& from, const std::vector<cv::Mat>& to,
                                    const std::vector<cv::Point2f>& region, cv::RNG& rng,
                                    const std::optional<Homography>& near = std::nullopt) {
    if (from.empty() || to.empty()) return std::nullopt;
    const cv::Mat& image = from.front();
    cv::Mat mask(image.size(), CV_8UC1, cv::Scalar(255));
    std::vector<cv::Point> polygon;
    for (const cv::Point2f& p : region) polygon.emplace_back(int(std::lround(p.x)), int(std::lround(p.y)));
    cv::fillConvexPoly(mask, polygon, cv::Scalar(0));
    cv::polylines(mask, polygon, true, cv::Scalar(0), 2 * kMarginAroundRegion);
    cv::rectangle(mask, cv::Rect(0, 0, image.cols, image.rows), cv::Scalar(0), 16);
    // Taken cell by cell, so that a strongly textured thing in front does not crowd out the
    // corners of what lies behind it.
    std::vector<cv::Point2f> corners;
    for (int j = 0; j < kSceneCells; ++j)
        for (int i = 0; i < kSceneCells; ++i) {
            const cv::Rect cell(i * image.cols / kSceneCells, j * image.rows / kSceneCells, image.cols / kSceneCells,
                                image.rows / kSceneCells);
            std::vector<cv::Point2f> found;
            cv::goodFeaturesToTrack(image(cell), found, kSceneCorners / (kSceneCells * kSceneCells), 0.02, 12, mask(cell), 5);
            for (const cv::Point2f& p : found) corners.push_back(p + cv::Point2f(float(cell.x), float(cell.y)));
        }
    if (corners.size() < kLeastScene) return std::nullopt;
    std::vector<cv::Point2f> ahead = corners;
    const std::vector<int> kept = flow(from, to, corners, ahead, kWindow, kFlowLevels);
    if (kept.size() < kLeastScene) return std::nullopt;
    // What stays behind everything spreads over the frame; something passing in front, however
    // textured, over a part of it: of the two motions most corners agree on, the one whose corners
    // spread wider.
    auto spreadOf = [&](const std::vector<int>& which) {
        std::vector<cv::Point2f> points, hull;
        for (int i : which) points.push_back(corners[std::size_t(i)]);
        cv::convexHull(points, hull);
        return cv::contourArea(hull) / double(image.cols * image.rows);
    };
    std::optional<Fit> f = fitMotion(FitShape::similarity, corners, ahead, kept, rng);
    if (!f || f->inliers.size() < kLeastScene) return std::nullopt;
    std::vector<int> rest;
    std::ranges::set_difference(kept, f->inliers, std::back_inserter(rest));
    if (rest.size() >= kLeastScene) {
        std::optional<Fit> other = fitMotion(FitShape::similarity, corners, ahead, rest, rng);
        if (other && other->inliers.size() >= kLeastScene) {
            const bool nearer = near && cornersApart(region, other->motion, *near) < cornersApart(region, f->motion, *near);
            if (near ? nearer : spreadOf(other->inliers) > spreadOf(f->inliers)) f = std::move(other);
        }
    }
    if (double(f->inliers.size()) < kSceneAgreeing * double(kept.size()) || spreadOf(f->inliers) < kSceneSpread)
        return std::nullopt;
    return f->motion;
}

// Keypoints of a region with their binary descriptors, placed on the first frame.
struct Keys {
    std::vector<cv::Point2f> places;
    cv::Mat descriptors;
};

cv::Ptr<cv::ORB> keypointFinder(int most) {
    return cv::ORB::create(most, 1.2f, 6, kKeyPatch, 0, 2, cv::ORB::HARRIS_SCORE, kKeyPatch, 7);
}

// The keypoints `image` shows inside `region` (its own pixels), placed on the first frame by `toFirst`.
Keys keysOf(const cv::Mat& image, const std::vector<cv::Point2f>& region, const Homography& toFirst) {
    Keys keys;
    cv::Rect box = cv::boundingRect(region);
    box.x -= kKeyPatch, box.y -= kKeyPatch, box.width += 2 * kKeyPatch, box.height += 2 * kKeyPatch;
    box &= cv::Rect(0, 0, image.cols, image.rows);
    if (box.width < 2 * kKeyPatch || box.height < 2 * kKeyPatch) return keys;
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8UC1);
    std::vector<cv::Point> polygon;
    for (const cv::Point2f& p : region) polygon.emplace_back(int(std::lround(p.x)) - box.x, int(std::lround(p.y)) - box.y);
    cv::fillConvexPoly(mask, polygon, cv::Scalar(255));
    std::vector<cv::KeyPoint> found;
    keypointFinder(kKeysKept)->detectAndCompute(image(box), mask, found, keys.descriptors);
    for (const cv::KeyPoint& k : found) keys.places.push_back(apply(toFirst, k.pt + cv::Point2f(float(box.x), float(box.y))));
    return keys;
}

struct Feature {
    cv::Point2f place;      // in the first frame (index coordinates)
    bool followed = false;  // the last frame's motion agreed with it
    int missed = 0;         // frames in a row the motion has disagreed with it (or it was out of sight)
};

// At most `most` corners of the first frame `grey` inside `polygon` (its pixels; `side` pixels
// across), a little inside its edge where it is large (a window right at the edge sees the
// background move otherwise), and away from the features already `kept` there; placed to a
// fraction of a pixel. Looked for within the polygon's bounds only, a margin round them for the
// inset (the pixels beyond, which the corner measure's windows reach, are read from the frame as
// they are).
std::vector<cv::Point2f> cornersInside(const cv::Mat& grey, const std::vector<cv::Point>& polygon, double side, int most,
                                       const std::vector<Feature>& kept = {}) {
    std::vector<cv::Point2f> found;
    constexpr int kMargin = kFeatureInset + 1;
    const cv::Rect bounds = (cv::boundingRect(polygon) + cv::Point(-kMargin, -kMargin) + cv::Size(2 * kMargin, 2 * kMargin)) &
                            cv::Rect(0, 0, grey.cols, grey.rows);
    if (most <= 0 || bounds.empty()) return found;
    const cv::Point2f origin(float(bounds.x), float(bounds.y));
    cv::Mat mask = cv::Mat::zeros(bounds.size(), CV_8UC1);
    std::vector<cv::Point> local;
    for (const cv::Point& p : polygon) local.emplace_back(p.x - bounds.x, p.y - bounds.y);
    cv::fillConvexPoly(mask, local, cv::Scalar(255));
    if (side > 48) cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * kFeatureInset + 1, 2 * kFeatureInset + 1)));
    const double spacing = std::clamp(side / 24, 2.0, 12.0);
    for (const Feature& f : kept) cv::circle(mask, f.place - origin, int(std::ceil(spacing)), cv::Scalar(0), -1);
    cv::goodFeaturesToTrack(grey(bounds), found, most, 0.005, spacing, mask, 5);
    for (cv::Point2f& p : found) p += origin;
    if (found.size() >= 4)
        cv::cornerSubPix(grey, found, cv::Size(4, 4), cv::Size(-1, -1),
                         cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03));
    return found;
}

}  // namespace

struct OpenCvTracker::Impl {
    TrackerModel model;
    cv::Size size;
    std::vector<cv::Point2f> corners;  // the region in the first frame (index coordinates)
    std::vector<cv::Point2f> area;     // where its own content lies there: convex, the corners unless narrowed
    std::vector<Feature> features;
    std::vector<cv::Point2f> repeats;  // shifts by which the region's pattern repeats itself
    std::size_t wanted = 0;  // features the region held at the start, the count re-detection restores
    std::size_t wantedInAll = 0;  // that count for the whole region, before any narrowing
    Reference first;
    std::optional<Reference> recent;
    std::vector<cv::Mat> previous;                // optical-flow pyramid of the last frame
    Homography motion = Homography::eye();        // first frame → last frame
    std::optional<Homography> before;             // first frame → the frame before the last
    int sinceRefresh = 0;
    int lost = 0;  // frames in a row the region has not been found on
    int framesFound = 0;  // frames it has been found on since the first
    BoxUse boxUse = BoxUse::patch;
    double firstSharpness = 0;  // of the whole first frame
    // Whether the whole frame being tracked is out of focus against the first (a focus pull, not a
    // cover over the region): worked out once a frame, only when it is asked.
    cv::Mat tracking;  // the frame being tracked
    std::optional<double> trackingSharpness;
    // How many times sharper the whole first frame is than the one being tracked (0 where it has no
    // detail at all).
    double blurredBy() {
        if (!trackingSharpness) trackingSharpness = tracking.empty() ? 0 : frameSharpness(tracking);
        return *trackingSharpness > 0 ? firstSharpness / *trackingSharpness : 0;
    }
    bool outOfFocus() { return blurredBy() > kOutOfFocus; }
    // The last frames the region was found on in a row (their optical-flow pyramids and motions), for
    // the step it made against its surroundings when it is lost.
    std::deque<std::pair<std::vector<cv::Mat>, Homography>> found;
    std::optional<Homography> relative;     // while it is lost: the region's last step against its surroundings
    std::optional<Homography> sceneWas;     // and the last step of those surroundings
    Keys firstKeys, recentKeys;             // the region's keypoints on the first frame and the recent reference
    std::unique_ptr<OutlineTracker> outline;  // follows on once the region's own content shows too few corners
    std::optional<DenseTemplate> outlined;    // the content's first picture, its outline taken in (made when first needed)
    cv::RNG rng{0x4b415652};
    cv::RNG planeRng{0x504c414e};  // for a box's perspective fits, so that its affine ones repeat as they would alone

    std::size_t minimalCount() const { return model == TrackerModel::box ? 5 : 8; }

    // Constant velocity: the last step repeated.
    Homography predicted() const {
        if (!before) return motion;
        const Homography next = motion * before->inv() * motion;
        return isUsable(next) && plausible(next) ? next : motion;
    }

    // A motion that keeps the region a convex, clockwise shape, its area within a quarter and four
    // times the last frame's, its corners within half the frame's diagonal of where they were.
    bool plausible(const Homography& h) const {
        if (!isUsable(h)) return false;
        const std::vector<cv::Point2f> now = applied(h, corners), last = applied(motion, corners);
        if (!isConvexClockwise(now)) return false;
        const double ratio = polygonArea(now) / std::max(polygonArea(last), 1e-9);
        if (!(ratio > 0.25 && ratio < 4)) return false;
        const double reach = std::hypot(size.width, size.height) / 2;
        for (std::size_t k = 0; k < 4; ++k)
            if (std::hypot(now[k].x - last[k].x, now[k].y - last[k].y) > reach) return false;
        return true;
    }

    // A fit is sound when enough of the features it was asked to explain agree with it, or, since a
    // cover can hide most of them, when enough agree on a motion close to the prediction. The region
    // is mostly still covered when it comes back into sight after a loss, so the second way counts
    // then too; the prediction has carried the last step on uncorrected meanwhile, so the fit may lie
    // a reach further from it for each frame lost. Whether the pose is kept is the confidence's word.
    bool isSound(const Fit& f, const Homography& prediction) const {
        if (f.inliers.size() < minimalCount() || !plausible(f.motion)) return false;
        if (isSoundByShare(f)) return true;
        return f.inliers.size() >= kLeastAgreeing && distance(f.motion, prediction) <= kPredictionReach * (1 + lost);
    }
    bool isSoundByShare(const Fit& f) const { return double(f.inliers.size()) >= 0.3 * double(f.tested); }

    // Whether the first frame fits the frame clearly better at the pose than at the pose moved on by
    // any repeat of the region's pattern, either way: then the pose is the one place it fits.
    bool isProven(const std::vector<cv::Mat>& pyramid, const Homography& h) const {
        if (repeats.empty()) return true;
        std::vector<Homography> poses{h};
        for (const cv::Point2f& r : repeats) {
            poses.push_back(h * shift(r.x, r.y));
            poses.push_back(h * shift(-r.x, -r.y));
        }
        const std::vector<double> scores = fitScores(pyramid, poses);
        return std::all_of(scores.begin() + 1, scores.end(), [&](double s) { return scores.front() >= s + kProofMargin; });
    }

    // How well the first frame, warped by each pose, fits the frame on the cells that the first pose
    // puts inside the region and where the first frame shows texture: the mean normalised
    // cross-correlation over them, per pose.
    std::vector<double> fitScores(const std::vector<cv::Mat>& pyramid, const std::vector<Homography>& poses) const {
        std::vector<double> scores(poses.size(), 0.0);
        const cv::Rect full = regionRect(poses.front());
        if (full.width < 8 || full.height < 8) return scores;
        const int level = std::min(full.width, full.height) >= 12 * kCell && pyramid.size() > 2 ? 1 : 0;
        const cv::Mat& current = pyramid[std::size_t(2 * level)];
        const float k = std::ldexp(1.0f, -level);
        const cv::Rect rect = cv::Rect(int(std::floor(float(full.x) * k)), int(std::floor(float(full.y) * k)),
                                       int(std::ceil(float(full.width) * k)), int(std::ceil(float(full.height) * k))) &
                              cv::Rect(0, 0, current.cols, current.rows);
        std::vector<cv::Point2f> region = applied(poses.front(), area);
        for (cv::Point2f& p : region) p *= k;
        std::vector<WarpedReference> refs;
        for (const Homography& h : poses) refs.push_back(warped(first, h, rect, level, centre()));
        int cells = 0;
        for (int y = 0; y + kCell <= rect.height; y += kCell)
            for (int x = 0; x + kCell <= rect.width; x += kCell) {
                const float gx = float(rect.x + x), gy = float(rect.y + y), g1 = float(kCell - 1);
                if (!insideConvex(region, {gx, gy}) || !insideConvex(region, {gx + g1, gy}) ||
                    !insideConvex(region, {gx, gy + g1}) || !insideConvex(region, {gx + g1, gy + g1}))
                    continue;
                const BlockMatch own = blockMatch(refs.front().picture, x, y, current, rect.x + x, rect.y + y);
                if (own.varianceA < kCellTexture * kCellTexture) continue;
                ++cells;
                scores.front() += own.correlation;
                for (std::size_t i = 1; i < refs.size(); ++i)
                    scores[i] += blockMatch(refs[i].picture, x, y, current, rect.x + x, rect.y + y).correlation;
            }
        for (double& s : scores) s /= std::max(cells, 1);
        return scores;
    }

    // The farthest the region's corners lie apart under two motions, in pixels.
    double distance(const Homography& a, const Homography& b) const { return cornersApart(corners, a, b); }

    // A frame the region was not found on: the motion goes on as carried (`next`), so that the next
    // frames look for the region where it should be by then, and no feature counts as followed.
    void lose(const Homography& next) {
        for (Feature& f : features) f.followed = false, ++f.missed;
        before = motion;
        motion = next;
        ++lost;
    }

    // At the first frame of a loss: the region's steps against the steps its surroundings made over
    // the last frames it was found on, averaged (a frame's own pose errs a little, most where a cover
    // comes over it). Found on too few frames since an earlier loss, the step taken then holds; with
    // none known, the loss is carried at the region's own last step.
    void startLoss() {
        if (found.size() < 2) return;
        relative.reset();
        sceneWas.reset();
        Homography sum = Homography::zeros();
        int steps = 0;
        for (std::size_t i = 1; i < found.size(); ++i) {
            const auto& [from, was] = found[i - 1];
            const auto& [to, is] = found[i];
            const std::optional<Homography> scene = sceneStep(from, to, applied(was, corners), rng);
            if (!scene) continue;
            sceneWas = scene;
            const Homography step = is * was.inv() * scene->inv();
            sum += step * (1.0 / step(2, 2));
            ++steps;
        }
        if (steps > 0) relative = sum * (1.0 / steps);
    }

    // Where the region's surroundings, moving from the last frame to this one, carry it, at the step
    // it last made against them: a camera's pan, whip or shake moves both. Where the surroundings
    // move two ways, the way nearer their last step: a textured cover sweeping over the region can
    // hold the wider spread of corners round it on a frame, and taking its step there would carry
    // the region off by it on every frame until a step back brings it near again.
    std::optional<Homography> carriedOn(const std::vector<cv::Mat>& last, const std::vector<cv::Mat>& now) {
        if (!relative) return std::nullopt;
        const std::optional<Homography> scene = sceneStep(last, now, applied(motion, corners), rng, sceneWas);
        if (!scene) return std::nullopt;
        sceneWas = scene;
        const Homography next = *relative * *scene * motion;
        if (!plausible(next)) return std::nullopt;
        return next;
    }

    // The side of the region under a motion, in pixels (the root of its area).
    double sideAt(const Homography& h) const { return std::sqrt(std::max(1.0, std::abs(polygonArea(applied(h, corners))))); }

    // Where the region's own keypoints, matched to the references' by their descriptors (a match
    // kept only when clearly nearer than the next one, so that a pattern repeating itself or a
    // look-alike in sight proves nothing), put the region in the frame: the motion most of them
    // agree on, looked for round the region's carried pose (`around`). None where too few agree.
    std::optional<Homography> matchedPose(const cv::Mat& current, const Homography& around) {
        std::vector<cv::Point2f> region = applied(around, corners);
        const cv::Rect box = cv::boundingRect(region);
        cv::Rect window(box.x - box.width, box.y - box.height, 3 * box.width, 3 * box.height);
        window &= cv::Rect(0, 0, current.cols, current.rows);
        if (window.width < 2 * kKeyPatch || window.height < 2 * kKeyPatch) return std::nullopt;
        std::vector<cv::KeyPoint> found;
        cv::Mat descriptors;
        keypointFinder(kKeysLooked)->detectAndCompute(current(window), cv::noArray(), found, descriptors);
        if (found.size() < kLeastMatched) return std::nullopt;
        const cv::BFMatcher matcher(cv::NORM_HAMMING);
        std::vector<cv::Point2f> from, to;
        for (const Keys* keys : {&firstKeys, &recentKeys}) {
            if (keys->places.size() < kLeastMatched) continue;
            std::vector<std::vector<cv::DMatch>> pairs;
            matcher.knnMatch(keys->descriptors, descriptors, pairs, 2);
            for (const std::vector<cv::DMatch>& p : pairs) {
                if (p.empty() || (p.size() > 1 && !(p[0].distance < kMatchRatio * p[1].distance))) continue;
                from.push_back(keys->places[std::size_t(p[0].queryIdx)]);
                to.push_back(found[std::size_t(p[0].trainIdx)].pt + cv::Point2f(float(window.x), float(window.y)));
            }
        }
        if (from.size() < kLeastMatched) return std::nullopt;
        std::vector<int> all(from.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = int(i);
        const std::optional<Fit> f = fitted(from, to, all);
        if (!f || f->inliers.size() < kLeastMatched || !plausible(f->motion)) return std::nullopt;
        return f->motion;
    }

    // On a pattern that repeats itself, the pose among `h` and `h` moved on by each repeat either
    // way that the first frame fits clearly best; where it fits several alike (the region's middle
    // shows the same either way), the one of those the carried pose lies nearest to, when that is
    // within a fraction of the shortest repeat. None when neither tells them apart.
    std::optional<Homography> repeatChosen(const std::vector<cv::Mat>& pyramid, const Homography& h,
                                           const Homography& carried) const {
        std::vector<Homography> poses{h};
        double shortest = 1e9;
        for (const cv::Point2f& r : repeats) {
            poses.push_back(h * shift(r.x, r.y));
            poses.push_back(h * shift(-r.x, -r.y));
            shortest = std::min(shortest, double(std::hypot(r.x, r.y)));
        }
        const std::vector<double> scores = fitScores(pyramid, poses);
        const std::size_t best = std::size_t(std::ranges::max_element(scores) - scores.begin());
        bool clear = true;
        for (std::size_t i = 0; i < scores.size(); ++i)
            if (i != best && scores[i] + kProofMargin > scores[best]) clear = false;
        if (clear) return poses[best];
        std::size_t nearest = best;
        for (std::size_t i = 0; i < poses.size(); ++i)
            if (scores[i] + kProofMargin > scores[best] && distance(poses[i], carried) < distance(poses[nearest], carried))
                nearest = i;
        // The repeat in the frame's pixels.
        const double repeat = shortest * sideAt(carried) / sideAt(Homography::eye());
        if (distance(poses[nearest], carried) <= kRepeatReach * repeat) return poses[nearest];
        return std::nullopt;
    }

    // The motion that puts the features' first-frame `places` where the frame shows them (`found`).
    // A box moves under an affine motion, but a flat thing it holds that turns out of the picture's
    // plane takes on a perspective no affine motion fits (one edge shrinks while the other does
    // not): where a homography explains as many of the features over the whole region, or clearly
    // more of them, it is taken. A feature's patch, which marks the one point at its centre, takes it
    // only where it explains clearly more: one that explains as many fits the features' small errors
    // too, and moves that point off by them (through a camera's whip, by over 5 px). Not on the
    // first frames, where the region has hardly moved and a homography fits those errors as much as
    // any perspective, nor on a frame out of focus or on its way there, whose fine detail shows too
    // faintly to fit one on.
    // `looked` counts the features looked for, those lost on the way (under a cover) too; none: `use`.
    std::optional<Fit> fitted(const std::vector<cv::Point2f>& places, const std::vector<cv::Point2f>& found,
                              const std::vector<int>& use, std::size_t looked = 0) {
        std::optional<Fit> f = fitMotion(shapeOf(model), places, found, use, rng);
        if (model != TrackerModel::box || framesFound < kFramesBeforePerspective || outOfFocus() ||
            (kPlaneSharpest > 0 && blurredBy() > kPlaneSharpest))
            return f;
        // A patch whose affine motion explains all but a few of the features leaves a homography no
        // room to explain clearly more: it is not fitted.
        if (boxUse == BoxUse::patch && f && double(f->inliers.size()) * kPatchPlaneOverAffine > double(use.size())) return f;
        std::optional<Fit> plane = fitMotion(FitShape::homography, places, found, use, planeRng);
        if (!plane || !plausible(plane->motion)) return f;
        const bool spread = spansRegion(places, plane->inliers);
        if (!f) return spread ? plane : f;
        // Gathered on part of the region, the features fix its perspective only where the affine
        // motion misses even them.
        const double more = double(plane->inliers.size()) / double(std::max<std::size_t>(f->inliers.size(), 1));
        const double needed = boxUse == BoxUse::patch ? kPatchPlaneOverAffine : spread ? 1.0 : kPlaneOverAffine;
        if (more >= needed) return plane;
        // A mask's region whose features lie on part of it: a homography that explains as many of them
        // and leaves them far nearer than the affine motion does shows a turn out of the picture's plane.
        // Many of them agreeing over the part they lie on show it by less, and the homography may
        // leave out one or two of them at the inlier distance.
        const bool ownPart = !spread && onTheirPart(places, plane->inliers, use, std::max(looked, use.size()));
        // As many of them, but for the few the homography may spare; many agreeing over their part
        // are told by their share.
        const bool asMany = ownPart ? more >= kPlaneNearlyAsMany : plane->inliers.size() + kPlaneSpareFeatures >= f->inliers.size();
        if (boxUse != BoxUse::region || !asMany) return f;
        const double affineOff = turnResidualOn(kPlaneByMedian, f->motion, places, found, plane->inliers);
        const double planeOff = turnResidualOn(kPlaneByMedian, plane->motion, places, found, plane->inliers);
        if (affineOff >= (ownPart ? kPartTurnedResidual : kTurnedResidual) * planeOff) return plane;
        // A box already turned whose features cannot tell its homography from its affine motion keeps
        // the turn the frames before predict.
        if (kPlaneKeptTurn > 0 && affineOff >= planeOff) {
            const Homography next = predicted();
            if (offParallelogram(next) >= kPlaneKeptTurn && distance(plane->motion, next) < distance(f->motion, next)) return plane;
        }
        return f;
    }

    // How far the region's fourth corner lies, under `h`, from where the other three would put it
    // were it a parallelogram: a measure of its perspective in pixels.
    double offParallelogram(const Homography& h) const {
        const std::vector<cv::Point2f> c = applied(h, corners);
        const cv::Point2f d = c[0] + c[2] - c[1] - c[3];
        return std::hypot(d.x, d.y);
    }

    // The root mean square distance, in pixels, between where the motion puts the features at `which`
    // and where the frame shows them.
    static double residualOn(const Homography& h, const std::vector<cv::Point2f>& places, const std::vector<cv::Point2f>& found,
                             const std::vector<int>& which) {
        double sum = 0;
        for (int i : which) {
            const cv::Point2f d = apply(h, places[std::size_t(i)]) - found[std::size_t(i)];
            sum += double(d.dot(d));
        }
        return std::sqrt(sum / double(std::max<std::size_t>(which.size(), 1)));
    }

    // The median distance, in pixels, between where the motion puts the features at `which` and
    // where the frame shows them.
    static double medianResidualOn(const Homography& h, const std::vector<cv::Point2f>& places, const std::vector<cv::Point2f>& found,
                                   const std::vector<int>& which) {
        std::vector<double> apart;
        apart.reserve(which.size());
        for (int i : which) {
            const cv::Point2f d = apply(h, places[std::size_t(i)]) - found[std::size_t(i)];
            apart.push_back(std::sqrt(double(d.dot(d))));
        }
        return apart.empty() ? 0 : medianOf(std::move(apart));
    }

    // How far the motion leaves the features at `which` where it is weighed against another fit for
    // a turn out of the picture's plane: the median distance or the root mean square (`byMedian`).
    static double turnResidualOn(bool byMedian, const Homography& h, const std::vector<cv::Point2f>& places,
                                 const std::vector<cv::Point2f>& found, const std::vector<int>& which) {
        return byMedian ? medianResidualOn(h, places, found, which) : residualOn(h, places, found, which);
    }

    // Frame to frame: the features the last frame agreed with, followed from where the motion put
    // them to where the prediction expects them.
    std::optional<Fit> followed(const std::vector<cv::Mat>& pyramid, const Homography& guess) {
        std::vector<int> candidates;
        for (std::size_t i = 0; i < features.size(); ++i)
            if (features[i].followed && insideSize(apply(motion, features[i].place), size, 2)) candidates.push_back(int(i));
        // An even share of them is enough for the prediction.
        const std::vector<int> which = evenShare(candidates, kMaxFollowed);
        std::vector<cv::Point2f> from, to;
        for (int i : which) {
            from.push_back(apply(motion, features[std::size_t(i)].place));
            to.push_back(apply(guess, features[std::size_t(i)].place));
        }
        const std::vector<int> kept = flow(previous, pyramid, from, to, kWindow, kFlowLevels);
        std::vector<int> use(kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) use[k] = int(k);
        std::vector<cv::Point2f> places, found;
        for (int k : kept) places.push_back(features[std::size_t(which[std::size_t(k)])].place), found.push_back(to[std::size_t(k)]);
        std::optional<Fit> f = fitted(places, found, use, which.size());
        if (f && !plausible(f->motion)) return std::nullopt;
        return f;
    }

    // The region's bounding rectangle with some context, within the frame.
    cv::Rect regionRect(const Homography& h) const {
        cv::Rect r = cv::boundingRect(applied(h, corners));
        r.x -= kMarginAroundRegion, r.y -= kMarginAroundRegion;
        r.width += 2 * kMarginAroundRegion, r.height += 2 * kMarginAroundRegion;
        return r & cv::Rect(0, 0, size.width, size.height);
    }

    // Against a reference warped by the estimate: every feature that both pictures show is looked
    // for where the estimate puts it. The fit's indices are into `features`.
    std::optional<Fit> refined(const Reference& ref, const cv::Mat& current, const Homography& estimate, int levels) {
        const cv::Rect rect = regionRect(estimate);
        if (rect.width < 8 || rect.height < 8) return std::nullopt;
        WarpedReference w = warped(ref, estimate, rect, 0, centre());
        const cv::Point2f origin(float(rect.x), float(rect.y));
        std::vector<cv::Point2f> region = applied(estimate, area);
        for (cv::Point2f& p : region) p -= origin;
        // The blurs are matched before the light: a gain and an offset taken between a sharp and a
        // blurred picture lower the sharp one's contrast as if it were blurred too. While the region
        // is lost what the frame shows at the estimate need not be the region, and its sharpness
        // tells nothing of it.
        const cv::Mat unlit = w.picture.clone();
        matchLight(w.picture, current(rect), region);
        cv::Mat frame = current(rect).clone();
        // A frame out of focus, blurrier than the reference where the region lies, shows its fine
        // detail too faintly to fit its perspective, stretch and shear on: the last frame's are kept;
        // a box keeps them already on its way there. Told on the reference as it was shot: brought to
        // a blurred frame's light, its contrast falls as if it were blurred too.
        const bool heldShape = lost == 0 &&
                               (outOfFocus() || (model == TrackerModel::box && kBoxHeldBlur > 0 && blurredBy() > kBoxHeldBlur)) &&
                               (kHeldSharper > 0 ? sharperBy(unlit, frame, region, true) > kHeldSharper
                                                 : sharperBy(w.picture, frame, region, false) > kLitHeldSharper);
        // A box is brought to the blur only through such a focus pull: on a poster with little
        // texture a cover over part of it changes the sharpness measured there as much as a blur.
        bool blurredOneWay = false;
        if (levels == kRefineLevels && lost == 0 && (model == TrackerModel::quad || heldShape)) {
            cv::Mat picture = unlit.clone();
            if (matchBlur(picture, frame, region, blurredOneWay)) {
                matchLight(picture, frame, region);
                w.picture = std::move(picture);
            }
        }
        std::vector<int> seen;
        for (std::size_t i = 0; i < features.size(); ++i) {
            if (!insideSize(apply(estimate, features[i].place) - origin, rect.size(), 3)) continue;
            if (!insideSize(apply(ref.motion, features[i].place), ref.levels.front().size(), 3)) continue;
            seen.push_back(int(i));
        }
        const std::vector<int> which = evenShare(seen, kMaxRefined);
        std::vector<cv::Point2f> from, to;
        for (int i : which) {
            from.push_back(apply(estimate, features[std::size_t(i)].place) - origin);
            to.push_back(from.back());
        }
        if (which.size() < minimalCount()) return std::nullopt;
        std::vector<cv::Mat> a, b;
        cv::buildOpticalFlowPyramid(w.picture, a, kRefineWindow, levels, true);
        cv::buildOpticalFlowPyramid(frame, b, kRefineWindow, levels, true);
        const std::vector<int> kept = flow(a, b, from, to, kRefineWindow, levels);
        std::vector<cv::Point2f> places(features.size()), found(features.size());
        std::vector<int> use;
        for (int k : kept) {
            const int i = which[std::size_t(k)];
            places[std::size_t(i)] = features[std::size_t(i)].place;
            found[std::size_t(i)] = to[std::size_t(k)] + origin;
            use.push_back(i);
        }
        std::optional<Fit> f = fitted(places, found, use, which.size());
        // A box's features may lie on part of it only; it is seen on one side only when the features
        // looked for spread over it and those that agree do not.
        // Under a cover over much of it (fewer than seven in ten of the features looked for found),
        // the features left lie on part of it however far apart: a pole across it leaves them on
        // both sides, their outline over the region while its perspective rests on the few beyond it.
        const bool partlyFound = double(use.size()) < kTurnAgreeing * double(which.size());
        const bool oneSided =
            f && (partlyFound || !spansRegion(places, f->inliers)) && (model == TrackerModel::quad || spansRegion(places, use));
        // A one-way blur is a motion blur only where the region moves, on the frame or on the
        // reference; on a still one it is a cover coming in over part of it.
        const bool movingBlur = blurredOneWay && std::max(distance(estimate, motion), ref.step) >= kBlurStep;
        if (oneSided || (f && heldShape) || (f && movingBlur && model == TrackerModel::quad)) {
            // Seen on one side only (the rest covered or out of the frame), the region's perspective,
            // stretch and shear would be extrapolated from that side, and out of focus, or blurred
            // along another way than the reference, they would be fitted on too little (across a
            // motion blur a feature is found only along it): keep the last frame's and fit only how
            // the region moved on, turned and changed size - unless that misses the features that
            // agree by far more than the full fit.
            std::vector<cv::Point2f> last(features.size());
            for (int i : use) last[std::size_t(i)] = apply(motion, places[std::size_t(i)]);
            if (std::optional<Fit> step = fitMotion(FitShape::similarity, last, found, use, rng)) {
                step->motion = step->motion * motion;
                // Features gathered on part of a region that turns out of the picture's plane (a
                // poster textured on part of it) nearly all agree, and the last frame's perspective
                // misses them by far more than the full fit does: it turns, the full fit stands. Many
                // of them agreeing over the part they lie on show the turn by less.
                const double turnedBy = onTheirPart(places, f->inliers, use, which.size()) ? kPartTurnedResidual : kTurnedResidual;
                const bool turning = oneSided && !heldShape && !(movingBlur && model == TrackerModel::quad) &&
                                     (kTurnSharpest <= 0 || blurredBy() <= kTurnSharpest) &&
                                     double(f->inliers.size()) >= kTurnAgreeing * double(which.size()) &&
                                     turnResidualOn(kTurnByMedian, step->motion, places, found, f->inliers) >=
                                         turnedBy * turnResidualOn(kTurnByMedian, f->motion, places, found, f->inliers);
                if (!turning) {
                    // Under a cover over most of it, frame to frame, the few features left that agree
                    // lie on a strip of it: the turn and the change of size fitted on them would put
                    // the far corners, under the cover, pixels off. They move it on only, each frame's
                    // shape kept. After a loss the last shape is too old for that.
                    if (kFewAgreeing > 0 && lost == 0 && oneSided && partlyFound && !heldShape &&
                        double(step->inliers.size()) < kFewAgreeing * double(which.size()))
                        step->motion = movedOn(last, found, step->inliers) * motion;
                    f = std::move(step);
                }
            }
        }
        if (f) f->tested = which.size();
        return f;
    }

    // Features lying along part of the region only (a few things on a board, flat or too faintly
    // textured beyond them for features) fix how that part moves but leave the perspective of the
    // rest to be extrapolated: turning out of the picture's plane about an axis along them, the far
    // and the near edges go wherever the small errors put them, tens of pixels off. The content's
    // first picture, its outline and the rest of it with it, aligned with the frame from where the
    // last poses lead, tells them: on a frame about as sharp as the first (a blurred one misses that
    // sharp picture along every edge), with the whole region in the frame, and taken only where the
    // features that agreed stay where the fit put them.
    std::optional<Homography> alongTheOutline(const cv::Mat& current, const Fit& fit) {
        // A pattern that repeats itself shows the same edges a repeat away.
        if (lost > 0 || !repeats.empty() || (model == TrackerModel::box && boxUse != BoxUse::region)) return std::nullopt;
        if (framesFound < kFramesBeforePerspective || blurredBy() > kOutlineSharp || visibleShare(fit.motion) < 1) return std::nullopt;
        std::vector<cv::Point2f> places;
        std::vector<int> all;
        for (const Feature& f : features) all.push_back(int(places.size())), places.push_back(f.place);
        if (spansRegion(places, all) || (!kOutlinePastTexture && !flatBeyond(places))) return std::nullopt;
        if (!outlined) outlined.emplace(first.levels.front(), area, kOutlineBand);
        const std::optional<DenseFit> d = alignDensely(*outlined, current, predicted(), DenseMotion::homography, cv::Mat(), kOutlinePixels);
        if (!d || !plausible(d->motion) || d->textured <= 0 || double(d->hidden) > kOutlineHidden * double(d->textured))
            return std::nullopt;
        std::vector<cv::Point2f> agreeing(features.size());
        for (int i : fit.inliers) agreeing[std::size_t(i)] = apply(fit.motion, places[std::size_t(i)]);
        if (residualOn(d->motion, places, agreeing, fit.inliers) > kInlierDistance) return std::nullopt;
        return d->motion;
    }

    // Whether the region's content is flat beyond the reach of the features at `places` (first-frame
    // places): its cells there, those along its outline left out, nearly all without texture.
    bool flatBeyond(const std::vector<cv::Point2f>& places) const {
        if (places.size() < 3) return false;
        std::vector<cv::Point2f> hull;
        cv::convexHull(places, hull);
        const cv::Mat& grey = first.levels.front();
        const cv::Rect rect = cv::boundingRect(area) & cv::Rect(0, 0, grey.cols, grey.rows);
        int beyond = 0, textured = 0;
        for (int y = rect.y; y + kCell <= rect.y + rect.height; y += kCell)
            for (int x = rect.x; x + kCell <= rect.x + rect.width; x += kCell) {
                const cv::Point2f c(float(x) + kCell / 2.0f, float(y) + kCell / 2.0f);
                if (cv::pointPolygonTest(area, c, true) < 1.5 * kCell || cv::pointPolygonTest(hull, c, true) > -kCell) continue;
                ++beyond;
                cv::Scalar mean, deviation;
                cv::meanStdDev(grey(cv::Rect(x, y, kCell, kCell)), mean, deviation);
                textured += deviation[0] >= kCellTexture;
            }
        return beyond > 0 && double(textured) <= kFlatBeyond * double(beyond);
    }

    // Whether the features at `which` (first-frame places) are many, at least seven in ten of the
    // `lookedCount` looked for, and outline most of what those looked for and followed (`looked`)
    // outline: a poster textured on part of it shows its features there alone, and where that many
    // agree over it a small gain of the full fit over the last frame's perspective shows its turn
    // (a dozen, gathered on part of it, fit their own small errors as much as any perspective). Only
    // once the region has been found on a few frames, on a frame about as sharp as the first (a
    // blurred one moves the features found off by the blur's small errors) and with the whole region
    // in the frame (the features of a region going out of it lie on the side still in it).
    bool onTheirPart(const std::vector<cv::Point2f>& places, const std::vector<int>& which, const std::vector<int>& looked,
                     std::size_t lookedCount) {
        if (framesFound < kFramesBeforePerspective || which.size() < kPartFeatures || looked.size() < 3) return false;
        if (double(which.size()) < kTurnAgreeing * double(lookedCount)) return false;
        if (blurredBy() > kOutlineSharp || visibleShare(motion) < 1) return false;
        auto hullArea = [&](const std::vector<int>& at) {
            std::vector<cv::Point2f> points, hull;
            for (int i : at) points.push_back(places[std::size_t(i)]);
            cv::convexHull(points, hull);
            return cv::contourArea(hull);
        };
        return hullArea(which) >= kSpreadShare * hullArea(looked);
    }

    // Whether the features at `which` (first-frame places) spread over most of the region.
    bool spansRegion(const std::vector<cv::Point2f>& places, const std::vector<int>& which) const {
        std::vector<cv::Point2f> points, hull;
        for (int i : which) points.push_back(places[std::size_t(i)]);
        if (points.size() < 3) return false;
        cv::convexHull(points, hull);
        return cv::contourArea(hull) >= kSpreadShare * std::abs(polygonArea(area));
    }

    cv::Point2f centre() const {
        return (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    }

    // Share of the region inside the frame, on a grid of points over the region.
    double visibleShare(const Homography& h) const { return shareInFrame(corners, h, size); }

    // What the frame shows of the region where the motion puts it. `shown` is the share of the whole
    // region inside the frame with the texture of the references warped by the motion (a cover, the
    // frame's edge, a cut or a wrong motion all lower it); `confidence` judges only the part in
    // sight: the share of the textured cells not judged covered that match, so a cover takes nothing
    // from it while a wrong motion, which shows the texture away from where it puts it, does. Too
    // little in sight (less than kLeastSeen of the region) leaves it in doubt, down to nothing seen.
    struct Seen {
        double shown = 0;
        double confidence = 0;
    };
    // `last` is the last frame's pyramid when the region was found on it (at `motion`): a cell matches
    // only when its picture was there too, where the region's motion puts it.
    Seen seen(const std::vector<cv::Mat>& pyramid, const Homography& h, const Fit& fit, const std::vector<cv::Mat>* last) const {
        const double visible = visibleShare(h);
        const cv::Rect full = regionRect(h);
        if (full.width < 8 || full.height < 8 || visible <= 0) return {};
        // Cells of a large region are compared at half size, where blur and noise weigh less.
        for (int level = std::min(full.width, full.height) >= 12 * kCell ? 1 : 0; level >= 0; --level) {
            if (pyramid.size() <= std::size_t(2 * level)) continue;
            const cv::Mat& current = pyramid[std::size_t(2 * level)];
            const float k = std::ldexp(1.0f, -level);
            const cv::Rect rect = cv::Rect(int(std::floor(full.x * k)), int(std::floor(full.y * k)),
                                           int(std::ceil(full.width * k)), int(std::ceil(full.height * k))) &
                                  cv::Rect(0, 0, current.cols, current.rows);
            std::vector<cv::Point2f> region = applied(h, area);
            for (cv::Point2f& p : region) p *= k;
            std::vector<WarpedReference> refs{warped(first, h, rect, level, centre())};
            if (recent) refs.push_back(warped(*recent, h, rect, level, centre()));
            std::function<bool(int, int)> movesWithRegion;
            if (last && last->size() > std::size_t(2 * level)) {
                const cv::Mat& before = (*last)[std::size_t(2 * level)];
                const Homography back = motion * h.inv();  // this frame → the last one, full size
                movesWithRegion = [&current, &rect, before, back, k](int x, int y) {
                    const cv::Point2f centre(float(rect.x + x) + kCell / 2.0f, float(rect.y + y) + kCell / 2.0f);
                    const cv::Point2f there = apply(back, centre / k) * k;
                    const int bx = int(std::lround(there.x - kCell / 2.0f)), by = int(std::lround(there.y - kCell / 2.0f));
                    if (bx < 0 || by < 0 || bx + kCell > before.cols || by + kCell > before.rows) return true;
                    return blockMatch(current, rect.x + x, rect.y + y, before, bx, by).correlation >= kCellMatch;
                };
            }
            // A cell showing what the first frame showed at the same place, while the region has moved
            // on from there, shows something behind it that its outline took in (the background round
            // a turned thing in a box): covered, not wrong.
            const cv::Mat& still = first.levels[std::min(std::size_t(level), first.levels.size() - 1)];
            const Homography toFirst = h.inv();
            auto staysBehind = [&current, &rect, &still, toFirst, k](int x, int y) {
                const cv::Point2f centre(float(rect.x + x) + kCell / 2.0f, float(rect.y + y) + kCell / 2.0f);
                const cv::Point2f from = apply(toFirst, centre / k) * k;
                if (std::hypot(from.x - centre.x, from.y - centre.y) < kLeftBehind) return false;
                if (still.size() != current.size()) return false;
                const BlockMatch m = blockMatch(still, rect.x + x, rect.y + y, current, rect.x + x, rect.y + y);
                return m.varianceA >= kCellTexture * kCellTexture && m.correlation >= kCellFound;
            };
            const CellTallies tallies = compareCells(current, rect, region, refs, movesWithRegion, staysBehind);
            const CellTally& edge = tallies.edge;
            const CellTally& middle = tallies.middle;
            const int textured = edge.textured + middle.textured;
            if (textured >= 4 || (level == 0 && textured > 0)) {
                // The share matched of the cells in sight, for each part that has enough of them in
                // sight to judge; too little in sight of the whole region (the textured cells it would
                // hold, those beyond the frame's edge included) leaves it in doubt.
                const double inSight = textured - edge.covered - middle.covered;
                const double whole = textured / visible;
                double share = 1;
                bool judged = false;
                for (const CellTally* t : {&edge, &middle}) {
                    const int shown = t->textured - t->covered;
                    if (shown < 4) continue;
                    share = std::min(share, double(t->matched) / shown);
                    judged = true;
                }
                const double matched = edge.matched + middle.matched;
                if (!judged) share = inSight > 0 ? matched / inSight : 0;
                const double confidence = share * std::min(1.0, inSight / std::max(kLeastSeen * whole, 1.0));
                return {visible * matched / textured, confidence};
            }
        }
        const double agreed = std::min(1.0, double(fit.inliers.size()) / double(std::max<std::size_t>(fit.tested, 1)));
        return {visible * agreed, visible * agreed};
    }

    // Takes new features inside the region where the ones followed have thinned out, only on a frame
    // in focus: on a frame out of focus the corners found are the blur's, and their places, taken
    // back to the first frame through a pose kept at the last frame's shape, carry that pose's small
    // error; once the frames are sharp again the perspective fitted on them is pulled off by it (a
    // focus pull over a butterfly: corners 7.8 px off).
    void redetect(const cv::Mat& current, const Homography& h) {
        std::size_t followedCount = 0;
        for (const Feature& f : features) followedCount += f.followed;
        if (double(followedCount) >= 0.6 * double(wanted)) return;
        if (kDetectSharpest > 0 && blurredBy() > kDetectSharpest) return;
        const std::vector<cv::Point2f> region = applied(h, area);
        std::vector<cv::Point> polygon;
        for (const cv::Point2f& p : region) polygon.emplace_back(int(std::lround(p.x)), int(std::lround(p.y)));
        cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
        cv::fillConvexPoly(mask, polygon, cv::Scalar(255));
        const double side = std::sqrt(std::max(1.0, std::abs(polygonArea(region))));
        if (side > 48) cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * kFeatureInset + 1, 2 * kFeatureInset + 1)));
        const double spacing = std::clamp(side / 24, 2.0, 12.0);
        for (const Feature& f : features)
            if (f.followed) cv::circle(mask, apply(h, f.place), int(std::ceil(spacing)), cv::Scalar(0), -1);
        cv::rectangle(mask, cv::Rect(0, 0, size.width, size.height), cv::Scalar(0), 8);
        std::vector<cv::Point2f> found;
        cv::goodFeaturesToTrack(current, found, int(wanted - followedCount), 0.01, spacing, mask, 5);
        if (found.empty()) return;
        const Homography back = h.inv();
        for (const cv::Point2f& p : found) features.push_back({apply(back, p), true, 0});
        // Those that have failed longest make room first.
        const std::size_t room = std::size_t(kMaxFeatures) * 3 / 2;
        if (features.size() > room) {
            std::stable_sort(features.begin(), features.end(), [](const Feature& a, const Feature& b) { return a.missed < b.missed; });
            features.resize(room);
        }
    }
};

OpenCvTracker::OpenCvTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners,
                             BoxUse use)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.model = model;
    m.boxUse = use;
    const cv::Mat grey = greyOf(firstFrame);
    m.size = grey.size();
    std::vector<cv::Point> polygon;
    for (const Point& c : corners) {
        // Continuous pixel coordinates → OpenCV's, whose pixel centres lie on whole numbers.
        m.corners.emplace_back(float(c.x - 0.5), float(c.y - 0.5));
        polygon.emplace_back(int(std::lround(c.x - 0.5)), int(std::lround(c.y - 0.5)));
    }
    const double side = std::sqrt(std::max(1.0, double(cv::boundingRect(polygon).area())));
    const std::vector<cv::Point2f> found = cornersInside(grey, polygon, side, kMaxFeatures);
    if (found.size() < (model == TrackerModel::box ? 4u : 8u)) throw StudioError("추적할 특징을 찾지 못했습니다.");
    for (const cv::Point2f& p : found) m.features.push_back({p, true, 0});
    m.wanted = m.wantedInAll = found.size();
    m.area = m.corners;
    cv::buildOpticalFlowPyramid(grey, m.previous, kWindow, kFlowLevels, true);
    m.first = {imageLevels(m.previous), Homography::eye()};
    m.firstSharpness = frameSharpness(grey);
    m.repeats = repeatsOf(m.first.levels, m.corners);
    m.firstKeys = keysOf(grey, m.corners, Homography::eye());
    m.found.emplace_back(m.previous, Homography::eye());
}

TrackerObservation OpenCvTracker::firstObservation() const {
    return observationOf(impl_->corners, Homography::eye(), 1.0);
}

std::optional<TrackerObservation> OpenCvTracker::track(const imaging::Bitmap& frame) {
    Impl& m = *impl_;
    if (m.outline) return m.outline->track(frame);
    const cv::Mat current = greyOf(frame);
    if (current.size() != m.size) throw StudioError("추적할 프레임 크기가 바뀌었습니다.");
    m.tracking = current;
    m.trackingSharpness.reset();
    std::vector<cv::Mat> pyramid;
    cv::buildOpticalFlowPyramid(current, pyramid, kWindow, kFlowLevels, true);

    // While the region is lost, its surroundings carry it on; a camera's whip moves it much further
    // than its own last step would.
    const std::optional<Homography> carried = m.lost > 0 ? m.carriedOn(m.previous, pyramid) : std::nullopt;
    const Homography prediction = carried ? *carried : m.predicted();
    const std::optional<Fit> followed = m.lost > 0 ? std::nullopt : m.followed(pyramid, prediction);
    const Homography estimate = followed ? followed->motion : prediction;
    // Once the region is lost the prediction drifts from it: look for it further.
    const int levels = m.lost > 0 ? kFlowLevels : kRefineLevels;
    auto soundNear = [&](const std::optional<Fit>& f, const Homography& near) { return f && m.isSound(*f, near); };
    auto sound = [&](const std::optional<Fit>& f) { return soundNear(f, prediction); };
    // Features that a cover has carried along can drag the frame-to-frame estimate with it; the
    // prediction then still holds the region's own motion.
    auto refinedFrom = [&](const Reference& ref) {
        std::optional<Fit> f = m.refined(ref, current, estimate, levels);
        if (!sound(f) && followed && m.distance(estimate, prediction) > 1.5) {
            std::optional<Fit> fromPrediction = m.refined(ref, current, prediction, levels);
            if (sound(fromPrediction)) f = std::move(fromPrediction);
        }
        return f;
    };
    // The first frame has the last word wherever it still matches, so errors do not pile up; the
    // recent reference holds where the look has changed too much for it.
    std::optional<Fit> fromFirst = refinedFrom(m.first);
    std::optional<Fit> fromRecent;
    if (!sound(fromFirst) && m.recent) {
        fromRecent = refinedFrom(*m.recent);
        if (sound(fromRecent)) {
            // Closer now, the first frame may agree after all.
            std::optional<Fit> again = m.refined(m.first, current, fromRecent->motion, kRefineLevels);
            if (sound(again)) fromFirst = std::move(again);
        }
    }
    std::optional<Fit> chosen = sound(fromFirst) ? std::move(fromFirst) : sound(fromRecent) ? std::move(fromRecent) : std::nullopt;
    std::vector<cv::Mat> last = std::exchange(m.previous, pyramid);
    const bool refinding = m.lost > 0;
    // A frame the region is not found on: it goes on where its surroundings carry it.
    auto notFound = [&](const std::optional<Homography>& measured, double confidence) {
        Homography on = prediction;
        if (!refinding) {
            m.startLoss();
            if (std::optional<Homography> c = m.carriedOn(last, pyramid)) on = *c;
        }
        m.lose(on);
        TrackerObservation o = observationOf(m.corners, measured.value_or(on), measured ? confidence : 0);
        const TrackerObservation at = observationOf(m.corners, on, 0);
        o.carried = TrackerObservation::Carried{at.corners, at.motion};
        return o;
    };
    if (refinding) {
        // Found again after a loss, the pose must be the region's: where its own keypoints, matched
        // to the references', put it; or, on a pattern that repeats itself, the one repeat both the
        // frame and the carried motion agree on; or, where neither tells, close to the carried pose.
        // Either way not further from the carried pose than the region's surroundings allow.
        const std::optional<Homography> matched = m.matchedPose(current, prediction);
        const double reach = kFoundReach * m.sideAt(prediction);
        bool proven = false;
        if (matched && m.distance(*matched, prediction) <= reach) {
            if (chosen && m.distance(chosen->motion, *matched) <= kMatchedAgreement) {
                proven = true;
            } else {
                std::optional<Fit> f = m.refined(m.first, current, *matched, kFlowLevels);
                if (!soundNear(f, *matched) && m.recent) f = m.refined(*m.recent, current, *matched, kFlowLevels);
                if (soundNear(f, *matched) && m.distance(f->motion, *matched) <= kMatchedAgreement) {
                    chosen = std::move(f);
                    proven = true;
                }
            }
        }
        if (!proven && chosen && !m.repeats.empty()) {
            if (const std::optional<Homography> picked = m.repeatChosen(pyramid, chosen->motion, prediction)) {
                if (m.distance(*picked, chosen->motion) > kMatchedAgreement) {
                    std::optional<Fit> f = m.refined(m.first, current, *picked, kRefineLevels);
                    if (soundNear(f, *picked) && m.distance(f->motion, *picked) <= kMatchedAgreement) chosen = std::move(f);
                    else chosen.reset();
                }
                proven = chosen.has_value();
            }
        }
        if (!proven && chosen && m.repeats.empty())
            proven = m.distance(chosen->motion, prediction) <= kCarriedReach + kCarriedGrowth * m.lost;
        if (!proven || m.distance(chosen->motion, prediction) > reach) return notFound(std::nullopt, 0);
    }
    if (!chosen) return notFound(std::nullopt, 0);
    if (!refinding)
        if (const std::optional<Homography> h = m.alongTheOutline(current, *chosen)) chosen->motion = *h;
    const Homography result = chosen->motion;
    const Impl::Seen seen = m.seen(pyramid, result, *chosen, refinding ? nullptr : &last);
    // Not sure enough to carry on from: the frame counts as one the region was not found on.
    if (seen.confidence < kAdoptConfidence) return notFound(result, seen.confidence);
    // Held only by its nearness to the prediction, or away from it, the pose must be the one place
    // the references fit.
    if (!refinding && !((m.isSoundByShare(*chosen) && m.distance(result, prediction) <= kPredictionReach) ||
                        m.isProven(pyramid, result)))
        return notFound(std::nullopt, 0);
    std::vector<bool> agreed(m.features.size(), false);
    for (int i : chosen->inliers) agreed[std::size_t(i)] = true;
    for (std::size_t i = 0; i < m.features.size(); ++i) {
        m.features[i].followed = agreed[i];
        m.features[i].missed = agreed[i] ? 0 : m.features[i].missed + 1;
    }
    // Back from a loss, the step the prediction carried the region by goes on.
    m.before = refinding && m.before ? *m.before * m.motion.inv() * result : m.motion;
    const double step = m.distance(result, m.motion);
    if (m.framesFound == 0) m.first.step = step;
    m.motion = result;
    m.lost = 0;
    ++m.framesFound;
    if (refinding) m.found.clear();
    m.found.emplace_back(pyramid, result);
    if (m.found.size() > kStepsAveraged + 1) m.found.pop_front();
    // Features and references are taken only from a region seen whole, never from a cover over it.
    if (seen.shown >= kRedetectShown) m.redetect(current, result);
    if (++m.sinceRefresh >= kRefreshInterval && seen.shown >= kRefreshShown) {
        m.recent = Reference{imageLevels(pyramid), result, step};
        m.recentKeys = keysOf(current, applied(result, m.area), result.inv());
        m.sinceRefresh = 0;
    }
    TrackerObservation o = observationOf(m.corners, result, seen.confidence);
    if (refinding) {
        const TrackerObservation at = observationOf(m.corners, prediction, 0);
        o.carried = TrackerObservation::Carried{at.corners, at.motion};
        o.unbridged = m.distance(result, prediction) > kBridgeMiss;
    }
    return o;
}

void OpenCvTracker::narrowTo(const std::vector<Point>& outline) {
    Impl& m = *impl_;
    if (m.outline) return m.outline->narrowTo(outline);
    if (outline.size() < 3) return;
    std::vector<cv::Point2f> area;
    for (const Point& p : outline) area.emplace_back(float(p.x - 0.5), float(p.y - 0.5));
    std::vector<cv::Point2f> hull;
    cv::convexHull(area, hull);
    // Clockwise on screen, as the corners run.
    if (polygonArea(hull) < 0) std::reverse(hull.begin(), hull.end());
    const double whole = std::abs(polygonArea(m.corners)), inside = cv::contourArea(hull);
    if (hull.size() < 3 || !(inside > 0)) return;
    // The features kept a little inside it, as the first ones were kept inside the region: a window
    // over the outline sees the background stay while the content moves on.
    const double inset = std::sqrt(inside) > 48 ? kFeatureInset : 0;
    std::vector<Feature> kept;
    std::size_t followed = 0;
    for (const Feature& f : m.features)
        if (cv::pointPolygonTest(hull, f.place, true) >= inset) kept.push_back(f), followed += f.followed;
    const double share = std::min(1.0, inside / std::max(whole, 1.0));
    const std::size_t wanted = std::max(m.minimalCount(), std::size_t(std::lround(double(m.wantedInAll) * share)));
    if (followed < 2 * m.minimalCount()) {
        // Content mostly flat (a poster of a few flat areas in a box drawn round it) is followed by
        // its edges and its outline from here on.
        if (isMostlyFlat(m.first.levels.front(), hull)) {
            try {
                m.outline = OutlineTracker::takingOver(m.model, m.first.levels.front(), m.corners, hull, m.motion, m.before,
                                                      m.boxUse);
                m.outline->narrowTo(outline);
            } catch (const StudioError&) {
                m.outline.reset();
            }
            return;
        }
        // Textured content whose features were taken along its border with the background round it
        // (the strongest corners of a turned poster in a box drawn round it lie where its edge meets
        // the background): the background's would go on pulling the box towards where the
        // background stays. The content's own corners are taken on the first frame instead.
        if (!kNarrowToInner) return;
        std::vector<cv::Point> polygon;
        for (const cv::Point2f& p : hull) polygon.emplace_back(int(std::lround(p.x)), int(std::lround(p.y)));
        const std::vector<cv::Point2f> inner = cornersInside(m.first.levels.front(), polygon, std::sqrt(inside), int(wanted) - int(kept.size()), kept);
        if (followed + inner.size() < 2 * m.minimalCount()) return;
        for (const cv::Point2f& p : inner) kept.push_back({p, true, 0});
    }
    m.features = std::move(kept);
    // Keypoints of the background beside it would put it where the background is.
    for (Keys* keys : {&m.firstKeys, &m.recentKeys}) {
        Keys inside;
        for (std::size_t i = 0; i < keys->places.size(); ++i) {
            if (cv::pointPolygonTest(hull, keys->places[i], false) < 0) continue;
            inside.places.push_back(keys->places[i]);
            inside.descriptors.push_back(keys->descriptors.row(int(i)));
        }
        *keys = std::move(inside);
    }
    m.area = std::move(hull);
    m.outlined.reset();
    m.wanted = wanted;
}

double OpenCvTracker::blurredBy() {
    Impl& m = *impl_;
    return m.outline ? m.outline->blurredBy() : m.blurredBy();
}

std::unique_ptr<TrackerRun> startTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners,
                                         BoxUse use) {
    // A mostly flat region holds too few corners to fix its motion by features (those along a
    // border slide along it): it is followed by its edges and its outline.
    const bool point = model == TrackerModel::box && use == BoxUse::patch;
    const std::optional<double> flatBelow = point && kPointFlatShare > 0 ? std::optional(kPointFlatShare) : std::nullopt;
    if (isMostlyFlat(firstFrame, corners, flatBelow)) return std::make_unique<OutlineTracker>(model, firstFrame, corners, use);
    return std::make_unique<OpenCvTracker>(model, firstFrame, corners, use);
}

}  // namespace kavri::vision::detail
