/*
 * Copies one clip's attributes and applies them to another clip's link group. Both commands do
 * nothing while the store is busy or its workspace has no timeline. A paste works out which groups
 * can land, builds and validates the new clips on a copy, and hands them to the store in a single
 * commit, so a refused paste leaves the clip list as it was.
 */
#include "Store/TimelineClipClipboard.hpp"

#include <unordered_set>

#include "Store/StudioStore.hpp"
#include "Timeline/LinkedClips.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri {

namespace {

constexpr const char* kCopiedStatus = "속성 복사됨";
constexpr const char* kPastedStatus = "속성 적용됨";

}  // namespace

TimelineClipClipboard& TimelineClipClipboard::shared() {
    static TimelineClipClipboard clipboard;
    return clipboard;
}

void copyClipAttributes(StudioStore& store, const Uuid& clipID, TimelineClipClipboard& clipboard) {
    if (*store.isBusy || !usesTimeline(store.project->workspace)) return;
    store.selectClip(clipID);
    // An empty capture keeps the clipboard's earlier contents, although the selection has already
    // moved to the clip.
    std::optional<TimelineClipAttributesClipboard> copied = TimelineClipAttributesClipboard::capture(clipID, *store.project);
    if (!copied) return;
    clipboard.value = std::move(copied);
    store.status = std::string(kCopiedStatus);
}

bool pasteClipAttributes(StudioStore& store, const Uuid& clipID, const std::set<TimelineAttributeGroup>& groups,
                         TimelineClipClipboard& clipboard) {
    if (*store.isBusy || !usesTimeline(store.project->workspace) || !clipboard.value->has_value()) return false;
    const TimelineClipAttributesClipboard copied = **clipboard.value;
    const std::vector<TimelineClip> targets = linkedGroup(*store.project, clipID);
    if (targets.empty()) return false;
    std::set<TimelineAttributeGroup> pasting;
    const std::set<TimelineAttributeGroup> carried = copied.availableGroups();
    // One supporting clip in the link group is enough to keep a group that the clipboard carries.
    for (TimelineAttributeGroup g : groups)
        for (const TimelineClip& t : targets)
            if (carried.count(g) && supportsAttributeGroup(g, t, *store.project)) pasting.insert(g);
    if (pasting.empty()) {
        store.error = std::string(kNothingToPasteMessage);
        return false;
    }
    std::unordered_set<Uuid> ids;
    for (const TimelineClip& t : targets) ids.insert(t.id);
    CowList<TimelineClip> clips = store.project->clips;
    const bool built = store.runCommand([&] {
        for (std::size_t i = 0; i < clips.size(); ++i)
            if (ids.count(clips[i].id)) {
                TimelineClip pasted = copied.applying(clips[i], pasting, *store.project);
                clips.mutableAt(i) = std::move(pasted);
            }
        StudioProject proposed = *store.project;
        proposed.clips = clips;
        videoengine::validate(proposed);
    });
    if (!built) return false;
    // Pasting attributes the clips already have counts as success, but touches neither selection
    // nor status.
    if (clips == store.project->clips) return true;
    store.selectClip(clipID);
    store.commitClipList(std::move(clips));
    store.status = std::string(kPastedStatus);
    return true;
}

}  // namespace kavri
