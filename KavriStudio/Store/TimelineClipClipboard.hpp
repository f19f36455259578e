#pragma once

#include <optional>
#include <set>

#include "Platform/Foundation/Published.hpp"
#include "Timeline/ClipAttributesClipboard.hpp"

namespace kavri {

class StudioStore;

// The attribute clipboard every editor window shares: the attributes copied last, in memory
// only. Main thread only.
class TimelineClipClipboard {
public:
    static TimelineClipClipboard& shared();
    Published<std::optional<TimelineClipAttributesClipboard>> value;
};

// Selects the clip and copies its attributes (and its linked partners') to the shared clipboard.
void copyClipAttributes(StudioStore& store, const Uuid& clipID,
                        TimelineClipClipboard& clipboard = TimelineClipClipboard::shared());
// Pastes the groups onto the clip's link group as one undo step; false when refused, with the
// reason in the store's `error` where there is one.
bool pasteClipAttributes(StudioStore& store, const Uuid& clipID, const std::set<TimelineAttributeGroup>& groups,
                         TimelineClipClipboard& clipboard = TimelineClipClipboard::shared());

}  // namespace kavri
