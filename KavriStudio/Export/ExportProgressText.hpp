#pragma once

#include <optional>
#include <string>

namespace kavri {

// How far a long export is, for the status bar: "42% · 경과 0:12 · 남은 시간 약 0:17". The time
// left is the elapsed time stretched over what remains, shown once 1 % is done; hours appear
// only when needed ("1:02:03").
std::string exportProgressText(double fraction, double elapsedSeconds);

// Seconds as "m:ss" or "h:mm:ss"; none for a value that is not a finite, non-negative number.
std::optional<std::string> clockText(double seconds);

}  // namespace kavri
