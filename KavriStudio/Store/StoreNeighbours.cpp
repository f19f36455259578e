/*
 * Answers whether the project may be switched from the store's dirty flag, and the current time
 * from its playhead.
 */
#include "Store/StoreNeighbours.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

bool StoreDocumentServices::confirmProjectSwitch(StudioStore& store) { return !store.isDirty.value(); }

double StoreTimelineServices::currentTime(const StudioStore& store) { return store.playheadTime.value(); }

}  // namespace kavri
