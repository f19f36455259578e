/*
 * Applies a list of effects to a picture, each one working on the result of the one before.
 * renderEditorEffects skips effects that are disabled, invalid or outside their time range, and
 * step picks the filter by kind. Each result is cropped to the extent of the original picture, so
 * percentages keep the same basis through the chain. Shake and glitch draw on a seeded hash
 * instead of a stateful generator, so the same time and settings give the same frame in whatever
 * order frames are rendered. validateEffectRenderers is a separate check that throws when an
 * effect in use lacks its kernels.
 */
#include "Effects/EffectRenderer.hpp"
#include "Effects/EffectKernelRegistry.hpp"
#include "Effects/EffectKernels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Platform/Imaging/GeometryFilters.hpp"

namespace kavri {

using imaging::Color;
using imaging::Image;

namespace {

// Sizes and centres are computed from these four numbers, so one NaN or infinity would spread into
// each effect's geometry.
bool usableExtent(const imaging::Rect& e) {
    return !e.isEmpty() && !e.isInfinite() && std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.width) &&
           std::isfinite(e.height);
}

// Eight units in the last place of the largest magnitude involved; 0 for zero, subnormal or
// non-finite magnitudes.
double eightUlps(double m) {
    // Zero and subnormal magnitudes stop here because the exponent formula below holds only for
    // normal numbers.
    if (!std::isfinite(m) || m < std::numeric_limits<double>::min()) return 0;
    int exponent = 0;
    std::frexp(m, &exponent);  // m = f · 2^exponent with f in [0.5, 1): 2^(exponent − 1) ≤ m
    // A double has 52 fraction bits, so one unit in the last place is 2^(exponent − 1 − 52). For m
    // = 100, exponent is 7 and the result is 8 · 2^−46, about 1.1e-13.
    return 8 * std::ldexp(1.0, exponent - 1 - 52);
}

// Maps NaN, infinite and negative times to 0 and caps the rest, so that time multiplied by a
// frequency stays small enough to convert to an integer frame or cell number.
double clampedTime(double t) {
    if (!std::isfinite(t) || t < 0) return 0;
    return std::min(t, 1'000'000.0);
}

// The picture shaken about its centre; the edge pixels fill what the move uncovers when asked.
Image shaken(const Image& w, const CameraShakeSettings& shake, const imaging::Rect& e, double time) {
    // Settings that are invalid or cannot move anything return the input, which avoids resampling
    // it.
    if (!shake.isValid() || shake.strength == 0 || (shake.translation == 0 && shake.rotation == 0)) return w;
    const CameraShakeOffset o = cameraShakeOffset(shake, time);
    const double m = std::min(e.width, e.height);
    const double cx = e.x + e.width / 2, cy = e.y + e.height / 2;
    // Rows grow downwards here: an upward move and a counter-clockwise turn change sign.
    const double cosine = std::cos(o.angle), sine = std::sin(o.angle);
    // The transform computes x' = a·x + c·y + tx and y' = b·x + d·y + ty; the translation is
    // filled in next because it depends on the rotation terms.
    AffineTransform t{cosine, -sine, sine, cosine, 0, 0};
    // Subtracting the rotated centre makes the picture turn about its middle instead of the
    // origin. The offset is then added as a fraction of the shorter side: 0.009 of 1080 pixels is
    // 9.72.
    t.tx = cx - (t.a * cx + t.c * cy) + o.dx * m;
    t.ty = cy - (t.b * cx + t.d * cy) - o.dy * m;
    // Clamping repeats the edge pixels without limit, so the move uncovers those instead of clear
    // space. It must come before the transform; the final crop brings the picture back to a finite
    // size.
    const Image source = shake.edgeFill == 1 ? w.clampedToExtent() : w;
    return source.transformed(t).composited(Image::constant({0, 0, 0, 0}).cropped(e)).cropped(e);
}

// Bands of the picture pushed sideways, red and blue taps split apart, in linear sRGB; a channel
// whose tap lands on a clear pixel keeps its own value, and alpha never moves.
Image glitched(const Image& w, const RGBGlitchSettings& g, const imaging::Rect& e, double time, imaging::ColorSpace space) {
    if (!g.isValid() || g.strength == 0 || (g.split == 0 && g.displacement == 0)) return w;
    // Without the kernel the picture passes through unchanged; validateEffectRenderers is what
    // reports that case as an error.
    if (!effectKernelAvailable(EffectKernel::rgbGlitch)) return w;
    const std::vector<float> shifts = rgbGlitchBandShifts(g, time);
    if (shifts.empty()) return w;
    const double m = std::min(e.width, e.height);
    // Percent of the shorter side, scaled by strength: strength 0.65, split 0.8 and a side of 1080
    // give 5.616 pixels.
    const double split = g.strength * g.split * m / 100, displacement = g.strength * g.displacement * m / 100;
    // The lower limit keeps the division by bandHeight below defined for very small extents.
    const double bandHeight = std::max(e.height * g.bandHeight / 100, 0.0001);
    // Farthest sideways distance a tap can lie from its pixel, since shifts stay within −1 to 1,
    // plus a margin for sampling. The input region requested for a tile grows by this much on both
    // sides; a smaller value could leave taps without source pixels.
    const double reach = split + displacement + 2;
    const Image linear = imaging::convertFromWorkingSpace(w, space, imaging::ColorSpace::extendedLinearSRGB);
    const Image result = imaging::applyGeneralKernel(
        [=](imaging::WorkingPixels& out, std::span<const imaging::WorkingPixels* const> in) {
            const imaging::WorkingPixels& source = *in[0];
            // Centres of the first and last columns. The max keeps high from falling below low on
            // an extent narrower than one pixel, which std::clamp does not allow.
            const double low = e.x + 0.5, high = std::max(low, e.maxX() - 0.5);
            auto tap = [&](double x, double y) {
                return imaging::unpremultiplied(source.sample(std::clamp(x, low, high), y));
            };
            for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
                Color* row = out.row(y);
                // Samples are taken at pixel centres, half a pixel in from the integer row.
                const double py = y + 0.5;
                // Band 0 is the bottom band.
                const auto band = static_cast<long long>(std::floor((e.maxY() - py) / bandHeight));
                // Rows outside the computed bands are not displaced. With a height of 1080 and
                // bands of 86.4, the top row gives 1079.5 / 86.4 = 12.49, band 12, the last of 13.
                const double offset =
                    band >= 0 && band < static_cast<long long>(shifts.size()) ? shifts[std::size_t(band)] * displacement : 0.0;
                for (int x = out.rect.x; x < out.rect.maxX(); ++x) {
                    const Color s = source.at(x, y);
                    // Clear pixels are copied as they are, so colour is never pulled into empty
                    // areas.
                    if (s.a <= 0) {
                        row[x - out.rect.x] = s;
                        continue;
                    }
                    const Color own = imaging::unpremultiplied(s);
                    const double px = x + 0.5;
                    // The band offset moves all three taps together, and split then moves red and
                    // blue equally far in opposite directions.
                    const Color r = tap(px + offset + split, py), gr = tap(px + offset, py), b = tap(px + offset - split, py);
                    const Color c{r.a > 0 ? r.r : own.r, gr.a > 0 ? gr.g : own.g, b.a > 0 ? b.b : own.b, s.a};
                    // The channels were combined without alpha, so they are multiplied by the
                    // pixel's own alpha again before storing.
                    row[x - out.rect.x] = imaging::premultiplied(c);
                }
            }
        },
        {linear}, e,
        [e, reach](int, const imaging::Rect& r) { return r.insetBy(-reach, -1).intersection(e); });
    return imaging::convertToWorkingSpace(result, imaging::ColorSpace::extendedLinearSRGB, space).cropped(e);
}

// The picture's corners moved to the four points (fractions of the extent, y down); transparent
// outside the quadrilateral. The input for invalid (out of range, not convex) or identity corners.
Image cornerPinned(const Image& w, const CornerPinSettings& pin, const imaging::Rect& e) {
    if (!pin.isValid() || pin.isIdentity()) return w;
    // Turns a fraction into picture coordinates: (1, 0) becomes the right end of the first row.
    auto at = [&e](NormalizedPoint p) { return Point{e.x + p.x * e.width, e.y + p.y * e.height}; };
    const Image clear = Image::constant({0, 0, 0, 0}).cropped(e);
    return imaging::perspectiveTransform(w, at(pin.topLeft), at(pin.topRight), at(pin.bottomRight), at(pin.bottomLeft))
        .composited(clear)
        .cropped(e);
}

// Runs one effect. The result may be larger than e, even unbounded after a clamped blur, so the
// caller has to crop it. shorter is the basis for radius, and procedural is the time shifted by
// the effect's own offset.
Image step(const Image& w, const EditorEffect& effect, const imaging::Rect& e, double shorter, double procedural,
           const EffectRenderContext& context) {
    const imaging::ColorSpace space = context.workingSpace;
    // Percent to pixels: a radius of 3 on a shorter side of 1080 is 32.4.
    const double r = shorter * effect.radius / 100;
    const double amount = effect.amount;
    const Point centre{e.x + e.width / 2, e.y + e.height / 2};
    switch (effect.kind) {
    case EffectKind::gaussianBlur:
        // The edge pixels are extended first, so the blur does not mix in transparency and fade
        // the border. Sharpen, bloom, directional blur and mosaic do the same.
        return r > 0 ? imaging::gaussianBlur(w.clampedToExtent(), float(r)) : w;
    case EffectKind::sharpen:
        return amount > 0 && r > 0 ? imaging::unsharpMask(w.clampedToExtent(), float(r), float(amount)) : w;
    case EffectKind::bloom:
        return amount > 0 && r > 0 ? imaging::bloom(w.clampedToExtent(), float(r), float(amount)) : w;
    case EffectKind::vignette:
        return amount > 0 ? imaging::vignetteEffect(w, centre, float(r), float(amount), 0.5f) : w;
    case EffectKind::monochrome:
        // The amount is reversed on the way in: 0.25 passes 0.75, and 1 passes 0.
        return amount > 0 ? imaging::colorControls(w, float(1 - amount), 0, 1) : w;
    case EffectKind::directionalBlur:
        return imaging::motionBlur(w.clampedToExtent(), float(r), float(amount * std::numbers::pi / 180));
    case EffectKind::mosaic:
        return imaging::pixellate(w.clampedToExtent(), centre, float(std::max(r, 1.0)));
    case EffectKind::invert: {
        // A uniform grey mask turns the amount into a mix, so 0.25 gives one quarter inverted and
        // three quarters original.
        const float k = float(amount);
        const Image mask = Image::constant({k, k, k, 1}).cropped(e);
        return imaging::blendedWithMask(imaging::colorInvert(w), w, mask);
    }
    case EffectKind::sepia: return imaging::sepiaTone(w, float(amount));
    case EffectKind::exposure: return imaging::exposureAdjust(w, float(amount));
    case EffectKind::gamma: return imaging::gammaAdjust(w, float(amount));
    // Maps x to e.x + e.maxX() − x, which mirrors within the extent wherever it starts: for 100 to
    // 300, x = 100 goes to 300. The vertical flip does the same with y.
    case EffectKind::horizontalFlip: return w.transformed({-1, 0, 0, 1, e.x + e.maxX(), 0});
    case EffectKind::verticalFlip: return w.transformed({1, 0, 0, -1, 0, e.y + e.maxY()});
    case EffectKind::crop: {
        // Missing settings are replaced by default-constructed ones here and in the similar cases
        // below.
        const CropEffectSettings c = effect.crop.value_or(CropEffectSettings{});
        return applyCropEffect(w, c.left, c.right, c.top, c.bottom);
    }
    case EffectKind::cornerPin: return cornerPinned(w, effect.cornerPin.value_or(CornerPinSettings{}), e);
    case EffectKind::rgbGlitch:
        return glitched(w, effect.rgbGlitch.value_or(RGBGlitchSettings{}), e, procedural, space);
    case EffectKind::cameraShake: return shaken(w, effect.cameraShake.value_or(CameraShakeSettings{}), e, procedural);
    case EffectKind::chromaKey: return renderChromaKey(w, effect.chromaKey.value_or(ChromaKeySettings{}), space);
    case EffectKind::turbulentDisplace:
        return renderTurbulentDisplace(w, effect.turbulence.value_or(TurbulenceSettings{}), procedural);
    case EffectKind::filmGrain: {
        // Film grain reads its time from the context, so a copy carries the shifted time and the
        // shared context stays as it was.
        EffectRenderContext grainClock = context;
        grainClock.time = procedural;
        return renderFilmGrain(w, effect.grain.value_or(FilmGrainSettings{}), grainClock);
    }
    case EffectKind::neonLine: return renderNeonLine(w, effect.neon.value_or(NeonLineSettings{}), procedural, space);
    // On the effect clock itself: the settings' clock start lives there. No settings: passed over.
    case EffectKind::zoomTransition:
        return effect.zoomTransition ? renderZoomTransition(w, *effect.zoomTransition, context.time) : w;
    }
    return w;
}

}  // namespace

// Repeatable pseudo-random value in [−1, 1) for an index, channel and seed. Different channels
// give separate sequences, which is how callers get independent values from one seed.
double effectNoiseHash(std::uint64_t index, std::uint64_t channel, double seed) {
    // The fraction of the seed is dropped, so 3.7 acts as 3; negative and non-finite seeds act as
    // 0.
    const auto s = static_cast<std::uint64_t>(std::isfinite(seed) && seed > 0 ? seed : 0);
    // Unsigned arithmetic wraps around by definition, so overflow here is harmless and the same on
    // each platform. Changing a constant or a shift would change the look of existing shakes and
    // glitches.
    std::uint64_t z = index + s * 0x9E3779B97F4A7C15ull + channel * 0xD1B54A32D192ED03ull + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them to [0, 1).
    const double u = double(z >> 11) * 0x1.0p-53;
    return 2 * u - 1;
}

// Smooth noise: hashes the whole numbers on either side of x and blends between them. x must be
// finite; negative values are treated as 0.
double effectValueNoise(std::uint64_t channel, double x, double seed) {
    const double cell = std::floor(std::max(x, 0.0));
    const auto i = static_cast<std::uint64_t>(cell);
    const double a = effectNoiseHash(i, channel, seed), b = effectNoiseHash(i + 1, channel, seed);
    const double f = std::max(x, 0.0) - cell;
    // The weight f²(3 − 2f) is flat at both ends, so motion has no jerk in direction at whole
    // numbers. For x = 2.25, f is 0.25 and the weight is 0.15625.
    return a + f * f * (3 - 2 * f) * (b - a);
}

// Returns dx and dy as fractions of the shorter side and the angle in radians, each from its own
// noise channel so they move independently. Invalid settings give no offset, while a frequency of
// 0 holds one fixed offset.
CameraShakeOffset cameraShakeOffset(const CameraShakeSettings& s, double time) {
    if (!s.isValid()) return {};
    const double x = clampedTime(time) * s.frequency;
    return {effectValueNoise(0, x, s.seed) * s.translation * s.strength / 100,
            effectValueNoise(1, x, s.seed) * s.translation * s.strength / 100,
            effectValueNoise(2, x, s.seed) * s.rotation * s.strength * std::numbers::pi / 180};
}

std::vector<float> rgbGlitchBandShifts(const RGBGlitchSettings& g, double time) {
    if (!g.isValid()) return {};
    // The pattern changes in steps, frequency times per second. The small addition stops rounding
    // from showing the previous step for one frame: 2.99999999 counts as 3.
    const auto frame = static_cast<std::uint64_t>(std::floor(clampedTime(time) * g.frequency + 0.0000001));
    // Rounded up so that a partial band is covered too: a height of 8 gives 12.5, hence 13 bands.
    const auto bands = static_cast<std::size_t>(std::ceil(100 / g.bandHeight));
    std::vector<float> shifts(bands);
    for (std::size_t i = 0; i < bands; ++i) {
        const double v = effectNoiseHash(frame, 7 + i, g.seed);
        // Small values become 0, so roughly a third of the bands stay in place while the others
        // jump.
        shifts[i] = std::abs(v) > 0.35 ? float(v) : 0.0f;
    }
    return shifts;
}

bool effectTimeGatePasses(const EffectTimeRange& range, double t) {
    const double s = range.start, e = range.end;
    // A range must start at 0 or later, end by 1,000,000 and have a positive length; otherwise the
    // effect does not run at all.
    if (!std::isfinite(t) || !std::isfinite(s) || !std::isfinite(e) || s < 0 || e > 1'000'000 || e <= s) return false;
    const double m = std::max({std::abs(s), std::abs(e), std::abs(t)});
    // The tolerance grows with the size of the times but stays at or below a quarter of the range,
    // so even a very short range still accepts its own start.
    const double epsilon = std::min((e - s) / 4, std::max(eightUlps(m), 1e-10));
    // Start is included and end is not, both moved earlier by the tolerance. For 1 to 2 with a
    // tolerance of 1e-10, 0.99999999995 passes and 1.99999999995 does not, so ranges that meet do
    // not both claim the frame.
    return s - epsilon <= t && t < e - epsilon;
}

// Margins are percentages of the width or height. Cropped areas turn transparent and the picture
// keeps its extent; one margin outside 0 to 100 leaves the whole picture unchanged.
Image applyCropEffect(const Image& picture, double l, double r, double t, double b) {
    for (double v : {l, r, t, b})
        if (!std::isfinite(v) || v < 0 || v > 100) return picture;
    const imaging::Rect x = picture.extent();
    if ((l == 0 && r == 0 && t == 0 && b == 0) || !usableExtent(x)) return picture;
    const Image clear = Image::constant({0, 0, 0, 0}).cropped(x);
    // Opposite margins that meet or overlap leave no window, so this returns before a zero or
    // negative size is computed.
    if (l + r >= 100 || t + b >= 100) return clear;
    // Image rows grow downwards, so the top margin sets the window's origin.
    const imaging::Rect window{x.x + l * x.width / 100, x.y + t * x.height / 100, (1 - (l + r) / 100) * x.width,
                               (1 - (t + b) / 100) * x.height};
    // A width of 1000 with margins 10 and 20 keeps 700 pixels starting at 100. Laying that over
    // the clear picture restores the full extent.
    return picture.cropped(window).composited(clear).cropped(x);
}

// The order of the list matters, since each effect receives the previous result. An empty list or
// an unusable extent returns the picture untouched.
Image renderEditorEffects(const Image& picture, const std::vector<EditorEffect>& effects, const EffectRenderContext& context) {
    const imaging::Rect e = picture.extent();
    if (effects.empty() || !usableExtent(e)) return picture;
    const double shorter = std::min(e.width, e.height);
    Image w = picture;
    for (const EditorEffect& effect : effects) {
        if (!effect.isEnabled || !effect.isValid()) continue;
        // The gate uses the context time, not the shifted one, so a procedural offset changes an
        // effect's pattern but not when it is active.
        if (effect.timeRange && !effectTimeGatePasses(*effect.timeRange, context.time)) continue;
        // With a time of 12 and an offset of 5 the effect animates as if at 7. The result may be
        // negative, which shake and glitch treat as 0.
        const double procedural = context.time - effect.proceduralTimeOffset.value_or(0);
        w = step(w, effect, e, shorter, procedural, context).cropped(e);
    }
    return w;
}

// Throws for the first group of enabled effects whose kernels are unavailable. Time ranges and
// settings are not considered, so an enabled effect counts even if it is not active at the current
// time.
void validateEffectRenderers(const std::vector<EditorEffect>& effects) {
    auto any = [&](std::initializer_list<EffectKind> kinds) {
        return std::any_of(effects.begin(), effects.end(), [&](const EditorEffect& effect) {
            return effect.isEnabled && std::find(kinds.begin(), kinds.end(), effect.kind) != kinds.end();
        });
    };
    if (any({EffectKind::rgbGlitch}) && !effectKernelAvailable(EffectKernel::rgbGlitch))
        throw StudioError("RGB 글리치 효과를 초기화할 수 없습니다.");
    if (any({EffectKind::neonLine}) && !effectKernelAvailable(EffectKernel::luminousSegment))
        throw StudioError("네온 효과를 초기화할 수 없습니다.");
    if (any({EffectKind::zoomTransition}) &&
        (!effectKernelAvailable(EffectKernel::zoomBlurFilter) || !effectKernelAvailable(EffectKernel::zoomFade)))
        throw StudioError("줌 효과를 초기화할 수 없습니다.");
    // These three kinds share one availability check and therefore one message.
    if (any({EffectKind::chromaKey, EffectKind::turbulentDisplace, EffectKind::filmGrain}) && !vfxKernelsAvailable())
        throw StudioError("VFX 효과를 초기화할 수 없습니다.");
}

}  // namespace kavri
