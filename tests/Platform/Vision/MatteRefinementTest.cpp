#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Platform/Vision/MatteRefinement.hpp"

using namespace kavri;

namespace {

int reflect(int i, int n) {
    if (n == 1) return 0;
    while (i < 0 || i >= n) i = i < 0 ? -i - 1 : 2 * n - i - 1;
    return i;
}

// A plane of rows × columns values, the picture reflected at its edges (end values repeated).
struct Plane {
    int width = 0, height = 0;
    std::vector<double> v;
    double at(int x, int y) const { return v[std::size_t(reflect(y, height)) * width + std::size_t(reflect(x, width))]; }
};

// Each value's neighbourhood mean over (2r + 1) × (2r + 1), summed value by value.
Plane meanOf(const Plane& p, int r) {
    Plane out{p.width, p.height, std::vector<double>(p.v.size())};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            double sum = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) sum += p.at(x + dx, y + dy);
            out.v[std::size_t(y) * p.width + x] = sum / double((2 * r + 1) * (2 * r + 1));
        }
    return out;
}

// The guided filter written out plainly: the coefficients solved on a grid `step` times coarser
// than the picture (the picture and matte given there as well, in `small`), their means enlarged
// bilinearly with pixel centres aligned, and the output steepened about 0.5 by 4.
std::vector<float> plainlyRefined(const std::vector<float>& matte, const std::vector<std::uint8_t>& rgb, int width, int height,
                                  const std::vector<float>& smallMatte, const std::vector<std::uint8_t>& smallRGB, int rw, int rh, int r) {
    const std::size_t n = std::size_t(rw) * rh;
    std::array<Plane, 3> I;
    Plane p{rw, rh, std::vector<double>(n)};
    for (int c = 0; c < 3; ++c) I[c] = {rw, rh, std::vector<double>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        p.v[i] = smallMatte[i];
        for (int c = 0; c < 3; ++c) I[c].v[i] = smallRGB[i * 3 + c] / 255.0;
    }
    const Plane meanP = meanOf(p, r);
    std::array<Plane, 3> meanI, meanIp;
    std::array<std::array<Plane, 3>, 3> meanII;
    for (int c = 0; c < 3; ++c) {
        meanI[c] = meanOf(I[c], r);
        Plane ip{rw, rh, std::vector<double>(n)};
        for (std::size_t i = 0; i < n; ++i) ip.v[i] = I[c].v[i] * p.v[i];
        meanIp[c] = meanOf(ip, r);
        for (int d = c; d < 3; ++d) {
            Plane ii{rw, rh, std::vector<double>(n)};
            for (std::size_t i = 0; i < n; ++i) ii.v[i] = I[c].v[i] * I[d].v[i];
            meanII[c][d] = meanII[d][c] = meanOf(ii, r);
        }
    }
    std::array<Plane, 4> coefficients;
    for (Plane& k : coefficients) k = {rw, rh, std::vector<double>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        double s[3][3], v[3];
        for (int c = 0; c < 3; ++c) {
            v[c] = meanIp[c].v[i] - meanI[c].v[i] * meanP.v[i];
            for (int d = 0; d < 3; ++d) s[c][d] = meanII[c][d].v[i] - meanI[c].v[i] * meanI[d].v[i] + (c == d ? 1e-3 : 0);
        }
        const double c00 = s[1][1] * s[2][2] - s[1][2] * s[1][2], c01 = s[0][2] * s[1][2] - s[0][1] * s[2][2];
        const double c02 = s[0][1] * s[1][2] - s[0][2] * s[1][1], c11 = s[0][0] * s[2][2] - s[0][2] * s[0][2];
        const double c12 = s[0][1] * s[0][2] - s[0][0] * s[1][2], c22 = s[0][0] * s[1][1] - s[0][1] * s[0][1];
        const double det = s[0][0] * c00 + s[0][1] * c01 + s[0][2] * c02;
        const double a[3] = {(c00 * v[0] + c01 * v[1] + c02 * v[2]) / det, (c01 * v[0] + c11 * v[1] + c12 * v[2]) / det,
                             (c02 * v[0] + c12 * v[1] + c22 * v[2]) / det};
        for (int c = 0; c < 3; ++c) coefficients[c].v[i] = a[c];
        coefficients[3].v[i] = meanP.v[i] - a[0] * meanI[0].v[i] - a[1] * meanI[1].v[i] - a[2] * meanI[2].v[i];
    }
    std::array<Plane, 4> means;
    for (int k = 0; k < 4; ++k) means[k] = meanOf(coefficients[k], r);
    const auto tap = [](int d, int source, int destination) {
        const double f = std::clamp((d + 0.5) * double(source) / destination - 0.5, 0.0, double(source - 1));
        const int i0 = int(std::floor(f));
        return std::tuple{i0, std::min(i0 + 1, source - 1), f - i0};
    };
    std::vector<float> out(matte.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto [y0, y1, wy] = tap(y, rh, height);
            const auto [x0, x1, wx] = tap(x, rw, width);
            double q = -0.5;
            for (int k = 0; k < 4; ++k) {
                const Plane& m = means[k];
                const double top = m.at(x0, y0) + (m.at(x1, y0) - m.at(x0, y0)) * wx;
                const double bottom = m.at(x0, y1) + (m.at(x1, y1) - m.at(x0, y1)) * wx;
                const double value = top + (bottom - top) * wy;
                q += k < 3 ? value * rgb[(std::size_t(y) * width + x) * 3 + k] / 255.0 : value;
            }
            out[std::size_t(y) * width + x] = float(std::clamp(q * 4 + 0.5, 0.0, 1.0));
        }
    return out;
}

}  // namespace

// The refinement forms its neighbourhood means a band of rows at a time, running down each band;
// whatever the band edges, the picture's edges and reflections wider than the picture, it gives
// what the guided filter gives with every mean summed value by value. Radii under 8 work on the
// picture itself; from 8 on, on a copy reduced by radius / 4, here a picture of 2 × 2 blocks of
// one value, whose reduction is exact.
TEST(MatteRefinement, GivesTheGuidedFilterOfPlainlySummedMeansAcrossBandsEdgesAndReductions) {
    struct Case {
        int width, height, radius, block;
    };
    const Case cases[] = {
        {70, 75, 3, 1},   // three bands of rows, the last a short one
        {40, 33, 7, 1},   // a band edge one row past the first band
        {5, 3, 6, 1},     // the neighbourhood wider than the picture: reflected more than once
        {1, 1, 2, 1},     // one pixel
        {37, 1, 2, 1},    // one row
        {1, 41, 4, 1},    // one column
        {64, 70, 8, 2},   // reduced by 2
        {36, 48, 12, 3},  // reduced by 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height) + ", radius " + std::to_string(c.radius));
        const int rw = c.width / c.block, rh = c.height / c.block;
        std::mt19937 random(std::uint32_t(c.width * 131 + c.height));
        std::vector<std::uint8_t> smallRGB(std::size_t(rw) * rh * 3);
        std::vector<float> smallMatte(std::size_t(rw) * rh);
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x) {
                const std::size_t i = std::size_t(y) * rw + x;
                // A soft disc on a textured picture whose colour changes at the disc's edge.
                const double d = std::hypot(x - rw * 0.45, y - rh * 0.55) - std::min(rw, rh) * 0.3;
                smallMatte[i] = float(std::clamp(0.5 - d / 3, 0.0, 1.0));
                for (int k = 0; k < 3; ++k)
                    smallRGB[i * 3 + k] = std::uint8_t((d < 0 ? 170 + 30 * k : 60 + 20 * k) + int(random() % 25));
            }
        std::vector<std::uint8_t> rgb(std::size_t(c.width) * c.height * 3);
        std::vector<float> matte(std::size_t(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::size_t from = std::size_t(y / c.block) * rw + std::size_t(x / c.block), to = std::size_t(y) * c.width + x;
                matte[to] = smallMatte[from];
                for (int k = 0; k < 3; ++k) rgb[to * 3 + k] = smallRGB[from * 3 + k];
            }
        const std::vector<float> expected =
            plainlyRefined(matte, rgb, c.width, c.height, smallMatte, smallRGB, rw, rh, std::max(1, c.radius / c.block));
        std::vector<float> refined = matte;
        vision::refineMatte(refined, rgb, c.width, c.height, c.radius);
        double worst = 0;
        for (std::size_t i = 0; i < refined.size(); ++i) worst = std::max(worst, double(std::abs(refined[i] - expected[i])));
        EXPECT_LT(worst, 2e-4);
    }
}
