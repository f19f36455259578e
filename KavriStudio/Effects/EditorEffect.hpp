#pragma once

#include <optional>
#include <unordered_set>

#include "Effects/EffectKind.hpp"
#include "Effects/EffectParameter.hpp"
#include "Effects/EffectSettings.hpp"
#include "Effects/ZoomTransitionSettings.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The part of a clip's effect clock in which an effect applies, in seconds.
struct EffectTimeRange {
    double start = 0;
    double end = 0;
    // Finite, with 0 ≤ start < end ≤ 1,000,000.
    bool isValid() const;
    friend bool operator==(const EffectTimeRange&, const EffectTimeRange&) = default;
};

// One entry of a clip's or photo layer's effect list; the list order is the render order.
// Every kind reads only its own settings record, but any record present is validated.
struct EditorEffect {
    Uuid id;
    EffectKind kind = EffectKind::gaussianBlur;
    bool isEnabled = true;
    double amount = 1;  // strength; unit and range per kind from the parameter table
    double radius = 0;  // size in percent of the shorter picture side
    std::optional<ChromaKeySettings> chromaKey;
    std::optional<CornerPinSettings> cornerPin;
    std::optional<TurbulenceSettings> turbulence;
    std::optional<FilmGrainSettings> grain;
    std::optional<ZoomTransitionSettings> zoomTransition;
    std::optional<CropEffectSettings> crop;
    std::optional<NeonLineSettings> neon;
    std::optional<CameraShakeSettings> cameraShake;
    std::optional<RGBGlitchSettings> rgbGlitch;
    std::optional<EffectTimeRange> timeRange;        // absent: always
    std::optional<double> proceduralTimeOffset;      // seconds taken off the procedural clock; absent: 0

    EditorEffect() = default;
    // A new effect of the kind with a new identifier and the parameter table's defaults.
    explicit EditorEffect(EffectKind kind);

    // The current value of a parameter, wherever it is stored; absent records read as defaults.
    double value(EffectParameterID id) const;
    // Stores a value where the parameter lives, creating its record first; never clamps.
    void setValue(double value, EffectParameterID id);

    bool isValid() const;
    // Every effect valid and no identifier twice; the empty list is valid.
    template <class List>
    static bool isValidList(const List& effects);

    friend bool operator==(const EditorEffect&, const EditorEffect&) = default;
};

template <class List>
bool EditorEffect::isValidList(const List& effects) {
    std::unordered_set<Uuid> ids;
    for (const EditorEffect& effect : effects) {
        if (!effect.isValid() || !ids.insert(effect.id).second) return false;
    }
    return true;
}

void to_json(Json& j, const EffectTimeRange& v);
void print_json(JsonPrinter& j, const EffectTimeRange& v);
void from_json(const Json& j, EffectTimeRange& v);
void to_json(Json& j, const EditorEffect& v);
void print_json(JsonPrinter& j, const EditorEffect& v);
void from_json(const Json& j, EditorEffect& v);

}  // namespace kavri
