#pragma once

#include <optional>
#include <string>

#include "Commands/StudioCommand.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// The store's state as command availability reads it, taken at the moment of the call.
StudioCommandContext commandContext(const StudioStore& store);

// Why the command cannot run at all in this application (its area has no window or panel to
// show yet); none when it can. Separate from availability, which follows the editor's state.
std::optional<std::string> commandUnsupportedReason(const StudioStore& store, StudioCommand command);

// Runs the command on the store when it is available now and supported: typed text is committed
// first, then the command opens its panel, tab or sheet. Otherwise nothing happens.
void performCommand(StudioStore& store, StudioCommand command);

}  // namespace kavri
