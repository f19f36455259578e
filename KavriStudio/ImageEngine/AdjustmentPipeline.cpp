// The fixed order in which one Adjustments value corrects a picture.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Platform/Imaging/FastMath.hpp"
#include "ImageEngine/AdjustmentStageCache.hpp"
#include "ImageEngine/ImageEngine.hpp"
#include "ImageEngine/LocalDetail.hpp"
#include "ImageEngine/WorkingSRGB.hpp"
#include "ImageEngine/NoiseReduction.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"

namespace kavri {

using imaging::Color;
using imaging::Image;

namespace {

// Clamps to lo…hi; a non-finite value gives `neutral`.
double clampOr(double v, double lo, double hi, double neutral) { return std::isfinite(v) ? std::clamp(v, lo, hi) : neutral; }
// min(v, cap) for a positive value; an infinite value gives 0.
double cappedPositive(double v, double cap) { return std::isinf(v) ? 0.0 : std::min(v, cap); }

// True when the recipe would change nothing: no strength, or all controls and curve entries zero.
// An empty curve counts as zero. The stage itself and its cache key both ask this, so they agree
// on when the recipe takes part.
bool ownColorIsNeutral(const OwnColorRecipe& r) {
    if (r.strength == 0) return true;
    bool controls = std::all_of(r.controls.begin(), r.controls.end(), [](float v) { return v == 0; });
    bool curves = std::all_of(r.curves.begin(), r.curves.end(), [](const std::vector<float>& c) {
        return std::all_of(c.begin(), c.end(), [](float v) { return v == 0; });
    });
    return controls && curves;
}

using imaging::fastmath::srgbDecode;
using imaging::fastmath::srgbEncode;

// The recipe's gains, contrast and saturation in linear sRGB, then its tone curves on the sRGB
// encoding. The picture stays in float: values outside 0…1 (RAW and wide-gamut headroom) pass the
// curves unchanged, where an 8-bit rendering would have clipped them.
Image applyOwnColor(const Image& image, const OwnColorRecipe& recipe) {
    // c[0] is an exponent of two: 1 doubles all three channels. c[1] moves red against blue, and
    // c[2] moves green against the other two. With c[0] = 0, c[1] = 0.1 and c[2] = 0.04 the gains
    // are 1.12, 0.96 and 0.92.
    const std::array<float, OwnColorRecipe::kControlCount> c = recipe.scaledControls();
    const float base = std::exp2(c[0]);
    const float gainR = base * (1 + c[1] + c[2] / 2), gainG = base * (1 - c[2]), gainB = base * (1 - c[1] + c[2] / 2);
    const float contrast = 1 + c[3], saturation = 1 + c[4];
    const float strength = float(recipe.strength);
    // The pixel function below captures by value and shares ownership of the curves, so it does
    // not refer to `recipe`, and copying it does not copy the tables.
    const auto curves = std::make_shared<const std::vector<std::vector<float>>>(recipe.curves);
    const WorkingSRGBMatrices matrices = WorkingSRGBMatrices::make();
    const std::array<float, 9> to = matrices.toSRGB, from = matrices.fromSRGB;
    // Inlined into the module's vector loop: a call out of it would run this body in the other instruction encoding.
    return imaging::mapStraightPixels(image, [=](Color u) __attribute__((always_inline)) {
        float x[3] = {to[0] * u.r + to[1] * u.g + to[2] * u.b, to[3] * u.r + to[4] * u.g + to[5] * u.b,
                      to[6] * u.r + to[7] * u.g + to[8] * u.b};
        const float gains[3] = {gainR, gainG, gainB};
        // Contrast turns around 0.18, which stays where it is: at contrast 1.5 a value of 0.38
        // becomes 0.2 × 1.5 + 0.18 = 0.48.
        for (int k = 0; k < 3; ++k) x[k] = (x[k] * gains[k] - 0.18f) * contrast + 0.18f;
        // Luminance of linear sRGB. Saturation scales each channel's distance from it, so a
        // saturation of 0 leaves a grey of the same luminance.
        const float y = 0.2126f * x[0] + 0.7152f * x[1] + 0.0722f * x[2];
        for (int k = 0; k < 3; ++k) {
            float v = srgbEncode(y + (x[k] - y) * saturation);
            if (v >= 0 && v <= 1) {
                const std::vector<float>& curve = (*curves)[std::size_t(k)];
                // A curve holds offsets at 33 evenly spaced points, read with linear
                // interpolation. For v = 0.51, w is 16.32, so the offset is 0.68 of entry 16 plus
                // 0.32 of entry 17. At v = 1 both indices are 32, which keeps the read inside a
                // table of 33 entries.
                float w = v * 32;
                int i = std::min(int(w), 32), i2 = std::min(i + 1, 32);
                float f = w - float(i);
                v += ((1 - f) * curve[std::size_t(i)] + f * curve[std::size_t(i2)]) * strength;
            }
            x[k] = srgbDecode(v);
        }
        return Color{from[0] * x[0] + from[1] * x[1] + from[2] * x[2], from[3] * x[0] + from[4] * x[1] + from[5] * x[2],
                     from[6] * x[0] + from[7] * x[1] + from[8] * x[2], u.a};
    });
}

// An unknown name gives nothing, and the caller then leaves the picture without a look.
std::optional<imaging::PhotoEffect> builtInLook(const std::string& look) {
    if (look == "mono") return imaging::PhotoEffect::mono;
    if (look == "noir") return imaging::PhotoEffect::noir;
    if (look == "chrome") return imaging::PhotoEffect::chrome;
    if (look == "fade") return imaging::PhotoEffect::fade;
    if (look == "instant") return imaging::PhotoEffect::instant;
    return std::nullopt;
}

// The three portrait sliders within 0…1, and whether the portrait stage has anything to do.
struct PortraitAmounts {
    double skin = 0, eyes = 0, jaw = 0;
    bool active = false;
};

PortraitAmounts portraitAmounts(const Adjustments& a) {
    PortraitAmounts p{clampOr(a.skinSmoothing, 0, 1, 0), clampOr(a.eyeEnhancement, 0, 1, 0), clampOr(a.jawSlimming, 0, 1, 0)};
    // Detailed face settings can make the stage active on their own, so `active` may be true while
    // all three amounts are 0.
    p.active = std::max({p.skin, p.eyes, p.jaw}) > 0 || (a.portraitSettings && a.portraitSettings->hasAdjustments());
    return p;
}

// Every setting the stages up to and including noise reduction read, exactly.
std::string upstreamSettings(const Adjustments& a) {
    std::string key;
    char number[40];
    auto add = [&](double v) {
        // %a writes the double in hexadecimal without rounding, so values that differ only in
        // their last bit still give different keys. The longest finite result, with sign and
        // comma, fits well within the 40 characters.
        std::snprintf(number, sizeof number, "%a,", v);
        key += number;
    };
    // The same test as in applyAdjustments: a recipe that is skipped there adds nothing to the
    // key.
    if (a.ownColor && !ownColorIsNeutral(*a.ownColor) && a.ownColor->isValid()) {
        key += "own:";
        add(a.ownColor->strength);
        for (float v : a.ownColor->controls) add(v);
        for (const std::vector<float>& curve : a.ownColor->curves) {
            key += '/';
            for (float v : curve) add(v);
        }
    }
    key += "|";
    // The values go in before clamping. Exposures of 9 and 10 both render as 8 but give different
    // keys, which costs a recomputation and never a wrong match.
    for (double v : {a.exposure, a.temperature, a.tint, a.contrast, a.saturation, a.highlights, a.shadows}) add(v);
    // The prefixes keep the newer settings, switched on or off, apart from the single older
    // amount. As in the filter, the older amount counts only when the newer settings are absent.
    if (const std::optional<NoiseReductionSettings>& n = a.noiseReductionSettings) {
        key += n->isEnabled ? "nr:" : "off:";
        for (double v : {n->luminance, n->color, n->detail}) add(v);
    } else {
        key += "legacy:";
        add(a.noiseReduction);
    }
    return key;
}

// Shared by validation and rendering, so a feature is demanded only for a value that rendering
// would apply.
bool advancedColorChangesPicture(const Adjustments& a) {
    return a.advancedColor && a.advancedColor->isValid() && !a.advancedColor->isNeutral();
}

}  // namespace

// Throws where applyAdjustments would quietly leave a stage out: for an invalid own colour, a
// colour table that does not load, or a feature that the services lack. The loaded table is not
// used here; the call is made for its exception.
void ImageEngine::validateAdjustments(const Adjustments& a) {
    if (a.ownColor) a.ownColor->validate();
    if (a.lutPath) cube(a.lutPath->str());
    using Feature = ImageEngineServices::Feature;
    auto require = [&](Feature f) {
        if (!services_->provides(f)) throw StudioError(std::string(kUnsupportedEditMessage) + featureName(f));
    };
    if (advancedColorChangesPicture(a)) require(Feature::advancedColor);
    if (portraitAmounts(a).active) require(Feature::portrait);
}

// Runs the stages one after another, each taking the previous one's picture; most are skipped at
// their neutral value. The order is part of the result, so moving a stage changes how edited
// pictures look. A non-finite slider value falls back to neutral or to 0 where it passes through
// clampOr or cappedPositive.
Image ImageEngine::applyAdjustments(const Image& input, const Adjustments& a, const std::vector<LiquifyStroke>& strokes,
                                    const std::optional<Uuid>& liquifyLayerID, double time) {
    // The input's extent is kept for the whole chain: stages that spread beyond it are cropped
    // back to `e`. An unusable extent returns the input untouched.
    const imaging::Rect e = input.extent();
    if (!isUsableExtent(e)) return input;
    const double S = std::min(e.width, e.height);
    Image picture = input;

    if (a.ownColor && !ownColorIsNeutral(*a.ownColor) && a.ownColor->isValid()) picture = applyOwnColor(picture, *a.ownColor);
    if (a.exposure != 0) picture = imaging::exposureAdjust(picture, float(clampOr(a.exposure, -8, 8, 0)));
    if (a.temperature != 6500 || a.tint != 0) {
        imaging::WhiteBalance neutral{float(clampOr(a.temperature, 2000, 50000, 6500)), float(clampOr(a.tint, -150, 150, 0))};
        picture = imaging::temperatureAndTint(picture, neutral, imaging::WhiteBalance{6500, 0});
    }
    if (a.contrast != 1 || a.saturation != 1)
        picture = imaging::colorControls(picture, float(clampOr(a.saturation, 0, 3, 1)), 0, float(clampOr(a.contrast, 0, 4, 1)));
    if (a.highlights != 1 || a.shadows != 0)
        picture = imaging::highlightShadowAdjust(picture, float(clampOr(a.highlights, 0, 1, 1)), float(clampOr(a.shadows, -1, 1, 0)));
    if (a.noiseReductionSettings || a.noiseReduction > 0) {
        const Image unfiltered = picture;
        auto filter = [&] {
            if (a.noiseReductionSettings) return applyNoiseReduction(unfiltered, *a.noiseReductionSettings);
            // The older amount of 0…1 is scaled to 0…0.1, so 0.5 filters at 0.05.
            return imaging::noiseReduction(unfiltered, float(cappedPositive(a.noiseReduction, 1) * 0.1), 0.4f);
        };
        // The filter is the chain's costliest stage: while only later sliders move, its result is reused.
        if (Image filtered = filter(); filtered.node() != unfiltered.node())
            picture = stageCache_->stage(input, upstreamSettings(a), [&] { return filtered; });
    }
    if (a.sharpness > 0)
        picture = imaging::unsharpMask(picture.clampedToExtent(), 1.5f, float(cappedPositive(a.sharpness, 2))).cropped(e);
    // A film look from the services wins over a built-in look of the same name.
    if (services_->hasFilmLook(a.look)) picture = services_->applyFilmLook(picture, a.look);
    else if (auto look = builtInLook(a.look)) picture = imaging::photoEffect(picture, *look);
    if (a.lutPath) {
        // A table that does not read is skipped here; the layer paths refuse it before rendering.
        try {
            picture = applyCube(cube(a.lutPath->str()), picture);
        } catch (const std::exception&) {
        }
    }
    const PortraitAmounts portrait = portraitAmounts(a);
    // Without the feature the stage is left out here, while validateAdjustments refuses the same
    // settings.
    if (portrait.active && services_->provides(ImageEngineServices::Feature::portrait)) {
        std::optional<PhotoFaceAdjustmentValues> values;
        if (a.portraitSettings) values = a.portraitSettings->clamped();
        // A missing or invalid time, such as NaN or a negative one, is treated as the start.
        double t = std::isfinite(time) && time >= 0 ? time : 0;
        picture = services_->applyPortrait(picture, input, values, t, portrait.skin, portrait.eyes, portrait.jaw);
    }
    // Without a layer identifier the strokes are applied directly. With one, the preview cache is
    // used unless a colour table or portrait stage is active; then it is emptied and the strokes
    // are applied directly, so no earlier preview stays behind.
    if (!liquifyLayerID) {
        picture = applyLiquify(picture, strokes, liquifyRegion_);
    } else if (a.lutPath || portrait.active) {
        liquifyPreviewCache_.reset();
        picture = applyLiquify(picture, strokes, liquifyRegion_);
    } else {
        picture = liquifyPreviewCache_.apply(picture, input, *liquifyLayerID, a, strokes, liquifyRegion_, time);
    }
    // The radius follows the shorter side, so the glow looks alike at different sizes: 1,080
    // pixels give a radius of 16.2.
    if (a.bloom > 0)
        picture = imaging::bloom(picture.clampedToExtent(), float(S * 0.015), float(cappedPositive(a.bloom, 2))).cropped(e);
    if (a.vignette > 0) {
        // The radius is S × 0.55 pixels from the centre; the module measures it in half diagonals.
        double halfDiagonal = std::hypot(e.width, e.height) / 2;
        // For 1920 × 1080 the radius is 594 pixels and the half diagonal about 1,101, so the
        // module is given about 0.54.
        picture = imaging::vignette(picture, float(cappedPositive(a.vignette, 2)), float(S * 0.55 / halfDiagonal));
    }
    if (a.localDetail) picture = applyLocalDetail(picture, a.localDetail->texture, a.localDetail->clarity, a.localDetail->vibrance);
    // Runs last, so it grades the picture with its bloom, vignette and local detail already in it.
    if (advancedColorChangesPicture(a) && services_->provides(ImageEngineServices::Feature::advancedColor))
        picture = services_->applyAdvancedColor(picture, *a.advancedColor);
    return picture.cropped(e);
}

}  // namespace kavri
