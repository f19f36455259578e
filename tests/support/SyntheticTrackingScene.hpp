#pragma once
// Movies whose truth is known, for the trackers' tests and benchmarks: a textured plane moving
// over a noisy background under a known homography per frame, optionally with a grey bar that
// slides across it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/AV/MovieWriter.hpp"
#include "Platform/AV/PixelBuffer.hpp"

namespace kavri::testing {

// Row-major 3 × 3: plane coordinates (0…planeWidth, 0…planeHeight) → frame pixels.
using PlaneHomography = std::array<double, 9>;

struct ScenePoint {
    double x = 0, y = 0;
};

inline ScenePoint applyHomography(const PlaneHomography& h, double x, double y) {
    const double w = h[6] * x + h[7] * y + h[8];
    return {(h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w};
}

inline PlaneHomography inverted(const PlaneHomography& m) {
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    return {A / det, -(b * i - c * h) / det, (b * f - c * e) / det, B / det, (a * i - c * g) / det,
            -(a * f - c * d) / det, C / det, -(a * h - b * g) / det, (a * e - b * d) / det};
}

// A homography that maps the plane's corners onto four frame points (top-left, top-right,
// bottom-right, bottom-left), by solving the eight linear equations.
inline PlaneHomography homographyOntoCorners(double planeWidth, double planeHeight, const std::array<ScenePoint, 4>& q) {
    const double src[4][2] = {{0, 0}, {planeWidth, 0}, {planeWidth, planeHeight}, {0, planeHeight}};
    double a[8][9] = {};
    for (int k = 0; k < 4; ++k) {
        const double x = src[k][0], y = src[k][1], u = q[k].x, v = q[k].y;
        const double r1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double r2[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(r1, r1 + 9, a[2 * k]);
        std::copy(r2, r2 + 9, a[2 * k + 1]);
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 9; ++c) a[r][c] -= f * a[col][c];
        }
    }
    PlaneHomography h{};
    for (int k = 0; k < 8; ++k) h[std::size_t(k)] = a[k][8] / a[k][k];
    h[8] = 1;
    return h;
}

struct TrackingScene {
    int width = 320;
    int height = 180;
    double planeWidth = 80;
    double planeHeight = 60;
    std::function<PlaneHomography(std::int64_t frame)> planeAt;
    // A bar of flat grey covering [x0, x1) × everything, per frame (none: no occluder).
    std::function<std::optional<std::array<double, 2>>(std::int64_t frame)> occluderAt;

    std::array<ScenePoint, 4> cornersAt(std::int64_t frame) const {
        const PlaneHomography h = planeAt(frame);
        return {applyHomography(h, 0, 0), applyHomography(h, planeWidth, 0), applyHomography(h, planeWidth, planeHeight),
                applyHomography(h, 0, planeHeight)};
    }
    ScenePoint pointAt(std::int64_t frame, double u, double v) const { return applyHomography(planeAt(frame), u, v); }

    // Smooth value noise on an 8-unit grid: corners and edges everywhere, never flat.
    static double texture(double u, double v) {
        auto lattice = [](std::int64_t i, std::int64_t j) {
            std::uint32_t h = std::uint32_t(i * 73856093) ^ std::uint32_t(j * 19349663);
            h = (h ^ (h >> 13)) * 1274126177u;
            return double((h ^ (h >> 16)) & 255);
        };
        const double gu = u / 6, gv = v / 6;
        const double fu = std::floor(gu), fv = std::floor(gv);
        const double tu = gu - fu, tv = gv - fv;
        const auto i = std::int64_t(fu), j = std::int64_t(fv);
        const double top = lattice(i, j) * (1 - tu) + lattice(i + 1, j) * tu;
        const double bottom = lattice(i, j + 1) * (1 - tu) + lattice(i + 1, j + 1) * tu;
        return top * (1 - tv) + bottom * tv;
    }

    av::PixelBuffer frame(std::int64_t index) const {
        av::PixelBuffer b(width, height, av::PixelFormat::bgra8, av::ColorTags::rec709());
        const PlaneHomography inv = inverted(planeAt(index));
        const std::optional<std::array<double, 2>> bar = occluderAt ? occluderAt(index) : std::nullopt;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = b.row(0, y);
            for (int x = 0; x < width; ++x) {
                // A background of fine noise that does not move, dimmer than the plane.
                std::uint32_t h = std::uint32_t(x * 2654435761u) ^ std::uint32_t(y * 40503u + 977u);
                h = (h ^ (h >> 15)) * 2246822519u;
                double value = 40 + double((h >> 24) & 63);
                const ScenePoint p = applyHomography(inv, x + 0.5, y + 0.5);
                if (p.x >= 0 && p.y >= 0 && p.x < planeWidth && p.y < planeHeight) value = 60 + 0.7 * texture(p.x, p.y);
                if (bar && x >= (*bar)[0] && x < (*bar)[1]) value = 128;
                const auto v = std::uint8_t(std::clamp(value, 0.0, 255.0));
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v;
                row[4 * x + 3] = 255;
            }
        }
        return b;
    }

    void write(const std::string& path, std::int64_t frames, int fps = 30) const {
        av::MovieWriterSettings s;
        s.width = width;
        s.height = height;
        s.frameDuration = av::MediaTime(1, fps);
        s.quality = 14;
        av::MovieSource source;
        source.frameCount = frames;
        source.frameAt = [this](std::int64_t i) { return frame(i); };
        av::writeMovie(path, s, source);
    }
};

// A plane translated along a smooth curve (and slightly scaled), the plane's origin at (x, y).
inline TrackingScene movingPatchScene(int width, int height, double side, std::int64_t frames) {
    TrackingScene scene;
    scene.width = width;
    scene.height = height;
    scene.planeWidth = side;
    scene.planeHeight = side;
    scene.planeAt = [=](std::int64_t i) {
        const double t = double(i) / double(std::max<std::int64_t>(frames - 1, 1));
        const double x = width * (0.2 + 0.45 * t) + width * 0.05 * std::sin(6.28 * t);
        const double y = height * (0.35 + 0.15 * std::sin(3.14 * t));
        const double s = 1 + 0.15 * t;
        return PlaneHomography{s, 0, x, 0, s, y, 0, 0, 1};
    };
    return scene;
}

// A plane seen in perspective that turns and recedes: its four corners move independently.
inline TrackingScene perspectivePlaneScene(int width, int height, std::int64_t frames) {
    TrackingScene scene;
    scene.width = width;
    scene.height = height;
    scene.planeWidth = 160;
    scene.planeHeight = 100;
    scene.planeAt = [=, pw = scene.planeWidth, ph = scene.planeHeight](std::int64_t i) {
        const double t = double(i) / double(std::max<std::int64_t>(frames - 1, 1));
        const double w = width, h = height;
        const double shift = 0.12 * w * t;
        const std::array<ScenePoint, 4> q = {ScenePoint{0.28 * w + shift, 0.25 * h + 0.05 * h * t},
                                             ScenePoint{0.68 * w + shift - 0.06 * w * t, 0.22 * h + 0.08 * h * t},
                                             ScenePoint{0.70 * w + shift - 0.05 * w * t, 0.78 * h - 0.07 * h * t},
                                             ScenePoint{0.26 * w + shift, 0.72 * h}};
        return homographyOntoCorners(pw, ph, q);
    };
    return scene;
}

}  // namespace kavri::testing
