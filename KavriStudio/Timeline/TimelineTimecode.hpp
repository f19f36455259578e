#pragma once

#include <string>

namespace kavri {

// hours:minutes:seconds:frames of a time at an integer frame rate (clamped to 1…120, no drop
// frames); hours are not wrapped. Negative or non-finite times read as 0; "--:--:--:--" when the
// frame count does not fit.
std::string timelineTimecode(double seconds, int frameRate);

}  // namespace kavri
