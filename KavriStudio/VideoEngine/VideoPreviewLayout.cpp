/*
 * Reduces a project to the parts that shape its composition's tracks, so that two layouts can be
 * compared to see whether a rebuild is due. Each clip is classified by its source and its optional
 * settings are brought to one form, then the assets read as media are gathered.
 */
#include "VideoEngine/VideoPreviewLayout.hpp"

#include <filesystem>
#include <set>

#include "Model/ClipAudioProcessing.hpp"

namespace kavri::videoengine {
namespace {

bool hasCaptionCarrier(const StudioProject& project, const TimelineClip& clip) {
    if (!clip.caption) return false;
    const MediaAsset* asset = project.asset(clip.assetID);
    if (!asset || asset->kind != MediaKind::image || asset->purpose != MediaAssetPurpose::captionRender) return false;
    // The overload with an error code reports a failed lookup as false instead of throwing, and
    // the clip then counts as media.
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(static_cast<const std::string&>(asset->path)), ignored);
}

}  // namespace

VideoPreviewLayout VideoPreviewLayout::make(const StudioProject& project) {
    VideoPreviewLayout layout;
    std::set<Uuid> referenced;
    for (const TimelineClip& clip : project.clips) {
        Clip entry;
        entry.id = clip.id;
        // The adjustment flag is tested first, so it decides even for a clip that also has a
        // caption.
        if (clip.isAdjustmentLayer.value_or(false)) {
            entry.source.kind = SourceKind::adjustmentCarrier;
        } else if (hasCaptionCarrier(project, clip)) {
            entry.source.kind = SourceKind::captionCarrier;
        } else {
            entry.source.assetID = clip.assetID;
            referenced.insert(clip.assetID);
        }
        entry.track = clip.track;
        entry.start = clip.start;
        entry.sourceIn = clip.sourceIn;
        entry.duration = clip.duration;
        entry.playbackRate = clip.playbackRate.value_or(1);
        // At rate 1 the pitch setting is forced to true, so switching it on an unstretched clip
        // leaves the layout equal.
        entry.preservesAudioPitch = entry.playbackRate == 1 || clip.preservesAudioPitch.value_or(true);
        entry.mediaRole = clip.mediaRole;
        entry.isAdjustmentLayer = clip.isAdjustmentLayer;
        if (clip.audioEffects && !clip.audioEffects->isNeutral()) entry.audioEffects = clip.audioEffects;
        entry.audioProcessingRange = validAudioProcessingRange(clip);
        layout.clips.push_back(std::move(entry));
    }
    for (const MediaAsset& asset : project.assets) {
        // Walking the project's assets rather than the set keeps project order and lists an asset
        // once even when several clips read it.
        if (referenced.contains(asset.id)) layout.assets.push_back(asset);
    }
    layout.width = project.canvasWidth;
    layout.height = project.canvasHeight;
    layout.frameRate = project.frameRate;
    layout.colorMode = effectiveColorSettings(project.colorSettings).videoColorMode;
    return layout;
}

}  // namespace kavri::videoengine
