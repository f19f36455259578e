#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Store/CaptionPictureRun.hpp"

namespace kavri {

class StudioStore;

// Gives many caption clips a new style at once: `updatedClips` computes the changed clips (each
// with its new caption) from a snapshot of the project; each gets a new picture, written into a
// fresh folder under the caption media folder as "자막 스타일 N.png", and a new picture asset,
// and the whole change is committed as one undo step. Earlier pictures and assets stay. `done`
// gets the changed clips' identifiers (empty when none changed), a StudioError or a
// cancellation; on failure the project is unchanged and the run's pictures are deleted. An empty
// writer draws with the caption renderer. The pictures are drawn on worker threads and `done`
// runs later on the main queue; any change of the project meanwhile, or `cancel`, ends the run.
void updateCaptionStyles(StudioStore& store, std::function<std::vector<TimelineClip>(const StudioProject&)> updatedClips,
                         CaptionPictureWriter renderCaption, std::function<void(dispatch::Outcome<std::vector<Uuid>>)> done,
                         dispatch::CancellationToken cancel = {});

}  // namespace kavri
