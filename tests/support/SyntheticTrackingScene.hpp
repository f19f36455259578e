#pragma once
// Movies whose truth is known, for the trackers' tests and benchmarks: a textured plane (value
// noise or a photograph) moving over a background (fixed noise or another photograph) under a known
// homography per frame, optionally with motion blur, noise, a bar (flat grey or a picture) that
// slides across it, or a cut to another shot.

#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AV/MovieWriter.hpp"
#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"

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

// A grey picture (values 0…255) with its mip levels, so that it can be drawn at any scale without
// aliasing. Pixel (i, j) covers [i, i + 1) × [j, j + 1) in the picture's own coordinates.
struct ScenePicture {
    struct Level {
        int width = 0;
        int height = 0;
        std::vector<float> values;
        double at(int x, int y) const {
            return values[std::size_t(std::clamp(y, 0, height - 1)) * std::size_t(width) + std::size_t(std::clamp(x, 0, width - 1))];
        }
    };
    std::vector<Level> levels;

    int width() const { return levels.front().width; }
    int height() const { return levels.front().height; }

    static std::shared_ptr<const ScenePicture> fromValues(int width, int height, std::vector<float> values) {
        auto picture = std::make_shared<ScenePicture>();
        picture->levels.push_back({width, height, std::move(values)});
        while (picture->levels.back().width > 1 && picture->levels.back().height > 1 && picture->levels.size() < 12) {
            const Level& a = picture->levels.back();
            Level b{a.width / 2, a.height / 2, {}};
            b.values.resize(std::size_t(b.width) * std::size_t(b.height));
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x)
                    b.values[std::size_t(y) * std::size_t(b.width) + std::size_t(x)] = float(
                        (a.at(2 * x, 2 * y) + a.at(2 * x + 1, 2 * y) + a.at(2 * x, 2 * y + 1) + a.at(2 * x + 1, 2 * y + 1)) / 4);
            picture->levels.push_back(std::move(b));
        }
        return picture;
    }

    // The luminance of a picture file (BT.601 weights of its sRGB values); none when it cannot be read.
    static std::shared_ptr<const ScenePicture> fromFile(const std::string& path) {
        if (!std::filesystem::exists(path)) return nullptr;
        const imaging::DecodedImage decoded = imaging::readImage(path);
        const imaging::ImageContext context;
        const imaging::Bitmap rgba = context.render(decoded.image, decoded.image.extent(), imaging::PixelFormat::rgba8,
                                                    imaging::ColorSpace::sRGB, false);
        std::vector<float> values(std::size_t(rgba.width) * std::size_t(rgba.height));
        for (int y = 0; y < rgba.height; ++y) {
            const std::uint8_t* row = rgba.row(y);
            for (int x = 0; x < rgba.width; ++x, row += 4)
                values[std::size_t(y) * std::size_t(rgba.width) + std::size_t(x)] =
                    float(0.299 * row[0] + 0.587 * row[1] + 0.114 * row[2]);
        }
        return fromValues(rgba.width, rgba.height, std::move(values));
    }

    // The value at (u, v), averaged over `footprint` picture pixels per drawn pixel (trilinear).
    double sample(double u, double v, double footprint) const {
        const double level = std::clamp(std::log2(std::max(footprint, 1.0)), 0.0, double(levels.size() - 1));
        const auto l0 = std::size_t(level);
        const double f = level - double(l0);
        const double a = bilinear(levels[l0], u, v, l0);
        if (f < 1e-6 || l0 + 1 >= levels.size()) return a;
        return a * (1 - f) + bilinear(levels[l0 + 1], u, v, l0 + 1) * f;
    }

private:
    static double bilinear(const Level& l, double u, double v, std::size_t index) {
        const double scale = std::ldexp(1.0, -int(index));
        const double x = u * scale - 0.5, y = v * scale - 0.5;
        const double fx = std::floor(x), fy = std::floor(y);
        const auto ix = int(fx), iy = int(fy);
        const double tx = x - fx, ty = y - fy;
        const double top = l.at(ix, iy) * (1 - tx) + l.at(ix + 1, iy) * tx;
        const double bottom = l.at(ix, iy + 1) * (1 - tx) + l.at(ix + 1, iy + 1) * tx;
        return top * (1 - ty) + bottom * ty;
    }
};

// Sample photographs of Debian's opencv-doc package: graffiti for the tracked plane, aloe leaves
// (dense, cluttered texture) for the background, a street for the shot after a cut.
inline constexpr const char* kScenePlanePhoto = "/usr/share/doc/opencv-doc/examples/data/graf1.png";
inline constexpr const char* kSceneBackgroundPhoto = "/usr/share/doc/opencv-doc/examples/data/aloeL.jpg";
inline constexpr const char* kSceneOtherShotPhoto = "/usr/share/doc/opencv-doc/examples/data/leuvenA.jpg";

struct TrackingScene {
    int width = 320;
    int height = 180;
    double planeWidth = 80;
    double planeHeight = 60;
    // Plane → frame at a frame time (fractions lie between frames, for motion blur).
    std::function<PlaneHomography(double frame)> planeAt;
    // A bar covering [x0, x1) × everything, per frame (none: no occluder).
    std::function<std::optional<std::array<double, 2>>(std::int64_t frame)> occluderAt;
    // What the bar shows, scaled to the frame's height and carried by the bar's right edge, its right
    // edge there; none: flat grey.
    std::shared_ptr<const ScenePicture> occluderPicture;
    // Drawn on the plane, stretched over planeWidth × planeHeight; none: smooth value noise.
    std::shared_ptr<const ScenePicture> planePicture;
    // Fills the frame (cropped to its shape) behind the plane; none: fine noise that does not move.
    std::shared_ptr<const ScenePicture> backgroundPicture;
    // From this frame on the shot changes to `otherShot` alone (filling the frame), without the plane.
    std::optional<std::int64_t> cutAt;
    std::shared_ptr<const ScenePicture> otherShot;
    double noiseSigma = 0;  // grey levels of Gaussian noise, new in every frame
    double shutter = 0;     // share of a frame the shutter is open, centred on the frame's time
    int quality = 14;       // the encoder's constant rate factor

    std::array<ScenePoint, 4> cornersAt(std::int64_t frame) const {
        const PlaneHomography h = planeAt(double(frame));
        return {applyHomography(h, 0, 0), applyHomography(h, planeWidth, 0), applyHomography(h, planeWidth, planeHeight),
                applyHomography(h, 0, planeHeight)};
    }
    ScenePoint pointAt(std::int64_t frame, double u, double v) const { return applyHomography(planeAt(double(frame)), u, v); }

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
        const bool cut = cutAt && index >= *cutAt;
        // The shutter's sub-frame poses: the picture is their average.
        struct Pose {
            PlaneHomography inverse;
            double footprint = 1;
        };
        std::vector<Pose> poses;
        double x0 = width, y0 = height, x1 = 0, y1 = 0;
        if (!cut) {
            const int count = shutter > 0 ? 8 : 1;
            for (int k = 0; k < count; ++k) {
                const double t = double(index) + shutter * ((k + 0.5) / count - 0.5);
                const PlaneHomography h = planeAt(t);
                poses.push_back({inverted(h), 1 / std::sqrt(std::abs(localScale(h)))});
                for (const ScenePoint& c : {applyHomography(h, 0, 0), applyHomography(h, planeWidth, 0),
                                            applyHomography(h, planeWidth, planeHeight), applyHomography(h, 0, planeHeight)})
                    x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
            }
        }
        const std::optional<std::array<double, 2>> bar = occluderAt ? occluderAt(index) : std::nullopt;
        const ScenePicture* behind = cut ? otherShot.get() : backgroundPicture.get();
        const double cover = behind ? std::max(double(width) / behind->width(), double(height) / behind->height()) : 1;
        const double offsetX = behind ? (behind->width() * cover - width) / 2 : 0;
        const double offsetY = behind ? (behind->height() * cover - height) / 2 : 0;
        tbb::parallel_for(0, height, [&](int y) {
            std::uint8_t* row = b.row(0, y);
            for (int x = 0; x < width; ++x) {
                double back = 0;
                if (behind) {
                    back = behind->sample((x + 0.5 + offsetX) / cover, (y + 0.5 + offsetY) / cover, 1 / cover);
                } else {
                    // Fine noise, dimmer than the plane.
                    std::uint32_t h = std::uint32_t(x * 2654435761u) ^ std::uint32_t(y * 40503u + 977u);
                    h = (h ^ (h >> 15)) * 2246822519u;
                    back = 40 + double((h >> 24) & 63);
                }
                double value = back;
                if (!poses.empty() && x + 1 >= x0 && x <= x1 && y + 1 >= y0 && y <= y1) {
                    double sum = 0;
                    for (const Pose& pose : poses) {
                        const ScenePoint p = applyHomography(pose.inverse, x + 0.5, y + 0.5);
                        const bool on = p.x >= 0 && p.y >= 0 && p.x < planeWidth && p.y < planeHeight;
                        if (!on) sum += back;
                        else if (planePicture) sum += planePicture->sample(p.x, p.y, pose.footprint);
                        else sum += 60 + 0.7 * texture(p.x, p.y);
                    }
                    value = sum / double(poses.size());
                }
                if (bar && x >= (*bar)[0] && x < (*bar)[1]) value = occluderPicture ? barValue((*bar)[1], x, y) : 128;
                if (noiseSigma > 0) value += noiseSigma * gaussian(x, y, index);
                const auto v = std::uint8_t(std::clamp(std::lround(value), 0L, 255L));
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v;
                row[4 * x + 3] = 255;
            }
        });
        return b;
    }

    void write(const std::string& path, std::int64_t frames, int fps = 30) const {
        av::MovieWriterSettings s;
        s.width = width;
        s.height = height;
        s.frameDuration = av::MediaTime(1, fps);
        s.quality = quality;
        av::MovieSource source;
        source.frameCount = frames;
        source.frameAt = [this](std::int64_t i) { return frame(i); };
        av::writeMovie(path, s, source);
    }

private:
    double barValue(double right, int x, int y) const {
        const double k = double(occluderPicture->height()) / height;
        return occluderPicture->sample(occluderPicture->width() - (right - x - 0.5) * k, (y + 0.5) * k, k);
    }
    // Frame pixels per plane unit squared at the plane's centre (the Jacobian's determinant).
    double localScale(const PlaneHomography& h) const {
        const double u = planeWidth / 2, v = planeHeight / 2;
        const double w = h[6] * u + h[7] * v + h[8];
        const double X = (h[0] * u + h[1] * v + h[2]) / w, Y = (h[3] * u + h[4] * v + h[5]) / w;
        const double a = (h[0] - X * h[6]) / w, b = (h[1] - X * h[7]) / w;
        const double c = (h[3] - Y * h[6]) / w, d = (h[4] - Y * h[7]) / w;
        return a * d - b * c;
    }
    // A standard normal value that depends only on the pixel and the frame.
    static double gaussian(int x, int y, std::int64_t frame) {
        auto hash = [](std::uint64_t k) {
            k ^= k >> 33;
            k *= 0xff51afd7ed558ccdULL;
            k ^= k >> 33;
            k *= 0xc4ceb9fe1a85ec53ULL;
            return k ^ (k >> 33);
        };
        const std::uint64_t key = (std::uint64_t(frame) << 40) ^ (std::uint64_t(y) << 20) ^ std::uint64_t(x);
        const std::uint64_t h = hash(key);
        const double u1 = (double(h >> 40) + 1) / 16777217.0, u2 = double(h & 0xffffff) / 16777216.0;
        return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
};

// A frame size and a plane size, the plane still to be placed.
inline TrackingScene sceneOf(int width, int height, double planeWidth, double planeHeight) {
    TrackingScene scene;
    scene.width = width;
    scene.height = height;
    scene.planeWidth = planeWidth;
    scene.planeHeight = planeHeight;
    return scene;
}

// A plane translated along a smooth curve (and slightly scaled), the plane's origin at (x, y).
inline TrackingScene movingPatchScene(int width, int height, double side, std::int64_t frames) {
    TrackingScene scene = sceneOf(width, height, side, side);
    scene.planeAt = [=](double i) {
        const double t = i / double(std::max<std::int64_t>(frames - 1, 1));
        const double x = width * (0.2 + 0.45 * t) + width * 0.05 * std::sin(6.28 * t);
        const double y = height * (0.35 + 0.15 * std::sin(3.14 * t));
        const double s = 1 + 0.15 * t;
        return PlaneHomography{s, 0, x, 0, s, y, 0, 0, 1};
    };
    return scene;
}

// A plane seen in perspective that turns and recedes: its four corners move independently.
inline TrackingScene perspectivePlaneScene(int width, int height, std::int64_t frames) {
    TrackingScene scene = sceneOf(width, height, 160, 100);
    scene.planeAt = [=, pw = scene.planeWidth, ph = scene.planeHeight](double i) {
        const double t = i / double(std::max<std::int64_t>(frames - 1, 1));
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

// Where a picture plane stands in a frame: its centre (shares of the frame's width and height), its
// turn (radians, clockwise on screen), its size against its base size along its own two axes, and a
// perspective tilt (how much nearer the right, or the bottom, edge comes: 0.2 draws it about 20 %
// larger than the left, or top, one).
struct PlanePose {
    double x = 0.5;
    double y = 0.5;
    double angle = 0;
    double scaleX = 1;
    double scaleY = 1;
    double tiltX = 0;
    double tiltY = 0;
};

inline PlaneHomography multiplied(const PlaneHomography& a, const PlaneHomography& b) {
    PlaneHomography m{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < 3; ++k) m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return m;
}

// A planeWidth × planeHeight plane drawn `baseWidth` of the frame's width wide at scale 1, posed at
// every frame time by `pose`.
inline TrackingScene posedPlaneScene(int width, int height, double planeWidth, double planeHeight, double baseWidth,
                                     std::function<PlanePose(double frame)> pose) {
    TrackingScene scene = sceneOf(width, height, planeWidth, planeHeight);
    scene.planeAt = [=](double frame) {
        const PlanePose p = pose(frame);
        const double k = baseWidth * width / planeWidth;
        const double c = std::cos(p.angle), s = std::sin(p.angle);
        const PlaneHomography centred{1, 0, -planeWidth / 2, 0, 1, -planeHeight / 2, 0, 0, 1};
        const PlaneHomography tilt{1, 0, 0, 0, 1, 0, -p.tiltX / planeWidth, -p.tiltY / planeHeight, 1};
        const PlaneHomography placed{k * p.scaleX * c, -k * p.scaleY * s, p.x * width,
                                     k * p.scaleX * s, k * p.scaleY * c,  p.y * height, 0, 0, 1};
        return multiplied(placed, multiplied(tilt, centred));
    };
    return scene;
}

// Smooth value noise on a grid of `cell` pixels, as a picture: a texture unlike the plane's.
inline std::shared_ptr<const ScenePicture> valueNoisePicture(int width, int height, double cell) {
    std::vector<float> values(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                float(30 + 0.75 * TrackingScene::texture((x + 1000.5) * 6 / cell, (y + 700.5) * 6 / cell));
    return ScenePicture::fromValues(width, height, std::move(values));
}

// A bar passing in front of a plane: from frame `from` it slides in from the left over `share` of
// the plane, `step` of it a frame, holds that share for `held` frames and slides out again at the
// same pace, or on over all of the plane when `thenCoversAll` (a share of 1 stays). It shows
// `picture` (none: flat grey).
struct BarPass {
    double share = 0.5;
    double step = 1.0 / 6;
    std::int64_t from = 10;
    std::int64_t held = 10;
    std::shared_ptr<const ScenePicture> picture;
    bool thenCoversAll = false;

    double shareAt(std::int64_t frame) const {
        const auto ramp = std::int64_t(std::ceil(share / step - 1e-9));
        const std::int64_t in = frame - from + 1;
        if (in <= 0) return 0;
        if (in < ramp) return double(in) * step;
        if (share >= 1 || in <= ramp + held) return share;
        const double past = double(in - ramp - held) * step;
        return thenCoversAll ? std::min(1.0, share + past) : std::max(0.0, share - past);
    }
    // The first frame the plane is wholly covered; none when it never is.
    std::optional<std::int64_t> coveredFrom() const {
        for (std::int64_t i = from; i < from + 1000; ++i)
            if (shareAt(i) >= 1 - 1e-9) return i;
        return std::nullopt;
    }
};

// A planeWidth × planeHeight plane drawn `planeShare` of the frame wide and high, drifting right and
// down over the background, with a bar passing in front of it.
inline TrackingScene coveredPlaneScene(int width, int height, double planeWidth, double planeHeight, double planeShare,
                                       const BarPass& bar) {
    TrackingScene scene = sceneOf(width, height, planeWidth, planeHeight);
    const double kx = planeShare * width / planeWidth, ky = planeShare * height / planeHeight;
    const double x0 = 0.4 * width, y0 = (0.5 - planeShare / 2) * height;
    scene.planeAt = [=](double i) { return PlaneHomography{kx, 0, x0 + 1.5 * i, 0, ky, y0 + 0.4 * i, 0, 0, 1}; };
    scene.occluderAt = [=, w = planeShare * width](std::int64_t i) -> std::optional<std::array<double, 2>> {
        const double covered = bar.shareAt(i);
        if (covered <= 0) return std::nullopt;
        const double right = x0 + 1.5 * double(i) + covered * w + (covered >= 1 - 1e-9 ? 2 : 0);
        return std::array<double, 2>{right - 1.5 * w, right};
    };
    scene.occluderPicture = bar.picture;
    return scene;
}

}  // namespace kavri::testing
