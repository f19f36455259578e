/*
 * Turns seconds into timecode by rounding once to a whole frame count and splitting that with
 * integer division, so 3661.5 seconds at 24 frames becomes 87876 frames and reads 01:01:01:12.
 */
#include "Timeline/TimelineTimecode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kavri {

std::string timelineTimecode(double seconds, int frameRate) {
    const std::int64_t fps = std::clamp(frameRate, 1, 120);
    const double t = std::isfinite(seconds) && seconds >= 0 ? seconds : 0;
    const double frames = std::round(t * static_cast<double>(fps));
    // The bound is 2^63, the first value the integer cast cannot hold.
    if (!std::isfinite(frames) || frames >= 9223372036854775808.0) return "--:--:--:--";
    const std::int64_t n = static_cast<std::int64_t>(frames);
    char text[96];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld:%02ld", static_cast<long>(n / (fps * 3600)),
                  static_cast<long>((n / (fps * 60)) % 60), static_cast<long>((n / fps) % 60),
                  static_cast<long>(n % fps));
    return text;
}

}  // namespace kavri
