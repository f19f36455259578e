#pragma once

#include <functional>
#include <optional>
#include <string>

#include "LocalAI/OwnFaceParts.hpp"
#include "Masks/LayerMask.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

class StudioStore;

// Adds one face part (or the whole person) of the selected photo layer as a raster component
// named "AI " and the region's Korean name: into a new mask of that name, or with `operation`
// into the selected mask. The layer alone, without its masks, is rendered and analysed off the
// main thread; the result is applied as one undoable edit only when the project, its workspace,
// the selected layer, its picture and (when adding to the selected mask) that mask are still what
// they were. A region of which the model finds nothing is refused with a message rather than
// added as an empty mask. `done` is called on the main thread with none on success, on a silent
// stop or after a cancellation, else with the message to show.
void addOwnAIFaceMask(StudioStore& store, OwnAIRegion region, MaskOperation operation, bool asNewMask,
                      dispatch::CancellationToken cancellation, std::function<void(std::optional<std::string>)> done);

// "AI " followed by the region's Korean name.
std::string ownAIFaceMaskName(OwnAIRegion region);
// The message for a region the model does not find in the picture.
std::string ownAIRegionNotFoundMessage(OwnAIRegion region);

// Why the face-part selections cannot run now, in Korean: which model they need is missing or
// damaged, and how to install it; none when the application has a face-parts model to run.
std::optional<std::string> ownFacePartsUnavailableReason();
// What the face-part entries draw their masks from, in one short sentence for their tooltips.
std::string ownFacePartsHelp();

}  // namespace kavri
