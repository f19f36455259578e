#include "Masks/TrackedBoxContent.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "Platform/Foundation/Errors.hpp"

namespace kavri {
namespace {

constexpr double kTold = 8;           // grey levels by which one way must fit a pixel better than the other
constexpr double kLeastShift = 1.0;   // pixels the motion must carry a pixel for it to tell anything
constexpr double kFlat = 4;           // grey levels of deviation over 3 × 3 pixels below which a pixel tells nothing
constexpr int kBand = 2;              // pixels within which a textured pixel that tells nothing goes with the nearer side
constexpr double kLeastShownShare = 0.015;  // share of the box that must be seen to stay for the content to differ from it
constexpr double kSideReach = 2;         // pixels within which the content must reach each side of the box drawn round it
constexpr double kSideTolerance = 1.5;   // pixels within which the outline's hull is taken for straight sides
constexpr std::size_t kMostSides = 6;    // an outline with more sides than this is round: it keeps its hull
constexpr double kLeastSide = 12;        // pixels a side must run, and a sixteenth of the outline, to be one
constexpr double kLeastTurn = 0.35;      // radians two neighbouring sides must turn by for their corner to hold
constexpr double kSnapReach = 3.5;       // pixels a side may move to the edge the first frame shows along it
constexpr double kSnapTurnReach = 1;    // pixels either half of a side may lie off the edge found along all of it
constexpr double kSnapStep = 0.25;
constexpr double kLeastEdge = 6;         // mean grey step across a side that makes an edge of it
constexpr double kEdgeOverRest = 1.5;    // how much stronger than the mean over the reach that step must be
constexpr double kSameParting = 0.02;    // share by which two edges' partings of the frames' pixels may differ and tell nothing
constexpr float kMostTold = 32;          // grey levels a pixel's miss counts for at most in a frame (a cover's edge)
constexpr double kMostCornerMove = 8;    // pixels a corner may move from the hull's nearest point
constexpr double kStepStretch = 8;       // pixels along a side over which grey levels are averaged before a step
constexpr double kStepDepth = 0.5;       // pixels either side of a side at which those grey levels are read
constexpr double kMostTurn = 40 * 3.14159265358979 / 180;  // the steepest turn of a rectangle drawn round
constexpr double kTurnStep = 0.25 * 3.14159265358979 / 180;
constexpr double kLeastEdgedShare = 0.5;  // share of each side of a turned rectangle that must show an edge
constexpr double kTurnedOverBox = 2;     // how much more clearly a turned rectangle's sides must show than the box's

double grey(const imaging::Bitmap& b, int x, int y) { return b.data[std::size_t(y) * std::size_t(b.width) + std::size_t(x)]; }

// Bilinear grey level at a point of continuous pixel coordinates; negative outside the frame.
double sampled(const imaging::Bitmap& b, Point p) {
    const double x = p.x - 0.5, y = p.y - 0.5;
    if (!(x >= 0 && y >= 0 && x <= b.width - 1.0 && y <= b.height - 1.0)) return -1;
    const int ix = std::min(int(x), b.width - 2), iy = std::min(int(y), b.height - 2);
    const double fx = x - ix, fy = y - iy;
    return (grey(b, ix, iy) * (1 - fx) + grey(b, ix + 1, iy) * fx) * (1 - fy) +
           (grey(b, ix, iy + 1) * (1 - fx) + grey(b, ix + 1, iy + 1) * fx) * fy;
}

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Convex hull, counter-clockwise in y-up terms (monotone chain).
std::vector<Point> hullOf(std::vector<Point> pts) {
    std::ranges::sort(pts, [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (pts.size() < 3) return pts;
    std::vector<Point> h(2 * pts.size());
    std::size_t k = 0;
    for (const Point& p : pts) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p) <= 0) --k;
        h[k++] = p;
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    h.resize(k - 1);
    return h;
}

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double length(Point a) { return std::hypot(a.x, a.y); }

// Douglas–Peucker on a closed polygon: the vertices that keep it within `tolerance` pixels.
std::vector<Point> simplified(const std::vector<Point>& polygon, double tolerance) {
    const std::size_t n = polygon.size();
    if (n <= 3) return polygon;
    std::size_t far = 0;
    for (std::size_t k = 1; k < n; ++k)
        if (length(polygon[k] - polygon[0]) > length(polygon[far] - polygon[0])) far = k;
    std::vector<bool> keep(n, false);
    keep[0] = keep[far] = true;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, far}, {far, 0}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        const Point d = polygon[b] - polygon[a];
        const double l = length(d);
        std::size_t worst = n;
        double most = tolerance;
        for (std::size_t k = (a + 1) % n; k != b; k = (k + 1) % n) {
            const Point e = polygon[k] - polygon[a];
            const double off = l > 0 ? std::abs(d.x * e.y - d.y * e.x) / l : length(e);
            if (off > most) most = off, worst = k;
        }
        if (worst == n) continue;
        keep[worst] = true;
        spans.push_back({a, worst});
        spans.push_back({worst, b});
    }
    std::vector<Point> kept;
    for (std::size_t k = 0; k < n; ++k)
        if (keep[k]) kept.push_back(polygon[k]);
    return kept;
}

// A straight side: a point on it and its direction (unit).
struct Side {
    Point at, along;
};

// The box's pixels and how far each has missed, summed over the frames, moved on and staying.
struct ToldBoxPixels {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    const std::vector<float>& moved;
    const std::vector<float>& stayed;
};

// Mean grey step across a side moved `offset` pixels inwards, over the stretch of it from `from` to
// `to` pixels along; negative when too little of it lies in the frame.
double stepAcross(const imaging::Bitmap& b, const Side& s, Point inward, double from, double to, double offset) {
    double sum = 0;
    int count = 0;
    for (double t = from; t <= to; t += 1) {
        const Point p = s.at + s.along * t + inward * offset;
        const double in = sampled(b, p + inward * 0.5), out = sampled(b, p - inward * 0.5);
        if (in < 0 || out < 0) continue;
        sum += std::abs(out - in), ++count;
    }
    return count * 2 >= int(to - from) ? sum / count : -1;
}

// The edges the first frame shows across that stretch, within `reach` of `around`: the offsets of
// the clear peaks of the grey step, each to a quarter pixel and then between its neighbours.
std::vector<double> edgesAcross(const imaging::Bitmap& b, const Side& s, Point inward, double from, double to,
                                double around, double reach) {
    std::vector<double> steps;
    for (double o = around - reach; o <= around + reach + 1e-9; o += kSnapStep) steps.push_back(stepAcross(b, s, inward, from, to, o));
    if (std::ranges::any_of(steps, [](double v) { return v < 0; })) return {};
    double mean = 0;
    for (double v : steps) mean += v / double(steps.size());
    std::vector<double> edges;
    for (std::size_t k = 1; k + 1 < steps.size(); ++k) {
        const double l = steps[k - 1], m = steps[k], r = steps[k + 1];
        if (!(m > l && m >= r) || m < kLeastEdge || m < kEdgeOverRest * mean) continue;
        const double curve = l - 2 * m + r;
        const double shift = curve < 0 ? std::clamp(0.5 * (l - r) / curve, -0.5, 0.5) : 0;
        edges.push_back(around - reach + (double(k) + shift) * kSnapStep);
    }
    return edges;
}

// How badly the frames' pixels near that stretch fit the content's edge at each of `offsets`
// (inwards): what lies outside it should have stayed and what lies inside moved on with the
// motion, and each pixel adds what it missed by; a pixel that tells nothing (flat, or covered,
// which misses both ways alike) adds as much to every offset's cost.
std::vector<double> partingCosts(const ToldBoxPixels& told, const Side& s, Point inward, double from, double to,
                                 double lo, double hi, const std::vector<double>& offsets) {
    std::vector<double> costs(offsets.size(), 0.0);
    double xa = 1e300, ya = 1e300, xb = -1e300, yb = -1e300;
    for (double t : {from, to})
        for (double o : {lo, hi}) {
            const Point p = s.at + s.along * t + inward * o;
            xa = std::min(xa, p.x), ya = std::min(ya, p.y), xb = std::max(xb, p.x), yb = std::max(yb, p.y);
        }
    const int u0 = std::max(0, int(std::floor(xa)) - told.x0), u1 = std::min(told.width, int(std::ceil(xb)) - told.x0 + 1);
    const int v0 = std::max(0, int(std::floor(ya)) - told.y0), v1 = std::min(told.height, int(std::ceil(yb)) - told.y0 + 1);
    for (int v = v0; v < v1; ++v)
        for (int u = u0; u < u1; ++u) {
            const Point c{told.x0 + u + 0.5, told.y0 + v + 0.5};
            const double along = dot(c - s.at, s.along), across = dot(c - s.at, inward);
            if (along < from || along > to || across < lo || across > hi) continue;
            const std::size_t i = std::size_t(v) * std::size_t(told.width) + std::size_t(u);
            for (std::size_t k = 0; k < offsets.size(); ++k) costs[k] += across > offsets[k] ? told.moved[i] : told.stayed[i];
        }
    return costs;
}

// Where the content's edge lies across the stretch: of the edges the first frame shows there, the
// one that best parts what moved on from what stayed (the strongest where the frames tell them
// apart no better); none when the first frame shows no edge there.
std::optional<double> contentEdge(const imaging::Bitmap& first, const ToldBoxPixels& told, const Side& s, Point inward,
                                  double from, double to, double around, double reach) {
    std::vector<double> edges = edgesAcross(first, s, inward, from, to, 0, kSnapReach);
    std::erase_if(edges, [&](double e) { return std::abs(e - around) > reach; });
    if (edges.empty()) return std::nullopt;
    const std::vector<double> costs = partingCosts(told, s, inward, from, to, -kSnapReach - 1, kSnapReach + 1, edges);
    std::size_t best = 0;
    for (std::size_t k = 1; k < edges.size(); ++k)
        if (costs[k] < costs[best]) best = k;
    // Among edges the frames tell apart no better, the strongest step.
    double strongest = -1;
    std::size_t chosen = best;
    for (std::size_t k = 0; k < edges.size(); ++k) {
        if (costs[k] > costs[best] * (1 + kSameParting)) continue;
        const double step = stepAcross(first, s, inward, from, to, edges[k]);
        if (step > strongest) strongest = step, chosen = k;
    }
    return edges[chosen];
}

std::optional<Point> crossing(const Side& a, const Side& b) {
    const double det = a.along.x * b.along.y - a.along.y * b.along.x;
    if (std::abs(det) < 1e-9) return std::nullopt;
    const Point d = b.at - a.at;
    const double t = (d.x * b.along.y - d.y * b.along.x) / det;
    return a.at + a.along * t;
}

// The convex polygon cut to a rectangle (Sutherland–Hodgman).
std::vector<Point> clipped(std::vector<Point> polygon, double left, double top, double right, double bottom) {
    auto cut = [&](auto inside, auto meet) {
        std::vector<Point> out;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            if (inside(p)) out.push_back(p);
            if (inside(p) != inside(q)) out.push_back(meet(p, q));
        }
        polygon = std::move(out);
    };
    auto atX = [](double x) {
        return [x](Point p, Point q) { return Point{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; };
    };
    auto atY = [](double y) {
        return [y](Point p, Point q) { return Point{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; };
    };
    cut([&](Point p) { return p.x >= left; }, atX(left));
    cut([&](Point p) { return p.x <= right; }, atX(right));
    cut([&](Point p) { return p.y >= top; }, atY(top));
    cut([&](Point p) { return p.y <= bottom; }, atY(bottom));
    return polygon;
}

// Mean grey step across the segment from `a` to `q` (inward: the unit normal towards the inside),
// over its middle 80 %: the grey levels kStepDepth pixels either side, averaged along stretches of
// kStepStretch pixels before they are compared, so that noise does not make a step of its own;
// negative when too little of it lies in the frame. `edged` takes the share of those stretches whose
// step makes an edge (kLeastEdge).
double meanStepAlong(const imaging::Bitmap& b, Point a, Point q, Point inward, double& edged) {
    const double l = length(q - a);
    if (l < 2 * kStepStretch) return -1;
    const Point along = (q - a) * (1 / l);
    double sum = 0;
    int stretches = 0, tried = 0, edges = 0;
    for (double t0 = 0.1 * l; t0 + kStepStretch <= 0.9 * l + 1e-9; t0 += kStepStretch) {
        ++tried;
        double in = 0, out = 0;
        int count = 0;
        bool inFrame = true;
        for (double t = t0 + 0.5; t < t0 + kStepStretch && inFrame; t += 1) {
            const Point p = a + along * t;
            const double vi = sampled(b, p + inward * kStepDepth), vo = sampled(b, p - inward * kStepDepth);
            inFrame = vi >= 0 && vo >= 0;
            in += vi, out += vo, ++count;
        }
        if (!inFrame || count == 0) continue;
        const double step = std::abs(in - out) / count;
        sum += step, ++stretches, edges += step >= kLeastEdge;
    }
    edged = stretches > 0 ? double(edges) / stretches : 0;
    return stretches * 2 >= tried && stretches > 0 ? sum / stretches : -1;
}

// The rectangle turned by `angle` (radians, y down) that fits the box, touching each of its sides:
// corners top-left, top-right, bottom-right, bottom-left of the rectangle; none where no such
// rectangle exists (too steep a turn for the box's shape).
std::optional<std::array<Point, 4>> turnedInside(double left, double top, double right, double bottom, double angle) {
    const double W = right - left, H = bottom - top, c = std::cos(std::abs(angle)), s = std::sin(std::abs(angle));
    const double det = c * c - s * s;
    if (det <= 1e-6) return std::nullopt;
    const double w = (W * c - H * s) / det, h = (H * c - W * s) / det;
    if (w <= 1 || h <= 1) return std::nullopt;
    const Point centre{(left + right) / 2, (top + bottom) / 2};
    const Point u{std::cos(angle), std::sin(angle)}, v{-std::sin(angle), std::cos(angle)};
    return std::array<Point, 4>{centre - u * (w / 2) - v * (h / 2), centre + u * (w / 2) - v * (h / 2),
                                centre + u * (w / 2) + v * (h / 2), centre - u * (w / 2) + v * (h / 2)};
}

// How clearly the first frame shows the four sides of that rectangle: the mean of their grey steps,
// and the least share of a side's stretches that make an edge; negative where it leaves the frame.
std::pair<double, double> rectangleSteps(const imaging::Bitmap& b, const std::array<Point, 4>& r) {
    Point centre{};
    for (const Point& p : r) centre = centre + p * 0.25;
    double sum = 0, least = 1e300;
    for (std::size_t k = 0; k < 4; ++k) {
        const Point a = r[k], q = r[(k + 1) % 4];
        const Point along = (q - a) * (1 / length(q - a));
        const Point normal{-along.y, along.x};
        const Point inward = dot(centre - a, normal) >= 0 ? normal : normal * -1;
        double edged = 0;
        const double step = meanStepAlong(b, a, q, inward, edged);
        if (step < 0) return {-1, -1};
        sum += step, least = std::min(least, edged);
    }
    return {sum / 4, least};
}

}  // namespace

std::vector<Point> TrackedBoxContent::turnedRectangle() const {
    // A box drawn round a flat rectangle that the first frame shows turned takes in four slivers of
    // the background at its corners, too thin for the motion to tell soon. The rectangle is found on
    // the first frame alone: of the rectangles that fit the box at each turn, the one whose four
    // sides the frame shows most clearly as edges, nearly all along each of them (a rectangle at
    // another turn crosses the content's edges), and clearly more than the box's own.
    const double boxMean =
        rectangleSteps(first_, {Point{left_, top_}, Point{right_, top_}, Point{right_, bottom_}, Point{left_, bottom_}}).first;
    double bestMean = -1, bestAngle = 0;
    for (double a = -kMostTurn; a <= kMostTurn + 1e-9; a += kTurnStep) {
        const std::optional<std::array<Point, 4>> r = turnedInside(left_, top_, right_, bottom_, a);
        const auto [mean, least] = r ? rectangleSteps(first_, *r) : std::pair{-1.0, -1.0};
        if (least >= kLeastEdgedShare && mean > bestMean) bestMean = mean, bestAngle = a;
    }
    if (bestMean < 0 || std::abs(bestAngle) < kTurnStep / 2 || bestMean < kTurnedOverBox * std::max(boxMean, 0.0))
        return {};
    const std::optional<std::array<Point, 4>> r = turnedInside(left_, top_, right_, bottom_, bestAngle);
    return r ? std::vector<Point>(r->begin(), r->end()) : std::vector<Point>{};
}

TrackedBoxContent::TrackedBoxContent(const imaging::Bitmap& firstFrame, const std::array<Point, 4>& box)
    : first_(firstFrame) {
    if (first_.format != imaging::PixelFormat::gray8) throw StudioError("추적할 프레임 형식을 읽을 수 없습니다.");
    double l = box[0].x, t = box[0].y, r = l, b = t;
    for (const Point& p : box) l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    left_ = l, top_ = t, right_ = r, bottom_ = b;
    x0_ = std::clamp(int(std::floor(l)), 0, first_.width);
    y0_ = std::clamp(int(std::floor(t)), 0, first_.height);
    x1_ = std::clamp(int(std::ceil(r)), x0_, first_.width);
    y1_ = std::clamp(int(std::ceil(b)), y0_, first_.height);
    const int w = x1_ - x0_, h = y1_ - y0_;
    const std::size_t n = std::size_t(w) * std::size_t(h);
    moved_.assign(n, 0);
    stayed_.assign(n, 0);
    missedMoving_.assign(n, 0);
    missedStaying_.assign(n, 0);
    // A flat neighbourhood matches anywhere, moved on or not: it tells nothing.
    textured_.assign(n, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0, squares = 0;
            int count = 0;
            for (int v = std::max(0, y0_ + y - 1); v <= std::min(first_.height - 1, y0_ + y + 1); ++v)
                for (int u = std::max(0, x0_ + x - 1); u <= std::min(first_.width - 1, x0_ + x + 1); ++u) {
                    const double g = grey(first_, u, v);
                    sum += g, squares += g * g, ++count;
                }
            const double mean = sum / count;
            textured_[std::size_t(y) * std::size_t(w) + std::size_t(x)] = squares / count - mean * mean >= kFlat * kFlat;
        }
    turned_ = turnedRectangle();
}

void TrackedBoxContent::observe(const imaging::Bitmap& frame, const vision::TrackerObservation& seen) {
    // A turned rectangle's sides, found on the first frame, hold; the frames are not needed to tell it.
    if (!turned_.empty()) return;
    if (frame.format != imaging::PixelFormat::gray8 || frame.width != first_.width || frame.height != first_.height) return;
    const int w = x1_ - x0_, h = y1_ - y0_;
    if (w < 3 || h < 3) return;
    // The light may have changed since the first frame: the gain by which most of the box's pixels,
    // moved on or staying, have changed (the peak of their ratios, in steps of half a percent).
    constexpr int kBins = 600;  // ratios 1/4…4 on a log scale
    std::vector<int> bins(kBins, 0);
    std::vector<float> there(std::size_t(w) * std::size_t(h), -1);
    // The first frame where the motion carries each pixel: what stood there before anything moved.
    std::vector<float> before(there.size(), -1);
    // Whether the motion carries each pixel far enough for it to tell anything.
    std::vector<std::uint8_t> carried(there.size(), 0);
    auto binOf = [](double ratio) { return int(std::floor((std::log(ratio) / std::log(4.0) + 1) / 2 * kBins)); };
    // Rows in parallel: each pixel is its own, and the bins are counts, added up in any order.
    std::mutex binsLock;
    tbb::parallel_for(tbb::blocked_range<int>(0, h), [&](const tbb::blocked_range<int>& rows) {
        std::vector<int> counted(kBins, 0);
        for (int y = rows.begin(); y < rows.end(); ++y)
            for (int x = 0; x < w; ++x) {
                const Point p{x0_ + x + 0.5, y0_ + y + 0.5};
                const Point q = seen.place(p);
                const double at = sampled(frame, q);
                const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
                there[i] = float(at);
                before[i] = float(sampled(first_, q));
                carried[i] = std::hypot(q.x - p.x, q.y - p.y) >= kLeastShift;
                const double v0 = grey(first_, x0_ + x, y0_ + y);
                if (v0 < 24) continue;
                for (double v : {at, grey(frame, x0_ + x, y0_ + y)}) {
                    if (v <= 0) continue;
                    const int bin = binOf(v / v0);
                    if (bin >= 0 && bin < kBins) ++counted[std::size_t(bin)];
                }
            }
        const std::lock_guard lock(binsLock);
        for (int b = 0; b < kBins; ++b) bins[std::size_t(b)] += counted[std::size_t(b)];
    });
    const auto peak = std::ranges::max_element(bins);
    if (*peak == 0) return;
    const double gain = std::pow(4.0, (double(peak - bins.begin()) + 0.5) / kBins * 2 - 1);
    // How far each pixel's 3 × 3 neighbourhood is from the first frame's, moved on or staying.
    std::vector<float> movedOff(there.size(), -1), stayedOff(there.size(), -1), shiftOff(there.size(), -1);
    tbb::parallel_for(0, h, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            if (there[i] < 0 || before[i] < 0) continue;
            const double v0 = gain * grey(first_, x0_ + x, y0_ + y);
            movedOff[i] = float(std::abs(there[i] - v0));
            stayedOff[i] = float(std::abs(grey(frame, x0_ + x, y0_ + y) - v0));
            shiftOff[i] = float(gain * std::abs(before[i] - grey(first_, x0_ + x, y0_ + y)));
            if (carried[i]) {
                missedMoving_[i] += std::min(movedOff[i], kMostTold);
                missedStaying_[i] += std::min(stayedOff[i], kMostTold);
            }
        }
    });
    auto spread = [&](const std::vector<float>& off, int x, int y) {
        double sum = 0;
        int count = 0;
        for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1); ++v)
            for (int u = std::max(0, x - 1); u <= std::min(w - 1, x + 1); ++u) {
                const float d = off[std::size_t(v) * std::size_t(w) + std::size_t(u)];
                if (d < 0) return -1.0;
                sum += d, ++count;
            }
        return sum / count;
    };
    tbb::parallel_for(0, h, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            if (!textured_[i] || !carried[i]) continue;
            const double dm = spread(movedOff, x, y), ds = spread(stayedOff, x, y), dshift = spread(shiftOff, x, y);
            if (dm < 0 || ds < 0 || dshift < 0) continue;
            // Told only by a match one way that the other way misses clearly. A match where the motion
            // carries a pixel tells that it moved on only where the first frame looked clearly
            // otherwise (a background that looks alike a little way off, such as an edge along the
            // motion, matches there too, and seems to have moved as soon as the region comes over it),
            // and only where the pixel itself, not just its neighbourhood, has left (beside the
            // region's edge, the edge that moved on would take the still background with it).
            const bool moved = dm <= kTold && dm + kTold < ds && dm + kTold < dshift && movedOff[i] + kTold < stayedOff[i];
            if (moved && moved_[i] < 65535) ++moved_[i];
            else if (ds <= kTold && ds + kTold < dm && stayed_[i] < 65535) ++stayed_[i];
        }
    });
    updateOutline();
}

void TrackedBoxContent::updateOutline() {
    const int w = x1_ - x0_, h = y1_ - y0_;
    const std::size_t n = std::size_t(w) * std::size_t(h);
    auto at = [w](int x, int y) { return std::size_t(y) * std::size_t(w) + std::size_t(x); };
    // Each pixel told one way or the other moved on (1) or stayed (2). What can be reached from the
    // box's border is background, told or not (a flat wall tells nothing); the rest, flat parts
    // within what moved included, is the content.
    std::vector<std::uint8_t> side(n, 0);
    std::size_t stays = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (moved_[i] == stayed_[i]) continue;
        side[i] = moved_[i] > stayed_[i] ? 1 : 2;
        stays += side[i] == 2;
    }
    if (double(stays) < kLeastShownShare * double(n)) {
        outline_.clear(), part_.clear();
        return;
    }
    // A textured pixel that tells neither way, most often one whose neighbourhood straddles the
    // content's edge (or one textured only by that edge, on a flat background), goes with the nearer
    // of what moved on and what lets the background through (what stayed, flat pixels), within
    // kBand pixels of them and to the background on a tie, so that the edge falls between the two;
    // further off it holds the background back.
    std::vector<std::uint8_t> nearest(n, 0), reach(n, 0);
    {
        std::vector<std::size_t> front;
        for (std::size_t i = 0; i < n; ++i)
            if (side[i] != 0 || !textured_[i]) nearest[i] = side[i] == 1 ? 1 : 2, front.push_back(i);
        std::size_t from = 0;
        for (int step = 1; step <= kBand; ++step) {
            const std::size_t to = front.size();
            for (std::size_t k = from; k < to; ++k) {
                const std::size_t i = front[k];
                const int x = int(i % std::size_t(w)), y = int(i / std::size_t(w));
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= w || v >= h) continue;
                    const std::size_t j = at(u, v);
                    if (nearest[j] == 0) nearest[j] = nearest[i], reach[j] = std::uint8_t(step), front.push_back(j);
                    else if (reach[j] == step && nearest[i] == 2) nearest[j] = 2;
                }
            }
            from = to;
        }
    }
    // The background is reached through what stayed and what is flat; what moved on, and what has
    // texture but has not yet been carried far enough to tell, holds it back.
    auto passes = [&](std::size_t i) { return side[i] == 2 || (side[i] == 0 && (!textured_[i] || nearest[i] == 2)); };
    std::vector<std::size_t> front;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && passes(at(x, y))) side[at(x, y)] = 3, front.push_back(at(x, y));
    for (std::size_t k = 0; k < front.size(); ++k) {
        const std::size_t i = front[k];
        const int x = int(i % std::size_t(w)), y = int(i / std::size_t(w));
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int u = x + dx, v = y + dy;
            if (u < 0 || v < 0 || u >= w || v >= h || side[at(u, v)] == 3 || !passes(at(u, v))) continue;
            side[at(u, v)] = 3;
            front.push_back(at(u, v));
        }
    }
    // A pixel goes with most of the 5 × 5 pixels round it, so that a speck told wrongly does not
    // stretch the outline.
    std::vector<int> sum(std::size_t(w + 1) * std::size_t(h + 1), 0);
    auto s = [&](int x, int y) -> int& { return sum[std::size_t(y) * std::size_t(w + 1) + std::size_t(x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s(x + 1, y + 1) = s(x, y + 1) + s(x + 1, y) - s(x, y) + (side[at(x, y)] != 3);
    std::vector<std::uint8_t> content(n, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int xa = std::max(0, x - 2), xb = std::min(w, x + 3), ya = std::max(0, y - 2), yb = std::min(h, y + 3);
            const int inside = s(xb, yb) - s(xa, yb) - s(xb, ya) + s(xa, ya);
            content[at(x, y)] = 2 * inside > (xb - xa) * (yb - ya);
        }
    // The content is the largest part of it that holds together.
    std::vector<int> part(n, -1);
    int best = -1;
    std::size_t bestSize = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!content[i] || part[i] >= 0) continue;
        const int label = int(i);
        std::vector<std::size_t> stack{i};
        part[i] = label;
        std::size_t size = 0;
        while (!stack.empty()) {
            const std::size_t j = stack.back();
            stack.pop_back();
            ++size;
            const int x = int(j % std::size_t(w)), y = int(j / std::size_t(w));
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= w || v >= h || !content[at(u, v)] || part[at(u, v)] >= 0) continue;
                part[at(u, v)] = label;
                stack.push_back(at(u, v));
            }
        }
        if (size > bestSize) bestSize = size, best = label;
    }
    if (best < 0) {
        outline_.clear(), part_.clear();
        return;
    }
    // Its outline: the hull of its rows' ends (pixel edges, within the first box's own, which need not
    // fall on them).
    std::vector<Point> ends;
    for (int y = 0; y < h; ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < w; ++x)
            if (part[at(x, y)] == best) {
                if (left < 0) left = x;
                right = x;
            }
        if (left < 0) continue;
        const double l = std::max(double(x0_ + left), left_), r = std::min(double(x0_ + right + 1), right_);
        const double t = std::max(double(y0_ + y), top_), b = std::min(double(y0_ + y + 1), bottom_);
        for (const Point& p : {Point{l, t}, Point{l, b}, Point{r, t}, Point{r, b}}) ends.push_back(p);
    }
    std::vector<Point> hull = hullOf(std::move(ends));
    if (hull.size() < 3) {
        outline_.clear(), part_.clear();
        return;
    }
    hull = onItsEdges(hull);
    // The box was drawn round the content, so the content reaches each of its sides. An outline that
    // falls short of one is only part of it, told before the rest could be: the last one holds, and
    // until there is one a part that falls short of one side only holds for the three it reaches.
    double l = hull[0].x, t = hull[0].y, r = l, b = t;
    for (const Point& p : hull) l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    const std::array<bool, 4> reaches{l - left_ <= kSideReach, t - top_ <= kSideReach, right_ - r <= kSideReach,
                                      bottom_ - b <= kSideReach};
    if (std::ranges::all_of(reaches, [](bool reached) { return reached; })) {
        outline_ = std::move(hull);
        part_.clear();
    } else if (outline_.empty()) {
        part_.clear();
        if (std::ranges::count(reaches, true) == 3) part_ = std::move(hull), partReaches_ = reaches;
    }
}

std::vector<Point> TrackedBoxContent::onItsEdges(const std::vector<Point>& hull) const {
    // The pixels told either way leave the outline a pixel or two off the content's edge, and cut its
    // corners where it is flat: where the outline has a few straight sides, each is moved onto an
    // edge the first frame shows along it (a step of grey between the content and the background),
    // of those near it the one that best parts what the frames saw move on from what stayed, its two
    // halves apart so that it may turn a little; the corners are where the sides meet.
    const std::vector<Point> outline = simplified(hull, kSideTolerance);
    double perimeter = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) perimeter += length(outline[(i + 1) % outline.size()] - outline[i]);
    Point centre{};
    for (const Point& p : outline) centre = centre + p * (1.0 / double(outline.size()));
    // The long stretches of the outline, those that run on nearly straight taken as one.
    std::vector<std::pair<Point, Point>> stretches;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Point a = outline[i], b = outline[(i + 1) % outline.size()];
        if (length(b - a) >= std::max(kLeastSide, perimeter / 16)) stretches.emplace_back(a, b);
    }
    auto turnBetween = [](const std::pair<Point, Point>& a, const std::pair<Point, Point>& b) {
        const Point u = a.second - a.first, v = b.second - b.first;
        return std::acos(std::clamp(dot(u, v) / (length(u) * length(v)), -1.0, 1.0));
    };
    for (std::size_t i = 0; stretches.size() > 1 && i < stretches.size();) {
        const std::size_t next = (i + 1) % stretches.size();
        if (turnBetween(stretches[i], stretches[next]) >= kLeastTurn) {
            ++i;
            continue;
        }
        stretches[i].second = stretches[next].second;
        stretches.erase(stretches.begin() + std::ptrdiff_t(next));
        if (next < i) --i;
    }
    const ToldBoxPixels told{x0_, y0_, x1_ - x0_, y1_ - y0_, missedMoving_, missedStaying_};
    std::vector<Side> sides;
    for (const auto& [a, b] : stretches) {
        const double l = length(b - a);
        Side side{a, (b - a) * (1 / l)};
        // A side along the drawn box is where the box cut the content, not an edge of it.
        const bool onTheBox = (std::abs(a.x - b.x) < 1 && (std::abs(a.x - left_) < 1 || std::abs(a.x - right_) < 1)) ||
                              (std::abs(a.y - b.y) < 1 && (std::abs(a.y - top_) < 1 || std::abs(a.y - bottom_) < 1));
        if (!onTheBox) {
            // The edge along the whole side, then along each half near it, so that the side may turn a little.
            const Point normal{-side.along.y, side.along.x};
            const Point inward = dot(centre - a, normal) >= 0 ? normal : normal * -1;
            if (const std::optional<double> whole = contentEdge(first_, told, side, inward, 0.15 * l, 0.85 * l, 0, kSnapReach)) {
                const double first = contentEdge(first_, told, side, inward, 0.15 * l, 0.5 * l, *whole, kSnapTurnReach).value_or(*whole);
                const double second = contentEdge(first_, told, side, inward, 0.5 * l, 0.85 * l, *whole, kSnapTurnReach).value_or(*whole);
                const Point p = a + side.along * (0.325 * l) + inward * first;
                const Point q = a + side.along * (0.675 * l) + inward * second;
                side = {p, (q - p) * (1 / length(q - p))};
            }
        }
        sides.push_back(side);
    }
    if (sides.size() < 3 || sides.size() > kMostSides) return hull;
    std::vector<Point> corners;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const Side& a = sides[i];
        const Side& b = sides[(i + 1) % sides.size()];
        const double turn = std::acos(std::clamp(dot(a.along, b.along), -1.0, 1.0));
        const std::optional<Point> c = crossing(a, b);
        if (turn < kLeastTurn || !c) return hull;
        double nearest = 1e300;
        for (const Point& h : hull) nearest = std::min(nearest, length(*c - h));
        if (nearest > kMostCornerMove) return hull;
        corners.push_back(*c);
    }
    // Still convex, and the same way round as the hull.
    const double way = cross(hull[0], hull[1], hull[2]);
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (cross(corners[i], corners[(i + 1) % corners.size()], corners[(i + 2) % corners.size()]) * way <= 0) return hull;
    std::vector<Point> shown = clipped(std::move(corners), left_, top_, right_, bottom_);
    return shown.size() >= 3 ? shown : hull;
}

std::array<double, 4> TrackedBoxContent::boxAt(const vision::TrackerObservation& seen) const {
    auto boxOf = [](const std::vector<Point>& shown) {
        std::array<double, 4> b{shown[0].x, shown[0].y, shown[0].x, shown[0].y};
        for (const Point& p : shown) b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
        return b;
    };
    auto placed = [&](const std::vector<Point>& outline) {
        std::vector<Point> shown;
        for (const Point& p : outline) shown.push_back(seen.place(p));
        return boxOf(shown);
    };
    if (!outline().empty()) return placed(outline());
    std::array<double, 4> b = boxOf({seen.corners.begin(), seen.corners.end()});
    if (!part_.empty()) {
        const std::array<double, 4> part = placed(part_);
        for (std::size_t k = 0; k < 4; ++k)
            if (partReaches_[k]) b[k] = part[k];
    }
    return b;
}

}  // namespace kavri
