#pragma once

#include "Model/StudioProject.hpp"

namespace kavri {

// The source range test of the linked source range check: throws StudioError
// kLinkedSourceRangeMessage for the first video or audio clip of `clips` that plays past the end
// of its source (1/600 s slack). Clips of stills, of missing assets and of assets without a
// duration pass.
void checkSourceRanges(const StudioProject& project, const CowList<TimelineClip>& clips);

}  // namespace kavri
