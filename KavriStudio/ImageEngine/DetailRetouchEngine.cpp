/*
 * Takes a picture through the eye adjustments and then through a chain of brush strokes, each
 * blending a changed version of the picture over the previous result through a soft round mask.
 * Copying strokes read their pixels from the fixed picture that precedes the strokes, while colour
 * matching may also measure the current result. The helpers for frequency separation and automatic
 * heal sources are prepared from that same fixed picture before the loop, when some stroke needs
 * them. Eye masks are cached between calls if the caller identifies its source picture.
 */
#include "ImageEngine/DetailRetouchEngine.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "Masks/PolygonCoverage.hpp"
#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Platform/Imaging/GeometryFilters.hpp"
#include "Retouch/GreyRaster.hpp"

namespace kavri {

using imaging::Color;
using imaging::Image;
using PixelsRect = imaging::Rect;

namespace {

// Positions and radii are fractions of the extent, so it must be finite and non-empty before
// anything is scaled by it.
bool usable(const PixelsRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) && r.width > 0 &&
           r.height > 0 && !r.isInfinite();
}

bool unit(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

// Full `inner` inside radius r0, falling linearly to black at r1 (an opaque grey mask).
Image radialGradient(Point centre, double r0, double r1, float inner, const PixelsRect& extent) {
    return imaging::applyColorKernel(
        [centre, r0, r1, inner](const Color*, Point p) {
            const double d = std::hypot(p.x - centre.x, p.y - centre.y);
            float v = 0;
            // With r0 = 52, r1 = 100 and inner = 1, a distance of 76 gives (100 - 76) / 48 = 0.5.
            // At r0 or less the first branch answers, so equal radii never reach the division.
            if (d <= r0) v = inner;
            else if (d < r1) v = float(inner * (r1 - d) / (r1 - r0));
            return Color{v, v, v, 1};
        },
        {}, extent);
}

// A source set on the stroke takes precedence; the automatic search is for heal strokes that have
// none and ask for it.
bool needsAutoSource(const RetouchStroke& s) {
    return s.mode == RetouchBrushMode::heal && !s.source && s.autoSource.value_or(false);
}

// Intersects two grey masks: a falloff of 0.5 under a white selection stays 0.5 and under a black
// one becomes 0. Opaque alpha remains 1.
Image multiplied(const Image& a, const Image& b, const PixelsRect& E) {
    return imaging::mapPixels2(a, b, [](Color x, Color y) { return Color{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }, E);
}

// Rotates the two chroma components of YIQ by an angle in radians and leaves y as it was, so
// brightness is kept by intent of the transform. A grey has i = q = 0 and comes out essentially
// unchanged.
Color hueRotated(Color c, float angle) {
    const float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    const float i = 0.596f * c.r - 0.274f * c.g - 0.322f * c.b;
    const float q = 0.211f * c.r - 0.523f * c.g + 0.312f * c.b;
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float i2 = i * cs - q * sn, q2 = i * sn + q * cs;
    return {y + 0.956f * i2 + 0.621f * q2, y - 0.272f * i2 - 0.647f * q2, y - 1.106f * i2 + 1.703f * q2, c.a};
}

// These are the luminance weights of the Display P3 primaries. They sum to 1, so a grey returns
// its own value.
float luminance(Color c) { return 0.22897456f * c.r + 0.69173852f * c.g + 0.07928691f * c.b; }

// Sharpens the luminance only: the difference of the luminance from its blur, added to each channel.
Image sharpenLuminance(const Image& picture, float sharpness, const PixelsRect& E) {
    // Extending the border pixels outwards keeps the emptiness around the picture from bleeding
    // into the blur at its edges; the crop then makes the extent finite again.
    Image soft = imaging::gaussianBlur(picture.clampedToExtent(), 1.69f).cropped(E);
    return imaging::applyColorKernel(
        [sharpness](const Color* in, Point) {
            const Color c = imaging::unpremultiplied(in[0]), s = imaging::unpremultiplied(in[1]);
            // At sharpness 0.5, a luminance of 0.6 over a blurred 0.5 adds 0.05 to each channel.
            // Equal additions leave the differences between channels alone, so edges gain contrast
            // without colour fringes.
            const float d = sharpness * (luminance(c) - luminance(s));
            return imaging::premultiplied({c.r + d, c.g + d, c.b + d, c.a});
        },
        {picture, soft}, E);
}

// Seventeen significant digits tell any two different doubles apart, so extents that differ
// slightly do not share a cache key.
std::string rectText(const PixelsRect& r) {
    std::ostringstream out;
    out.precision(17);
    out << r.x << ',' << r.y << ',' << r.width << ',' << r.height;
    return out.str();
}

}  // namespace

std::optional<Image> selectionCoverageImage(const RetouchSelectionCoverage& selection, const PixelsRect& E) {
    std::optional<LayerMask> mask = selection.layerMask();
    if (!mask || mask->components.empty()) return std::nullopt;
    Image shape;
    if (selection.shape == PhotoSelectionTool::polygon) {
        std::optional<Image> polygon = polygonCoverageImage(mask->components.front(), E);
        if (!polygon) return std::nullopt;
        shape = *polygon;
    } else {
        // The first point is the centre and the second sets the half axes by its distance, in
        // whichever direction it lies. Points (0.5, 0.5) and (0.7, 0.6) in a 1000 by 800 extent
        // give rx = 200 and ry = 80.
        const NormalizedPoint p1 = selection.points[0], p2 = selection.points[1];
        const double hx = std::abs(p2.x - p1.x), hy = std::abs(p2.y - p1.y);
        // The points run up from the bottom edge; rows run down.
        const Point c{E.x + p1.x * E.width, E.maxY() - p1.y * E.height};
        const double rx = hx * E.width, ry = hy * E.height;
        const bool ellipse = selection.shape == PhotoSelectionTool::ellipse;
        shape = imaging::applyColorKernel(
            [c, rx, ry, ellipse](const Color*, Point p) {
                const double dx = (p.x - c.x) / rx, dy = (p.y - c.y) / ry;
                const bool inside = ellipse ? dx * dx + dy * dy <= 1 : std::abs(dx) <= 1 && std::abs(dy) <= 1;
                const float v = inside ? 1.0f : 0.0f;
                return Color{v, v, v, 1};
            },
            {}, E);
    }
    // Inversion comes last and covers the whole extent, so the area around the shape turns white,
    // not just its bounding box.
    if (!selection.inverted) return shape;
    return imaging::mapPixels(shape, [](Color c) {
        const float v = 1 - std::clamp(c.r, 0.0f, 1.0f);
        return Color{v, v, v, 1};
    }, E);
}

DetailRetouchEngine::DetailRetouchEngine(EyeDetector eyeDetector) : eyeDetector_(std::move(eyeDetector)) {}

// The eye stage comes first because its result, B, is the base that strokes copy from and that
// both helpers are built on. With neutral settings and no strokes the picture is returned without
// further work.
Image DetailRetouchEngine::render(const Image& picture, const DetailRetouchSettings& settings, const std::vector<RetouchStroke>& strokes,
                                  const std::optional<RetouchPreviewKey>& identity) {
    const PixelsRect E = picture.extent();
    if (!usable(E)) return picture;
    const DetailRetouchSettings s = settings.sanitized();
    Image B;
    if (s.hasAdjustments()) B = applyEyeSettings(picture, s, identity);
    else if (strokes.empty()) return picture;
    else B = picture;

    std::optional<FrequencyRetouchEngine> frequency;
    // One engine serves all strokes of this render, which lets consecutive frequency strokes reuse
    // their bands. It is built on B, so copied texture does not contain earlier strokes.
    if (std::any_of(strokes.begin(), strokes.end(), [](const RetouchStroke& k) { return isFrequencySeparation(k.mode); }))
        frequency.emplace(B);

    std::shared_ptr<const AutoHealSourceEngine::Atlas> atlas;
    std::optional<AutoHealSourceEngine::Atlas::MaskTable> spots;
    if (std::any_of(strokes.begin(), strokes.end(), needsAutoSource)) {
        std::optional<std::string> key;
        std::optional<Image> source;
        if (identity) {
            source = identity->source;
            if (!identity->adjustmentsKey.empty()) {
                // The atlas is built from B, and B changes with the eye settings, so their text
                // belongs in the key beside the two keys of the caller.
                const std::string settingsText = json::writeCompact(Json(s));
                key = identity->detectionKey + "|" + identity->adjustmentsKey + "|" +
                      base64Encode(reinterpret_cast<const std::uint8_t*>(settingsText.data()), settingsText.size());
            }
        }
        atlas = autoHeal_.atlas(B, context_, source, key);
        // The table is made from the whole stroke list before the loop, so each search works with
        // the same spots whatever its place in the paint order.
        if (atlas) spots = atlas->spotMask(strokes);
    }

    Image current = B;
    for (const RetouchStroke& stroke : strokes) {
        std::optional<AutoHealSourceEngine::Atlas::SourceMatch> patch;
        // Without a match the patch stays empty; a heal stroke that depends on it then leaves the
        // picture as it was.
        if (needsAutoSource(stroke) && atlas && spots) patch = atlas->findSourcePatch(stroke, *spots);
        current = renderStroke(stroke, current, B, patch, frequency ? &*frequency : nullptr);
    }
    return current.cropped(E);
}

// Checks the stroke, builds its mask M from falloff, strength and selection, then makes the
// changed picture for the mode and blends it over current through M. Each rejected value returns
// current, so one bad stroke does not stop those after it.
Image DetailRetouchEngine::renderStroke(const RetouchStroke& stroke, const Image& current, const Image& base,
                                        const std::optional<AutoHealSourceEngine::Atlas::SourceMatch>& patch,
                                        FrequencyRetouchEngine* frequency) {
    const PixelsRect E = current.extent();
    if (!usable(E)) return current;
    if (!unit(stroke.center.x) || !unit(stroke.center.y)) return current;
    if (!std::isfinite(stroke.radius) || !(stroke.radius > 0) || stroke.radius > 0.5) return current;
    if (!std::isfinite(stroke.strength) || !(stroke.strength > 0)) return current;
    const double W = E.width, H = E.height;
    // The radius is a fraction of the shorter side, which keeps the brush round on any format:
    // 0.05 of a 4000 by 3000 picture is 150 pixels.
    const double R = stroke.radius * std::min(W, H);
    if (R < 0.25) return current;
    const double hardness = stroke.hardness.value_or(0.52);
    if (!std::isfinite(hardness) || hardness < 0 || hardness > 1) return current;
    const float s = float(std::min(stroke.strength, 1.0));
    // Stroke positions run up from the bottom edge; the picture's rows run down.
    const Point c{E.x + stroke.center.x * W, E.maxY() - stroke.center.y * H};
    // Strength is the peak value of the mask, so the later blends need no separate opacity. The
    // 0.999 cap leaves a thin falloff even at hardness 1.
    Image M = radialGradient(c, std::min(hardness, 0.999) * R, R, s, E);
    if (stroke.selection) {
        std::optional<Image> selection = selectionCoverageImage(*stroke.selection, E);
        if (!selection) return current;
        // The selection limits the stroke by multiplication, so it can weaken the falloff but
        // never strengthen it.
        M = multiplied(M, *selection, E);
    }
    switch (stroke.mode) {
    case RetouchBrushMode::frequencyTone:
    case RetouchBrushMode::frequencyTexture: {
        if (!frequency) return current;
        std::optional<Image> result = frequency->render(stroke, current, M);
        return result ? *result : current;
    }
    case RetouchBrushMode::dodge:
    case RetouchBrushMode::burn: {
        // Dodge and burn are the same exposure step with opposite signs, applied to current so
        // that overlapping strokes build up.
        Image D = imaging::exposureAdjust(current, stroke.mode == RetouchBrushMode::dodge ? 0.75f : -0.75f);
        return imaging::blendedWithMask(D, current, M).cropped(E);
    }
    case RetouchBrushMode::heal:
    case RetouchBrushMode::clone:
    case RetouchBrushMode::reflection: break;
    }

    std::optional<NormalizedPoint> sourcePoint = stroke.source;
    if (!sourcePoint && stroke.mode == RetouchBrushMode::heal && patch) sourcePoint = NormalizedPoint{patch->x, patch->y};
    if (!sourcePoint || !unit(sourcePoint->x) || !unit(sourcePoint->y)) return current;
    const Point sc{E.x + sourcePoint->x * W, E.maxY() - sourcePoint->y * H};
    const PixelsRect square{sc.x - R, sc.y - R, 2 * R, 2 * R};
    // The full square around the source must lie inside the picture, or the copy would contain
    // stretched border pixels. With R = 50, a source centre 40 pixels from the left edge is
    // refused.
    if (square.x < E.x || square.y < E.y || square.maxX() > E.maxX() || square.maxY() > E.maxY()) return current;
    // Shifting by c - sc brings the source centre under the brush: from 300 to 500 everything
    // moves 200 to the right. Clamping first fills the strip that the move uncovers.
    const Image N = base.clampedToExtent().translated(c.x - sc.x, c.y - sc.y).cropped(E);
    if (stroke.mode == RetouchBrushMode::clone) return imaging::blendedWithMask(N, current, M).cropped(E);

    std::optional<std::array<double, 3>> S, T;
    // A found patch brings its own means. Otherwise the source is measured in base, where the
    // pixels come from, and the surroundings in current, where they must blend in. If either
    // measurement fails the copy keeps its colours.
    if (patch) {
        S = patch->sourceMean;
        T = patch->ringMean;
    } else {
        std::optional<Colour> a = areaAverage(base, square), b = ringAverage(current, c, R);
        if (a && b) S = std::array<double, 3>{(*a)[0], (*a)[1], (*a)[2]}, T = std::array<double, 3>{(*b)[0], (*b)[1], (*b)[2]};
    }
    Image C = N;
    if (S && T) {
        imaging::ColorMatrixVectors m;
        // The offset moves the mean of the source to that of the surroundings: 0.4 against 0.5
        // adds 0.1. The limit of 0.25 stops very different areas from being pushed to extreme
        // colours, and alpha gets no offset.
        m.bias = {float(std::clamp((*T)[0] - (*S)[0], -0.25, 0.25)), float(std::clamp((*T)[1] - (*S)[1], -0.25, 0.25)),
                  float(std::clamp((*T)[2] - (*S)[2], -0.25, 0.25)), 0};
        C = imaging::colorMatrix(N, m);
    }
    if (stroke.mode == RetouchBrushMode::reflection) {
        // The centre keeps the copied colours, fully up to about 0.41 R, and passes over to the
        // colour-matched version by 0.78 R, so the match acts at the rim, where the copy meets its
        // surroundings.
        Image G2 = radialGradient(c, 0.52 * 0.78 * R, 0.78 * R, 1, E);
        C = imaging::blendedWithMask(N, C, G2).cropped(E);
    }
    return imaging::blendedWithMask(C, current, M).cropped(E);
}

// Reduces the part of the rectangle inside the picture to one pixel and reads it back as linear
// float. An empty overlap, a failed render, or a mean that is not finite or nearly transparent
// gives no value.
std::optional<DetailRetouchEngine::Colour> DetailRetouchEngine::areaAverage(const Image& picture, const PixelsRect& rect) const {
    const PixelsRect r = rect.intersection(picture.extent());
    if (r.isEmpty() || !(r.width > 0) || !(r.height > 0)) return std::nullopt;
    Image mean = imaging::areaAverage(picture, r);
    const PixelsRect pixel = mean.extent();
    if (pixel.isEmpty()) return std::nullopt;
    imaging::Bitmap bitmap;
    try {
        bitmap = context_.render(mean, PixelsRect{pixel.x, pixel.y, 1, 1}, imaging::PixelFormat::rgbaFloat,
                                 imaging::ColorSpace::extendedLinearDisplayP3, true);
    } catch (...) {
        return std::nullopt;
    }
    if (bitmap.data.size() < 16) return std::nullopt;
    float v[4];
    std::memcpy(v, bitmap.data.data(), sizeof v);
    for (float x : v)
        if (!std::isfinite(x)) return std::nullopt;
    if (!(v[3] > 0.01f)) return std::nullopt;
    return Colour{v[0], v[1], v[2], v[3]};
}

// Gets the mean around the brush from two rectangle averages: the inner sum is subtracted from the
// outer one and the rest divided by the remaining area. The inner square reaches 1.15 radii from
// the centre, which keeps the brushed spot itself out of the result.
std::optional<DetailRetouchEngine::Colour> DetailRetouchEngine::ringAverage(const Image& picture, Point centre, double radius) const {
    const PixelsRect E = picture.extent();
    const PixelsRect outer = PixelsRect{centre.x - 2.2 * radius, centre.y - 2.2 * radius, 4.4 * radius, 4.4 * radius}.intersection(E);
    const PixelsRect inner = PixelsRect{centre.x - 1.15 * radius, centre.y - 1.15 * radius, 2.3 * radius, 2.3 * radius}.intersection(E);
    const double Ao = outer.isEmpty() ? 0 : outer.width * outer.height, Ai = inner.isEmpty() ? 0 : inner.width * inner.height;
    // Near the edges both squares are clipped and may almost coincide; the margin of one pixel
    // keeps the divisor from approaching zero.
    if (!(Ao > Ai + 1)) return std::nullopt;
    std::optional<Colour> A = areaAverage(picture, outer), I = areaAverage(picture, inner);
    if (!A || !I) return std::nullopt;
    Colour out;
    // With Ao = 400 at 0.5 and Ai = 100 at 0.8 the ring is (200 - 80) / 300 = 0.4. Premultiplied
    // values are needed for such sums to hold with partial alpha.
    for (int k = 0; k < 4; ++k) out[k] = (Ao * (*A)[k] - Ai * (*I)[k]) / (Ao - Ai);
    return out;
}

// ---- the eye stage ----

Color DetailRetouchEngine::scleraPixel(Color c, float redness, float whitening) {
    // Redness is the amount by which red exceeds the larger other channel, so neutral and bluish
    // colours are untouched. At full redness (0.8, 0.5, 0.4) has an excess of 0.3 and becomes
    // (0.755, 0.725, 0.625).
    const float excess = std::max(0.0f, c.r - std::max(c.g, c.b));
    c.r -= excess * redness * 0.15f;
    c.g += excess * redness * 0.75f;
    c.b += excess * redness * 0.75f;
    const float lum = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    // The lift shrinks as the corrected colour nears white: at full whitening a luminance of 0.5
    // gains 0.08 and one of 1 gains nothing.
    const float lift = std::max(0.0f, 1 - lum) * whitening * 0.16f;
    return {c.r + lift, c.g + lift, c.b + lift, c.a};
}

Image DetailRetouchEngine::applyEyeSettings(const Image& picture, const DetailRetouchSettings& s,
                                            const std::optional<RetouchPreviewKey>& identity) {
    const PixelsRect E = picture.extent();
    // Detection sees the incoming picture, before any eye is changed, so the adjustments do not
    // influence where the masks lie.
    const std::vector<EyeMasks> masks = eyeMasks(picture, identity);
    if (masks.empty()) return picture;
    Image current = picture;
    for (const EyeMasks& eye : masks) {
        if (s.eyeRedness > 0 || s.eyeWhites > 0) {
            const float redness = float(s.eyeRedness), whitening = float(s.eyeWhites);
            Image K = imaging::mapStraightPixels(current, [redness, whitening](Color c) { return scleraPixel(c, redness, whitening); });
            current = imaging::blendedWithMask(K, current, eye.sclera).cropped(E);
        }
        // The iris work starts from the picture with the sclera already corrected. Its adjustments
        // run over the whole picture and are limited by the iris mask in one blend at the end;
        // neutral settings are skipped.
        const Image C = current;
        Image A = C;
        if (s.irisExposure != 0) A = imaging::exposureAdjust(A, float(s.irisExposure));
        if (s.irisSaturation != 1) A = imaging::colorControls(A, float(s.irisSaturation), 0, 1);
        if (s.irisHue != 0) {
            const float angle = float(s.irisHue);
            A = imaging::mapStraightPixels(A, [angle](Color c) { return hueRotated(c, angle); });
        }
        if (s.irisSharpness > 0) A = sharpenLuminance(A, float(s.irisSharpness), E);
        current = imaging::blendedWithMask(A, C, eye.iris).cropped(E);
    }
    return current;
}

std::optional<imaging::Bitmap> DetailRetouchEngine::detectionPicture(const Image& picture) const {
    const PixelsRect E = picture.extent();
    if (!usable(E)) return std::nullopt;
    // A 4000 by 3000 picture gets k = 0.4 and becomes 1600 by 1200; the limit of 1 keeps smaller
    // pictures at their size.
    const double k = std::min(1600 / std::max(E.width, E.height), 1.0);
    const int w = std::max(1, int(std::lround(E.width * k))), h = std::max(1, int(std::lround(E.height * k)));
    Image scaled = picture.transformed(AffineTransform::translation(-E.x, -E.y).then(AffineTransform::scale(k, k)));
    try {
        return context_.render(scaled, PixelsRect{0, 0, double(w), double(h)}, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    } catch (...) {
        return std::nullopt;
    }
}

// Looks for cached masks, otherwise runs the detector on a reduced copy and rasterises each eye at
// the picture's extent. Without an identity nothing is looked up or stored.
std::vector<DetailRetouchEngine::EyeMasks> DetailRetouchEngine::eyeMasks(const Image& picture, const std::optional<RetouchPreviewKey>& identity) {
    const PixelsRect E = picture.extent();
    std::optional<std::string> key;
    if (identity && identity->source.node()) {
        std::ostringstream id;
        id << static_cast<const void*>(identity->source.node().get());
        key = id.str() + "|" + identity->detectionKey + "|" + rectText(E);
        if (auto hit = previewDetections_.get(*key)) {
            // The key contains the node's address, which a new picture may reuse once the old one
            // is gone. Comparing the weak reference with the live node rules out such a false
            // match without keeping the old source alive.
            if ((*hit)->source.lock() == identity->source.node()) return (*hit)->masks;
        }
    }
    std::optional<imaging::Bitmap> D = detectionPicture(picture);
    if (!D) return {};
    std::optional<std::vector<DetailEyeRegion>> regions;
    {
        // The lock lets one thread at a time into the detector of this engine and is released
        // before the masks are built.
        std::lock_guard lock(detectionLock_);
        if (eyeDetector_) regions = eyeDetector_(*D);
    }
    // A failed detection is not stored, so the next call tries again; a successful one that found
    // no eyes can be stored as an empty list.
    if (!regions) return {};
    std::vector<EyeMasks> masks;
    for (const DetailEyeRegion& region : *regions)
        if (std::optional<EyeMasks> m = masksForEye(region, E)) masks.push_back(std::move(*m));
    if (key) {
        const PixelsRect s = identity->source.extent();
        const double pixels = usable(s) ? s.width * s.height : 0;
        // The estimate counts 8 per source pixel and 2,097,152 per eye. A 4000 by 3000 source with
        // two eyes costs 100,194,304 and fits the limit; at 6000 by 4000 the pixels alone cost
        // 192,000,000, so the result is not stored.
        const double cost = 8 * pixels + 2'097'152.0 * masks.size();
        if (cost <= double(kDetectionCostLimit))
            previewDetections_.insert(*key, std::make_shared<const Detection>(Detection{identity->source.node(), masks}), std::size_t(cost));
    }
    return masks;
}

// Turns the outline and iris of one eye into two soft masks: the outline without an enlarged iris,
// and the iris without its pupil. Inconsistent or tiny shapes are dropped, which leaves that eye
// unadjusted.
std::optional<DetailRetouchEngine::EyeMasks> DetailRetouchEngine::masksForEye(const DetailEyeRegion& region, const PixelsRect& E) {
    if (region.contour.size() < 4) return std::nullopt;
    for (const NormalizedPoint& p : region.contour)
        if (!unit(p.x) || !unit(p.y)) return std::nullopt;
    if (!unit(region.pupil.x) || !unit(region.pupil.y)) return std::nullopt;
    const double irw = region.irisRadius.width, irh = region.irisRadius.height;
    if (!std::isfinite(irw) || !std::isfinite(irh) || !(irw > 0) || !(irh > 0) || irw >= 0.3 || irh >= 0.3) return std::nullopt;
    const double W = E.width, H = E.height;
    std::vector<Point> outline;
    for (const NormalizedPoint& p : region.contour) outline.push_back({E.x + p.x * W, E.maxY() - p.y * H});
    const Point pupil{E.x + region.pupil.x * W, E.maxY() - region.pupil.y * H};
    // A pupil outside its own outline means the detected parts do not belong together.
    if (!polygonContains(outline, pupil)) return std::nullopt;
    double x0 = outline[0].x, x1 = x0, y0 = outline[0].y, y1 = y0;
    for (const Point& p : outline) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    if (!(x1 - x0 > 2) || !(y1 - y0 > 1)) return std::nullopt;
    // The softness follows the eye's width, within limits: an eye 100 pixels wide gets 1.2, and
    // one 400 wide gets 3 instead of 4.8.
    const double blur = std::clamp(0.012 * (x1 - x0), 0.45, 3.0);
    // Four blur radii on each side leave room for the soft edge to fade before the area is cut
    // off.
    PixelsRect area = PixelsRect{x0 - 4 * blur, y0 - 4 * blur, x1 - x0 + 8 * blur, y1 - y0 + 8 * blur}.intersection(E);
    if (area.isEmpty()) return std::nullopt;
    area = PixelsRect::fromEdges(std::floor(area.x), std::floor(area.y), std::ceil(area.maxX()), std::ceil(area.maxY()));
    // Large eyes are drawn at up to about 1024 pixels on the longer side and small ones at picture
    // scale. Points and radii must use the same k, or the ellipses would not match the outline.
    const double k = std::min(1024 / std::max(area.width, area.height), 1.0);
    const int w = std::max(1, int(std::ceil(area.width * k))), h = std::max(1, int(std::ceil(area.height * k)));
    std::vector<Point> local;
    for (const Point& p : outline) local.push_back({(p.x - area.x) * k, (p.y - area.y) * k});
    const Point lp{(pupil.x - area.x) * k, (pupil.y - area.y) * k};
    const double rx = irw * W * k, ry = irh * H * k;

    GreyRaster sclera(w, h), iris(w, h);
    // The clip is set before the fills so that they stay inside the eyelids, and the zero ellipse
    // must follow the white fill to cut the iris out. Its factor of 1.18 leaves a gap so that
    // whitening does not reach the iris rim.
    sclera.clipToPolygon(local);
    sclera.fillAll(255);
    sclera.fillEllipse(lp.x, lp.y, 1.18 * rx, 1.18 * ry, 0);
    iris.clipToPolygon(local);
    iris.fillEllipse(lp.x, lp.y, rx, ry, 255);
    // Drawn after the white ellipse, this clears the pupil, so iris adjustments leave its centre
    // dark.
    iris.fillEllipse(lp.x, lp.y, 0.36 * rx, 0.36 * ry, 0);

    const Image black = Image::constant({0, 0, 0, 1}).cropped(E);
    auto place = [&](const GreyRaster& raster) {
        // Undoes the raster scale before blurring, so the blur is in picture pixels whatever k
        // was. The black backdrop makes the mask opaque and zero across the rest of the picture.
        Image placed = raster.image().transformed(AffineTransform::scale(1 / k, 1 / k).then(AffineTransform::translation(area.x, area.y)));
        return imaging::gaussianBlur(placed, float(blur)).cropped(area).composited(black).cropped(E);
    };
    return EyeMasks{place(sclera), place(iris)};
}

}  // namespace kavri
