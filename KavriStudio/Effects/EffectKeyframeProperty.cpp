/*
 * Supplies labels, units and number text for keyframe values and reads typed numbers back. The two
 * directions are not symmetric: writing applies displayScale, while parsing returns the number as
 * typed. An opacity of 0.5 is shown as "50.000", and parsing that text gives 50, which the caller
 * has to divide by displayScale.
 */
#include "Effects/EffectKeyframeProperty.hpp"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include <charconv>

namespace kavri {

std::string_view label(EffectKeyframeProperty property) {
    switch (property) {
    case EffectKeyframeProperty::time: return "시간";
    case EffectKeyframeProperty::x: return "X";
    case EffectKeyframeProperty::y: return "Y";
    case EffectKeyframeProperty::scale: return "크기";
    case EffectKeyframeProperty::opacity: return "불투명도";
    }
    return {};
}

std::string_view unit(EffectKeyframeProperty property) {
    switch (property) {
    case EffectKeyframeProperty::time: return "초";
    case EffectKeyframeProperty::x:
    case EffectKeyframeProperty::y: return "px";
    case EffectKeyframeProperty::scale:
    case EffectKeyframeProperty::opacity: return "%";
    }
    return {};
}

double displayScale(EffectKeyframeProperty property) {
    return property == EffectKeyframeProperty::scale || property == EffectKeyframeProperty::opacity ? 100 : 1;
}

std::string keyframeValueDisplayText(double modelValue, EffectKeyframeProperty property) {
    const double shown = modelValue * displayScale(property);
    // to_chars never consults the locale, unlike printf's "%.3f"; the largest double has 309 digits.
    char buffer[400];
    // A sign, 309 digits, the point and three decimals make 314 characters, which fit the buffer.
    // No terminating null is written, so the string is built from the range up to end.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, shown, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The C locale, made once; strtod_l reads through it whatever setlocale chose for the process.
locale_t cLocale() {
    // Stays null if newlocale fails; the parser then returns none.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

std::optional<double> parseKeyframeValueText(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.empty() || !cLocale()) return std::nullopt;
    // strtod_l needs null-terminated text, which a string_view does not promise.
    const std::string owned(text);
    char* end = nullptr;
    const double value = strtod_l(owned.c_str(), &end, cLocale());
    // The whole text must have been consumed: "12px" stops after the 2 and is refused.
    if (end != owned.c_str() + owned.size()) return std::nullopt;
    // strtod_l also accepts "inf" and "nan", and turns "1e999" into infinity.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace kavri
