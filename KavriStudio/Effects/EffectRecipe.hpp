#pragma once

#include <string>
#include <string_view>

#include "Effects/EditorEffect.hpp"
#include "Effects/EffectKind.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// A ready-made effect of the library: one kind with tuned parameters. The raw values are stored
// in library records and drag payloads.
enum class EffectRecipe {
    gentleShake, impactShake, rgbSplit, digitalGlitch, dreamyGlow, softGrain, neonBlue, pinkLaser, warmBeam,
};
KAVRI_ENUM(EffectRecipe,
           {EffectRecipe::gentleShake, "gentleShake"},
           {EffectRecipe::impactShake, "impactShake"},
           {EffectRecipe::rgbSplit, "rgbSplit"},
           {EffectRecipe::digitalGlitch, "digitalGlitch"},
           {EffectRecipe::dreamyGlow, "dreamyGlow"},
           {EffectRecipe::softGrain, "softGrain"},
           {EffectRecipe::neonBlue, "neonBlue"},
           {EffectRecipe::pinkLaser, "pinkLaser"},
           {EffectRecipe::warmBeam, "warmBeam"})

std::string_view title(EffectRecipe recipe);
// The one kind of effect the recipe adds.
EffectKind effectKind(EffectRecipe recipe);
// A new effect (new identifier) of the recipe's kind with the kind's defaults and the recipe's values.
EditorEffect presetEffect(EffectRecipe recipe);
// The library item identifier: "recipe:" followed by the raw value.
std::string libraryID(EffectRecipe recipe);

}  // namespace kavri
