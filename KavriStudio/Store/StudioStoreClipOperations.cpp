// Clip speed and the operations the timeline's clip menus start on one clip: select, rename,
// duplicate at the end, label, reveal in media and ripple delete.

#include <algorithm>
#include <unordered_set>

#include "Model/ProjectValidation.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/ClipOperations.hpp"
#include "Timeline/ClipSpeed.hpp"
#include "Timeline/LinkedClips.hpp"
#include "Timeline/SourceRangeCheck.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri {

namespace {

constexpr const char* kRenameClipTitle = "클립 이름";
constexpr const char* kSpeedClipNeededMessage = "속도를 조정할 영상·음원 클립을 선택하세요.";

}  // namespace

// The linked source range check every clip edit passes before it is committed: the video
// engine's check first, whose refusal is passed on unchanged, then the source ranges.
void StudioStore::checkClipsWithVideoEngine(const CowList<TimelineClip>& clips) const {
    if (clips.empty()) return;
    StudioProject proposed = *project;
    proposed.clips = clips;
    // The current project is valid, so only what the list does not share with it is looked at
    // one by one; overlaps are looked for over every clip.
    validateSharing(proposed, *project);
    videoengine::validateClipChanges(proposed, *project);
    checkSourceRanges(*project, clips);
}

bool StudioStore::canChangeSpeed(const Uuid& clipID) const {
    if (*isBusy || !usesTimeline(project->workspace)) return false;
    const std::optional<std::size_t> index = indexOfID(project->clips, clipID);
    return index && supportsSpeedChange(project->clips[*index], *project);
}

void StudioStore::setClipSpeed(const Uuid& clipID, bool preservesPitch, double rate) {
    if (!canChangeSpeed(clipID)) throw StudioError(kSpeedClipNeededMessage);
    CowList<TimelineClip> clips = clipsChangingSpeed(*project, clipID, rate, preservesPitch);
    if (clips == project->clips) return;
    checkClipsWithVideoEngine(clips);
    services_.timeline->pause(*this);
    endEditing();
    commitClipList(std::move(clips));
    const double now = services_.timeline->currentTime(*this);
    services_.timeline->seek(*this, std::min(now, project->timelineDuration()));
}

void StudioStore::selectClip(const Uuid& clipID) {
    if (*isBusy) return;
    const std::optional<std::size_t> index = indexOfID(project->clips, clipID);
    if (!index) return;
    const Uuid assetID = project->clips[*index].assetID;
    services_.interface->endTextEditing();
    endEditing();
    selectedClip = clipID;
    selectedAsset = assetID;
}

void StudioStore::promptRenameClip(const Uuid& clipID) {
    if (*isBusy) return;
    const std::optional<std::size_t> index = indexOfID(project->clips, clipID);
    if (!index) return;
    const Uuid asked = session;
    const std::optional<std::string> name = promptForText(kRenameClipTitle, project->clips[*index].name);
    // The prompt is modal: the window may have switched documents or started work meanwhile.
    if (!name || session != asked || *isBusy) return;
    selectClip(clipID);
    renameLayerOrClip(clipID, *name, true);
}

void StudioStore::duplicateClipAtEnd(const Uuid& clipID) {
    if (*isBusy || !usesTimeline(project->workspace)) return;
    std::optional<ClipDuplicate> duplicate = duplicatingAtEnd(*project, clipID);
    if (!duplicate) return;
    if (!runCommand([&] {
            StudioProject proposed = *project;
            proposed.clips = duplicate->clips;
            videoengine::validate(proposed);
        }))
        return;
    selectClip(clipID);
    commitClipList(std::move(duplicate->clips));
    if (duplicate->copyOfClip) selectClip(*duplicate->copyOfClip);
}

void StudioStore::setClipLabel(std::optional<TimelineClipLabel> label, const Uuid& clipID) {
    if (*isBusy || !usesTimeline(project->workspace)) return;
    std::unordered_set<Uuid> group;
    for (const TimelineClip& c : linkedGroup(*project, clipID)) group.insert(c.id);
    const bool changes = std::any_of(project->clips.begin(), project->clips.end(), [&](const TimelineClip& c) {
        return group.count(c.id) && c.labelColor != label;
    });
    if (!changes) return;
    selectClip(clipID);
    CowList<TimelineClip> clips = project->clips;
    applyLabel(clips, label, group);
    commitClipList(std::move(clips));
}

void StudioStore::revealClipInMedia(const Uuid& clipID) {
    const std::optional<std::size_t> index = indexOfID(project->clips, clipID);
    if (!index) return;
    const MediaAsset* asset = project->asset(project->clips[*index].assetID);
    if (!asset) return;
    selectedAsset = asset->id;
    navigationCategory = EditorNavigationCategory::media;
}

void StudioStore::rippleDeleteClip(const Uuid& clipID) {
    if (*isBusy || !usesTimeline(project->workspace)) return;
    std::optional<ClipRippleDelete> removal;
    if (!runCommand([&] {
            removal = rippleDeletingClip(*project, clipID);
            if (removal) checkClipsWithVideoEngine(removal->clips);
        }) ||
        !removal)
        return;
    services_.timeline->pause(*this);
    selectClip(clipID);
    commitClipList(std::move(removal->clips));
    reconcileSelection();
    services_.timeline->pause(*this);
    services_.timeline->seek(*this, std::min(project->timelineDuration(), removal->removedStart));
}

}  // namespace kavri
