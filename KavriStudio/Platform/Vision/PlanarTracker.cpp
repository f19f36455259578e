#include "Platform/Vision/PlanarTracker.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Foundation/Errors.hpp"

namespace kavri::vision {

imaging::Bitmap trackingGreyOf(const av::PixelBuffer& frame) {
    imaging::Bitmap grey;
    grey.width = frame.width();
    grey.height = frame.height();
    grey.format = imaging::PixelFormat::gray8;
    grey.data.resize(std::size_t(grey.width) * std::size_t(grey.height));
    for (int y = 0; y < grey.height; ++y) {
        const std::uint8_t* s = frame.row(0, y);
        std::uint8_t* d = grey.data.data() + std::size_t(y) * std::size_t(grey.width);
        for (int x = 0; x < grey.width; ++x, s += 4) d[x] = std::uint8_t((s[0] * 29 + s[1] * 150 + s[2] * 77) >> 8);
    }
    return grey;
}

namespace {

constexpr int kMaxFeatures = 400;
constexpr double kForwardBackwardLimit = 1.0;  // pixels a feature may miss its start on the way back
constexpr double kInlierDistance = 2.0;        // pixels between a tracked feature and the fitted motion
constexpr int kRansacRounds = 150;
constexpr int kMarginAroundRegion = 32;        // pixels of context kept around the region when refining

// Row-major 3 × 3 homography on doubles.
using Homography = cv::Matx33d;

cv::Mat greyOf(const imaging::Bitmap& frame) {
    if (frame.format == imaging::PixelFormat::gray8)
        return cv::Mat(frame.height, frame.width, CV_8UC1, const_cast<std::uint8_t*>(frame.data.data())).clone();
    if (frame.format != imaging::PixelFormat::rgba8) throw StudioError("추적할 프레임 형식을 읽을 수 없습니다.");
    const cv::Mat rgba(frame.height, frame.width, CV_8UC4, const_cast<std::uint8_t*>(frame.data.data()));
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    return grey;
}

cv::Point2f apply(const Homography& h, cv::Point2f p) {
    const double w = h(2, 0) * p.x + h(2, 1) * p.y + h(2, 2);
    return {float((h(0, 0) * p.x + h(0, 1) * p.y + h(0, 2)) / w), float((h(1, 0) * p.x + h(1, 1) * p.y + h(1, 2)) / w)};
}

bool isUsable(const Homography& h) {
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(h.val[i])) return false;
    return std::abs(cv::determinant(h)) > 1e-12 && std::abs(h(2, 2)) > 1e-12;
}

// Uniform scale and translation (x' = s·x + tx, y' = s·y + ty) by least squares.
std::optional<Homography> fitBox(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                                 const std::vector<int>& use) {
    if (use.size() < 2) return std::nullopt;
    double mx = 0, my = 0, nx = 0, ny = 0;
    for (int i : use) mx += from[i].x, my += from[i].y, nx += to[i].x, ny += to[i].y;
    const double n = double(use.size());
    mx /= n, my /= n, nx /= n, ny /= n;
    double num = 0, den = 0;
    for (int i : use) {
        const double ax = from[i].x - mx, ay = from[i].y - my;
        num += ax * (to[i].x - nx) + ay * (to[i].y - ny);
        den += ax * ax + ay * ay;
    }
    if (den < 1e-9) return std::nullopt;
    const double s = num / den;
    if (!(s > 0.05 && s < 20)) return std::nullopt;
    return Homography(s, 0, nx - s * mx, 0, s, ny - s * my, 0, 0, 1);
}

// Direct linear transform on points normalised to mean 0 and mean distance √2.
std::optional<Homography> fitHomography(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                                        const std::vector<int>& use) {
    if (use.size() < 4) return std::nullopt;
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
    const Homography result = tt.inv() * hn * tf;
    if (!isUsable(result)) return std::nullopt;
    return result * (1.0 / result(2, 2));
}

struct Fit {
    Homography motion;
    std::vector<int> inliers;
};

// RANSAC over minimal sets (2 points for a box, 4 for a plane), then least squares on the
// inliers of the best set. The random sequence is fixed, so a run repeats exactly.
std::optional<Fit> fitMotion(TrackerModel model, const std::vector<cv::Point2f>& from,
                             const std::vector<cv::Point2f>& to, const std::vector<int>& candidates, cv::RNG& rng) {
    const std::size_t minimal = model == TrackerModel::box ? 2 : 4;
    if (candidates.size() < minimal) return std::nullopt;
    auto fit = [&](const std::vector<int>& use) {
        return model == TrackerModel::box ? fitBox(from, to, use) : fitHomography(from, to, use);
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
        const std::optional<Homography> h = fit(pick);
        if (!h) continue;
        std::vector<int> in = inliersOf(*h);
        if (in.size() > best.size()) best = std::move(in);
        // Stop once a set is all but certainly found (99 % with this inlier share).
        const double share = double(best.size()) / double(candidates.size());
        if (share > 0.9 && round > 10) break;
    }
    if (best.size() < minimal) return std::nullopt;
    std::optional<Homography> refined = fit(best);
    if (!refined) return std::nullopt;
    std::vector<int> in = inliersOf(*refined);
    if (in.size() >= best.size()) {
        if (std::optional<Homography> again = fit(in)) refined = again;
    }
    return Fit{*refined, inliersOf(*refined)};
}

// Tracks `points` from `a` to `b` (starting at `guess`) and keeps those that find their way back.
std::vector<int> flow(const cv::Mat& a, const cv::Mat& b, const std::vector<cv::Point2f>& points,
                      std::vector<cv::Point2f>& tracked, const std::vector<int>& which, int levels) {
    std::vector<cv::Point2f> from, to, back;
    for (int i : which) {
        from.push_back(points[i]);
        to.push_back(tracked[i]);
    }
    if (from.empty()) return {};
    std::vector<uchar> status, backStatus;
    std::vector<float> error;
    const cv::TermCriteria term(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01);
    const cv::Size window(21, 21);
    cv::calcOpticalFlowPyrLK(a, b, from, to, status, error, window, levels, term, cv::OPTFLOW_USE_INITIAL_FLOW);
    back = from;
    cv::calcOpticalFlowPyrLK(b, a, to, back, backStatus, error, window, levels, term, cv::OPTFLOW_USE_INITIAL_FLOW);
    std::vector<int> kept;
    for (std::size_t k = 0; k < which.size(); ++k) {
        if (!status[k] || !backStatus[k]) continue;
        if (std::hypot(back[k].x - from[k].x, back[k].y - from[k].y) > kForwardBackwardLimit) continue;
        tracked[which[k]] = to[k];
        kept.push_back(which[k]);
    }
    return kept;
}

}  // namespace

struct PlanarTracker::Impl {
    TrackerModel model;
    cv::Mat reference;                     // the first frame, grey
    std::vector<cv::Point2f> corners;      // the region in the first frame
    std::vector<cv::Point2f> features;     // features of the region in the first frame
    cv::Mat previous;                      // the last frame tracked
    Homography motion = Homography::eye();  // first frame → last frame
    cv::RNG rng{0x4b415652};

    std::vector<cv::Point2f> moved(const Homography& h, const std::vector<cv::Point2f>& pts) const {
        std::vector<cv::Point2f> out;
        out.reserve(pts.size());
        for (const cv::Point2f& p : pts) out.push_back(apply(h, p));
        return out;
    }
};

PlanarTracker::PlanarTracker(TrackerModel model, const imaging::Bitmap& firstFrame, const std::array<Point, 4>& corners)
    : impl_(std::make_unique<Impl>()) {
    impl_->model = model;
    impl_->reference = greyOf(firstFrame);
    impl_->previous = impl_->reference;
    std::vector<cv::Point> polygon;
    for (const Point& c : corners) {
        impl_->corners.emplace_back(float(c.x), float(c.y));
        polygon.emplace_back(int(std::lround(c.x)), int(std::lround(c.y)));
    }
    cv::Mat mask = cv::Mat::zeros(impl_->reference.size(), CV_8UC1);
    cv::fillConvexPoly(mask, polygon, cv::Scalar(255));
    const cv::Rect box = cv::boundingRect(polygon);
    const double side = std::sqrt(std::max(1.0, double(box.area())));
    // Features right at the edge see the background move differently; keep them a little inside.
    if (side > 48) cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
    const double spacing = std::clamp(side / 24, 2.0, 12.0);
    std::vector<cv::Point2f> found;
    cv::goodFeaturesToTrack(impl_->reference, found, kMaxFeatures, 0.005, spacing, mask, 5);
    if (found.size() >= 4)
        cv::cornerSubPix(impl_->reference, found, cv::Size(4, 4), cv::Size(-1, -1),
                         cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03));
    if (found.size() < (model == TrackerModel::box ? 3u : 6u)) throw StudioError("추적할 특징을 찾지 못했습니다.");
    impl_->features = std::move(found);
}

PlanarTracker::~PlanarTracker() = default;

std::optional<TrackerObservation> PlanarTracker::track(const imaging::Bitmap& frame) {
    Impl& m = *impl_;
    const cv::Mat current = greyOf(frame);
    if (current.size() != m.reference.size()) throw StudioError("추적할 프레임 크기가 바뀌었습니다.");
    const std::size_t n = m.features.size();
    std::vector<int> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = int(i);

    // Prediction: from the last frame to this one.
    const std::vector<cv::Point2f> before = m.moved(m.motion, m.features);
    std::vector<cv::Point2f> now = before;
    Homography predicted = m.motion;
    const std::vector<int> followed = flow(m.previous, current, before, now, all, 4);
    if (std::optional<Fit> f = fitMotion(m.model, m.features, now, followed, m.rng)) predicted = f->motion;

    // Refinement: the first frame warped onto this one by the prediction, around the region.
    const std::vector<cv::Point2f> region = m.moved(predicted, m.corners);
    cv::Rect roi = cv::boundingRect(region);
    roi.x -= kMarginAroundRegion, roi.y -= kMarginAroundRegion;
    roi.width += 2 * kMarginAroundRegion, roi.height += 2 * kMarginAroundRegion;
    roi &= cv::Rect(0, 0, current.cols, current.rows);
    if (roi.width < 8 || roi.height < 8) return std::nullopt;
    const Homography shift(1, 0, -roi.x, 0, 1, -roi.y, 0, 0, 1);
    cv::Mat warped;
    cv::warpPerspective(m.reference, warped, cv::Mat(shift * predicted), roi.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    const cv::Mat window = current(roi);

    std::vector<cv::Point2f> expected = m.moved(shift * predicted, m.features);
    std::vector<int> inside;
    for (std::size_t i = 0; i < n; ++i) {
        const cv::Point2f p = expected[i];
        if (p.x >= 2 && p.y >= 2 && p.x < float(roi.width - 2) && p.y < float(roi.height - 2)) inside.push_back(int(i));
    }
    if (inside.size() < (m.model == TrackerModel::box ? 3u : 6u)) return std::nullopt;
    std::vector<cv::Point2f> seen = expected;
    const std::vector<int> refound = flow(warped, window, expected, seen, inside, 2);
    for (cv::Point2f& p : seen) p += cv::Point2f(float(roi.x), float(roi.y));
    const std::optional<Fit> fit = fitMotion(m.model, m.features, seen, refound, m.rng);
    if (!fit) return std::nullopt;

    m.motion = fit->motion;
    m.previous = current;
    TrackerObservation observation;
    const std::vector<cv::Point2f> placed = m.moved(m.motion, m.corners);
    for (std::size_t i = 0; i < 4; ++i) observation.corners[i] = {placed[i].x, placed[i].y};
    observation.confidence = double(fit->inliers.size()) / double(inside.size());
    return observation;
}

}  // namespace kavri::vision
