#pragma once
// Clips for the tracker bench, drawn apart from the tests' scenes and from other photographs, so
// that what the trackers are tuned on is not what they are measured on: a poster (a photograph or a
// pattern made here) placed on a background photograph by a known homography per frame, drawn with
// OpenCV's warps, with something in front of it, a change of light, a cut, and sensor noise.

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AV/MovieWriter.hpp"
#include "Platform/AV/PixelBuffer.hpp"

namespace kavri::bench {

inline constexpr double kClipPi = 3.141592653589793;

// A grey photograph of the opencv-doc samples as floats; the program ends when it is missing.
inline cv::Mat photograph(const std::string& name) {
    const std::string path = "/usr/share/doc/opencv-doc/examples/data/" + name;
    const cv::Mat grey = cv::imread(path, cv::IMREAD_GRAYSCALE);
    if (grey.empty()) {
        std::fprintf(stderr, "the sample photograph %s is missing (Debian package opencv-doc)\n", path.c_str());
        std::exit(1);
    }
    cv::Mat f;
    grey.convertTo(f, CV_32F);
    return f;
}

// Where the poster stands: its centre (shares of the frame), its turn (radians, clockwise on
// screen), its size against its base width, a perspective tilt of its right edge, and how far it
// has turned out of the picture's plane about its vertical and its horizontal axis (radians, seen
// through the clip's pinhole camera; the right or the bottom edge goes away for positive turns).
struct PosterPose {
    double x = 0.5, y = 0.5, angle = 0, scale = 1, tilt = 0, yaw = 0, pitch = 0;
};

// What passes in front: a convex polygon (frame pixels) showing a picture carried by a map from the
// picture's pixels to the frame, or flat grey.
struct ClipCover {
    std::vector<cv::Point2f> polygon;
    cv::Matx33d pictureToFrame = cv::Matx33d::eye();
};

struct HeldOutClip {
    int width = 1920, height = 1080;
    cv::Mat poster;             // CV_32F
    double baseWidth = 0.2;     // the poster's width at scale 1, a share of the frame's
    std::function<PosterPose(double frame)> pose;
    cv::Mat background;         // CV_32F, any size: scaled to fill the frame
    std::function<std::optional<ClipCover>(std::int64_t frame)> coverAt;
    cv::Mat coverPicture;       // CV_32F; empty: flat grey
    double coverGrey = 120;
    std::function<double(std::int64_t frame)> lightAt;
    // A spotlight at a frame: its centre in frame pixels, its radius (where it has fallen to 61 %)
    // and how much it brightens at its centre (none: no spotlight).
    struct Spot {
        cv::Point2d centre;
        double radius = 100;
        double gain = 0.5;
    };
    std::function<std::optional<Spot>(std::int64_t frame)> spotAt;
    std::optional<std::int64_t> cutAt;
    cv::Mat otherShot;
    double noise = 2;
    // The pinhole camera's focal length in frame pixels, its principal point the frame's centre; the
    // poster's centre stands at this depth, so that one poster unit there is one frame pixel.
    double focal = 2000;
    // The whole frame out of focus: a Gaussian blur of this sigma in frame pixels (none or 0: sharp).
    std::function<double(std::int64_t frame)> blurAt;
    // The region followed, in poster pixels (empty: the whole poster), such as one tile of a wall.
    cv::Rect2d part;

    // Poster pixels → frame pixels at a frame.
    cv::Matx33d posterAt(double frame) const {
        const PosterPose p = pose(frame);
        const double k = baseWidth * width / poster.cols * p.scale;
        const double c = std::cos(p.angle), s = std::sin(p.angle);
        const cv::Matx33d centred(1, 0, -poster.cols / 2.0, 0, 1, -poster.rows / 2.0, 0, 0, 1);
        const cv::Matx33d tilt(1, 0, 0, 0, 1, 0, -p.tilt / poster.cols, 0, 1);
        const cv::Matx33d turned(k * c, -k * s, 0, k * s, k * c, 0, 0, 0, 1);
        // The poster's plane turned by R = R_y(-yaw) R_x(pitch) about its centre C, and seen by the
        // camera: x = o + f (C - o + R (a, b, 0)) / (f + r3 . (a, b)), every row divided by f.
        const double cy = std::cos(p.yaw), sy = std::sin(p.yaw), cp = std::cos(p.pitch), sp = std::sin(p.pitch);
        const cv::Vec3d r1(cy, 0, sy), r2(-sy * sp, cp, cy * sp);  // R's first two columns
        const double ox = width / 2.0, oy = height / 2.0, f = focal;
        const cv::Matx33d seen(r1[0] + ox * r1[2] / f, r2[0] + ox * r2[2] / f, p.x * width,
                               r1[1] + oy * r1[2] / f, r2[1] + oy * r2[2] / f, p.y * height,
                               r1[2] / f, r2[2] / f, 1);
        return seen * turned * tilt * centred;
    }
    cv::Point2d place(std::int64_t frame, double u, double v) const {
        const cv::Matx33d h = posterAt(double(frame));
        const cv::Vec3d q = h * cv::Vec3d(u, v, 1);
        return {q[0] / q[2], q[1] / q[2]};
    }
    cv::Rect2d region() const { return part.area() > 0 ? part : cv::Rect2d(0, 0, poster.cols, poster.rows); }
    std::array<cv::Point2d, 4> corners(std::int64_t frame) const {
        const cv::Rect2d r = region();
        return {place(frame, r.x, r.y), place(frame, r.x + r.width, r.y), place(frame, r.x + r.width, r.y + r.height),
                place(frame, r.x, r.y + r.height)};
    }
    cv::Point2d centre(std::int64_t frame) const {
        const cv::Rect2d r = region();
        return place(frame, r.x + r.width / 2, r.y + r.height / 2);
    }
    // x0, y0, x1, y1 of the box around the poster.
    std::array<double, 4> box(std::int64_t frame) const {
        const auto q = corners(frame);
        std::array<double, 4> b{q[0].x, q[0].y, q[0].x, q[0].y};
        for (const cv::Point2d& p : q) b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
        return b;
    }

    cv::Mat frame(std::int64_t i) const {
        const cv::Size size(width, height);
        cv::Mat out;
        const bool cut = cutAt && i >= *cutAt;
        filled(cut ? otherShot : background, out);
        if (!cut) {
            // Drawn from a copy of the poster shrunk near its size in the frame, so that it does not alias.
            const cv::Matx33d h = posterAt(double(i));
            const double shown = std::sqrt(std::abs(cv::determinant(h.get_minor<2, 2>(0, 0))));
            cv::Mat source = poster;
            double shrink = 1;
            while (shown * shrink < 0.5 && source.cols > 8) {
                cv::pyrDown(source, source);
                shrink *= 2;
            }
            const cv::Matx33d scaled = h * cv::Matx33d(shrink, 0, 0, 0, shrink, 0, 0, 0, 1);
            cv::warpPerspective(source, out, cv::Mat(scaled), size, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        }
        if (std::optional<ClipCover> c = coverAt ? coverAt(i) : std::nullopt; c && c->polygon.size() >= 3) {
            cv::Mat mask = cv::Mat::zeros(size, CV_8U);
            std::vector<cv::Point> poly;
            for (const cv::Point2f& p : c->polygon) poly.emplace_back(int(std::lround(p.x * 16)), int(std::lround(p.y * 16)));
            cv::fillConvexPoly(mask, poly, cv::Scalar(255), cv::LINE_AA, 4);
            cv::Mat shown(size, CV_32F, cv::Scalar(coverGrey));
            if (!coverPicture.empty())
                cv::warpPerspective(coverPicture, shown, cv::Mat(c->pictureToFrame), size, cv::INTER_LINEAR, cv::BORDER_REFLECT);
            cv::Mat alpha;
            mask.convertTo(alpha, CV_32F, 1 / 255.0);
            out = out.mul(1 - alpha) + shown.mul(alpha);
        }
        if (lightAt) out *= lightAt(i);
        if (std::optional<Spot> spot = spotAt ? spotAt(i) : std::nullopt) {
            cv::Mat lit(size, CV_32F);
            for (int y = 0; y < size.height; ++y) {
                float* row = lit.ptr<float>(y);
                for (int x = 0; x < size.width; ++x) {
                    const double dx = x + 0.5 - spot->centre.x, dy = y + 0.5 - spot->centre.y;
                    row[x] = float(1 + spot->gain * std::exp(-(dx * dx + dy * dy) / (2 * spot->radius * spot->radius)));
                }
            }
            out = out.mul(lit);
        }
        if (const double sigma = blurAt ? blurAt(i) : 0; sigma > 0.05) cv::GaussianBlur(out, out, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
        if (noise > 0) {
            cv::Mat n(size, CV_32F);
            cv::RNG rng(std::uint64_t(0x9e3779b97f4a7c15ULL ^ std::uint64_t(i)));
            rng.fill(n, cv::RNG::NORMAL, 0, noise);
            out += n;
        }
        cv::Mat bytes;
        out.convertTo(bytes, CV_8U);
        return bytes;
    }

    void write(const std::string& path, std::int64_t frames, int fps) const {
        av::MovieWriterSettings s;
        s.width = width;
        s.height = height;
        s.frameDuration = av::MediaTime(1, fps);
        s.quality = 18;
        av::MovieSource source;
        source.frameCount = frames;
        source.frameAt = [this](std::int64_t i) {
            const cv::Mat grey = frame(i);
            av::PixelBuffer b(width, height, av::PixelFormat::bgra8, av::ColorTags::rec709());
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* g = grey.ptr<std::uint8_t>(y);
                std::uint8_t* row = b.row(0, y);
                for (int x = 0; x < width; ++x) row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = g[x], row[4 * x + 3] = 255;
            }
            return b;
        };
        av::writeMovie(path, s, source);
    }

private:
    void filled(const cv::Mat& picture, cv::Mat& out) const {
        const double k = std::max(double(width) / picture.cols, double(height) / picture.rows);
        cv::Mat big;
        cv::resize(picture, big, cv::Size(), k, k, k < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
        out = big(cv::Rect((big.cols - width) / 2, (big.rows - height) / 2, width, height)).clone();
    }
};

// A pattern made by repeating the square of `side` pixels at the centre of a photograph.
inline cv::Mat repeatedSquare(const cv::Mat& photo, int side, cv::Size size) {
    const cv::Mat tile = photo(cv::Rect((photo.cols - side) / 2, (photo.rows - side) / 2, side, side));
    cv::Mat out(size, CV_32F);
    for (int y = 0; y < size.height; y += side)
        for (int x = 0; x < size.width; x += side) {
            const cv::Rect r = cv::Rect(x, y, side, side) & cv::Rect(0, 0, size.width, size.height);
            tile(cv::Rect(0, 0, r.width, r.height)).copyTo(out(r));
        }
    return out;
}

// Near-regular rows of one round picture (a disc cut from a photograph), `spacing` apart, each a
// little off its place and a little brighter or darker, on a dark cloth.
inline cv::Mat discRows(const cv::Mat& photo, double spacing, cv::Size size) {
    cv::Mat out(size, CV_32F, cv::Scalar(40));
    cv::RNG rng(77);
    cv::Mat disc;
    const int side = int(spacing * 0.84);
    const int crop = std::min(photo.cols, photo.rows);
    cv::resize(photo(cv::Rect((photo.cols - crop) / 2, (photo.rows - crop) / 2, crop, crop)), disc, cv::Size(side, side), 0, 0,
               cv::INTER_AREA);
    cv::Mat round = cv::Mat::zeros(disc.size(), CV_8U);
    cv::circle(round, {side / 2, side / 2}, side / 2 - 1, cv::Scalar(255), -1, cv::LINE_AA);
    for (int j = 0; double(j) * spacing * 0.9 < size.height + spacing; ++j)
        for (int i = -1; double(i) * spacing < size.width + spacing; ++i) {
            const double x = i * spacing + (j % 2 ? spacing / 2 : 0) + rng.uniform(-2.0, 2.0);
            const double y = j * spacing * 0.9 + rng.uniform(-2.0, 2.0);
            const cv::Rect at = cv::Rect(int(x), int(y), side, side) & cv::Rect(0, 0, size.width, size.height);
            if (at.width <= 0 || at.height <= 0) continue;
            const cv::Rect from(at.x - int(x), at.y - int(y), at.width, at.height);
            cv::Mat shaded = disc(from) * rng.uniform(0.85, 1.15);
            shaded.copyTo(out(at), round(from));
        }
    return out;
}

}  // namespace kavri::bench
