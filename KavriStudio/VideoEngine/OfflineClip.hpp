#pragma once

#include <string>

#include "Platform/Foundation/Uuid.hpp"

namespace kavri::videoengine {

// A clip that a preview left out because its media file cannot be used: missing, unreadable,
// damaged, without the clip's track or shorter than the clip's source range. `reason` is the
// Korean sentence the monitor and the alert say for it.
struct OfflineClip {
    Uuid clipID;
    Uuid assetID;
    std::string reason;
    friend bool operator==(const OfflineClip&, const OfflineClip&) = default;
};

}  // namespace kavri::videoengine
