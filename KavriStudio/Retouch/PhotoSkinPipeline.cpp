/*
 * Retouches the skin of the detected faces, then brightens it, enhances eyes and jaw, and finally
 * reshapes features. A colour test on the reference picture is combined with a face region mask,
 * and the resulting soft skin mask limits both the texture and the brightness step. The texture
 * step compares the picture with three blurs of growing radius to separate fine texture, spots and
 * broad colour. Each later step takes the output of the one before, and a step whose amounts are
 * zero is skipped.
 */
#include "Retouch/PhotoSkinPipeline.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Retouch/PhotoFaceLiquifyEngine.hpp"
#include "Retouch/VideoFaceRetouchEngine.hpp"

namespace kavri::PhotoSkinPipeline {

using imaging::Color;
using imaging::Image;
using imaging::Rect;

namespace {

// Equal limits or a non-finite x give 0 here, since the clamp would let NaN through.
double smoothstep(double e0, double e1, double x) {
    const double t = (x - e0) / (e1 - e0);
    if (!std::isfinite(t)) return 0;
    const double c = std::clamp(t, 0.0, 1.0);
    return c * c * (3 - 2 * c);
}

// The weights add up to 1, so a grey keeps its own value.
float luminance(Color c) { return 0.22897456f * c.r + 0.69173852f * c.g + 0.07928691f * c.b; }

// Differences carry alpha 0 because they are offsets, not colours; the final pixel takes its alpha
// from the source.
Color scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, 0}; }
Color minus(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, 0}; }

}  // namespace

// Multiplies separate scores for hue, saturation, luma and channel balance, so a single score of 0
// rules a colour out however well the others fit.
double skinLikelihood(double r, double g, double b) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    double hue = 0;
    if (d >= 0.0001) {
        if (mx == r) hue = 60 * std::fmod((g - b) / d, 6.0);
        else if (mx == g) hue = 60 * ((b - r) / d + 2);
        else hue = 60 * ((r - g) / d + 4);
        if (hue < 0) hue += 360;
    }
    const double sat = mx > 0 ? d / mx : 0;
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    // Hue is a circle, so each centre is measured a second time one turn away. Hue 350 is 322 from
    // 28 but only 38 from 388, and the smaller distance counts.
    const double d28 = std::min(std::abs(hue - 28), std::abs(hue - 388));
    const double d352 = std::min(std::abs(hue - 352), std::abs(hue + 8));
    const double hueScore = std::max({0.0, 1 - d28 / 58, 1 - d352 / 46});
    const double lumaWeight = smoothstep(0.12, 0.30, luma) * (1 - smoothstep(0.94, 1.0, luma));
    const double satWeight = smoothstep(0.08, 0.22, sat) * (1 - smoothstep(0.82, 1.0, sat));
    const double redOverBlue = smoothstep(-0.04, 0.10, r - b);
    const double notGreen = 1 - smoothstep(0.22, 0.46, g - r);
    // The exponent below 1 lifts middling scores, 0.5 to about 0.61, and leaves 0 and 1 in place.
    const double v = std::pow(notGreen * redOverBlue * hueScore * satWeight * lumaWeight, 0.72);
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// Built once on first use and then shared. Red varies fastest, then green, then blue, and dividing
// by 31 puts the last entry of each axis exactly at 1.
const std::vector<float>& skinCube() {
    static const std::vector<float> cube = [] {
        std::vector<float> data(std::size_t(32) * 32 * 32 * 4);
        std::size_t i = 0;
        for (int blue = 0; blue < 32; ++blue)
            for (int green = 0; green < 32; ++green)
                for (int red = 0; red < 32; ++red) {
                    const float v = float(skinLikelihood(red / 31.0, green / 31.0, blue / 31.0));
                    for (int k = 0; k < 4; ++k) data[i++] = v;
                }
        return data;
    }();
    return cube;
}

Image skinLikelihoodMask(const Image& reference, double radius) {
    const Rect E = reference.extent();
    Image looked = imaging::colorCubeWithColorSpace(reference, 32, skinCube(), imaging::ColorSpace::extendedLinearDisplayP3);
    // The likelihood becomes the alpha, over white: premultiplied, the grey equals the alpha, so
    // the mask reads the same whether a blend takes its alpha or its grey.
    imaging::ColorMatrixVectors m;
    m.r = m.g = m.b = {0, 0, 0, 0};
    m.bias = {1, 1, 1, 0};
    m.a = {1, 0, 0, 0};
    Image weight = imaging::colorMatrix(looked, m);
    return imaging::gaussianBlur(weight, float(radius)).cropped(E);
}

// The radius follows the face width, so the effect looks alike at different picture sizes.
// Extending the edges first keeps the borders from fading into transparency.
Image blurred(const Image& picture, double factor, double faceWidth, const Rect& extent) {
    return imaging::gaussianBlur(picture.clampedToExtent(), float(std::max(factor * faceWidth, 0.01))).cropped(extent);
}

Color skinTexturePixel(Color s, Color fine, Color spot, Color tone, float skin, float smoothing, float blemish, float evenness,
                       float definition) {
    const float y = luminance(s), fineY = luminance(fine), spotY = luminance(spot);
    // Judges an edge relative to brightness, with a floor of 0.12 for dark pixels. At y = 0.44 and
    // fineY = 0.54 the ratio is 0.2, which leaves about 17 percent of the smoothing.
    const float relativeEdge = std::abs(y - fineY) / std::max(0.12f, y + 0.06f);
    const float edgeGate = 1 - float(smoothstep(0.06, 0.25, relativeEdge));
    // Higher definition keeps more texture: the pull towards the fine blur is at most 0.62 at
    // definition 0 and 0.25 at 1.
    Color delta = scaled(minus(fine, s), smoothing * (0.62f - 0.37f * definition) * edgeGate);
    const float dark = std::max(0.0f, spotY - fineY) / std::max(0.12f, spotY + 0.06f);
    const float red = std::max(0.0f, (fine.r - fine.g) - (spot.r - spot.g));
    // A spot qualifies by being either darker or redder than its surroundings.
    const float candidate = float(std::max(smoothstep(0.008, 0.045, dark), smoothstep(0.006, 0.035, red)));
    // Strong darkness fades the correction out, completely from 0.36, so pronounced dark details
    // are not treated as spots.
    const float featureGate = 1 - float(smoothstep(0.18, 0.36, dark));
    Color spots = scaled(minus(spot, fine), blemish * 0.92f * candidate * featureGate);
    Color chroma = minus(tone, spot);
    const float chromaY = luminance(chroma);
    // Removes the brightness part of the difference, so evening the tone shifts colour without
    // flattening light and shade.
    chroma = {chroma.r - chromaY, chroma.g - chromaY, chroma.b - chromaY, 0};
    Color even = scaled(chroma, evenness * 0.86f);
    const float w = std::clamp(skin, 0.0f, 1.0f);
    const Color result{s.r + (delta.r + spots.r + even.r) * w, s.g + (delta.g + spots.g + even.g) * w,
                       s.b + (delta.b + spots.b + even.b) * w, s.a};
    // Outside the mask the source is returned directly; a non-finite correction times 0 would
    // still be NaN.
    if (w == 0) return imaging::premultiplied(s);
    return imaging::premultiplied(result);
}

Image apply(const Image& picture, const Image& reference, const std::vector<VideoFaceLandmarks>& faces,
            const PhotoFaceAdjustmentValues& values, const std::optional<Image>& skinMask, const std::optional<Image>& eyeMask) {
    const PhotoFaceAdjustmentValues v = values.clamped();
    if (!v.hasAdjustments()) return picture;
    const std::vector<VideoFaceLandmarks> F = VideoFaceRetouchEngine::preparedFaces(faces);
    if (F.empty()) return picture;
    const Rect E = picture.extent();
    std::optional<Image> region = skinMask;
    if (!region) region = VideoFaceRetouchEngine::skinMask(F, E);
    if (!region) return picture;
    double widest = 0;
    // The widest face sets the blur radii for all faces in the picture.
    for (const VideoFaceLandmarks& f : F) widest = std::max(widest, f.bounds.width);
    const double faceWidth = E.width * widest;

    // Keeps the colour likelihood only inside the face region and transparency elsewhere, so
    // skin-coloured background stays untouched.
    Image skin = imaging::blendedWithMask(skinLikelihoodMask(reference, std::max(0.003 * faceWidth, 0.01)),
                                          Image::constant({}).cropped(E), *region)
                     .cropped(E);
    Image current = picture;
    if (v.smoothing + v.blemishes + v.tone > 0.001 && faceWidth > 0 && std::isfinite(faceWidth)) {
        // The working space is already extended linear Display P3, where the kernel works.
        const Image& K = picture;
        // For a face 400 pixels wide the radii are 1.6, 10 and 26.
        Image fine = blurred(K, 0.004, faceWidth, E), spot = blurred(K, 0.025, faceWidth, E), tone = blurred(K, 0.065, faceWidth, E);
        const float smoothing = float(v.smoothing), blemish = float(v.blemishes), evenness = float(v.tone), definition = float(v.definition);
        current = imaging::applyColorKernel(
                      [=](const Color* in, Point) {
                          // The kernel reads its inputs by position, so these indices must match
                          // the list below. Colours are unpremultiplied first because the
                          // differences need straight values; skinTexturePixel premultiplies its
                          // result.
                          return skinTexturePixel(imaging::unpremultiplied(in[0]), imaging::unpremultiplied(in[1]),
                                                  imaging::unpremultiplied(in[2]), imaging::unpremultiplied(in[3]), in[4].a,
                                                  smoothing, blemish, evenness, definition);
                      },
                      {K, fine, spot, tone, skin}, E)
                      .cropped(E);
    }
    if (v.brightness > 0.001) {
        const double b = v.brightness;
        Image bright = imaging::colorControls(current, 1, float(0.12 * b), float(1 - 0.055 * b));
        const float k = float(0.68 * b);
        // Scales all four channels alike, so the mask's grey and alpha stay equal. At brightness
        // 0.5 the blend reaches at most 0.34.
        Image weight = imaging::mapPixels(skin, [k](Color c) { return Color{c.r * k, c.g * k, c.b * k, c.a * k}; });
        current = imaging::blendedWithMask(bright, current, weight).cropped(E);
    }
    // Smoothing is passed as 0 because the texture step has already dealt with it.
    const VideoFaceRetouchEngine::Amounts a = VideoFaceRetouchEngine::clampedAmounts(0, v.eyes, v.jaw);
    if ((a.eyes > 0 || a.jaw > 0) && VideoFaceRetouchEngine::isUsableExtent(current.extent())) {
        std::vector<VideoFaceLandmarks> prepared = VideoFaceRetouchEngine::preparedFaces(F);
        if (!prepared.empty()) {
            std::optional<VideoFaceRetouchEngine::Masks> masks;
            if (skinMask) masks = VideoFaceRetouchEngine::Masks{*skinMask, eyeMask.value_or(Image::empty())};
            else masks = VideoFaceRetouchEngine::makeMasks(prepared, current.extent());
            if (masks) {
                std::optional<Image> eyes;
                // With a supplied skin mask but no eye mask, eyes stays unset, and the empty image
                // above only fills the structure.
                if (!skinMask || eyeMask) eyes = masks->eyes;
                current = VideoFaceRetouchEngine::applyRetouch(current, prepared, masks->skin, eyes, 0, a.eyes, a.jaw);
            }
        }
    }
    // Reshaping comes last because the masks and landmarks used above describe the unwarped
    // picture; moving features earlier would put them out of line.
    if (v.liquify.hasAdjustments()) current = PhotoFaceLiquifyEngine::apply(current, F, v.liquify);
    return current.cropped(E);
}

}  // namespace kavri::PhotoSkinPipeline
