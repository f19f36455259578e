#pragma once

#include <string_view>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// What an effect does; the order is the order of every kind list.
enum class EffectKind {
    gaussianBlur, sharpen, bloom, vignette, monochrome, directionalBlur,
    mosaic, invert, sepia, exposure, gamma, horizontalFlip,
    verticalFlip, chromaKey, cornerPin, turbulentDisplace, filmGrain, zoomTransition,
    crop, neonLine, cameraShake, rgbGlitch,
};
KAVRI_ENUM(EffectKind,
           {EffectKind::gaussianBlur, "gaussianBlur"},
           {EffectKind::sharpen, "sharpen"},
           {EffectKind::bloom, "bloom"},
           {EffectKind::vignette, "vignette"},
           {EffectKind::monochrome, "monochrome"},
           {EffectKind::directionalBlur, "directionalBlur"},
           {EffectKind::mosaic, "mosaic"},
           {EffectKind::invert, "invert"},
           {EffectKind::sepia, "sepia"},
           {EffectKind::exposure, "exposure"},
           {EffectKind::gamma, "gamma"},
           {EffectKind::horizontalFlip, "horizontalFlip"},
           {EffectKind::verticalFlip, "verticalFlip"},
           {EffectKind::chromaKey, "chromaKey"},
           {EffectKind::cornerPin, "cornerPin"},
           {EffectKind::turbulentDisplace, "turbulentDisplace"},
           {EffectKind::filmGrain, "filmGrain"},
           {EffectKind::zoomTransition, "zoomTransition"},
           {EffectKind::crop, "crop"},
           {EffectKind::neonLine, "neonLine"},
           {EffectKind::cameraShake, "cameraShake"},
           {EffectKind::rgbGlitch, "rgbGlitch"})

// The user-facing name of a kind, wherever a kind is shown.
std::string_view title(EffectKind kind);

// The zoom entrance and exit exists only where clips are edited as video.
constexpr bool isAvailable(EffectKind kind, Workspace workspace) {
    return kind != EffectKind::zoomTransition || editsVideo(workspace);
}

}  // namespace kavri
