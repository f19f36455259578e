/*
 * Draws a synthetic head-and-shoulders picture from ellipses and bands given as fractions of the
 * frame, marking the figure's pixels in the same pass, so the truth matches the picture exactly.
 * The wider variant draws that figure into a narrower frame and copies it to the middle. Two
 * independent measures then compare a computed mask or matte with such a truth: one over whole
 * areas, one only along the outline, for which the truth is widened from both sides.
 */
#include "support/PortraitFixture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kavri::testing {

PortraitFixture makePortrait(int w, int h) {
    PortraitFixture s{{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)}, std::vector<bool>(std::size_t(w) * h)};
    const double cx = w * 0.5, headY = h * 0.36, headRx = w * 0.16, headRy = h * 0.15;
    auto inEllipse = [](double x, double y, double cx, double cy, double rx, double ry) {
        return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1.0;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double px = x + 0.5, py = y + 0.5;
            std::array<double, 3> c{150 + 30.0 * py / h, 165 + 20.0 * py / h, 185 - 10.0 * px / w};
            bool person = false;
            // The ellipse's centre lies below the frame, so the shoulders run off the bottom edge;
            // their top is at 1.02h - 0.40h = 0.62h. The neck reaches down to 0.66h and up behind
            // the face, which leaves no strip of wall between the parts.
            bool shoulders = py > h * 0.62 && inEllipse(px, py, cx, h * 1.02, w * 0.42, h * 0.40);
            bool neck = std::abs(px - cx) < w * 0.07 && py > headY && py < h * 0.66;
            bool hair = inEllipse(px, py, cx, headY - headRy * 0.25, headRx * 1.08, headRy * 0.95) && py < headY - headRy * 0.3;
            bool face = inEllipse(px, py, cx, headY, headRx, headRy);
            // Later parts paint over earlier ones, so this order is the depth order: neck over
            // shirt, face over neck, hair over face.
            if (shoulders) c = {60, 70, 120}, person = true;
            if (neck) c = {205, 160, 130}, person = true;
            if (face) c = {225, 180, 150}, person = true;
            if (hair) c = {45, 30, 25}, person = true;
            // Eyes and mouth change only the colour, since the face has already marked these
            // pixels as person.
            if (face && (inEllipse(px, py, cx - headRx * 0.4, headY - headRy * 0.1, headRx * 0.14, headRy * 0.08) ||
                         inEllipse(px, py, cx + headRx * 0.4, headY - headRy * 0.1, headRx * 0.14, headRy * 0.08)))
                c = {40, 30, 30};
            if (face && inEllipse(px, py, cx, headY + headRy * 0.5, headRx * 0.35, headRy * 0.07)) c = {150, 60, 60};
            std::uint8_t* p = &s.picture.bytes[(std::size_t(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(std::lround(c[std::size_t(k)]));
            p[3] = 255;
            s.person[std::size_t(y) * w + x] = person;
        }
    return s;
}

PortraitFixture makePortraitOnAWall(int w, int h) {
    PortraitFixture s = makePortrait(w, h);
    // At 640 × 480 the figure is 320 wide and starts at column 160. A frame no wider than two
    // thirds of its height gives x0 = 0 and the plain portrait.
    const int fw = std::min(w, h * 2 / 3), x0 = (w - fw) / 2;
    const PortraitFixture figure = makePortrait(fw, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = std::size_t(y) * w + x;
            // The first drawing supplies only the buffers' sizes; its stretched figure must be
            // cleared from the mask here.
            s.person[at] = false;
            if (x < x0 || x >= x0 + fw) {
                // The wall of the figure's own picture, continued to the frame's sides.
                const std::size_t edge = std::size_t(y) * fw + (x < x0 ? 0 : fw - 1);
                std::copy_n(&figure.picture.bytes[edge * 4], 4, &s.picture.bytes[at * 4]);
                continue;
            }
            const std::size_t from = std::size_t(y) * fw + (x - x0);
            std::copy_n(&figure.picture.bytes[from * 4], 4, &s.picture.bytes[at * 4]);
            s.person[at] = figure.person[from];
        }
    return s;
}

double intersectionOverUnion(const std::vector<float>& values, const std::vector<bool>& truth, float threshold) {
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < truth.size() && i < values.size(); ++i) {
        bool m = values[i] >= threshold;
        both += m && truth[i];
        either += m || truth[i];
    }
    // Nothing selected and nothing marked scores 0, not 1. One shared pixel out of three in either
    // set scores 1/3.
    return either ? double(both) / double(either) : 0.0;
}

namespace {

// A 0/1 mask widened by `reach` pixels over a square neighbourhood, cut at the picture's edges:
// the largest value of each row's window, then of each column's.
std::vector<std::uint8_t> widened(const std::vector<std::uint8_t>& mask, int w, int h, int reach) {
    std::vector<std::uint8_t> rows(mask.size()), out(mask.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t m = 0;
            for (int k = std::max(0, x - reach); k <= std::min(w - 1, x + reach); ++k) m = std::max(m, mask[std::size_t(y) * w + k]);
            rows[std::size_t(y) * w + x] = m;
        }
    // This pass reads the row results, not the mask, which turns the two line-shaped windows into
    // a full square.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t m = 0;
            for (int k = std::max(0, y - reach); k <= std::min(h - 1, y + reach); ++k) m = std::max(m, rows[std::size_t(k) * w + x]);
            out[std::size_t(y) * w + x] = m;
        }
    return out;
}

}  // namespace

double boundaryError(const std::vector<float>& matte, const std::vector<std::uint8_t>& truth, int w, int h, int reach) {
    std::vector<std::uint8_t> outside(truth.size());
    for (std::size_t i = 0; i < truth.size(); ++i) outside[i] = truth[i] ? 0 : 1;
    const std::vector<std::uint8_t> grown = widened(truth, w, h, reach);
    const std::vector<std::uint8_t> shrunk = widened(outside, w, h, reach);  // 0 only deep inside
    double sum = 0;
    std::size_t count = 0;
    // Both are set only within reach of a marked and an unmarked pixel. With truth starting at
    // column 10 and a reach of 2, the band is columns 8 to 11.
    for (std::size_t i = 0; i < truth.size() && i < matte.size(); ++i)
        if (grown[i] && shrunk[i]) sum += std::abs(double(matte[i]) - double(truth[i])), ++count;
    // A truth without an outline, all 0 or all 1, has no band and gives 0, the same as a perfect
    // matte.
    return count ? sum / double(count) : 0;
}

}  // namespace kavri::testing
