#pragma once

#include "Commands/StudioCommand.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// The store's state as command availability reads it, taken at the moment of the call.
StudioCommandContext commandContext(const StudioStore& store);

}  // namespace kavri
