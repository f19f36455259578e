/*
 * Renders the turbulence, film grain, neon line and zoom transition effects, the first two from
 * one hash-based noise. Each renderer returns the picture untouched when its settings or extent
 * are unusable or it would have no effect; the first three also do so when their kernel is
 * unavailable. Otherwise it turns percentages into pixels, runs a per-pixel function and crops to
 * the original extent. Grain and neon work in linear sRGB and convert back at the end. Results
 * depend only on the arguments and the available kernels, so a frame can be rendered again or out
 * of order.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Effects/EffectKernelRegistry.hpp"
#include "Effects/EffectKernels.hpp"
#include "Effects/ZoomTransitionEvaluation.hpp"
#include "Platform/Imaging/BlurFilters.hpp"

namespace kavri {

using imaging::Color;
using imaging::Image;

namespace {

// The renderers divide by lengths derived from the sides and place points relative to the origin,
// so all four numbers must be finite, beyond the rectangle's own empty and infinite tests.
bool usable(const imaging::Rect& e) {
    return !e.isEmpty() && !e.isInfinite() && std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.width) &&
           std::isfinite(e.height);
}

// Positive infinity goes to 0 like NaN and negative times, not to the upper limit; 2,000,000
// becomes 1,000,000.
double clampedTime(double t) {
    if (!std::isfinite(t) || t < 0) return 0;
    return std::min(t, 1'000'000.0);
}

// Needs e1 greater than e0, since equal edges divide by zero. Halfway gives 0.5, and a quarter of
// the way gives 0.0625 * 2.5 = 0.15625.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Floored remainder, which stays non-negative for a positive y: mod(-1, 4093) is 4092 where
// std::fmod gives -1. The hash needs this for negative lattice positions and the tint for negative
// hues.
double mod(double x, double y) { return x - y * std::floor(x / y); }

// The per-octave scale, weight and threshold of the turbulence, five octaves unrolled.
struct Octave {
    // An octave counts when the complexity exceeds its threshold. Complexity 3 passes 0.5, 1.5 and
    // 2.5, so three octaves with a total weight of 1.75 are used.
    double scale, weight, threshold;
};
// Every neon field finite and inside its parameter range, read through the parameter table.
bool validNeon(const NeonLineSettings& settings) {
    EditorEffect effect;
    effect.kind = EffectKind::neonLine;
    effect.neon = settings;
    for (const EffectParameter& row : parameters(EffectKind::neonLine)) {
        const double v = effect.value(row.id);
        if (!std::isfinite(v) || !row.range.contains(v)) return false;
    }
    return true;
}

constexpr Octave kOctaves[] = {{1, 1, 0.5}, {2, 0.5, 1.5}, {4, 0.25, 2.5}, {8, 0.125, 3.5}, {16, 0.0625, 4.5}};

}  // namespace

// Expects whole coordinates and returns a value from 0 to just below 1, repeating every 4093 steps
// along each axis. Reducing after each step keeps the products small enough to be exact in a
// double. For (0, 0, 0), a runs 0, 31, 3688, giving about 0.901.
double vfxHash(double x, double y, double z) {
    x = mod(x, 4093);
    y = mod(y, 4093);
    z = mod(z, 4093);
    double a = mod(73 * x + 151 * y + 199 * z, 4093);
    a = mod(a * a + 7 * a + 31, 4093);
    a = mod(251 * a + 17 * x + 47 * y + 83 * z, 4093);
    return a / 4093;
}

// Blends the hashes of the eight surrounding lattice corners and stretches the result to -1…1. The
// easing flattens the slope at the lattice planes, which hides the cell borders. Exactly on a
// corner only that corner counts: (0, 0, 0) gives about 0.802.
double vfxNoise(double x, double y, double z) {
    const double cx = std::floor(x), cy = std::floor(y), cz = std::floor(z);
    auto ease = [](double f) { return f * f * (3 - 2 * f); };
    const double fx = ease(x - cx), fy = ease(y - cy), fz = ease(z - cz);
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    auto h = [&](double i, double j, double k) { return vfxHash(cx + i, cy + j, cz + k); };
    const double y0 = lerp(lerp(h(0, 0, 0), h(1, 0, 0), fx), lerp(h(0, 1, 0), h(1, 1, 0), fx), fy);
    const double y1 = lerp(lerp(h(0, 0, 1), h(1, 0, 1), fx), lerp(h(0, 1, 1), h(1, 1, 1), fx), fy);
    return lerp(y0, y1, fz) * 2 - 1;
}

Image renderTurbulentDisplace(const Image& picture, const TurbulenceSettings& s, double time) {
    const imaging::Rect e = picture.extent();
    if (!s.isValid() || !(s.amount > 0) || !usable(e) || !effectKernelAvailable(EffectKernel::turbulence)) return picture;
    const double shorter = std::min(e.width, e.height);
    const double amplitude = s.amount * shorter / 100, scale = std::max(s.size * shorter / 100, 0.0001);
    const double z = clampedTime(time) * s.speed;
    const double complexity = s.complexity, pinning = s.edgePinning, seed = s.seed;
    // The pinned border zone is twice the amplitude wide. On a shorter side of 1000 the default
    // amount of 2 gives an amplitude of 20 and a zone of 40; the minimum of 1 keeps smoothstep
    // from dividing by zero.
    const double band = std::max(2 * amplitude, 1.0);
    const Image warped = imaging::applyWarpKernel(
        [=](Point d) {
            const double lx = d.x - e.x, ly = d.y - e.y;
            // The seed shifts where the noise is sampled, by a different step per axis, and time
            // moves along the third axis, so the pattern evolves instead of sliding.
            const double px = lx / scale + seed * 0.17, py = ly / scale + seed * 0.31, pz = z + seed * 0.13;
            double dx = 0, dy = 0, total = 0;
            for (const Octave& o : kOctaves) {
                if (!(complexity > o.threshold)) break;
                const double qx = px * o.scale, qy = py * o.scale, qz = pz * o.scale;
                dx += vfxNoise(qx, qy, qz) * o.weight;
                // Sampled at a distant offset; with the same coordinates dy would equal dx and the
                // picture would only move along one diagonal.
                dy += vfxNoise(qx + 19.7, qy + 47.3, qz + 11.1) * o.weight;
                total += o.weight;
            }
            const double edge = std::min(std::min(lx, e.width - lx), std::min(ly, e.height - ly));
            const double weight = smoothstep(0, band, edge);
            // Dividing by the total weight keeps the shift on each axis within the amplitude at
            // any complexity, which the kernel's amplitude + 2 margin relies on. Full pinning
            // brings the shift to 0 at the border, half pinning to one half, none leaves it whole.
            const double k = amplitude / std::max(total, 0.0001) * (1 + (weight - 1) * pinning);
            return Point{d.x + dx * k, d.y + dy * k};
        },
        picture.clampedToExtent(), e,
        // The picture is clamped to its extent, so the edge pixels are there to sample beyond it.
        [amplitude](const imaging::Rect& r) { return r.insetBy(-(amplitude + 2), -(amplitude + 2)); });
    return warped.cropped(e);
}

std::int64_t filmGrainFrameIndex(const EffectRenderContext& context) {
    double rate = context.frameRate;
    if (!std::isfinite(rate)) rate = 24;
    rate = std::clamp(rate, 1.0, 240.0);
    // The small addend keeps a product just under a whole number in its frame: 0.29 s at 100
    // frames a second computes to slightly below 29 and would otherwise floor to 28.
    return static_cast<std::int64_t>(std::floor(clampedTime(context.time) * rate + 0.000001));
}

Image renderFilmGrain(const Image& picture, const FilmGrainSettings& s, const EffectRenderContext& context) {
    const imaging::Rect e = picture.extent();
    if (!s.isValid() || !(s.amount > 0) || !usable(e) || !effectKernelAvailable(EffectKernel::filmGrain)) return picture;
    const double shorter = std::min(e.width, e.height);
    const double cell = std::max(s.size * shorter / 100, 0.0001);
    // Grain finer than a pixel is weakened in proportion.
    const double amount = s.amount * std::min(s.size * shorter / 100, 1.0);
    const double frame = double(filmGrainFrameIndex(context));
    // Each frame jumps to another place in the noise, so the grain changes from frame to frame yet
    // comes out the same whenever the same seed and frame are rendered.
    const double ox = s.seed * 0.17 + frame * 3.11, oy = s.seed * 0.31 + frame * 5.73, oz = s.seed * 0.13 + frame * 0.97;
    const double color = s.color, shadows = s.shadows, midtones = s.midtones, highlights = s.highlights;
    // The luminance weights below belong to the sRGB primaries, so the values have to be in that
    // space first.
    const Image linear = imaging::convertFromWorkingSpace(picture, context.workingSpace, imaging::ColorSpace::extendedLinearSRGB);
    const Image grained = imaging::applyColorKernel(
        [=](const Color* in, Point d) {
            // Grain is added to the colour without its alpha factor and multiplied back
            // afterwards, so translucent pixels get grain in proportion and alpha is unchanged.
            // Nearly clear pixels are passed through.
            const Color v = imaging::unpremultiplied(in[0]);
            if (v.a <= 0.000001f) return in[0];
            const double lx = d.x - e.x, ly = d.y - e.y;
            if (lx < 0 || ly < 0 || lx >= e.width || ly >= e.height) return Color{};
            const double px = lx / cell + ox, py = ly / cell + oy, pz = oz;
            const double mono = vfxNoise(px, py, pz);
            double nr = mono, ng = mono, nb = mono;
            // At 0 the three channels share one noise value and two noise lookups are saved; at 1
            // green and blue have noise of their own.
            if (color > 0.000001) {
                ng += (vfxNoise(px + 13.1, py + 31.7, pz + 9.3) - mono) * color;
                nb += (vfxNoise(px + 37.9, py + 7.1, pz + 21.3) - mono) * color;
            }
            const double luminance = std::clamp(0.2126 * v.r + 0.7152 * v.g + 0.0722 * v.b, 0.0, 1.0);
            const double shadow = 1 - smoothstep(0, 0.5, luminance), highlight = smoothstep(0.5, 1, luminance);
            // The three tone shares add up to 1. At luminance 0.25 shadows and midtones count half
            // each; at 1 only the highlights weight applies.
            const double weight = shadow * shadows + (1 - shadow - highlight) * midtones + highlight * highlights;
            const double k = amount * weight * 0.25;
            return imaging::premultiplied(Color{float(v.r + nr * k), float(v.g + ng * k), float(v.b + nb * k), v.a});
        },
        {linear}, e);
    return imaging::convertToWorkingSpace(grained, imaging::ColorSpace::extendedLinearSRGB, context.workingSpace).cropped(e);
}

std::array<double, 3> neonTint(double hue, double saturation) {
    // Hue wraps, so 360 equals 0. Hue 195 with saturation 0.9 gives h = 3.25, sector 3 and x =
    // 0.675, hence 0.1, 0.775, 1 before the decoding to linear light.
    const double h = mod(hue, 360) / 60;
    const int sector = int(std::floor(h));
    const double c = saturation, x = saturation * (1 - std::abs(mod(h, 2) - 1)), m = 1 - saturation;
    std::array<double, 3> rgb;
    switch (sector) {
    case 0: rgb = {c, x, 0}; break;
    case 1: rgb = {x, c, 0}; break;
    case 2: rgb = {0, c, x}; break;
    case 3: rgb = {0, x, c}; break;
    case 4: rgb = {x, 0, c}; break;
    default: rgb = {c, 0, x}; break;
    }
    for (double& v : rgb) {
        v += m;
        v = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return rgb;
}

Image renderNeonLine(const Image& picture, const NeonLineSettings& s, double time, imaging::ColorSpace workingSpace) {
    const imaging::Rect e = picture.extent();
    if (!validNeon(s) || !(s.intensity > 0) || !(s.reveal > 0) || !usable(e)) return picture;
    if (!effectKernelAvailable(EffectKernel::luminousSegment)) return picture;
    const double shorter = std::min(e.width, e.height);
    const double sx = e.x + e.width * s.startX / 100, sy = e.y + e.height * s.startY / 100;
    const double fx = e.x + e.width * s.endX / 100, fy = e.y + e.height * s.endY / 100;
    // Reveal shortens the segment from its end while the start stays put; 0.5 stops at the
    // midpoint.
    const double segX = s.reveal * (fx - sx), segY = s.reveal * (fy - sy);
    const double theta = clampedTime(time) * s.speed * 2 * std::numbers::pi + s.phase * std::numbers::pi / 180;
    // The two sine weights sum to 1, so the wave stays within 0…1 and flicker can only dim:
    // intensity 2 with flicker 0.12 ranges from 1.76 to 2.
    const double wave = (0.65 * std::sin(theta) + 0.35 * std::sin(1.71 * theta + 0.7)) * 0.5 + 0.5;
    const double intensity = s.intensity * (1 - s.flicker * wave);
    const std::array<double, 3> tint = neonTint(s.hue, s.saturation);
    const double coreRadius = shorter * s.width / 200, spread = shorter * s.spread / 100;
    const double preserve = s.preserveAlpha;
    // The floor avoids dividing by zero when both end points coincide; the line then becomes a
    // round dot.
    const double segLength2 = std::max(segX * segX + segY * segY, 0.000001);
    const Image linear = imaging::convertFromWorkingSpace(picture, workingSpace, imaging::ColorSpace::extendedLinearSRGB);
    const Image lit = imaging::applyColorKernel(
        [=](const Color* in, Point d) {
            const double rx = d.x - sx, ry = d.y - sy;
            const double along = std::clamp((rx * segX + ry * segY) / segLength2, 0.0, 1.0);
            const double distance = std::hypot(rx - along * segX, ry - along * segY);
            const double core = 1 - smoothstep(std::max(0.0, coreRadius - 0.5), coreRadius + 0.5, distance);
            double halo = 0;
            if (spread > 0.000001) {
                const double n = std::max(0.0, distance - coreRadius) / spread;
                // The last factor fades the halo to exactly 0 at three spreads, so pixels farther
                // out take the early return.
                halo = (0.7 * std::exp(-4 * n * n) + 0.3 * std::exp(-n * n)) * (1 - smoothstep(2, 3, n));
            }
            if (core + halo <= 0) return in[0];
            const double coverage = 1 - std::exp(-intensity * (core + halo));
            const double sourceAlpha = std::clamp(double(in[0].a), 0.0, 1.0);
            const double coverageAlpha = sourceAlpha + coverage * (1 - sourceAlpha);
            // With preserve at 1 the source alpha is kept and the light is scaled by it, so clear
            // areas stay dark; at 0 the glow adds its own coverage.
            const double alpha = coverageAlpha + (sourceAlpha - coverageAlpha) * preserve;
            const double keep = 1 + (sourceAlpha - 1) * preserve;
            float out[3];
            for (int i = 0; i < 3; ++i) {
                // The core is tinted 85 percent of the way to white, while the halo keeps the full
                // tint.
                const double hot = tint[i] + (1 - tint[i]) * 0.85;
                out[i] = float(intensity * (hot * core + tint[i] * halo) * keep);
            }
            return Color{in[0].r + out[0], in[0].g + out[1], in[0].b + out[2], float(alpha)};
        },
        {linear}, e);
    return imaging::convertToWorkingSpace(lit, imaging::ColorSpace::extendedLinearSRGB, workingSpace).cropped(e);
}

Image renderZoomTransition(const Image& picture, const ZoomTransitionSettings& s, double time) {
    const imaging::Rect e = picture.extent();
    if (!s.isValid() || !std::isfinite(time) || !usable(e)) return picture;
    const ZoomTransitionEvaluation at = evaluateZoomTransition(s, time);
    // Between the transitions nothing is added to the picture, not even a crop.
    if (at.strength == 0 && at.opacity == 1) return picture;
    // Decided before the scaling and blur, which would be wasted on an invisible picture.
    if (at.opacity == 0) return Image::constant({0, 0, 0, 0}).cropped(e);
    const Point centre{e.x + s.center.x * e.width, e.y + s.center.y * e.height};
    Image w = picture;
    const double k = 1 + at.strength * s.zoom;
    // The translation holds the centre still: with k = 1.5 and a centre at 500, 500 * 1.5 - 250 is
    // 500 again.
    if (k != 1) w = w.transformed({k, 0, 0, k, centre.x * (1 - k), centre.y * (1 - k)}).cropped(e);
    if (at.strength > 0 && s.blur > 0 && effectKernelAvailable(EffectKernel::zoomBlurFilter))
        w = imaging::zoomBlur(w.clampedToExtent(), centre, float(at.strength * s.blur)).cropped(e);
    // Without its fade kernel the transition still scales and blurs, unfaded.
    if (at.opacity < 1 && effectKernelAvailable(EffectKernel::zoomFade)) {
        const float o = float(at.opacity);
        w = imaging::mapPixels(w, [o](Color c) { return c * o; }, e);
    }
    return w.cropped(e);
}

}  // namespace kavri
