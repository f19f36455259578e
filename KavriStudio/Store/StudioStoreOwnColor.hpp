#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

class StudioStore;

// Gives the selected photo layer an automatic colour recipe from its picture as imported (without
// the layer's own edits), by the installed colour network or else the estimate: the picture is rendered and analysed off the main thread, and the
// recipe is stored in the layer's adjustments as one undoable edit only when the project, the
// layer and its picture are still what they were. Nothing happens in the timeline workspaces, with
// no photo layer selected, on a text layer or when the layer's picture is missing. `done` is called
// on the main thread with none on success, on a silent stop or after a cancellation, else with the
// message to show.
void generateOwnColorRecipe(StudioStore& store, dispatch::CancellationToken cancellation,
                            std::function<void(std::optional<std::string>)> done);

}  // namespace kavri
