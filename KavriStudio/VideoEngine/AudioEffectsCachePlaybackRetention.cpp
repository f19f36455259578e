#include "VideoEngine/AudioEffectsCachePlaybackRetention.hpp"

#include <map>
#include <string>

namespace kavri::videoengine::AudioEffectsCachePlaybackRetention {
namespace {

struct Holder {
    std::vector<std::shared_ptr<const ProcessedSoundLease>> leases;
};

constexpr char kHolderKey = 0;

}  // namespace

std::vector<std::shared_ptr<const ProcessedSoundLease>> attached(const av::PlayerItem& item) {
    // Only this namespace stores under its key, so the object there is always a Holder.
    if (auto holder = std::static_pointer_cast<Holder>(item.associatedObject(&kHolderKey))) return holder->leases;
    return {};
}

void attach(const std::vector<std::shared_ptr<const ProcessedSoundLease>>& leases, av::PlayerItem& item) {
    std::map<std::string, std::shared_ptr<const ProcessedSoundLease>> byPath;
    for (const auto& lease : attached(item))
        if (lease) byPath.emplace(lease->path(), lease);
    for (const auto& lease : leases)
        if (lease) byPath[lease->path()] = lease;
    auto holder = std::make_shared<Holder>();
    for (auto& [path, lease] : byPath) holder->leases.push_back(std::move(lease));
    item.setAssociatedObject(&kHolderKey, std::move(holder));
}

}  // namespace kavri::videoengine::AudioEffectsCachePlaybackRetention
