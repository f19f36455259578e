/*
 * Turns a recipe into an ordinary effect that can then be edited like any other. presetEffect asks
 * effectKind for the kind, constructs an effect of that kind and overwrites only the values that
 * give the recipe its look. title and libraryID supply the display name and the identifier;
 * neither depends on the effect's values.
 */
#include "Effects/EffectRecipe.hpp"

#include <initializer_list>
#include <utility>

namespace kavri {

std::string_view title(EffectRecipe recipe) {
    // No default label, so a compiler with switch warnings on points out a new recipe that lacks a
    // case.
    switch (recipe) {
        case EffectRecipe::gentleShake: return "잔잔한 핸드헬드";
        case EffectRecipe::impactShake: return "임팩트 흔들림";
        case EffectRecipe::rgbSplit: return "RGB 분리";
        case EffectRecipe::digitalGlitch: return "디지털 글리치";
        case EffectRecipe::dreamyGlow: return "드리미 글로우";
        case EffectRecipe::softGrain: return "부드러운 필름";
        case EffectRecipe::neonBlue: return "네온 블루";
        case EffectRecipe::pinkLaser: return "핑크 레이저";
        case EffectRecipe::warmBeam: return "따뜻한 광선";
    }
    // Reached only by a number cast to the enum that matches no recipe; the result is then an
    // empty view.
    return {};
}

EffectKind effectKind(EffectRecipe recipe) {
    switch (recipe) {
        case EffectRecipe::gentleShake:
        case EffectRecipe::impactShake: return EffectKind::cameraShake;
        case EffectRecipe::rgbSplit:
        case EffectRecipe::digitalGlitch: return EffectKind::rgbGlitch;
        case EffectRecipe::dreamyGlow: return EffectKind::bloom;
        case EffectRecipe::softGrain: return EffectKind::filmGrain;
        case EffectRecipe::neonBlue:
        case EffectRecipe::pinkLaser:
        case EffectRecipe::warmBeam: return EffectKind::neonLine;
    }
    // Fallback for a value outside the enum; each named recipe has returned by now.
    return EffectKind::gaussianBlur;
}

EditorEffect presetEffect(EffectRecipe recipe) {
    using P = EffectParameterID;
    using Values = std::initializer_list<std::pair<P, double>>;
    // The kind is fixed here, so the ids set below must be ones that this kind exposes.
    EditorEffect effect(effectKind(recipe));
    // In the parameter table's units, set in this order.
    auto set = [&](Values values) {
        // The list's temporaries live until the call ends, which is enough because they are used
        // up here and not kept.
        for (const auto& [id, value] : values) effect.setValue(value, id);
    };
    switch (recipe) {
        case EffectRecipe::gentleShake:
            set({{P::shakeStrength, 0.45}, {P::shakeTranslation, 0.8}, {P::shakeRotation, 0.3}, {P::shakeFrequency, 2.0}});
            break;
        case EffectRecipe::impactShake:
            set({{P::shakeStrength, 0.8}, {P::shakeTranslation, 2.8}, {P::shakeRotation, 1.2}, {P::shakeFrequency, 8.0}});
            break;
        // Zero displacement keeps the bands in place and zero frequency holds one pattern, so only
        // the steady colour split remains: 0.7 % of the shorter side, or 7.56 pixels at 1080.
        case EffectRecipe::rgbSplit:
            set({{P::glitchStrength, 1.0}, {P::glitchSplit, 0.7}, {P::glitchDisplacement, 0}, {P::glitchFrequency, 0}});
            break;
        case EffectRecipe::digitalGlitch:
            set({{P::glitchStrength, 0.7}, {P::glitchSplit, 0.9}, {P::glitchDisplacement, 3.0}, {P::glitchFrequency, 9.0}});
            break;
        // Bloom reads the effect's own amount and radius fields, so they are written directly.
        case EffectRecipe::dreamyGlow:
            effect.amount = 0.35;
            effect.radius = 4.0;
            break;
        case EffectRecipe::softGrain:
            set({{P::grainAmount, 0.06}, {P::grainSize, 0.12}, {P::grainHighlights, 0.2}});
            break;
        // Only the colour changes; line position, width and flicker keep their defaults.
        case EffectRecipe::neonBlue:
            set({{P::neonHue, 205}, {P::neonSaturation, 1.0}});
            break;
        case EffectRecipe::pinkLaser:
            set({{P::neonHue, 320}, {P::neonSaturation, 1.0}, {P::neonWidth, 0.25}, {P::neonIntensity, 3.0},
                 {P::neonSpread, 2.0}, {P::neonFlicker, 0.08}});
            break;
        case EffectRecipe::warmBeam:
            set({{P::neonStartX, 15}, {P::neonStartY, 70}, {P::neonEndX, 85}, {P::neonEndY, 30}, {P::neonHue, 36},
                 {P::neonSaturation, 0.6}, {P::neonWidth, 2.5}, {P::neonIntensity, 0.8}, {P::neonSpread, 15},
                 {P::neonFlicker, 0.03}, {P::neonSpeed, 0.6}});
            break;
    }
    return effect;
}

// For example "recipe:neonBlue". The text comes from the raw value, so renaming that value changes
// the identifier, while changing the title does not.
std::string libraryID(EffectRecipe recipe) { return "recipe:" + std::string(toString(recipe)); }

}  // namespace kavri
