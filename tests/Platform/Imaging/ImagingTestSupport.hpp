#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Platform/Imaging/Image.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri::imaging::testing {

// A w × h picture at (x, y) whose pixels come from f(i, j) (premultiplied working values).
inline Image makeImage(int w, int h, const std::function<Color(int, int)>& f, int x = 0, int y = 0) {
    WorkingPixels buf(PixelRect{x, y, w, h});
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) buf.row(y + j)[i] = f(i, j);
    return Image::fromPixels(std::move(buf));
}

// A varied opaque test picture: smooth ramps with some colour in every channel.
inline Image rampImage(int w, int h, int x = 0, int y = 0) {
    return makeImage(w, h, [w, h](int i, int j) {
        return Color{0.1f + 0.8f * i / std::max(1, w - 1), 0.2f + 0.6f * j / std::max(1, h - 1),
                     0.5f + 0.4f * std::sin(float(i + 2 * j)), 1.0f};
    }, x, y);
}

inline void expectNear(Color a, Color b, float tol, const char* why = "") {
    EXPECT_NEAR(a.r, b.r, tol) << why;
    EXPECT_NEAR(a.g, b.g, tol) << why;
    EXPECT_NEAR(a.b, b.b, tol) << why;
    EXPECT_NEAR(a.a, b.a, tol) << why;
}

// Largest channel difference between two buffers over the same rectangle.
inline float maxDifference(const WorkingPixels& a, const WorkingPixels& b) {
    EXPECT_EQ(a.rect, b.rect);
    float d = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const Color& p = a.pixels[i];
        const Color& q = b.pixels[i];
        d = std::max({d, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
    }
    return d;
}

inline Color pixelAt(const Image& image, int x, int y) {
    return renderPixels(image, PixelRect{x, y, 1, 1}).at(x, y);
}

// Rendering a sub-rectangle must give the same pixels as cropping a full render.
inline void expectRegionMatchesFull(const Image& image, const PixelRect& full, const PixelRect& part, float tol = 1e-5f) {
    WorkingPixels whole = renderPixels(image, full);
    WorkingPixels piece = renderPixels(image, part);
    float d = 0;
    for (int y = part.y; y < part.maxY(); ++y)
        for (int x = part.x; x < part.maxX(); ++x) {
            Color p = whole.at(x, y), q = piece.at(x, y);
            d = std::max({d, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
        }
    EXPECT_LE(d, tol);
}

}  // namespace kavri::imaging::testing
