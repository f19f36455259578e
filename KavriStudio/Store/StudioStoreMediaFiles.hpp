#pragma once

#include <vector>

#include "Model/MediaAsset.hpp"

namespace kavri {

class StudioStore;

// New readings (by asset id) of library files that serve again after being offline or left out
// of the timeline preview, or that changed (put back, repaired, replaced): each asset still at
// that path and of that kind takes the reading's size, duration and sound (the file changed, not
// the project: no undo step, and the undo history's copies take it too). The preview is prepared
// again when it left a clip of one of them out, a record changed or the shown preview stopped on a
// failure, so that those clips are read anew.
void adoptMediaFilesReadableAgain(StudioStore& store, const std::vector<MediaAsset>& readings);

}  // namespace kavri
