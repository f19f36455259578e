#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// The values of a motion keyframe that the effect workspace's keyframe page edits as numbers.
enum class EffectKeyframeProperty { time, x, y, scale, opacity };
KAVRI_ENUM(EffectKeyframeProperty, {EffectKeyframeProperty::time, "time"}, {EffectKeyframeProperty::x, "x"},
           {EffectKeyframeProperty::y, "y"}, {EffectKeyframeProperty::scale, "scale"},
           {EffectKeyframeProperty::opacity, "opacity"})

inline constexpr EffectKeyframeProperty kEffectKeyframeProperties[] = {
    EffectKeyframeProperty::time, EffectKeyframeProperty::x, EffectKeyframeProperty::y, EffectKeyframeProperty::scale,
    EffectKeyframeProperty::opacity};

std::string_view label(EffectKeyframeProperty property);
std::string_view unit(EffectKeyframeProperty property);
// What a model value is multiplied by to give the number the user sees (scale and opacity in %).
double displayScale(EffectKeyframeProperty property);

// Who an edit of the keyframe page was made for: an edit whose context is no longer the store's
// current one is dropped, so that nothing lands on another clip, project or undo state.
struct EffectKeyframeContext {
    Uuid projectID;
    Uuid sessionID;
    Uuid clipID;
    int cancellationRevision = 0;
    friend bool operator==(const EffectKeyframeContext&, const EffectKeyframeContext&) = default;
};

// A model value as the value field shows it: times the display scale, exactly three decimals, a
// full stop as the decimal point, no grouping, whatever the process locale ("-12.000", "50.000").
std::string keyframeValueDisplayText(double modelValue, EffectKeyframeProperty property);

// The number a user typed, read as the C library reads numbers in the C locale whatever locale
// the process runs in: optional sign, digits with a full stop, optional exponent, and nothing
// else (no comma decimal, grouping or unit). White space around it is ignored. None when the text
// is not a number or the number is not finite.
std::optional<double> parseKeyframeValueText(std::string_view text);

}  // namespace kavri
