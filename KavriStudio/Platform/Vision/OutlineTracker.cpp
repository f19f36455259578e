#include "Platform/Vision/OutlineTracker.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <deque>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Vision/DenseAlignment.hpp"
#include "Platform/Vision/PictureSharpness.hpp"
#include "Platform/Vision/PlanarPoses.hpp"

namespace kavri::vision::detail {
namespace {

// Numbers a bench build may set to measure other values (bench/tracker-tuning.sh).
#ifndef KAVRI_OUTLINE_BAND
#define KAVRI_OUTLINE_BAND 2
#endif
#ifndef KAVRI_OUTLINE_CARRIED_STEP
#define KAVRI_OUTLINE_CARRIED_STEP 0.9
#endif
#ifndef KAVRI_OUTLINE_PATCH_EDGE
#define KAVRI_OUTLINE_PATCH_EDGE 10
#endif
#ifndef KAVRI_OUTLINE_PART_HOLD
#define KAVRI_OUTLINE_PART_HOLD 0.1
#endif
#ifndef KAVRI_OUTLINE_POINT_SIMILARITY
#define KAVRI_OUTLINE_POINT_SIMILARITY 1
#endif
constexpr double kBand = KAVRI_OUTLINE_BAND;  // pixels round the region taken in, so that its outline counts
// Share of its centre's last step a region seen in part is looked for moved on by.
constexpr double kCarriedStep = KAVRI_OUTLINE_CARRIED_STEP;
// Grey levels a pixel of gradient a point's patch seen whole is aligned on at least (0: every edge),
// on a frame in focus. The patch is a square round a point, not an outline drawn round a thing:
// where the thing has few borders, the patch takes in the background beside it too, whose soft
// texture holds the fit to where the background stays while the thing moves on. The thing's borders
// are the clear edges; through a focus pull none are, and every edge counts.
constexpr double kPatchEdge = KAVRI_OUTLINE_PATCH_EDGE;
// How strongly the carried pose holds a region seen in part, a share of its edges' strength: the
// borders left in sight fix how it moves across them, hardly along them.
constexpr double kHoldSeenInPart = KAVRI_OUTLINE_PART_HOLD;
// Whether a point's patch is fitted by how it moves, turns and changes size only (false: by an affine
// motion, as a box is). A point is only its place: the stretch and shear of an affine motion take up
// much of what a few flat areas' borders say of where the patch went, and its centre drifts along
// them from frame to frame while the fit still matches.
constexpr bool kPointBySimilarity = KAVRI_OUTLINE_POINT_SIMILARITY != 0;
constexpr int kFlatCell = 8;               // side of the cells a region's texture is judged on
constexpr double kFlatDeviation = 3.0;     // grey levels of deviation that give a cell texture
constexpr double kLeastTexturedShare = 0.27;  // share of textured cells below which a region is mostly flat
constexpr int kMostPixels = 30000;         // pixels of the region the alignment is finished on at most
constexpr double kLeastStrength = 0.05;    // mean squared gradient along the weakest way that fixes a motion
constexpr double kWholeShown = 0.1;        // share of the textured cells hidden beyond which the region is seen in part
constexpr double kLeastSeen = 0.5;         // share of the region in sight that a full confidence needs
constexpr double kReach = 0.25;            // share of the region's side a pose may lie from the prediction
constexpr double kBridgeMiss = 10.0;       // pixels a pose found again may lie from the carried one and bridge
constexpr double kPerspectiveGain = 0.15;  // share by which a homography must miss the edges less than an affine motion
// As the feature tracker has them for a focus pull:
constexpr double kOutOfFocus = 2.0;        // ratio of the whole first frame's sharpness to a frame's that is a focus pull
constexpr double kBlurGap = 1.4;           // ratio of the region's sharpness on the first frame to the frame's that is matched
constexpr double kBlurSteps[] = {0.5, 0.75, 1.0, 1.35, 1.7, 2.1, 2.6, 3.2, 4.0};  // blurs tried, sigma in pixels

// Continuous pixel coordinates → OpenCV's, whose pixel centres lie on whole numbers.
std::vector<cv::Point2f> indexCorners(const std::array<Point, 4>& corners) {
    std::vector<cv::Point2f> out;
    for (const Point& c : corners) out.emplace_back(float(c.x - 0.5), float(c.y - 0.5));
    return out;
}

}  // namespace

bool isMostlyFlat(const cv::Mat& grey, const std::vector<cv::Point2f>& region, std::optional<double> least) {
    const cv::Rect box = cv::boundingRect(region) & cv::Rect(0, 0, grey.cols, grey.rows);
    if (box.width < kFlatCell || box.height < kFlatCell) return false;
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8UC1);
    std::vector<cv::Point> polygon;
    for (const cv::Point2f& p : region) polygon.emplace_back(int(std::lround(p.x)) - box.x, int(std::lround(p.y)) - box.y);
    cv::fillConvexPoly(mask, polygon, cv::Scalar(255));
    const cv::Mat inside = grey(box);
    int cells = 0, textured = 0;
    for (int y = 0; y + kFlatCell <= mask.rows; y += kFlatCell)
        for (int x = 0; x + kFlatCell <= mask.cols; x += kFlatCell) {
            const cv::Rect cell(x, y, kFlatCell, kFlatCell);
            if (cv::countNonZero(mask(cell)) < kFlatCell * kFlatCell) continue;
            cv::Scalar mean, deviation;
            cv::meanStdDev(inside(cell), mean, deviation);
            ++cells;
            textured += deviation[0] >= kFlatDeviation;
        }
    return cells > 0 && double(textured) < least.value_or(kLeastTexturedShare) * cells;
}

bool isMostlyFlat(const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners, std::optional<double> least) {
    return isMostlyFlat(greyOf(firstFrame), indexCorners(corners), least);
}

struct OutlineTracker::Impl {
    TrackerModel model;
    BoxUse use = BoxUse::patch;
    cv::Size size;
    std::vector<cv::Point2f> corners;  // first frame, index coordinates
    cv::Mat first;
    double firstSharpness = 0;         // of the whole first frame
    double sharpness = 0;              // of the whole frame last tracked
    std::vector<cv::Point2f> area;     // where the picture was taken: the corners, or the outline narrowed to
    std::optional<DenseTemplate> picture;
    // The picture taken from the first frame blurred, by sigma, with its sharpness inside the region,
    // made as a focus pull needs them.
    struct Blurred {
        double sigma = 0, sharpness = 0;
        std::optional<DenseTemplate> picture;
    };
    std::deque<Blurred> blurred;
    std::vector<Point> narrowed;  // the outline the picture was last narrowed to
    Homography motion = Homography::eye();
    std::optional<Homography> before;
    cv::Mat covered;
    double hiddenShare = 0;  // of the region's textured cells on the last frame it was found on
    int lost = 0;

    DenseMotion shape() const {
        if (model == TrackerModel::quad) return DenseMotion::homography;
        return use == BoxUse::patch && kPointBySimilarity ? DenseMotion::similarity : DenseMotion::affine;
    }

    Homography predicted() const {
        if (!before) return motion;
        const Homography next = motion * before->inv() * motion;
        return plausible(next) ? next : motion;
    }

    // The region's centre under a motion.
    cv::Point2f centreAt(const Homography& h) const {
        cv::Point2f c(0, 0);
        for (const cv::Point2f& p : corners) c += p * 0.25f;
        return apply(h, c);
    }

    // The last pose moved on by a share of the step the region's centre last made, its shape and turn
    // kept. Seen in part, a few flat areas' borders may fix how the region moves across them but not
    // along them, and along them the fit stays near where it was looked for: looked for where it was,
    // the region would be held back there while it moves on.
    Homography movedOn() const {
        const cv::Point2f from = centreAt(motion), to = centreAt(predicted());
        return shift(kCarriedStep * (to.x - from.x), kCarriedStep * (to.y - from.y)) * motion;
    }

    double side(const Homography& h) const {
        return std::sqrt(std::max(1.0, std::abs(cv::contourArea(applied(h, corners)))));
    }

    bool plausible(const Homography& h) const {
        for (int i = 0; i < 9; ++i)
            if (!std::isfinite(h.val[i])) return false;
        const std::vector<cv::Point2f> now = applied(h, corners);
        if (!isConvexClockwise(now)) return false;
        const double ratio = cv::contourArea(now) / std::max(cv::contourArea(applied(motion, corners)), 1e-9);
        return ratio > 0.5 && ratio < 2;
    }

    double distance(const Homography& a, const Homography& b) const { return cornersApart(corners, a, b); }

    // Share of the region inside the frame, on a grid of points over it.
    double visibleShare(const Homography& h) const { return shareInFrame(corners, h, size); }

    // The picture to align with the frame: on a frame out of focus as a whole (a focus pull, not a
    // cover over the region) where the region, looked for at `at`, is blurrier than on the first
    // frame, the first frame's picture blurred to the frame's sharpness there, measured whatever the
    // light; otherwise the sharp one. Against a sharp picture the blurred frame's edges pull the fit
    // towards their strongest side and the corners drift off by pixels. Null for the sharp one.
    const Blurred* atBlurOf(const cv::Mat& current, const Homography& at) {
        if (!(firstSharpness > 0) || sharpness * kOutOfFocus >= firstSharpness) return nullptr;
        const cv::Mat here = insideMask(current.size(), applied(at, area));
        const cv::Mat there = insideMask(first.size(), area);
        if (cv::countNonZero(here) < 64 || cv::countNonZero(there) < 64) return nullptr;
        const double target = sharpnessAtAnyLight(current, here), sharp = sharpnessAtAnyLight(first, there);
        if (!(target > 0) || !(sharp > 0) || sharp < kBlurGap * target) return nullptr;
        const Blurred* chosen = nullptr;
        double closest = std::abs(std::log(sharp / target));
        for (const double sigma : kBlurSteps) {
            auto made = std::ranges::find_if(blurred, [sigma](const Blurred& b) { return b.sigma == sigma; });
            if (made == blurred.end()) {
                cv::Mat picture;
                cv::GaussianBlur(first, picture, cv::Size(0, 0), sigma);
                blurred.push_back({sigma, sharpnessAtAnyLight(picture, there), DenseTemplate(picture, area, kBand)});
                made = blurred.end() - 1;
            }
            const double miss = std::abs(std::log(made->sharpness / target));
            if (miss >= closest) break;  // blurring further only moves away
            closest = miss, chosen = &*made;
        }
        return chosen && !chosen->picture->levels().empty() ? chosen : nullptr;
    }
};

OutlineTracker::OutlineTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners,
                               BoxUse use)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.model = model;
    m.use = use;
    const cv::Mat grey = greyOf(firstFrame);
    m.size = grey.size();
    m.corners = indexCorners(corners);
    m.first = grey;
    m.firstSharpness = frameSharpness(grey);
    m.area = m.corners;
    m.picture.emplace(grey, m.corners, kBand);
    const DenseTemplate::Strength s = m.picture->strength();
    if (m.picture->levels().empty() || s.weakest < kLeastStrength) throw StudioError("추적할 특징을 찾지 못했습니다.");
}

OutlineTracker::OutlineTracker() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<OutlineTracker> OutlineTracker::takingOver(TrackerModel model, const cv::Mat& firstGrey,
                                                           const std::vector<cv::Point2f>& corners,
                                                           const std::vector<cv::Point2f>& area, const cv::Matx33d& motion,
                                                           const std::optional<cv::Matx33d>& before, BoxUse use) {
    std::unique_ptr<OutlineTracker> t(new OutlineTracker());
    Impl& m = *t->impl_;
    m.model = model;
    m.use = use;
    m.size = firstGrey.size();
    m.corners = corners;
    m.first = firstGrey;
    m.firstSharpness = frameSharpness(firstGrey);
    m.area = area;
    m.picture.emplace(firstGrey, area, kBand);
    if (m.picture->levels().empty() || m.picture->strength().weakest < kLeastStrength) throw StudioError("추적할 특징을 찾지 못했습니다.");
    m.motion = motion;
    m.before = before;
    return t;
}

OutlineTracker::~OutlineTracker() = default;

TrackerObservation OutlineTracker::firstObservation() const { return observationOf(impl_->corners, Homography::eye(), 1.0); }

std::optional<TrackerObservation> OutlineTracker::track(const imaging::Bitmap& frame) {
    Impl& m = *impl_;
    const cv::Mat current = greyOf(frame);
    if (current.size() != m.size) throw StudioError("추적할 프레임 크기가 바뀌었습니다.");
    m.sharpness = frameSharpness(current);
    // Seen in part only (the rest covered or out of the frame), the region's perspective, stretch and
    // shear would be drawn from that part, and its corners under the cover would wander off: they
    // are kept as the last frame had them, and only how it moved on and turned is fitted, from where
    // it was moved on by part of its last step. Its size is kept too: the few borders left in sight
    // hardly fix it, and it grew frame after frame under a pole, the box 188 px off.
    const bool partly = m.hiddenShare > kWholeShown;
    const Homography prediction = partly ? m.movedOn() : m.predicted();
    // Through a focus pull the first frame's picture is aligned at the frame's blur; its shape is
    // fitted as on a sharp frame (kept from the last frame, the blurred edges would let a small error
    // in how it moved carry on from frame to frame).
    const Impl::Blurred* blur = m.atBlurOf(current, prediction);
    const DenseTemplate& picture = blur ? *blur->picture : *m.picture;
    DenseWeights weights;
    if (partly) weights.hold = kHoldSeenInPart, weights.keepSize = true;
    else if (m.model == TrackerModel::box && m.use == BoxUse::patch && !blur && kPatchEdge > 0) weights.leastGradient = kPatchEdge;
    std::optional<DenseFit> fit = alignDensely(picture, current, prediction, partly ? DenseMotion::similarity : m.shape(),
                                               m.covered, kMostPixels, weights);
    if (!partly && m.model == TrackerModel::quad) {
        // A few flat areas fix a plane's perspective poorly: their borders and its outline fit under a
        // homography hardly better than under an affine motion, and along them its corners wander off.
        // The homography is taken only where it fits the edges clearly better.
        std::optional<DenseFit> affine =
            alignDensely(picture, current, prediction, DenseMotion::affine, m.covered, kMostPixels, weights);
        if (affine && !(fit && fit->miss < (1 - kPerspectiveGain) * affine->miss)) fit = std::move(affine);
    }
    double confidence = 0;
    if (fit && fit->textured > 0 && m.plausible(fit->motion) && m.distance(fit->motion, prediction) <= kReach * m.side(prediction)) {
        // The share of the cells in sight that match; too little in sight leaves it in doubt.
        const int inSight = fit->textured - fit->hidden;
        const double match = inSight > 0 ? double(fit->matched) / inSight : 0;
        const double seen = double(inSight) / fit->textured * m.visibleShare(fit->motion);
        confidence = match * std::min(1.0, seen / kLeastSeen);
    }
    const bool refinding = m.lost > 0;
    if (confidence < 0.5) {
        // Not found: the motion goes on at its last step, and the region is looked for there.
        m.before = m.motion;
        m.motion = prediction;
        ++m.lost;
        TrackerObservation o = observationOf(m.corners, fit ? fit->motion : prediction, fit ? confidence : 0);
        const TrackerObservation at = observationOf(m.corners, prediction, 0);
        o.carried = TrackerObservation::Carried{at.corners, at.motion};
        return o;
    }
    m.before = m.motion;
    m.motion = fit->motion;
    m.covered = fit->covered;
    m.hiddenShare = double(fit->hidden) / std::max(fit->textured, 1);
    m.lost = 0;
    TrackerObservation o = observationOf(m.corners, fit->motion, confidence);
    if (refinding) {
        const TrackerObservation at = observationOf(m.corners, prediction, 0);
        o.carried = TrackerObservation::Carried{at.corners, at.motion};
        o.unbridged = m.distance(fit->motion, prediction) > kBridgeMiss;
    }
    return o;
}

double OutlineTracker::blurredBy() {
    const Impl& m = *impl_;
    return m.sharpness > 0 ? m.firstSharpness / m.sharpness : 0;
}

void OutlineTracker::narrowTo(const std::vector<Point>& outline) {
    Impl& m = *impl_;
    if (outline.size() < 3 || outline == m.narrowed) return;
    std::vector<cv::Point2f> area, hull;
    for (const Point& p : outline) area.emplace_back(float(p.x - 0.5), float(p.y - 0.5));
    cv::convexHull(area, hull);
    if (hull.size() < 3 || !(cv::contourArea(hull) > 0)) return;
    DenseTemplate narrowed(m.first, hull, kBand);
    if (narrowed.levels().empty() || narrowed.strength().weakest < kLeastStrength) return;
    m.picture.emplace(std::move(narrowed));
    m.area = std::move(hull);
    m.blurred.clear();
    m.narrowed = outline;
    m.covered.release();
}

}  // namespace kavri::vision::detail
