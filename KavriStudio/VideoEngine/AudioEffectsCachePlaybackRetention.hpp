#pragma once

#include <memory>
#include <vector>

#include "Platform/AV/PlayerItem.hpp"
#include "VideoEngine/ProcessedSound.hpp"

namespace kavri::videoengine {

// Ties leases on processed sound files to the life of a player item, which may outlive the prepared
// timeline that made them: the item carries one lease per file path, a newer lease of a path
// replacing the older one, and releases them when it is destroyed.
namespace AudioEffectsCachePlaybackRetention {

void attach(const std::vector<std::shared_ptr<const ProcessedSoundLease>>& leases, av::PlayerItem& item);

// The leases the item carries now (for checks).
std::vector<std::shared_ptr<const ProcessedSoundLease>> attached(const av::PlayerItem& item);

}  // namespace AudioEffectsCachePlaybackRetention

}  // namespace kavri::videoengine
