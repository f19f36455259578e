// Whole-value edits of the colour target and the audio target, as applied presets use them.

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// Without a graph the clip's own adjustments take the edit. With one, only a selected correction
// node can, so an input, output or parallel node answers false.
bool StudioStore::canApplyClipColorEdits() const {
    if (!selectedClipColorGraph()) return true;
    const VideoColorNode* node = selectedVideoColorNode();
    return node && node->kind == VideoColorNodeKind::correction;
}

void StudioStore::replaceColorTargetAdjustments(const Adjustments& adjustments) {
    editColorTarget([&](Adjustments& a) { a = adjustments; });
}

std::optional<TimelineClip> StudioStore::audioTargetClip() const {
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return std::nullopt;
    const StudioProject& p = *project;
    // A linked video clip never stands for its own sound: the first audio clip with the same link
    // ID is the target, and if there is none the search ends here.
    if (clip->mediaRole == TimelineMediaRole::video && clip->linkID) {
        for (const TimelineClip& other : p.clips)
            if (other.linkID == clip->linkID && other.mediaRole == TimelineMediaRole::audio) return other;
        return std::nullopt;
    }
    if (clip->isAdjustmentLayer.value_or(false)) return std::nullopt;
    const MediaAsset* asset = p.asset(clip->assetID);
    if (!asset) return std::nullopt;
    switch (asset->kind) {
        case MediaKind::audio: return *clip;
        case MediaKind::video:
            // An unlinked clip in the video role has no audio target even if its file has sound.
            // An asset whose hasAudio is unset counts as having audio.
            if (clip->mediaRole == TimelineMediaRole::video || !asset->hasAudio.value_or(true)) return std::nullopt;
            return *clip;
        case MediaKind::image:
        case MediaKind::raw: return std::nullopt;
    }
    return std::nullopt;
}

void StudioStore::applyClipAudioSettings(const ClipAudioSettings& settings) {
    editAudioTargetSettings([&](const ClipAudioSettings&) { return settings; });
}

}  // namespace kavri
