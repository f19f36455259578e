/*
 * Turns brush strokes given as fractions of a picture into pixel warps and runs them over one
 * pixel buffer. applyLiquify converts the strokes first, renders the picture once, then passes the
 * buffer to warpInPlace for each stroke that converted. warpInPlace copies the pixels named by
 * regionOfInterest and fills the brush area by sampling that copy at sourcePoint. The strokes have
 * to run in list order, because each one reads the result of the one before.
 */
#include "ImageEngine/LiquifyEngine.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri {

using imaging::Color;
using imaging::WorkingPixels;
using imaging::PixelRect;
using kavri::Point;
using imaging::Rect;

namespace {

bool finite(double v) { return std::isfinite(v); }

int modeNumber(LiquifyMode m) {
    switch (m) {
    case LiquifyMode::push: return 0;
    case LiquifyMode::expand: return 1;
    case LiquifyMode::pinch: return 2;
    }
    // Reached only by a value outside the enumerators, which then counts as push.
    return 0;
}

}  // namespace

std::optional<LiquifyEngine::Parameters> LiquifyEngine::strokeParameters(const LiquifyStroke& s, const Rect& e) {
    if (e.isEmpty() || e.isInfinite() || !finite(e.x) || !finite(e.y) || !finite(e.width) || !finite(e.height))
        return std::nullopt;
    if (!finite(s.from.x) || !finite(s.from.y) || !finite(s.to.x) || !finite(s.to.y)) return std::nullopt;
    if (!finite(s.radius) || !finite(s.strength) || !(s.radius > 0) || !(s.strength > 0)) return std::nullopt;
    Parameters p;
    p.extent = e;
    // For a 1000 × 800 extent at the origin, from = (0.25, 0.25) becomes (250, 600): y is measured
    // back from maxY.
    p.center = {e.x + e.width * s.from.x, e.maxY() - e.height * s.from.y};
    Point to{e.x + e.width * s.to.x, e.maxY() - e.height * s.to.y};
    Point m{to.x - p.center.x, to.y - p.center.y};
    double length = std::hypot(m.x, m.y);
    // A radius of 0.1 on 1000 × 800 gives 80 pixels. The floor of 0.1 pixel keeps the division by
    // radius in sourcePoint away from zero.
    p.radius = std::max(std::min(s.radius, 0.5) * std::min(e.width, e.height), 0.1);
    // With radius 80 the limit is 36 pixels: a 100-pixel drag gets factor 0.36, a 20-pixel drag
    // keeps factor 1. The small floor on length lets a stroke without movement through with a zero
    // delta. The brush weight changes by at most about 1.54 per radius, and 0.45 × 1.54 is below
    // 1, so a push cannot fold the picture over itself.
    double factor = std::min(0.45 * p.radius / std::max(length, 0.00001), 1.0);
    p.delta = {m.x * factor, m.y * factor};
    p.strength = std::min(s.strength, 1.0);
    p.mode = modeNumber(s.mode);
    return p;
}

Rect LiquifyEngine::regionOfInterest(const Parameters& p, SamplingRegion region, const Rect& r) {
    if (region == SamplingRegion::conservative || r.isInfinite()) {
        double g = p.radius + 2;
        return {r.x - g, r.y - g, r.width + 2 * g, r.height + 2 * g};
    }
    Rect brush{p.center.x - p.radius, p.center.y - p.radius, 2 * p.radius, 2 * p.radius};
    Rect b = r.intersection(brush);
    // Output that misses the brush square samples itself only.
    if (b.isEmpty()) return r;
    double hx, hy;
    if (p.mode == 0) {
        hx = std::abs(p.delta.x) * p.strength;
        hy = std::abs(p.delta.y) * p.strength;
    } else {
        // Upper bound of the shift: distance from the centre stays below the radius and weight
        // below strength. Radius 80 at strength 0.5 gives 14 pixels.
        hx = hy = p.radius * 0.35 * p.strength;
    }
    // The 2 extra pixels on each side leave room for the neighbours that bilinear sampling reads.
    Rect grown{b.x - hx - 2, b.y - hy - 2, b.width + 2 * (hx + 2), b.height + 2 * (hy + 2)};
    return r.unionWith(grown);
}

Point LiquifyEngine::sourcePoint(const Parameters& p, Point q) {
    double dx = q.x - p.center.x, dy = q.y - p.center.y;
    double r = std::hypot(dx, dy) / p.radius;
    // Halfway out, r = 0.5 gives f = 0.75 and a weight of 0.5625 × strength. From r = 1 outwards f
    // is 0, so the point maps to itself and the disc joins its surroundings without a seam.
    double f = std::max(0.0, 1.0 - r * r);
    double weight = f * f * p.strength;
    if (p.mode == 0) return {q.x - p.delta.x * weight, q.y - p.delta.y * weight};
    // Expand samples nearer the centre, which enlarges the content; pinch samples farther out,
    // which shrinks it.
    double direction = p.mode == 1 ? -1.0 : 1.0;
    double k = direction * 0.35 * weight;
    return {q.x + dx * k, q.y + dy * k};
}

namespace {

// Bilinear sample of `pixels` at a point clamped into the picture `bounds` (edge pixels repeat).
Color clampedSample(const WorkingPixels& pixels, const PixelRect& bounds, Point q) {
    // The limits are the centres of the outermost pixels. They come from the whole picture, not
    // from the copied part, so the edge of the copy is never mistaken for the picture's edge.
    double x = std::clamp(q.x, bounds.x + 0.5, bounds.maxX() - 0.5);
    double y = std::clamp(q.y, bounds.y + 0.5, bounds.maxY() - 0.5);
    return pixels.sample(x, y);
}

void warpInPlace(WorkingPixels& current, const LiquifyEngine::Parameters& p, LiquifyEngine::SamplingRegion region) {
    const PixelRect& bounds = current.rect;
    // Outside the brush square the kernel returns the destination itself: those pixels keep their value.
    Rect brush{p.center.x - p.radius, p.center.y - p.radius, 2 * p.radius, 2 * p.radius};
    PixelRect dest = PixelRect::enclosing(brush).intersection(bounds);
    if (dest.isEmpty()) return;
    Rect read = LiquifyEngine::regionOfInterest(p, region, dest.rect());
    PixelRect readPixels = PixelRect::enclosing(read).intersection(bounds);
    readPixels = readPixels.unionWith(dest);
    // The warp writes into the buffer it reads from, so the input is copied first; otherwise a
    // pixel could sample neighbours that are already warped.
    WorkingPixels before(readPixels);
    for (int y = readPixels.y; y < readPixels.maxY(); ++y)
        std::copy_n(current.row(y) + (readPixels.x - bounds.x), readPixels.width, before.row(y));
    // Rows can run in parallel: each writes its own row of current and reads only the copy.
    tbb::parallel_for(dest.y, dest.maxY(), [&](int y) {
        Color* out = current.row(y) + (dest.x - bounds.x);
        for (int i = 0; i < dest.width; ++i) {
            Point q = LiquifyEngine::sourcePoint(p, Point{dest.x + i + 0.5, y + 0.5});
            out[i] = clampedSample(before, bounds, q);
        }
    });
}

}  // namespace

imaging::Image applyLiquify(const imaging::Image& image, const std::vector<LiquifyStroke>& strokes,
                            LiquifyEngine::SamplingRegion region) {
    if (strokes.empty()) return image;
    Rect e = image.extent();
    std::vector<LiquifyEngine::Parameters> valid;
    for (const LiquifyStroke& s : strokes)
        if (auto p = LiquifyEngine::strokeParameters(s, e)) valid.push_back(*p);
    // Without a usable stroke the picture is returned before any pixels are rendered.
    if (valid.empty()) return image;
    PixelRect bounds = PixelRect::covering(e);
    if (bounds.isEmpty()) return image;
    WorkingPixels current = imaging::renderPixels(image, bounds);
    for (const LiquifyEngine::Parameters& p : valid) warpInPlace(current, p, region);
    return imaging::Image::fromPixels(std::move(current)).cropped(e);
}

}  // namespace kavri
