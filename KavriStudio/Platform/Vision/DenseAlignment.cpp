#include "Platform/Vision/DenseAlignment.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "Platform/Vision/PlanarPoses.hpp"

namespace kavri::vision::detail {
namespace {

constexpr int kMostLevels = 5;          // the template's sizes, the first one the frame's own
constexpr int kLeastSide = 16;          // pixels the region keeps across at the coarsest level used
constexpr double kEdgeGradient = 1.5;   // grey levels a pixel of gradient that make a pixel count
constexpr double kHuber = 4.0;          // grey levels of miss beyond which a pixel counts less
constexpr double kCoveredMiss = 16.0;   // grey levels of miss at which a pixel is judged covered
constexpr int kIterations = 30;         // Gauss–Newton steps at most, per level
constexpr double kHold = 0.03;          // how strongly the prediction holds the corners, against the edges
constexpr int kCoarserLevels = 0;       // levels above the finest the steps start on (each doubles the reach)
constexpr double kConverged = 0.01;     // pixels the region's corners move by in a step that ends it
constexpr int kFrameMargin = 24;        // pixels round the guessed region read from the frame
constexpr int kCell = 8;                // side of the cells the fit is judged on
constexpr double kCellTexture = 3.0;    // grey levels of deviation that give a cell texture to judge
constexpr double kCellMatch = 0.6;      // correlation of a cell shown where the pose puts it
constexpr double kCellFound = 0.8;      // correlation at which a cell's texture counts as found near its place
constexpr int kCellSearch = 4;          // pixels a cell's texture is looked for each way

using Matx33 = Homography;

cv::Point2d apply(const Matx33& h, double x, double y) {
    const double w = h(2, 0) * x + h(2, 1) * y + h(2, 2);
    return {(h(0, 0) * x + h(0, 1) * y + h(0, 2)) / w, (h(1, 0) * x + h(1, 1) * y + h(1, 2)) / w};
}

int parameterCount(DenseMotion shape) { return shape == DenseMotion::similarity ? 4 : shape == DenseMotion::affine ? 6 : 8; }

// The small warp of the parameters, about the template's centre.
Matx33 warpOf(DenseMotion shape, const double* p) {
    switch (shape) {
    case DenseMotion::similarity: return Matx33(1 + p[0], -p[1], p[2], p[1], 1 + p[0], p[3], 0, 0, 1);
    case DenseMotion::affine: return Matx33(1 + p[0], p[1], p[2], p[3], 1 + p[4], p[5], 0, 0, 1);
    case DenseMotion::homography: break;
    }
    return Matx33(1 + p[0], p[1], p[2], p[3], 1 + p[4], p[5], p[6], p[7], 1);
}

// d(warped x, warped y)/d(parameters) at (u, v), the warp at rest.
void jacobianAt(DenseMotion shape, double u, double v, double* ju, double* jv) {
    switch (shape) {
    case DenseMotion::similarity: {
        const double a[4] = {u, -v, 1, 0}, b[4] = {v, u, 0, 1};
        std::copy(a, a + 4, ju), std::copy(b, b + 4, jv);
        return;
    }
    case DenseMotion::affine: {
        const double a[6] = {u, v, 1, 0, 0, 0}, b[6] = {0, 0, 0, u, v, 1};
        std::copy(a, a + 6, ju), std::copy(b, b + 6, jv);
        return;
    }
    case DenseMotion::homography: break;
    }
    const double a[8] = {u, v, 1, 0, 0, 0, -u * u, -u * v}, b[8] = {0, 0, 0, u, v, 1, -u * v, -v * v};
    std::copy(a, a + 8, ju), std::copy(b, b + 8, jv);
}

float bilinear(const cv::Mat& m, double x, double y) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = float(x - ix), fy = float(y - iy);
    const float* r0 = m.ptr<float>(iy) + ix;
    const float* r1 = m.ptr<float>(iy + 1) + ix;
    return (r0[0] * (1 - fx) + r0[1] * fx) * (1 - fy) + (r1[0] * (1 - fx) + r1[1] * fx) * fy;
}

cv::Mat maskOf(cv::Size size, const std::vector<cv::Point2f>& polygon, cv::Point2d origin, double scale, double band) {
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    constexpr int kBits = 4;
    std::vector<cv::Point> points;
    for (const cv::Point2f& p : polygon)
        points.emplace_back(int(std::lround((p.x * scale - origin.x) * (1 << kBits))),
                            int(std::lround((p.y * scale - origin.y) * (1 << kBits))));
    cv::fillConvexPoly(mask, points, cv::Scalar(255), cv::LINE_8, kBits);
    const int grow = int(std::lround(band * scale));
    if (grow > 0) cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * grow + 1, 2 * grow + 1)));
    return mask;
}

// Normalised cross-correlation of two blocks of one size (0 when either is flat).
double correlation(const cv::Mat& a, const cv::Mat& b) {
    cv::Scalar ma, sa, mb, sb;
    cv::meanStdDev(a, ma, sa);
    cv::meanStdDev(b, mb, sb);
    if (sa[0] < 1e-3 || sb[0] < kCellTexture / 2) return 0;
    const cv::Mat prod = (a - ma[0]).mul(b - mb[0]);
    return cv::mean(prod)[0] / (sa[0] * sb[0]);
}

struct CellJudgement {
    int textured = 0, matched = 0, hidden = 0;
    cv::Mat covered;
};

// The pixels one level's steps are taken on: those of the region where the template has an edge.
struct Sample {
    float u, v;   // centred template coordinates
    float x, y;   // template crop coordinates
    float value;
    float j[8];   // gradient times the warp's Jacobian
};

// The region's cells on the finest level, judged on what the frame shows there (`back`, brought to
// the template's crop; below -1000 outside the frame) at the template's light: a cell with texture
// matches when the two correlate; one that does not is hidden when its texture is nowhere near its
// place (a cover, the frame's edge) and wrong otherwise (the pose put it off its place). A flat cell
// is hidden when its grey level misses by far.
CellJudgement judgeCells(const DenseTemplate::Level& l, const cv::Mat& back, double gain, double offset) {
    CellJudgement j;
    j.covered = cv::Mat::zeros(l.mask.size(), CV_8UC1);
    for (int y = 0; y + kCell <= l.mask.rows; y += kCell)
        for (int x = 0; x + kCell <= l.mask.cols; x += kCell) {
            const cv::Rect cell(x, y, kCell, kCell);
            if (cv::countNonZero(l.mask(cell)) < kCell * kCell * 3 / 4) continue;
            const cv::Mat t = l.picture(cell), b = back(cell);
            double least = 0;
            cv::minMaxLoc(b, &least);
            cv::Scalar mt, st;
            cv::meanStdDev(t, mt, st);
            const bool textured = st[0] >= kCellTexture;
            bool hidden = least < -1e3;
            if (!textured) {
                if (!hidden) hidden = std::abs(cv::mean(b)[0] - (gain * mt[0] + offset)) >= kCoveredMiss;
                if (hidden) j.covered(cell).setTo(255);
                continue;
            }
            ++j.textured;
            if (!hidden && correlation(t, b) >= kCellMatch) {
                ++j.matched;
                continue;
            }
            bool near = false;
            for (int dy = -kCellSearch; dy <= kCellSearch && !near; ++dy)
                for (int dx = -kCellSearch; dx <= kCellSearch && !near; ++dx) {
                    const cv::Rect moved = cell + cv::Point(dx, dy);
                    if (moved.x < 0 || moved.y < 0 || moved.x + kCell > back.cols || moved.y + kCell > back.rows) continue;
                    const cv::Mat m = back(moved);
                    double lowest = 0;
                    cv::minMaxLoc(m, &lowest);
                    near = lowest > -1e3 && correlation(t, m) >= kCellFound;
                }
            if (!near) {
                ++j.hidden;
                j.covered(cell).setTo(255);
            }
        }
    cv::dilate(j.covered, j.covered, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    j.covered &= l.mask;
    return j;
}

}  // namespace

DenseTemplate::DenseTemplate(const cv::Mat& frame, const std::vector<cv::Point2f>& region, double band) {
    const cv::Rect box = cv::boundingRect(region);
    const int align = 1 << (kMostLevels - 1);
    const int margin = int(std::ceil(band)) + 8;
    const int x0 = std::max(0, (box.x - margin) / align * align), y0 = std::max(0, (box.y - margin) / align * align);
    const int x1 = std::min(frame.cols, box.x + box.width + margin), y1 = std::min(frame.rows, box.y + box.height + margin);
    for (const cv::Point2f& p : region) centre_ += cv::Point2d(p.x, p.y) / double(region.size());
    if (x1 - x0 < 4 || y1 - y0 < 4) return;
    cv::Mat picture;
    frame(cv::Rect(x0, y0, x1 - x0, y1 - y0)).convertTo(picture, CV_32F);
    for (int k = 0; k < kMostLevels; ++k) {
        if (k > 0) {
            if (picture.cols < 8 || picture.rows < 8) break;
            cv::Mat smaller;
            cv::pyrDown(picture, smaller);
            picture = smaller;
        }
        const double scale = std::ldexp(1.0, -k);
        Level l;
        l.origin = {x0 * scale, y0 * scale};
        l.picture = picture;
        cv::Sobel(picture, l.gradientX, CV_32F, 1, 0, 3, 1.0 / 8);
        cv::Sobel(picture, l.gradientY, CV_32F, 0, 1, 3, 1.0 / 8);
        l.mask = maskOf(picture.size(), region, l.origin, scale, band);
        l.regionPixels = cv::countNonZero(l.mask);
        if (k > 0 && std::sqrt(double(l.regionPixels)) < kLeastSide) break;
        levels_.push_back(std::move(l));
    }
    if (levels_.empty()) return;
    const Level& l = levels_.front();
    double xx = 0, xy = 0, yy = 0;
    for (int y = 0; y < l.mask.rows; ++y)
        for (int x = 0; x < l.mask.cols; ++x) {
            if (!l.mask.at<std::uint8_t>(y, x)) continue;
            const double gx = l.gradientX.at<float>(y, x), gy = l.gradientY.at<float>(y, x);
            xx += gx * gx, xy += gx * gy, yy += gy * gy;
        }
    const double n = std::max(l.regionPixels, 1);
    xx /= n, xy /= n, yy /= n;
    const double mean = (xx + yy) / 2, spread = std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
    strength_ = {mean - spread, mean + spread};
}

std::optional<DenseFit> alignDensely(const DenseTemplate& t, const cv::Mat& frame, const cv::Matx33d& guess,
                                     DenseMotion shape, const cv::Mat& coveredBefore, int mostPixels,
                                     const DenseWeights& weights) {
    const std::vector<DenseTemplate::Level>& levels = t.levels();
    if (levels.empty()) return std::nullopt;
    int finest = 0;
    while (finest + 1 < int(levels.size()) && levels[std::size_t(finest)].regionPixels > mostPixels) ++finest;
    const int coarsest = std::min(int(levels.size()) - 1, finest + kCoarserLevels);
    const int n = parameterCount(shape);
    const double leastGradient = weights.leastGradient.value_or(kEdgeGradient);
    const double hold = weights.hold.value_or(kHold);

    // The frame round where the guess puts the template's crop, at the levels in use.
    const DenseTemplate::Level& base = levels.front();
    std::vector<cv::Point2f> box;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{base.picture.cols, 0}, std::pair{base.picture.cols, base.picture.rows},
                               std::pair{0, base.picture.rows}}) {
        const cv::Point2d p = apply(guess, base.origin.x + x, base.origin.y + y);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        box.emplace_back(float(p.x), float(p.y));
    }
    const cv::Rect reach = cv::boundingRect(box);
    const int align = 1 << coarsest;
    const int fx0 = std::max(0, (reach.x - kFrameMargin) / align * align), fy0 = std::max(0, (reach.y - kFrameMargin) / align * align);
    const int fx1 = std::min(frame.cols, reach.x + reach.width + kFrameMargin);
    const int fy1 = std::min(frame.rows, reach.y + reach.height + kFrameMargin);
    if (fx1 - fx0 < 8 || fy1 - fy0 < 8) return std::nullopt;
    std::vector<cv::Mat> shown(std::size_t(coarsest) + 1);
    frame(cv::Rect(fx0, fy0, fx1 - fx0, fy1 - fy0)).convertTo(shown[0], CV_32F);
    for (int k = 1; k <= coarsest; ++k) cv::pyrDown(shown[std::size_t(k - 1)], shown[std::size_t(k)]);

    const cv::Point2d centre = t.centre();
    Matx33 motion = guess;
    cv::Mat covered = coveredBefore.empty() ? cv::Mat() : coveredBefore.clone();
    DenseFit fit;
    struct {
        double gain = 1, offset = 0;
    } light;
    // One level's steps; the covered pixels (on that level of the template) left out.
    auto stepsAt = [&](int k, const cv::Mat& leftOut) {
        const DenseTemplate::Level& l = levels[std::size_t(k)];
        const cv::Mat& image = shown[std::size_t(k)];
        const double scale = std::ldexp(1.0, -k);
        const cv::Point2d c(centre.x * scale - l.origin.x, centre.y * scale - l.origin.y);
        // Template crop (centred) → frame crop at this level.
        const Matx33 toTemplate = shift(-l.origin.x, -l.origin.y) * scaling(scale);
        const Matx33 toFrame = shift(-fx0 * scale, -fy0 * scale) * scaling(scale);
        Matx33 w = toFrame * motion * toTemplate.inv() * shift(c.x, c.y);
        const Matx33 predicted = toFrame * guess * toTemplate.inv() * shift(c.x, c.y);
        std::vector<Sample> samples;
        for (int y = 1; y + 1 < l.mask.rows; ++y)
            for (int x = 1; x + 1 < l.mask.cols; ++x) {
                if (!l.mask.at<std::uint8_t>(y, x)) continue;
                if (!leftOut.empty() && leftOut.at<std::uint8_t>(y, x)) continue;
                const float gx = l.gradientX.at<float>(y, x), gy = l.gradientY.at<float>(y, x);
                if (std::hypot(gx, gy) < leastGradient) continue;
                Sample s{float(x - c.x), float(y - c.y), float(x), float(y), l.picture.at<float>(y, x), {}};
                double ju[8], jv[8];
                jacobianAt(shape, s.u, s.v, ju, jv);
                for (int i = 0; i < n; ++i) s.j[i] = float(gx * ju[i] + gy * jv[i]);
                samples.push_back(s);
            }
        if (int(samples.size()) < 4 * n) return false;
        std::vector<float> weight(samples.size(), 1.0f), seen(samples.size());
        std::vector<std::uint8_t> inside(samples.size());
        const double halfW = l.mask.cols / 2.0, halfH = l.mask.rows / 2.0;
        for (int iteration = 0; iteration < kIterations; ++iteration) {
            double sw = 0, st = 0, si = 0, stt = 0, sti = 0;
            std::vector<float> differences;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const cv::Point2d q = apply(w, samples[i].u, samples[i].v);
                inside[i] = q.x >= 0 && q.y >= 0 && q.x < image.cols - 1 && q.y < image.rows - 1;
                if (!inside[i]) continue;
                seen[i] = bilinear(image, q.x, q.y);
                const double wi = weight[i], tv = samples[i].value, iv = seen[i];
                if (iteration == 0) differences.push_back(float(iv - tv));
                sw += wi, st += wi * tv, si += wi * iv, stt += wi * tv * tv, sti += wi * tv * iv;
            }
            if (sw < 4 * n) return false;
            // The light: at first a plain offset, the median difference, so that a cover over part of
            // the region does not set it; then a gain and an offset over the pixels that fit.
            double gain = 1, offset = 0;
            if (iteration == 0) {
                std::nth_element(differences.begin(), differences.begin() + std::ptrdiff_t(differences.size() / 2), differences.end());
                offset = differences[differences.size() / 2];
            } else {
                const double vt = stt / sw - (st / sw) * (st / sw);
                gain = vt > 1e-6 ? std::clamp((sti / sw - (st / sw) * (si / sw)) / vt, 0.25, 4.0) : 1.0;
                offset = si / sw - gain * st / sw;
            }
            cv::Matx<double, 8, 8> h = cv::Matx<double, 8, 8>::zeros();
            cv::Matx<double, 8, 1> b = cv::Matx<double, 8, 1>::zeros();
            for (std::size_t i = 0; i < samples.size(); ++i) {
                if (!inside[i]) continue;
                const double r = seen[i] - gain * samples[i].value - offset;
                // Near misses count less (Huber); a pixel that misses by far lies under something else.
                weight[i] = float(std::abs(r) <= kHuber ? 1.0 : std::abs(r) >= kCoveredMiss ? 0.0 : kHuber / std::abs(r));
                const double wi = weight[i];
                const float* j = samples[i].j;
                for (int a = 0; a < n; ++a) {
                    b(a) += wi * j[a] * r / gain;
                    for (int e = a; e < n; ++e) h(a, e) += wi * j[a] * j[e];
                }
            }
            for (int a = 0; a < n; ++a)
                for (int e = 0; e < a; ++e) h(a, e) = h(e, a);
            // The prediction holds the region's corners where the frame's edges do not fix them (a
            // plane's perspective under a cover): a pull towards it, `hold` as strong as the edges.
            {
                const Matx33 toPrediction = w.inv() * predicted;
                cv::Matx<double, 8, 8> c = cv::Matx<double, 8, 8>::zeros();
                cv::Matx<double, 8, 1> e = cv::Matx<double, 8, 1>::zeros();
                for (const auto& [u, v] : {std::pair{-halfW, -halfH}, std::pair{halfW, -halfH}, std::pair{halfW, halfH}, std::pair{-halfW, halfH}}) {
                    const cv::Point2d q = apply(toPrediction, u, v);
                    double ju[8] = {}, jv[8] = {};
                    jacobianAt(shape, q.x, q.y, ju, jv);
                    for (int a = 0; a < n; ++a) {
                        e(a) += ju[a] * (q.x - u) + jv[a] * (q.y - v);
                        for (int f = 0; f < n; ++f) c(a, f) += ju[a] * ju[f] + jv[a] * jv[f];
                    }
                }
                double traceH = 0, traceC = 0;
                for (int a = 0; a < n; ++a) traceH += h(a, a), traceC += c(a, a);
                const double lambda = traceC > 0 ? hold * traceH / traceC : 0;
                h += lambda * c;
                b -= lambda * e;
            }
            // The size kept: the step leaves the similarity's scale (its first parameter) as it is.
            if (weights.keepSize && shape == DenseMotion::similarity) {
                for (int a = 0; a < 8; ++a) h(0, a) = h(a, 0) = 0;
                h(0, 0) = 1, b(0) = 0;
            }
            for (int a = n; a < 8; ++a) h(a, a) = 1;
            cv::Matx<double, 8, 1> p;
            if (!cv::solve(h, b, p, cv::DECOMP_CHOLESKY)) return false;
            light.gain = gain, light.offset = offset;
            const Matx33 step = warpOf(shape, p.val);
            if (std::abs(cv::determinant(step)) < 1e-9) return false;
            w = w * step.inv();
            double moved = 0;
            for (const auto& [u, v] : {std::pair{-halfW, -halfH}, std::pair{halfW, -halfH}, std::pair{halfW, halfH}, std::pair{-halfW, halfH}}) {
                const cv::Point2d q = apply(step, u, v);
                moved = std::max(moved, std::hypot(q.x - u, q.y - v));
            }
            for (int i = 0; i < 9; ++i)
                if (!std::isfinite(w.val[i])) return false;
            if (moved < kConverged) break;
        }
        motion = toFrame.inv() * w * shift(-c.x, -c.y) * toTemplate;
        motion = motion * (1.0 / motion(2, 2));
        return true;
    };
    // The covered pixels on level k, from those of the finest level.
    auto coveredAt = [&](int k) -> cv::Mat {
        if (covered.empty()) return {};
        const cv::Mat& l = levels[std::size_t(k)].mask;
        if (covered.size() == l.size()) return covered;
        cv::Mat m;
        cv::resize(covered, m, l.size(), 0, 0, cv::INTER_AREA);
        return m;
    };
    for (int k = coarsest; k >= finest; --k)
        if (!stepsAt(k, coveredAt(k))) return std::nullopt;

    // What the frame shows over the whole region, brought to the template's crop.
    const DenseTemplate::Level& l = levels[std::size_t(finest)];
    const double scale = std::ldexp(1.0, -finest);
    const Matx33 toTemplate = shift(-l.origin.x, -l.origin.y) * scaling(scale);
    const Matx33 toFrame = shift(-fx0 * scale, -fy0 * scale) * scaling(scale);
    cv::Mat back;
    cv::warpPerspective(shown[std::size_t(finest)], back, cv::Mat(toFrame * motion * toTemplate.inv()), l.picture.size(),
                        cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(-1e4));
    const CellJudgement cells = judgeCells(l, back, light.gain, light.offset);
    {
        // How far, on the mean, the frame misses the template at the fit over the template's edges
        // (those judged covered before left out, and a miss counted up to a cover's).
        const cv::Mat leftOut = coveredAt(finest);
        double sum = 0;
        int count = 0;
        for (int y = 1; y + 1 < l.mask.rows; ++y)
            for (int x = 1; x + 1 < l.mask.cols; ++x) {
                if (!l.mask.at<std::uint8_t>(y, x)) continue;
                if (!leftOut.empty() && leftOut.at<std::uint8_t>(y, x)) continue;
                if (std::hypot(l.gradientX.at<float>(y, x), l.gradientY.at<float>(y, x)) < kEdgeGradient) continue;
                const float seen = back.at<float>(y, x);
                if (seen < -1e3f) continue;
                sum += std::min(std::abs(seen - (light.gain * l.picture.at<float>(y, x) + light.offset)), kCoveredMiss);
                ++count;
            }
        fit.miss = count > 0 ? sum / count : kCoveredMiss;
    }
    fit.motion = motion;
    fit.level = finest;
    fit.covered = cells.covered;
    fit.textured = cells.textured;
    fit.matched = cells.matched;
    fit.hidden = cells.hidden;
    return fit;
}

}  // namespace kavri::vision::detail
