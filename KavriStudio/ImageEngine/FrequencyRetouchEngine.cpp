/*
 * Splits a picture into a blurred low band and the detail left over, changes one of them under a
 * coverage mask and adds them together again. Tone strokes smooth the low band, while texture
 * strokes copy detail from another spot of the source picture. The bands left by the latest stroke
 * are kept for the next one, and the source's own bands are kept per radius. The preview uses the
 * same blur to show a single band.
 */
#include "ImageEngine/FrequencyRetouchEngine.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri {

using imaging::Color;
using imaging::Image;
using kavri::Point;
using PixelsRect = imaging::Rect;

namespace {

Image blurred(const Image& picture, double radius, const PixelsRect& e) {
    return imaging::materialized(imaging::gaussianBlur(picture.clampedToExtent(), float(radius)).cropped(e));
}

// Recombines the bands where the coverage acts; elsewhere the current picture passes untouched.
Image frequencyCombine(const Image& original, const Image& low, const Image& high, const Image& coverage, const PixelsRect& e) {
    return imaging::applyColorKernel([](const Color* in, Point) {
        // Pixels without coverage skip the split and sum, so rounding cannot alter them.
        if (in[3].r <= 0) return in[0];
        Color o = imaging::unpremultiplied(in[0]), l = imaging::unpremultiplied(in[1]), h = imaging::unpremultiplied(in[2]);
        return imaging::premultiplied({l.r + h.r, l.g + h.g, l.b + h.b, o.a});
    }, {original, low, high, coverage}, e);
}

Image frequencyInspection(const Image& original, const Image& low, bool detail, float neutral, const PixelsRect& e) {
    return imaging::applyColorKernel([detail, neutral](const Color* in, Point) {
        const Color o = in[0], l = in[1];
        if (o.a <= 0.0000001f) return Color{};
        Color a{o.r / o.a, o.g / o.a, o.b / o.a, o.a};
        // Where the low band is transparent the original stands in for it, so the detail view
        // shows plain neutral there.
        Color b = l.a > 0.0000001f ? Color{l.r / l.a, l.g / l.a, l.b / l.a, l.a} : a;
        // Detail can be negative, so it is shown around neutral: if that were 0.5, a value of 0.7
        // over a blurred 0.6 would appear as 0.6.
        auto value = [&](float av, float bv) { return std::clamp(detail ? neutral + av - bv : bv, 0.0f, 1.0f); };
        return imaging::premultiplied({value(a.r, b.r), value(a.g, b.g), value(a.b, b.b), o.a});
    }, {original, low}, e);
}

bool unitCoordinate(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

}  // namespace

// The difference is signed and left unclamped, since adding the low band must restore the
// original: 0.5 over a blurred 0.6 stores -0.1. Alpha comes from the original.
Image frequencyHigh(const Image& original, const Image& low, const PixelsRect& e) {
    return imaging::applyColorKernel([](const Color* in, Point) {
        Color o = imaging::unpremultiplied(in[0]), l = imaging::unpremultiplied(in[1]);
        return imaging::premultiplied({o.r - l.r, o.g - l.g, o.b - l.b, o.a});
    }, {original, low}, e);
}

// The key is the exact radius in pixels, so strokes with the same setting share one blur of the
// source.
Image FrequencyRetouchEngine::lowBand(double radius) {
    auto it = lowBands_.find(radius);
    if (it != lowBands_.end()) return it->second;
    Image band = blurred(source_, radius, source_.extent());
    lowBands_.emplace(radius, band);
    return band;
}

std::optional<Image> FrequencyRetouchEngine::render(const RetouchStroke& stroke, const Image& current, const Image& coverage) {
    if (!isFrequencySeparation(stroke.mode)) return std::nullopt;
    const double r = stroke.separationRadius.value_or(kDefaultRadius);
    if (!std::isfinite(r) || r < kMinRadius || r > kMaxRadius) return std::nullopt;
    const PixelsRect E = source_.extent();
    if (E.isInfinite() || E.isEmpty()) return std::nullopt;
    // A fraction of the shorter side makes the split follow the picture's size: 0.01 of 4000 by
    // 3000 would be 30 pixels.
    const double R = std::max(r * std::min(E.width, E.height), 0.25);

    Image low, high, smooth;
    // The kept bands describe one particular result, so they count only if current is that very
    // image and the radius is equal. A dodge stroke in between changes the node and forces a new
    // split.
    if (split_ && split_->radius == R && split_->output.node() == current.node()) {
        low = split_->low;
        high = split_->high;
        smooth = split_->smooth;
    } else {
        low = blurred(current, R, E);
        high = imaging::materialized(frequencyHigh(current, low, E));
        smooth = blurred(low, 2 * R, E);
    }
    Image newLow = low, newHigh = high;
    if (stroke.mode == RetouchBrushMode::frequencyTone) {
        newLow = imaging::blendedWithMask(smooth, low, coverage).cropped(E);
    } else {
        if (!stroke.source || !unitCoordinate(stroke.source->x) || !unitCoordinate(stroke.source->y)) return std::nullopt;
        // Stroke positions run up from the bottom edge; the picture's rows run down.
        const Point spot{E.x + stroke.source->x * E.width, E.maxY() - stroke.source->y * E.height};
        const double q = stroke.radius * std::min(E.width, E.height);
        // The negated comparison also refuses a radius that is not a number; the rest keeps the
        // sampled square inside the picture.
        if (!(q >= 0) || spot.x - q < E.x || spot.y - q < E.y || spot.x + q > E.maxX() || spot.y + q > E.maxY())
            return std::nullopt;
        const Point centre{E.x + stroke.center.x * E.width, E.maxY() - stroke.center.y * E.height};
        auto texture = highBands_.find(R);
        if (texture == highBands_.end())
            texture = highBands_.emplace(R, imaging::materialized(frequencyHigh(source_, lowBand(R), E))).first;
        Image shifted = texture->second.clampedToExtent().translated(centre.x - spot.x, centre.y - spot.y).cropped(E);
        newHigh = imaging::blendedWithMask(shifted, high, coverage).cropped(E);
    }
    Image result = frequencyCombine(current, newLow, newHigh, coverage, E);
    // The edited bands become the starting point of the next stroke. The smooth band is carried
    // over unchanged, so repeated tone strokes approach the same target instead of blurring ever
    // further.
    split_ = Split{R, newLow, newHigh, smooth, result};
    return result;
}

Image frequencyPreviewImage(const Image& picture, FrequencyPreviewMode mode, double r) {
    if (mode == FrequencyPreviewMode::composite) return picture;
    const PixelsRect e = picture.extent();
    if (!std::isfinite(r) || r < FrequencyRetouchEngine::kMinRadius || r > FrequencyRetouchEngine::kMaxRadius || e.isInfinite() ||
        !(e.width > 0) || !(e.height > 0))
        throw StudioError(kFrequencyRadiusMessage);
    // This is the radius formula that strokes use, so for the same picture and setting the view
    // shows the split they work on.
    Image low = blurred(picture, std::max(r * std::min(e.width, e.height), 0.25), e);
    return frequencyInspection(picture, low, mode == FrequencyPreviewMode::texture, float(FrequencyRetouchEngine::kNeutralGrey), e);
}

}  // namespace kavri
