#pragma once

#include "Model/StudioProject.hpp"

namespace kavri {

// The one gate every project passes (after reading, before writing, before rendering, after
// large programmatic edits). Returns for a consistent project; otherwise throws the first
// failure in a fixed order of checks, so a project with two faults always reports the earlier
// one. Errors of the records' own validators pass through unchanged. Never changes the project.
void validate(const StudioProject& project);
// The verdict of validate(project) for a project that shares list elements (the same elements,
// not equal ones) with `base`, whose elements are known to pass the checks of single records:
// those checks run only on the elements `base` does not hold (on every layer and clip for the
// checks that also look at assets, unless the asset list is shared as well); the checks across
// records run on the whole project.
void validateSharing(const StudioProject& project, const StudioProject& base);

// Limits the checks use.
inline constexpr int kMaxFrameRate = 120;     // frames per second
inline constexpr int kTracksPerRole = 16;     // track indices 0…15
inline constexpr double kMinPlaybackRate = 0.1;
inline constexpr double kMaxPlaybackRate = 10;

}  // namespace kavri
