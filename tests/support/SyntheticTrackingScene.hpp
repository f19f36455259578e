#pragma once
// Movies whose truth is known, for the trackers' tests and benchmarks: a textured plane (value
// noise or a photograph) moving over a background (fixed noise or another photograph) under a known
// homography per frame, optionally with motion blur, noise, a bar or another shape (flat grey or a
// picture) passing in front of it, or a cut to another shot.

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

// A convex shape passing in front of everything at one frame, in frame pixels: a bar, a disc, a
// hand. Its picture travels with it, the picture's (0, 0) at `origin`.
struct SceneCover {
    std::vector<ScenePoint> polygon;  // convex, either winding
    ScenePoint origin;

    bool contains(double x, double y) const {
        bool left = false, right = false;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const ScenePoint& a = polygon[i];
            const ScenePoint& b = polygon[(i + 1) % polygon.size()];
            const double c = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            left |= c < 0, right |= c > 0;
            if (left && right) return false;
        }
        return !polygon.empty();
    }
};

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
    // A shape in front of everything per frame (none: nothing), showing `coverPicture` at
    // `coverPictureScale` picture pixels a frame pixel, or flat at `coverGrey`.
    std::function<std::optional<SceneCover>(std::int64_t frame)> coverAt;
    std::shared_ptr<const ScenePicture> coverPicture;
    double coverPictureScale = 1;
    double coverGrey = 128;
    // Drawn on the plane, stretched over planeWidth × planeHeight; none: smooth value noise.
    std::shared_ptr<const ScenePicture> planePicture;
    // Fills the frame (cropped to its shape) behind the plane; none: fine noise that does not move.
    std::shared_ptr<const ScenePicture> backgroundPicture;
    // How far the background picture has moved in the frame by a frame time, in pixels, as a panning
    // camera moves it (none: it stays); `panWithCamera` moves the plane along with it.
    std::function<ScenePoint(double frame)> cameraAt;
    // From this frame on the shot changes to `otherShot` alone (filling the frame), without the plane.
    std::optional<std::int64_t> cutAt;
    std::shared_ptr<const ScenePicture> otherShot;
    // The light on everything per frame, a factor on the grey levels (none: 1).
    std::function<double(std::int64_t frame)> lightAt;
    double noiseSigma = 0;  // grey levels of Gaussian noise, new in every frame
    // The whole frame out of focus per frame: a Gaussian blur of this sigma in pixels, before the
    // noise (none or 0: sharp).
    std::function<double(std::int64_t frame)> focusBlurAt;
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
        const std::optional<SceneCover> shape = coverAt ? coverAt(index) : std::nullopt;
        double sx0 = 0, sy0 = 0, sx1 = -1, sy1 = -1;
        if (shape && !shape->polygon.empty()) {
            sx0 = sx1 = shape->polygon.front().x, sy0 = sy1 = shape->polygon.front().y;
            for (const ScenePoint& p : shape->polygon)
                sx0 = std::min(sx0, p.x), sy0 = std::min(sy0, p.y), sx1 = std::max(sx1, p.x), sy1 = std::max(sy1, p.y);
        }
        const double light = lightAt ? lightAt(index) : 1;
        const ScenePicture* behind = cut ? otherShot.get() : backgroundPicture.get();
        const double cover = behind ? std::max(double(width) / behind->width(), double(height) / behind->height()) : 1;
        const double offsetX = behind ? (behind->width() * cover - width) / 2 : 0;
        const double offsetY = behind ? (behind->height() * cover - height) / 2 : 0;
        const ScenePoint camera = cameraAt && !cut ? cameraAt(double(index)) : ScenePoint{0, 0};
        std::vector<double> values(std::size_t(width) * std::size_t(height));
        tbb::parallel_for(0, height, [&](int y) {
            for (int x = 0; x < width; ++x) {
                double back = 0;
                if (behind) {
                    back = behind->sample((x + 0.5 + offsetX - camera.x) / cover, (y + 0.5 + offsetY - camera.y) / cover, 1 / cover);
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
                const double cx = x + 0.5, cy = y + 0.5;
                if (shape && cx >= sx0 && cx <= sx1 && cy >= sy0 && cy <= sy1 && shape->contains(cx, cy))
                    value = coverPicture ? coverPicture->sample((cx - shape->origin.x) * coverPictureScale,
                                                                (cy - shape->origin.y) * coverPictureScale, coverPictureScale)
                                         : coverGrey;
                values[std::size_t(y) * std::size_t(width) + std::size_t(x)] = value * light;
            }
        });
        if (const double sigma = focusBlurAt ? focusBlurAt(index) : 0; sigma > 0) blurred(values, sigma);
        tbb::parallel_for(0, height, [&](int y) {
            std::uint8_t* row = b.row(0, y);
            for (int x = 0; x < width; ++x) {
                double value = values[std::size_t(y) * std::size_t(width) + std::size_t(x)];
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
    // A Gaussian blur of the picture, as three box blurs each way (edges held).
    void blurred(std::vector<double>& v, double sigma) const {
        const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
        int lower = int(std::floor(ideal));
        if (lower % 2 == 0) --lower;
        const int wide = int(std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
        std::vector<double> line;
        auto pass = [&](int radius, bool across) {
            const int n = across ? width : height, lines = across ? height : width;
            line.resize(std::size_t(n));
            for (int l = 0; l < lines; ++l) {
                auto at = [&](int k) -> double& {
                    const int c = std::clamp(k, 0, n - 1);
                    return across ? v[std::size_t(l) * std::size_t(width) + std::size_t(c)]
                                  : v[std::size_t(c) * std::size_t(width) + std::size_t(l)];
                };
                double sum = 0;
                for (int k = -radius - 1; k < radius; ++k) sum += at(k);
                for (int k = 0; k < n; ++k) {
                    sum += at(k + radius) - at(k - radius - 1);
                    line[std::size_t(k)] = sum / (2 * radius + 1);
                }
                for (int k = 0; k < n; ++k) at(k) = line[std::size_t(k)];
            }
        };
        for (int i = 0; i < 3; ++i) {
            const int radius = ((i < wide ? lower : lower + 2) - 1) / 2;
            pass(radius, true);
            pass(radius, false);
        }
    }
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

// A picture whose pattern repeats: the tile × tile square at the centre of `source`, laid side by
// side over width × height.
inline std::shared_ptr<const ScenePicture> tiledPicture(const ScenePicture& source, int tile, int width, int height) {
    const ScenePicture::Level& l = source.levels.front();
    const int x0 = (l.width - tile) / 2, y0 = (l.height - tile) / 2;
    std::vector<float> values(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(l.at(x0 + x % tile, y0 + y % tile));
    return ScenePicture::fromValues(width, height, std::move(values));
}

// The width × height part of `source` at (atX, atY), each a share of the room the part leaves
// (0: its left or top edge, 1: its right or bottom one).
inline std::shared_ptr<const ScenePicture> croppedPicture(const ScenePicture& source, double atX, double atY, int width, int height) {
    const ScenePicture::Level& l = source.levels.front();
    const int x0 = int((l.width - width) * atX), y0 = int((l.height - height) * atY);
    std::vector<float> values(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) values[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(l.at(x0 + x, y0 + y));
    return ScenePicture::fromValues(width, height, std::move(values));
}

// The widest 16:9 part of `source` at (atX, atY), as `croppedPicture` places it: a frame's shape cut
// from a photograph of another.
inline std::shared_ptr<const ScenePicture> frameShapedPicture(const ScenePicture& source, double atX, double atY) {
    const int w = source.levels.front().width, h = source.levels.front().height;
    const int width = w * 9 / 16 <= h ? w : h * 16 / 9;
    return croppedPicture(source, atX, atY, width, width * 9 / 16);
}

// The picture mirrored left to right.
inline std::shared_ptr<const ScenePicture> mirroredPicture(const ScenePicture& source) {
    const ScenePicture::Level& l = source.levels.front();
    std::vector<float> values(l.values.size());
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            values[std::size_t(y) * std::size_t(l.width) + std::size_t(x)] = float(l.at(l.width - 1 - x, y));
    return ScenePicture::fromValues(l.width, l.height, std::move(values));
}

// `source` with a flat mat of grey `grey` round its middle, `mat` of its width and of its height wide
// on each side (a print in a wide frame, a screen in its bezel): all its texture lies in the middle.
inline std::shared_ptr<const ScenePicture> mattedPicture(const ScenePicture& source, double mat, float grey) {
    const ScenePicture::Level& l = source.levels.front();
    const int mx = int(std::lround(mat * l.width)), my = int(std::lround(mat * l.height));
    std::vector<float> values(l.values.size(), grey);
    for (int y = my; y < l.height - my; ++y)
        for (int x = mx; x < l.width - mx; ++x) values[std::size_t(y) * std::size_t(l.width) + std::size_t(x)] = float(l.at(x, y));
    return ScenePicture::fromValues(l.width, l.height, std::move(values));
}

// `source` flat grey `grey` but for a band through its middle, `share` of its height wide and running
// across it (or of its width, running down it): all its texture lies along that band. With `grain`,
// the grey beyond the band carries waves of that many grey levels running down the picture, wavering
// slowly (no corner a feature could hold on to, yet no flat area): a wooden board with things along it.
inline std::shared_ptr<const ScenePicture> bandedPicture(const ScenePicture& source, double share, bool down, float grey,
                                                         double grain = 0) {
    const ScenePicture::Level& l = source.levels.front();
    std::vector<float> values(l.values.size(), grey);
    constexpr double tau = 6.283185307179586;
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const double across = down ? (x + 0.5) / l.width : (y + 0.5) / l.height;
            float& value = values[std::size_t(y) * std::size_t(l.width) + std::size_t(x)];
            if (std::abs(across - 0.5) < share / 2) value = float(l.at(x, y));
            else if (grain != 0) value = float(grey + grain * std::sin(tau * x / 23 + 1.3 * std::sin(tau * y / 61)));
        }
    return ScenePicture::fromValues(l.width, l.height, std::move(values));
}

// `source` kept on the side of it from its left (or top) edge, `share` of its width (or height)
// wide, and softly shaded beyond it (slow waves of grey round `grey`, shaded but without a corner a
// feature could hold on to): a poster whose features all lie on part of it.
inline std::shared_ptr<const ScenePicture> partlyTexturedPicture(const ScenePicture& source, double share,
                                                                    bool fromTheLeft, float grey) {
    const ScenePicture::Level& l = source.levels.front();
    std::vector<float> values(l.values.size());
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const double along = fromTheLeft ? (x + 0.5) / l.width : (y + 0.5) / l.height;
            const double shade = 14 * std::sin(6.283185307179586 * x / (0.3 * l.width)) + 10 * std::cos(6.283185307179586 * y / (0.4 * l.height));
            values[std::size_t(y) * std::size_t(l.width) + std::size_t(x)] = along < share ? float(l.at(x, y)) : float(grey + shade);
        }
    return ScenePicture::fromValues(l.width, l.height, std::move(values));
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

// A shape passing in front of a plane, drawn into a scene by passCoverOver: from frame `from` it
// hides `step` more of the plane a frame up to `share`, holds that for `held` frames (for good when
// negative) and gives it up again at the same pace. It comes as a bar from the left or from the top
// (half as wide, or as high, again as the plane's box, as long as the frame), as a hand-sized ellipse
// that moves and turns with the plane, or as a disc wider than the plane.
//
// A crossing pass is a pole (from the left) or a bar (from the top) of a fixed size, as much of the
// plane's box as `share` of it, that crosses the whole box at an even pace from frame `from`, lying
// wholly over it for `held` frames.
struct CoverPass {
    enum class Path { fromTheLeft, fromTheTop, withThePlane, disc };
    Path path = Path::fromTheLeft;
    double share = 0.5;
    std::int64_t from = 10;
    std::int64_t held = 10;
    double step = 1.0 / 6;
    bool crosses = false;

    // The frames a crossing takes, from touching the box to leaving it.
    double crossingFrames() const { return double(held) * (1 + share) / (1 - share); }

    double shareAt(std::int64_t frame) const {
        if (frame < from) return 0;
        const auto ramp = std::int64_t(std::ceil(share / step - 1e-9));
        const std::int64_t in = frame - from + 1;
        if (in < ramp) return std::min(share, double(in) * step);
        if (held < 0 || in <= ramp + held) return share;
        return std::max(0.0, share - double(in - ramp - held) * step);
    }
    // The first frame the plane is wholly hidden; none when it never is.
    std::optional<std::int64_t> coveredFrom() const {
        for (std::int64_t i = from; i < from + 1000; ++i)
            if (shareAt(i) >= 1 - 1e-9) return i;
        return std::nullopt;
    }
};

// Films the scene with a camera that pans by `camera` (pixels by a frame time): the background and
// the plane move together.
inline void panWithCamera(TrackingScene& scene, std::function<ScenePoint(double frame)> camera) {
    const auto plane = scene.planeAt;
    scene.planeAt = [plane, camera](double f) {
        const ScenePoint c = camera(f);
        return multiplied(PlaneHomography{1, 0, c.x, 0, 1, c.y, 0, 0, 1}, plane(f));
    };
    scene.cameraAt = std::move(camera);
}

// The box around the plane at a frame: x0, y0, x1, y1.
inline std::array<double, 4> planeBoxAt(const TrackingScene& s, std::int64_t frame) {
    const auto q = s.cornersAt(frame);
    double x0 = q[0].x, x1 = x0, y0 = q[0].y, y1 = y0;
    for (const ScenePoint& p : q) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    return {x0, y0, x1, y1};
}

// The share of the plane a shape hides at a frame, on a grid of points over the plane.
inline double hiddenShare(const TrackingScene& s, std::int64_t frame, const SceneCover& cover) {
    int hidden = 0;
    constexpr int kGrid = 40;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const ScenePoint p = s.pointAt(frame, (i + 0.5) / kGrid * s.planeWidth, (j + 0.5) / kGrid * s.planeHeight);
            hidden += cover.contains(p.x, p.y);
        }
    return double(hidden) / (kGrid * kGrid);
}

// Where the pass's shape stands at a frame to hide `share` of the plane.
inline SceneCover coverShapeAt(const TrackingScene& s, CoverPass::Path path, std::int64_t frame, double share) {
    constexpr double kPi = 3.141592653589793;
    const auto b = planeBoxAt(s, frame);
    const double r = 0.62 * std::hypot(b[2] - b[0], b[3] - b[1]);
    auto rectangle = [](double x0, double y0, double x1, double y1) {
        return SceneCover{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {x0, y0}};
    };
    // The shape at a position along its path (further on hides more), and that path's ends.
    auto shape = [&](double at) {
        SceneCover c;
        switch (path) {
        case CoverPass::Path::fromTheLeft: return rectangle(at - 1.5 * (b[2] - b[0]), -10, at, s.height + 10);
        case CoverPass::Path::fromTheTop: return rectangle(-10, at - 1.5 * (b[3] - b[1]), s.width + 10, at);
        case CoverPass::Path::withThePlane: {
            const double a = 0.45 * s.planeWidth, h = 0.6 * s.planeHeight, v = 0.5 * s.planeHeight;
            for (int k = 0; k < 40; ++k)
                c.polygon.push_back(s.pointAt(frame, at + a * std::cos(2 * kPi * k / 40), v + h * std::sin(2 * kPi * k / 40)));
            c.origin = s.pointAt(frame, at - a, v - h);
            return c;
        }
        case CoverPass::Path::disc: {
            const double y = (b[1] + b[3]) / 2;
            for (int k = 0; k < 48; ++k) c.polygon.push_back({at + r * std::cos(2 * kPi * k / 48), y + r * std::sin(2 * kPi * k / 48)});
            c.origin = {at - r, y - r};
            return c;
        }
        }
        return c;
    };
    double lo = 0, hi = 0;
    switch (path) {
    case CoverPass::Path::fromTheLeft: lo = b[0] - 1, hi = b[2] + 1; break;
    case CoverPass::Path::fromTheTop: lo = b[1] - 1, hi = b[3] + 1; break;
    case CoverPass::Path::withThePlane: lo = -0.46 * s.planeWidth, hi = 0.5 * s.planeWidth; break;
    case CoverPass::Path::disc: lo = b[0] - r - 1, hi = (b[0] + b[2]) / 2; break;
    }
    for (int k = 0; k < 40; ++k) {
        const double mid = (lo + hi) / 2;
        (hiddenShare(s, frame, shape(mid)) < share - 1e-9 ? lo : hi) = mid;
    }
    return shape(hi + (share >= 1 ? 3 : 0));
}

// Draws the pass into the scene (whose plane must already be placed), showing `picture` carried
// with the shape and scaled to the frame's height, or flat at `grey`.
inline void passCoverOver(TrackingScene& scene, const CoverPass& pass, std::shared_ptr<const ScenePicture> picture,
                          double grey = 128) {
    const TrackingScene plain = scene;
    scene.coverAt = [plain, pass](std::int64_t i) -> std::optional<SceneCover> {
        if (pass.crosses) {
            const double u = double(i - pass.from) / pass.crossingFrames();
            if (u < 0 || u > 1) return std::nullopt;
            const auto b = planeBoxAt(plain, i);
            const bool across = pass.path == CoverPass::Path::fromTheLeft;
            const double lo = across ? b[0] : b[1], side = across ? b[2] - b[0] : b[3] - b[1];
            const double size = pass.share * side, at = lo - size + u * (side + size);
            return across ? SceneCover{{{at, -10.0}, {at + size, -10.0}, {at + size, plain.height + 10.0}, {at, plain.height + 10.0}}, {at, 0}}
                          : SceneCover{{{-10.0, at}, {plain.width + 10.0, at}, {plain.width + 10.0, at + size}, {-10.0, at + size}}, {0, at}};
        }
        const double share = pass.shareAt(i);
        if (share <= 0) return std::nullopt;
        return coverShapeAt(plain, pass.path, i, share);
    };
    scene.coverPictureScale = picture ? double(picture->height()) / scene.height : 1;
    scene.coverPicture = std::move(picture);
    scene.coverGrey = grey;
}

// A poster as users film one: a photograph (graffiti) a fifth of the frame wide and high, drifting
// right and down while it turns by a sixth of a right angle and grows by a twentieth over `frames`
// frames, over another photograph (aloe leaves), with sensor noise. Its pictures are missing when
// the opencv-doc sample photographs are.
inline TrackingScene driftingPosterScene(int width, int height, std::int64_t frames) {
    const auto poster = ScenePicture::fromFile(kScenePlanePhoto);
    const double pw = poster ? poster->width() : 800, ph = pw * height / width;
    TrackingScene scene = posedPlaneScene(width, height, pw, ph, 0.2, [frames](double f) {
        const double t = f / double(std::max<std::int64_t>(frames - 1, 1));
        PlanePose p;
        p.x = 0.42 + 0.06 * t;
        p.y = 0.5 + 0.02 * t;
        p.angle = 0.26 * t;
        p.scaleX = p.scaleY = 1 + 0.05 * t;
        return p;
    });
    scene.planePicture = poster;
    scene.backgroundPicture = ScenePicture::fromFile(kSceneBackgroundPhoto);
    scene.noiseSigma = 2;
    scene.quality = 18;
    return scene;
}

// Where a pinhole camera whose focal length is 2000 px at 1080p sees the plane (pw × ph) of a poster
// standing at (ox, oy) of the frame and turned `turn` radians out of the picture's plane about its own
// vertical (or horizontal) axis, its right (or bottom) edge going away.
inline PlaneHomography turnedPlane(int width, int height, double pw, double ph, double turn, bool aboutVertical, double ox, double oy) {
    const double f = 2000.0 * height / 1080;
    // A plane point (a, b) a pixel a unit about the poster's centre, at depth f: its turned place
    // R (a, b, 0) with R's first two columns (cos, 0, sin) and (0, 1, 0) (or (1, 0, 0) and (0, cos,
    // sin)), seen at o + f (x, y) / (f + z).
    const double c = std::cos(turn), s = std::sin(turn), k = 0.2 * width / pw;
    const double r1[3] = {aboutVertical ? c : 1, 0, aboutVertical ? s : 0};
    const double r2[3] = {0, aboutVertical ? 1 : c, aboutVertical ? 0 : s};
    const PlaneHomography seen{r1[0] + ox * r1[2] / f, r2[0] + ox * r2[2] / f, ox,
                               r1[1] + oy * r1[2] / f, r2[1] + oy * r2[2] / f, oy,
                               r1[2] / f,              r2[2] / f,              1};
    const PlaneHomography placed{k, 0, -k * pw / 2, 0, k, -k * ph / 2, 0, 0, 1};
    return multiplied(seen, placed);
}

// The drifting poster's photograph seen as `turnedPlane` has it, its turn (radians) and its place on
// the frame (x, y) at the share t of the clip (0 to 1) given by `at`.
template <class TurnAndPlace>
inline TrackingScene turnedPosterScene(int width, int height, std::int64_t frames, bool aboutVertical, TurnAndPlace at) {
    TrackingScene scene = driftingPosterScene(width, height, frames);
    const double pw = scene.planeWidth, ph = scene.planeHeight;
    scene.planeAt = [=](double i) {
        const std::array<double, 3> p = at(std::clamp(i / double(std::max<std::int64_t>(frames - 1, 1)), 0.0, 1.0));
        return turnedPlane(width, height, pw, ph, p[0], aboutVertical, p[1], p[2]);
    };
    return scene;
}

// The drifting poster's photograph standing at the frame's centre and turning out of the picture's
// plane about its own vertical (or horizontal) axis, seen by a pinhole camera whose focal length is
// 2000 px at 1080p: facing the camera on the first frame and turned `degrees` on the last (its right,
// or bottom, edge going away), easing in and out. Its outline becomes a trapezoid.
inline TrackingScene turningPosterScene(int width, int height, std::int64_t frames, double degrees, bool aboutVertical) {
    constexpr double pi = 3.141592653589793;
    return turnedPosterScene(width, height, frames, aboutVertical, [=](double t) {
        return std::array<double, 3>{degrees * pi / 180 * (1 - std::cos(pi * t)) / 2, width / 2.0, height / 2.0};
    });
}

// The same poster turning to `degrees` by the middle frame and back to facing the camera by the
// last, easing in and out each way, while it drifts from 45 % of the frame's width by 4 % of it and
// up by 3 % of its height.
inline TrackingScene turningAndBackPosterScene(int width, int height, std::int64_t frames, double degrees, bool aboutVertical) {
    constexpr double pi = 3.141592653589793;
    return turnedPosterScene(width, height, frames, aboutVertical, [=](double t) {
        const double u = t < 0.5 ? 2 * t : 2 * (1 - t);
        return std::array<double, 3>{degrees * pi / 180 * (1 - std::cos(pi * u)) / 2, width * (0.45 + 0.04 * t),
                                     height * (0.5 - 0.03 * t)};
    });
}

// The grey of the nearest of the points `at` (x, y, grey) at every pixel: flat areas with sharp borders.
inline std::vector<float> nearestAreaGreys(int width, int height, const std::vector<std::array<double, 3>>& at) {
    std::vector<float> values(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::size_t nearest = 0;
            for (std::size_t k = 1; k < at.size(); ++k)
                if (std::hypot(x - at[k][0], y - at[k][1]) < std::hypot(x - at[nearest][0], y - at[nearest][1])) nearest = k;
            values[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(at[nearest][2]);
        }
    return values;
}

// A poster of `areas` large flat areas of distinct grey (the cells round points spread over it)
// with sharp borders between them, softened by a pixel: few corners, all its texture in its borders.
inline std::shared_ptr<const ScenePicture> flatAreasPicture(int width, int height, int areas, std::uint32_t seed) {
    std::vector<std::array<double, 3>> at;  // x, y, grey
    std::uint32_t h = seed;
    auto next = [&h] { return double((h = h * 1664525u + 1013904223u) >> 8) / double(1u << 24); };
    for (int k = 0; k < areas; ++k) at.push_back({next() * width, next() * height, 40 + 180.0 * k / std::max(areas - 1, 1)});
    const std::vector<float> sharp = nearestAreaGreys(width, height, at);
    std::vector<float> values(sharp.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int v = -1; v <= 1; ++v)
                for (int u = -1; u <= 1; ++u)
                    sum += sharp[std::size_t(std::clamp(y + v, 0, height - 1)) * std::size_t(width) + std::size_t(std::clamp(x + u, 0, width - 1))];
            values[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(sum / 9);
        }
    return ScenePicture::fromValues(width, height, std::move(values));
}

// A poster of `areas` flat areas like flatAreasPicture's, their greys spread unevenly (each up to 15
// levels off the even spread, in a shuffled order) so that neighbouring areas may differ little, with
// sharp borders.
inline std::shared_ptr<const ScenePicture> unevenFlatAreasPicture(int width, int height, int areas, std::uint32_t seed) {
    std::vector<std::array<double, 3>> at;  // x, y, grey
    std::uint32_t h = seed;
    auto next = [&h] { return double((h = h * 1664525u + 1013904223u) >> 8) / double(1u << 24); };
    for (int k = 0; k < areas; ++k)
        at.push_back({next() * width, next() * height, 40 + 180.0 * k / std::max(areas - 1, 1) + 30 * (next() - 0.5)});
    for (int k = areas - 1; k > 0; --k) std::swap(at[std::size_t(k)][2], at[std::size_t(int(next() * (k + 1)))][2]);
    return ScenePicture::fromValues(width, height, nearestAreaGreys(width, height, at));
}

// Such a poster a fifth of the frame wide at 1080p, turning slowly (0.15 degrees a frame) and
// drifting right over a photograph (aloe leaves), with sensor noise.
inline TrackingScene flatPosterScene(std::int64_t frames, int areas, std::uint32_t seed) {
    constexpr double kTurn = 0.15 * 3.14159265358979 / 180;
    TrackingScene scene = posedPlaneScene(1920, 1080, 480, 320, 0.2, [frames](double f) {
        const double t = f / double(std::max<std::int64_t>(frames - 1, 1));
        return PlanePose{.x = 0.44 + 0.06 * t, .y = 0.5 + 0.02 * std::sin(6.28318530717959 * t), .angle = kTurn * f};
    });
    scene.planePicture = flatAreasPicture(480, 320, areas, seed);
    scene.backgroundPicture = ScenePicture::fromFile(kSceneBackgroundPhoto);
    scene.noiseSigma = 2;
    scene.quality = 18;
    return scene;
}

// The drifting poster with its picture cut down to the square at its centre an eighth of it wide,
// repeated: at 1080p the pattern repeats every 48 px.
inline TrackingScene repeatingPosterScene(std::int64_t frames) {
    TrackingScene scene = driftingPosterScene(1920, 1080, frames);
    if (scene.planePicture)
        scene.planePicture = tiledPicture(*scene.planePicture, int(scene.planeWidth / 8), int(scene.planeWidth),
                                          int(std::ceil(scene.planeHeight)));
    return scene;
}

// The drifting poster drawn `share` of the frame wide, its picture's middle square repeated
// `repeats` times across it, drifting `pace` times as far.
inline TrackingScene tiledPosterScene(std::int64_t frames, double share, int repeats, double pace) {
    TrackingScene scene = driftingPosterScene(1920, 1080, frames);
    const double w = scene.planeWidth, h = scene.planeHeight;
    scene.planeAt = posedPlaneScene(1920, 1080, w, h, share, [frames, pace](double f) {
                        const double t = f / double(std::max<std::int64_t>(frames - 1, 1));
                        return PlanePose{.x = 0.42 + 0.06 * pace * t, .y = 0.5 + 0.02 * pace * t, .angle = 0.26 * t,
                                         .scaleX = 1 + 0.05 * t, .scaleY = 1 + 0.05 * t};
                    }).planeAt;
    if (scene.planePicture) scene.planePicture = tiledPicture(*scene.planePicture, int(w / repeats), int(w), int(std::ceil(h)));
    return scene;
}

// The light on everything going evenly from `from` to `to` over `frames` frames.
inline std::function<void(TrackingScene&)> changingLight(double from, double to, std::int64_t frames) {
    return [=](TrackingScene& s) {
        s.lightAt = [=](std::int64_t i) { return from + (to - from) * double(i) / double(std::max<std::int64_t>(frames - 1, 1)); };
    };
}

// Draws the pass into the scene showing the plane's own picture (mirrored, or as it is) at the
// plane's scale, as a look-alike in front of it.
inline void passLookAlikeCoverOver(TrackingScene& scene, const CoverPass& pass, bool mirrored) {
    if (!scene.planePicture) return;
    passCoverOver(scene, pass, mirrored ? mirroredPicture(*scene.planePicture) : scene.planePicture);
    const auto c = scene.cornersAt(0);
    scene.coverPictureScale = scene.planeWidth / std::hypot(c[1].x - c[0].x, c[1].y - c[0].y);
}

}  // namespace kavri::testing
