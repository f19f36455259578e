/*
 * Turns a photo into a small set of tone values through a weighted luminance histogram. autoTone
 * loads the layer's picture, measure shrinks it and renders it to linear floats, and toneResult
 * feeds the pixels to Statistics and derives the values from the percentiles and the midtone
 * average. The last two steps keep no state between calls. Pictures without usable pixels or
 * midtones end in a default result, which changes nothing.
 */
#include "ImageEngine/PhotoAutoToneService.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "Platform/Foundation/AffineTransform.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

// The histogram spans log2 luminance from −16 to +4 stops in 512 bins.
constexpr int kBins = 512;
constexpr double kLowestStop = -16;
constexpr double kStops = 20;

// Smoothstep: 0 at 0 and 1 at 1 with flat ends. It is only meaningful for x in 0…1, so the callers
// clamp first.
double smooth(double x) { return x * x * (3 - 2 * x); }

struct Statistics {
    std::array<double, kBins> bins{};
    long long count = 0;
    double weight = 0;
    double dark = 0;    // weight at Y ≤ 0.025
    double bright = 0;  // weight at Y ≥ 0.75
    double midtone = 0;
    double midtoneLogSum = 0;

    // Adds one premultiplied pixel, weighted by its alpha. The negated test also drops a NaN
    // alpha, and nearly clear pixels are skipped because dividing by a tiny alpha would magnify
    // rounding errors.
    void add(float r, float g, float b, float a) {
        if (!std::isfinite(a) || !(a > 0.05f)) return;
        const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) / a;
        if (!std::isfinite(y)) return;
        const double t = std::min<double>(a, 1);
        // An alpha above 1 counts as 1, so no pixel outweighs an opaque one.
        const double stops = std::log2(std::max(y, 0.000001));
        // Luminance 1 is stop 0, and (0 + 16) / 20 × 512 = 409.6 falls in bin 409. Values outside
        // the span land in the first or last bin, so they still count in the percentiles.
        const int bin = std::clamp(int(std::floor((stops - kLowestStop) / kStops * kBins)), 0, kBins - 1);
        bins[std::size_t(bin)] += t;
        ++count;
        weight += t;
        if (y <= 0.025) dark += t;
        if (y >= 0.75) bright += t;
        // The midtone weight rises from 0 at luminance 0.01 to full at 0.04, stays full up to 0.65
        // and fades to 0 at 0.9. Soft edges keep a small brightness change from making the result
        // jump.
        const double u = std::clamp((y - 0.65) * 4, 0.0, 1.0);
        const double v = std::clamp((y - 0.01) / 0.03, 0.0, 1.0);
        const double m = (1 - smooth(u)) * smooth(v) * t;
        if (m > 0) {
            midtone += m;
            midtoneLogSum += stops * m;
        }
    }

    // The luminance below which the fraction q of the weight lies, at the centre of its bin.
    double percentile(double q) const {
        // With all weight in bin 409, every q above 0 gives 2^(409.5 × 20 / 512 − 16), about
        // 0.997. The answer is therefore exact only to one bin, about 0.04 stop.
        double running = 0;
        for (int i = 0; i < kBins; ++i) {
            running += bins[std::size_t(i)];
            if (running >= q * weight) return std::exp2((i + 0.5) * kStops / kBins + kLowestStop);
        }
        // Reached only if rounding leaves the running sum short of the target; 16 is the
        // histogram's upper edge, 2^4.
        return 16;
    }
};

}  // namespace

PhotoAutoToneService& PhotoAutoToneService::shared() {
    static PhotoAutoToneService service(ImageEngine::make());
    return service;
}

dispatch::SerialQueue& PhotoAutoToneService::queue() {
    static dispatch::SerialQueue serial("KAVRI.photoAutoTone");
    return serial;
}

PhotoAutoToneResult PhotoAutoToneService::autoTone(const StudioProject& project, const Uuid& layerID,
                                                   const dispatch::CancellationToken& token) const {
    token.throwIfCancelled();
    auto layer = std::find_if(project.layers.begin(), project.layers.end(), [&](const ImageLayer& l) { return l.id == layerID; });
    if (layer == project.layers.end()) throw StudioError(kNoPhotoMessage);
    const MediaAsset* asset = project.asset(layer->assetID);
    if (!asset) throw StudioError(kNoPhotoMessage);
    Adjustments analysis;
    analysis.temperature = layer->adjustments.temperature;
    analysis.tint = layer->adjustments.tint;
    imaging::Image image = engine_->loadSource(*asset, kAnalysisSide, analysis, std::nullopt);
    // Photos of other kinds get the white balance in this separate step; for a raw photo the
    // values passed to loadSource are the only ones given.
    if (asset->kind != MediaKind::raw) image = engine_->applyAdjustments(image, analysis);
    PhotoAutoToneResult result = measure(image, engine_->context());
    token.throwIfCancelled();
    return result;
}

PhotoAutoToneResult PhotoAutoToneService::measure(const imaging::Image& image, const imaging::ImageContext& context) {
    const imaging::Rect r = image.extent();
    if (r.isInfinite() || !std::isfinite(r.width) || !std::isfinite(r.height) || !(r.width > 0) || !(r.height > 0))
        return {};
    const double s = std::min(kAnalysisSide / std::max(r.width, r.height), 1.0);
    const int w = std::max(int(std::lround(r.width * s)), 1);
    const int h = std::max(int(std::lround(r.height * s)), 1);
    // Each axis has its own scale so that the picture fills the rounded size exactly: 1000 × 333
    // becomes 256 × 85, with a vertical factor of 85 / 333 instead of 0.256.
    const imaging::Image sized = image.transformed(
        AffineTransform::translation(-r.x, -r.y).then(AffineTransform::scale(w / r.width, h / r.height)));
    const imaging::Bitmap bitmap = context.render(sized, {0, 0, double(w), double(h)}, imaging::PixelFormat::rgbaFloat,
                                                  imaging::ColorSpace::extendedLinearSRGB, true);
    std::vector<float> pixels(bitmap.data.size() / sizeof(float));
    std::memcpy(pixels.data(), bitmap.data.data(), pixels.size() * sizeof(float));
    return toneResult(pixels);
}

PhotoAutoToneResult PhotoAutoToneService::toneResult(std::span<const float> pixels) {
    Statistics stats;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) stats.add(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    if (stats.count == 0) return {};
    const double p10 = stats.percentile(0.1), p90 = stats.percentile(0.9), p99 = stats.percentile(0.99);
    // Past this point midtone and weight are positive, so the divisions below are defined.
    if (!(stats.midtone > 0) || !(p90 > 0.0001)) return {};

    // Confidence: how much of the photo is midtone, and how wide its tonal range is.
    const double range = std::log2(p90 / std::max(p10, 0.000001));
    // Two stops between p10 and p90 give full confidence in the range. With one stop (0.5) and a
    // midtone share of 0.28 (0.28 / 0.35 = 0.8), confidence is 0.4.
    const double rangeFactor = range >= 0 ? std::min(range * 0.5, 1.0) : 0.0;
    const double confidence = std::min(stats.midtone / stats.weight / 0.35, 1.0) * rangeFactor;

    // The midtone key is brought into 0.12…0.45.
    const double key = std::exp2(stats.midtoneLogSum / stats.midtone);
    // A key of 0.1 asks for log2(1.2), about +0.26 stop; a key of 0.06 asks for a whole stop and
    // is held to 0.5. A key already within the band asks for nothing.
    double correction = 0;
    if (key < 0.12) correction = std::log2(0.12 / key);
    else if (key > 0.45) correction = std::log2(0.45 / key);
    correction = std::clamp(correction, -0.5, 0.5);
    double exposure = confidence * correction;

    const bool mostlyBright = stats.bright >= 0.2 * stats.weight;
    const bool mostlyDark = stats.dark >= 0.35 * stats.weight;
    // When both flags are set the two clamps combine, leaving 0…0.15.
    if (mostlyBright) exposure = std::clamp(exposure, 0.0, 0.2);  // never darkened
    if (mostlyDark) exposure = std::clamp(exposure, -0.15, 0.15);
    const double slightlyDarker = std::log2(0.97);
    // If the highlights already sit near white, any stronger darkening is replaced by a slight one
    // of 3 percent, about −0.044 stop.
    if (exposure <= slightlyDarker && p99 > 0.85 && p99 <= 1.02) exposure = slightlyDarker;
    // Brightening may bring p99 up to 0.98 at most: a p99 of 0.9 limits exposure to log2(0.98 /
    // 0.9), about 0.12 stop.
    if (exposure > 0 && p99 > 0.5 && p99 < 0.95) exposure = std::min(exposure, std::max(std::log2(0.98 / p99), 0.0));

    PhotoAutoToneResult result;
    result.exposure = exposure;
    // Contrast is raised only for a flat picture without deep shadows or strong highlights. With
    // p90 − p10 = 0.3 and confidence 1 it is 1 + 0.4 × 0.04 = 1.016; from a spread of 0.5 on it
    // stays 1.
    if (!(mostlyBright || mostlyDark || p10 < 0.015 || p90 > 0.75)) {
        const double gain = 0.04 * confidence;
        result.contrast = 1 + std::max(1 - 2 * (p90 - p10), 0.0) * gain;
        result.shadows = exposure > 0 && p10 < 0.03 ? gain : 0;
    }
    return result;
}

}  // namespace kavri
