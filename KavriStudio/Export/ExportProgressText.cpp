/*
 * Formats progress as text; exportProgressText uses clockText for both times and drops a time that
 * clockText refuses.
 */
#include "Export/ExportProgressText.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kavri {

std::optional<std::string> clockText(double seconds) {
    // The upper bound, 100,000 hours, keeps the cast in range.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 3.6e8) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(std::floor(seconds));
    const std::int64_t h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    char buffer[48];
    if (h > 0) std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", (long long)h, (long long)m, (long long)s);
    else std::snprintf(buffer, sizeof buffer, "%lld:%02lld", (long long)m, (long long)s);
    return std::string(buffer);
}

std::string exportProgressText(double fraction, double elapsedSeconds) {
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // Rounded down, so 100% appears only when the fraction reaches 1.
    std::string text = std::to_string(static_cast<int>(std::floor(f * 100))) + "%";
    if (std::optional<std::string> elapsed = clockText(elapsedSeconds)) text += " · 경과 " + *elapsed;
    // The lower bound also avoids dividing by zero. 30 s at 0.25 leaves 30 * 0.75 / 0.25 = 90 s,
    // shown as 1:30.
    if (f >= 0.01 && f < 1)
        if (std::optional<std::string> left = clockText(elapsedSeconds * (1 - f) / f)) text += " · 남은 시간 약 " + *left;
    return text;
}

}  // namespace kavri
