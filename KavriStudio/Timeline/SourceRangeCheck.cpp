#include "Timeline/SourceRangeCheck.hpp"

#include <unordered_map>

#include "Platform/Foundation/Errors.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri {
namespace {

bool hasSourceTimeline(const MediaAsset* asset) {
    return asset && (asset->kind == MediaKind::video || asset->kind == MediaKind::audio);
}

}  // namespace

void checkSourceRanges(const StudioProject& project, const CowList<TimelineClip>& clips) {
    // Looked up by identifier once per clip, so indexed here: a project holds far fewer assets than clips.
    std::unordered_map<Uuid, const MediaAsset*> assets;
    assets.reserve(project.assets.size());
    for (const MediaAsset& a : project.assets) assets.emplace(a.id, &a);  // the first of an identifier, as asset() finds
    for (const TimelineClip& c : clips) {
        const auto found = assets.find(c.assetID);
        const MediaAsset* asset = found == assets.end() ? nullptr : found->second;
        if (!hasSourceTimeline(asset) || !(asset->duration > 0)) continue;
        if (asset->duration + 1.0 / 600 < c.sourceIn + c.duration * c.playbackRate.value_or(1))
            throw StudioError(kLinkedSourceRangeMessage);
    }
}

}  // namespace kavri
