/*
 * Describes the adjustable numbers of an effect as data, so that code can list, label and bound
 * them without knowing each effect's settings type. An EffectParameterID names a value, an
 * EffectParameter row gives its presentation and limits, and parameters() returns the rows for one
 * kind. The same id may occur under several kinds with different bounds and meaning, so an id must
 * be read together with its kind.
 */
#pragma once

#include <string>
#include <vector>

#include "Effects/EffectKind.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Every numeric value an effect exposes, wherever the effect stores it.
enum class EffectParameterID {
    // amount and radius are shared by many kinds, and their rows differ: amount is a strength for
    // bloom, an angle for directional blur and EV for exposure. seed is likewise shared by
    // turbulent displacement and film grain, while shake and glitch have seeds of their own.
    amount, radius, keyTolerance, keySoftness, keyDespill, keyChoke,
    keyFeather, keyDensity, keyFill, keyBlackCleanup, keyContrast, cornerTLX,
    cornerTLY, cornerTRX, cornerTRY, cornerBRX, cornerBRY, cornerBLX,
    cornerBLY, distortAmount, distortSize, evolutionSpeed, complexity, edgePinning,
    seed, grainAmount, grainSize, grainColor, grainShadows, grainMidtones,
    grainHighlights, cropLeft, cropRight, cropTop, cropBottom, neonStartX,
    neonStartY, neonEndX, neonEndY, neonHue, neonSaturation, neonWidth,
    neonIntensity, neonSpread, neonFlicker, neonSpeed, neonPhase, neonReveal,
    neonPreserveAlpha, shakeStrength, shakeTranslation, shakeRotation, shakeFrequency, shakeSeed,
    shakeEdgeFill, glitchStrength, glitchSplit, glitchDisplacement, glitchBandHeight, glitchFrequency,
    glitchSeed,
};
// Pairs each id with its text form, spelled exactly like the enumerator. The list repeats the enum
// by hand, so an added or renamed id has to be changed in both places.
KAVRI_ENUM(EffectParameterID,
           {EffectParameterID::amount, "amount"},
           {EffectParameterID::radius, "radius"},
           {EffectParameterID::keyTolerance, "keyTolerance"},
           {EffectParameterID::keySoftness, "keySoftness"},
           {EffectParameterID::keyDespill, "keyDespill"},
           {EffectParameterID::keyChoke, "keyChoke"},
           {EffectParameterID::keyFeather, "keyFeather"},
           {EffectParameterID::keyDensity, "keyDensity"},
           {EffectParameterID::keyFill, "keyFill"},
           {EffectParameterID::keyBlackCleanup, "keyBlackCleanup"},
           {EffectParameterID::keyContrast, "keyContrast"},
           {EffectParameterID::cornerTLX, "cornerTLX"},
           {EffectParameterID::cornerTLY, "cornerTLY"},
           {EffectParameterID::cornerTRX, "cornerTRX"},
           {EffectParameterID::cornerTRY, "cornerTRY"},
           {EffectParameterID::cornerBRX, "cornerBRX"},
           {EffectParameterID::cornerBRY, "cornerBRY"},
           {EffectParameterID::cornerBLX, "cornerBLX"},
           {EffectParameterID::cornerBLY, "cornerBLY"},
           {EffectParameterID::distortAmount, "distortAmount"},
           {EffectParameterID::distortSize, "distortSize"},
           {EffectParameterID::evolutionSpeed, "evolutionSpeed"},
           {EffectParameterID::complexity, "complexity"},
           {EffectParameterID::edgePinning, "edgePinning"},
           {EffectParameterID::seed, "seed"},
           {EffectParameterID::grainAmount, "grainAmount"},
           {EffectParameterID::grainSize, "grainSize"},
           {EffectParameterID::grainColor, "grainColor"},
           {EffectParameterID::grainShadows, "grainShadows"},
           {EffectParameterID::grainMidtones, "grainMidtones"},
           {EffectParameterID::grainHighlights, "grainHighlights"},
           {EffectParameterID::cropLeft, "cropLeft"},
           {EffectParameterID::cropRight, "cropRight"},
           {EffectParameterID::cropTop, "cropTop"},
           {EffectParameterID::cropBottom, "cropBottom"},
           {EffectParameterID::neonStartX, "neonStartX"},
           {EffectParameterID::neonStartY, "neonStartY"},
           {EffectParameterID::neonEndX, "neonEndX"},
           {EffectParameterID::neonEndY, "neonEndY"},
           {EffectParameterID::neonHue, "neonHue"},
           {EffectParameterID::neonSaturation, "neonSaturation"},
           {EffectParameterID::neonWidth, "neonWidth"},
           {EffectParameterID::neonIntensity, "neonIntensity"},
           {EffectParameterID::neonSpread, "neonSpread"},
           {EffectParameterID::neonFlicker, "neonFlicker"},
           {EffectParameterID::neonSpeed, "neonSpeed"},
           {EffectParameterID::neonPhase, "neonPhase"},
           {EffectParameterID::neonReveal, "neonReveal"},
           {EffectParameterID::neonPreserveAlpha, "neonPreserveAlpha"},
           {EffectParameterID::shakeStrength, "shakeStrength"},
           {EffectParameterID::shakeTranslation, "shakeTranslation"},
           {EffectParameterID::shakeRotation, "shakeRotation"},
           {EffectParameterID::shakeFrequency, "shakeFrequency"},
           {EffectParameterID::shakeSeed, "shakeSeed"},
           {EffectParameterID::shakeEdgeFill, "shakeEdgeFill"},
           {EffectParameterID::glitchStrength, "glitchStrength"},
           {EffectParameterID::glitchSplit, "glitchSplit"},
           {EffectParameterID::glitchDisplacement, "glitchDisplacement"},
           {EffectParameterID::glitchBandHeight, "glitchBandHeight"},
           {EffectParameterID::glitchFrequency, "glitchFrequency"},
           {EffectParameterID::glitchSeed, "glitchSeed"})

// One row of the parameter table: the control's label, bounds, unit and reset value.
struct EffectParameter {
    // Closed interval, written in the table as a plain pair such as {0, 20}. That works by
    // position, so swapping the two members would silently reverse the bounds of each row.
    struct Range {
        // Both bounds default to 0, so a range left unset contains only 0.
        double lowerBound = 0;
        double upperBound = 0;
        // Both ends included; a value that is not finite is outside.
        bool contains(double v) const { return v >= lowerBound && v <= upperBound; }
        // Compares the bounds exactly, with no tolerance; a NaN bound makes a range unequal even
        // to itself.
        friend bool operator==(const Range&, const Range&) = default;
    };

    // The member order from here down is what the table's brace lists rely on: id, title, range,
    // unit, default. Moving a member means rewriting the rows.
    EffectParameterID id = EffectParameterID::amount;
    // Label text for display. It is not unique: several kinds use the same label, and film grain
    // and neon both have a row with the same colour label under different ids.
    std::string title;
    // Expressed in the row's unit, so {0, 360} with "°" means degrees and {0, 100} with "%" means
    // percent, not a fraction from 0 to 1.
    Range range;
    std::string unit;  // empty, "%", "°", "EV" or "Hz"
    // Also in the row's unit. The type does not check it against range, so a row with a default
    // outside its bounds would compile; range.contains(defaultValue) is the test.
    double defaultValue = 0;

    // Member-wise and exact, so two rows with the same id still differ when a label, bound, unit
    // or default differs.
    friend bool operator==(const EffectParameter&, const EffectParameter&) = default;
};

// The kind's rows in order; the same list on every call, empty for flips and the zoom.
const std::vector<EffectParameter>& parameters(EffectKind kind);

}  // namespace kavri
