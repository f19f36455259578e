/*
 * Moves or deletes all captions of one track as a single edit. Both actions collect the clip ids
 * through captionTrackClipIDs, which also makes the refusal checks, change a copy of the project,
 * validate it and hand it to commit. Every check that throws comes before commit, so a refused
 * action leaves playback and the open gesture alone.
 */
#include "Store/CaptionTrackActions.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "Model/ProjectValidation.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/CaptionTrackSelection.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri {

namespace {

// Ends an open gesture before applying, so that the track edit does not become part of it.
void commit(StudioStore& store, StudioProject edited) {
    store.editorTransport().pause();
    store.endEditing();
    store.applyDocumentEdit(std::move(edited));
}

}  // namespace

std::vector<Uuid> captionTrackClipIDs(const StudioStore& store, std::int64_t track) {
    const StudioProject& project = *store.project;
    if (!editsVideo(project.workspace) || *store.isBusy || *store.exportInProgress)
        throw StudioError(kCaptionTrackWorkspaceMessage);
    if (track < 0 || track >= kCaptionTrackCount) throw StudioError(kCaptionTrackCheckMessage);
    std::vector<Uuid> ids;
    for (const TimelineClip& clip : project.clips)
        if (clip.track == track && isTrackCaption(project, clip)) ids.push_back(clip.id);
    return ids;
}

std::vector<Uuid> moveCaptionTrack(StudioStore& store, std::int64_t track, double offset) {
    if (!std::isfinite(offset)) throw StudioError(kCaptionTrackOffsetMessage);
    const std::vector<Uuid> ids = captionTrackClipIDs(store, track);
    if (ids.empty() || offset == 0) return {};
    const std::set<Uuid> moved(ids.begin(), ids.end());
    StudioProject edited = *store.project;
    for (std::size_t i = 0; i < edited.clips.size(); ++i) {
        if (moved.count(edited.clips[i].id) == 0) continue;
        TimelineClip& clip = edited.clips.mutableAt(i);
        const double start = clip.start + offset;
        // A clip at 86,390 s lasting 8 s and moved by 5 s would end at 86,403 s, past 86,400 s, so
        // the whole move is refused; clips already shifted exist only in the copy.
        if (!std::isfinite(start) || start < 0 || !std::isfinite(start + clip.duration) ||
            start + clip.duration > kCaptionTrackLatestEnd)
            throw StudioError(kCaptionTrackRangeMessage);
        clip.start = start == 0 ? 0.0 : start;
    }
    videoengine::validate(edited);
    commit(store, std::move(edited));
    return ids;
}

std::vector<Uuid> deleteCaptionTrack(StudioStore& store, std::int64_t track) {
    const std::vector<Uuid> ids = captionTrackClipIDs(store, track);
    if (ids.empty()) return {};
    const std::set<Uuid> removed(ids.begin(), ids.end());
    StudioProject edited = *store.project;
    for (auto it = edited.clips.begin(); it != edited.clips.end();)
        it = removed.count(it->id) > 0 ? edited.clips.erase(it) : it + 1;
    validate(edited);
    // Deleting the last clips leaves an empty timeline, which skips the engine's check but not the
    // project's.
    if (!edited.clips.empty()) videoengine::validate(edited);
    commit(store, std::move(edited));
    return ids;
}

}  // namespace kavri
