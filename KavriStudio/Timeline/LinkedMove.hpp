#pragma once

#include <optional>
#include <utility>

#include "Model/StudioProject.hpp"

namespace kavri {

// The project with a copy of the clip's link group appended (new identifiers, one new shared
// link, new keyframe identifiers), each copy on top of its original, and the pressed clip's copy
// identifier; none when no clip has the identifier.
std::optional<std::pair<StudioProject, Uuid>> linkedDuplicate(const StudioProject& project, const Uuid& clipID);

// The clips with the clip's link group moved to `start` (no member before 0) and its role moved
// by its change of track, overwriting what the moved clips now cover on their lanes. Throws
// StudioError; the project's clips unchanged when the time is not finite or the clip is gone.
CowList<TimelineClip> linkedMove(const StudioProject& project, const Uuid& clipID, double start,
                                 std::optional<int> track);

}  // namespace kavri
