#include "Masks/TrackedBoxContent.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "Platform/Foundation/Errors.hpp"

namespace kavri {
namespace {

constexpr double kTold = 8;           // grey levels by which one way must fit a pixel better than the other
constexpr double kLeastShift = 1.0;   // pixels the motion must carry a pixel for it to tell anything
constexpr double kFlat = 4;           // grey levels of deviation over 3 × 3 pixels below which a pixel tells nothing
constexpr int kBand = 2;              // pixels within which a textured pixel that tells nothing goes with the nearer side
constexpr double kLeastShownShare = 0.04;  // share of the box that must be seen to stay for the content to differ from it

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

}  // namespace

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
}

void TrackedBoxContent::observe(const imaging::Bitmap& frame, const vision::TrackerObservation& seen) {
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
        outline_.clear();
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
        outline_.clear();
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
    outline_ = hullOf(std::move(ends));
    if (outline_.size() < 3) outline_.clear();
}

std::array<double, 4> TrackedBoxContent::boxAt(const vision::TrackerObservation& seen) const {
    std::vector<Point> shown;
    if (outline_.empty()) {
        for (const Point& c : seen.corners) shown.push_back(c);
    } else {
        for (const Point& p : outline_) shown.push_back(seen.place(p));
    }
    std::array<double, 4> b{shown[0].x, shown[0].y, shown[0].x, shown[0].y};
    for (const Point& p : shown) b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
    return b;
}

}  // namespace kavri
