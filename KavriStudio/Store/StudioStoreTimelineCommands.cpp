// Linking picture and sound, detaching a video clip's sound, and the clip and track switches.

#include <unordered_set>

#include "Platform/Foundation/Errors.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/AdjustmentLayer.hpp"
#include "Timeline/ClipLinks.hpp"
#include "Timeline/ImportPlacement.hpp"
#include "Timeline/LinkedClips.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri {

namespace {

constexpr const char* kLinkedStatus = "영상·오디오 연결";
constexpr const char* kUnlinkedStatus = "연결 해제";
constexpr const char* kDetachedStatus = "영상·오디오 분리";
constexpr const char* kSoundClipSelectedStatus = "오디오 클립 선택";
constexpr const char* kUnlinkTitle = "연결 해제 · ⌘L";
constexpr const char* kLinkTitle = "연결 · ⌘L";
// Track numbers run from 0 to 15.
constexpr std::int64_t kTrackCount = 16;
constexpr const char* kAdjustmentLayerAddedStatus = "조정 레이어 추가됨";

// The examined description of an asset with the project's own identity, name, folder, origin and
// culling marks (and its bookmark when the examination made none).
MediaAsset mergedAsset(MediaAsset examined, const MediaAsset& known) {
    examined.id = known.id;
    examined.name = known.name;
    examined.binID = known.binID;
    examined.originalPath = known.originalPath;
    examined.culling = known.culling;
    if (!examined.bookmark) examined.bookmark = known.bookmark;
    return examined;
}

}  // namespace

// Called before a command changes the project, so that a pending text entry or gesture is closed
// first and does not mix with the command's own edit. It can change the project, so callers look
// up the selected clip again afterwards.
void StudioStore::finishInteractiveEditing() {
    services_.interface->endTextEditing();
    // An open gesture is committed; with none open nothing changed, so nothing is recorded.
    endEditing();
    carouselEditSession.reset();
}

// Mirrors the branches of toggleClipLink: a linked clip can be unlinked, a combined video clip can
// be separated if it may have sound, and any other clip needs exactly one partner. With two
// candidates the choice would be ambiguous, so the answer is no.
bool StudioStore::canToggleClipLink(const TimelineClip& clip) const {
    if (*isBusy || !usesTimeline(project->workspace) || !indexOfID(project->clips, clip.id)) return false;
    if (clip.linkID) return true;
    if (isCombinedVideoClip(*project, clip)) return mayHaveSound(*project->asset(clip.assetID));
    return linkCandidates(*project, clip).size() == 1;
}

std::string StudioStore::linkMenuTitle(const TimelineClip& clip) const {
    // The same order of cases as canToggleClipLink, so the title matches what the toggle will do.
    // It does not tell whether the toggle is allowed.
    const bool separates = clip.linkID || (isCombinedVideoClip(*project, clip) && mayHaveSound(*project->asset(clip.assetID)));
    return separates ? kUnlinkTitle : kLinkTitle;
}

void StudioStore::toggleClipLink() {
    const TimelineClip* selected = selectedTimelineClip();
    if (!selected || !canToggleClipLink(*selected)) return;
    // Only the id is kept across finishInteractiveEditing, because the pointer may no longer be
    // valid once the project has changed.
    const Uuid id = selected->id;
    finishInteractiveEditing();
    selected = selectedTimelineClip();
    if (!selected || selected->id != id) return;
    // A copy, since the edits below change the clip list that the pointer refers to.
    const TimelineClip clip = *selected;
    if (clip.linkID) {
        applyProjectEdit([&](StudioProject& p) { removeLink(p, *clip.linkID); });
        status = std::string(kUnlinkedStatus);
        return;
    }
    if (isCombinedVideoClip(*project, clip)) {
        detachSelectedClipAudio();
        return;
    }
    const std::vector<TimelineClip> candidates = linkCandidates(*project, clip);
    // Counted again because finishing the open edit may have changed the clips since
    // canToggleClipLink looked.
    if (candidates.size() != 1) return;
    const Uuid link = Uuid::random();
    // Both clips receive the same new id, which is what makes them a linked pair; one edit covers
    // the two.
    applyProjectEdit([&](StudioProject& p) { assignLinkID(p, link, {clip.id, candidates[0].id}); });
    status = std::string(kLinkedStatus);
}

bool StudioStore::canDetachAudio(const TimelineClip& clip) const {
    if (*isBusy || !usesTimeline(project->workspace) || !indexOfID(project->clips, clip.id)) return false;
    // A link counts only when another clip shares it. A clip left alone with a link id falls
    // through to the tests for sound of its own.
    if (clip.linkID && linkedGroup(*project, clip.id).size() > 1) return true;
    if (project->mediaRole(clip) == TimelineMediaRole::audio) return false;
    const MediaAsset* asset = project->asset(clip.assetID);
    return asset && asset->kind == MediaKind::video && mayHaveSound(*asset);
}

// Takes one of three ways: a linked clip only loses its link, a clip whose asset has not been
// examined for sound is probed first, and otherwise the sound is detached at once.
void StudioStore::detachSelectedClipAudio() {
    const TimelineClip* selected = selectedTimelineClip();
    if (!selected || !canDetachAudio(*selected)) return;
    finishInteractiveEditing();
    selected = selectedTimelineClip();
    if (!selected) return;
    const TimelineClip clip = *selected;
    const MediaAsset* found = project->asset(clip.assetID);
    if (!found) return;
    // Clip and asset are copied because the edit below and the later completion must not depend on
    // pointers into the project.
    const MediaAsset asset = *found;
    if (clip.linkID) {
        applyProjectEdit([&](StudioProject& p) { removeLink(p, *clip.linkID); });
        status = std::string(kDetachedStatus);
        return;
    }
    // Tests whether the value is known, not whether it is true. A known false goes on to
    // detachAudio, which raises the no-sound error.
    if (!asset.hasAudio) {
        // The file is examined off the main thread; the store stays busy until the answer is in.
        isBusy = true;
        // The work captures the loader and the path by value and never the store, so it can run
        // off the main thread.
        auto work = [loader = loadMediaAsset_, path = asset.path](const dispatch::CancellationToken&) {
            return loader(path);
        };
        // The clip, asset, project id and workspace are captured as they are now, for
        // detachAudioAfterProbe to compare with the store when the answer arrives.
        auto completion = [life = std::weak_ptr<StudioStore*>(life_), projectID = project->id,
                           workspace = project->workspace, clip, asset](dispatch::Outcome<MediaAsset> outcome) {
            if (auto store = life.lock())
                (*store)->detachAudioAfterProbe(projectID, workspace, clip, asset, std::move(outcome));
        };
        detachProbeTask_.emplace(dispatch::Task<MediaAsset>::run(work, completion));
        return;
    }
    runCommand([&] { detachAudio(clip, asset); });
}

void StudioStore::detachAudioAfterProbe(const Uuid& projectID, Workspace workspace, const TimelineClip& clip,
                                        const MediaAsset& asset, dispatch::Outcome<MediaAsset> outcome) {
    // Each way out of this function has to clear isBusy, which was set when the probe started;
    // otherwise the commands that test it would stay blocked.
    if (outcome.hasError()) {
        error = userFacingMessage(outcome.error(), "audio detach");
        isBusy = false;
        return;
    }
    if (outcome.isCancelled()) {
        isBusy = false;
        return;
    }
    // Built from the asset as it was at the start; the test below makes sure that the project's
    // own copy still equals it.
    const MediaAsset merged = mergedAsset(outcome.value(), asset);
    const std::optional<std::size_t> index = indexOfID(project->clips, clip.id);
    const MediaAsset* current = project->asset(asset.id);
    // The detach goes ahead only if the same project, workspace and selection are in place and
    // neither clip nor asset was edited. If something changed, the result is dropped without an
    // error.
    const bool unchanged = project->id == projectID && project->workspace == workspace && *selectedClip == clip.id &&
                           index && project->clips[*index] == clip && current && *current == asset;
    // Busy only for the examination: the detach itself runs as an ordinary command.
    isBusy = false;
    if (unchanged) runCommand([&] { detachAudio(clip, merged); });
}

// Throws for conditions the user has to hear about, so both callers run it inside runCommand. The
// asset must already be examined: an unset hasAudio is refused just like false.
void StudioStore::detachAudio(const TimelineClip& clip, const MediaAsset& asset) {
    if (asset.hasAudio != true) throw StudioError(kNoSoundInVideoMessage);
    const std::optional<std::size_t> index = indexOfID(project->clips, clip.id);
    if (!index) return;
    const std::vector<TimelineClip> candidates = linkCandidates(*project, clip);
    // A matching clip already exists, so it is selected instead of adding the same sound a second
    // time.
    if (!candidates.empty()) {
        const Uuid sound = candidates.front().id;
        // A clip without an explicit role is marked as video, so it stands for the picture alone.
        // When the role is already set, no edit is recorded.
        if (!clip.mediaRole)
            applyProjectEdit([&](StudioProject& p) { p.clips.mutableAt(*index).mediaRole = TimelineMediaRole::video; });
        selectedClip = sound;
        status = std::string(kSoundClipSelectedStatus);
        return;
    }
    // Looked up before anything changes, so having no free track leaves the project as it was.
    const std::optional<std::int64_t> track = freeAudioTrack(*project, clip);
    if (!track) throw StudioError(kNoFreeAudioTrackForDetachMessage);
    const TimelineClip sound = detachedSoundClip(clip, *track);
    // The examined asset goes in with the new clip, so what the probe learned and the detach form
    // a single edit.
    applyProjectEdit([&](StudioProject& p) { insertDetachedAudio(p, sound, asset, *index); });
    selectedClip = clip.id;
    status = std::string(kDetachedStatus);
}

void StudioStore::toggleSelectedClipEnabled() {
    if (*isBusy || !selectedClip->has_value()) return;
    finishInteractiveEditing();
    // Checked again because closing the open edit may have cleared the selection.
    if (!selectedClip->has_value()) return;
    const Uuid id = **selectedClip;
    applyProjectEdit([&](StudioProject& p) { toggleClipEnabled(p, id); });
}

void StudioStore::toggleTrackEnabled(TimelineMediaRole role, std::int64_t track) {
    if (*isBusy || track < 0 || track >= kTrackCount) return;
    finishInteractiveEditing();
    // Read after finishInteractiveEditing, so the switch inverts the state that the edit will
    // actually find.
    const bool enabled = project->isTrackEnabled(role, track);
    applyProjectEdit([&](StudioProject& p) { setTrackEnabled(p, role, track, !enabled); });
}

void StudioStore::addAdjustmentLayer() {
    if (*isBusy || !usesTimeline(project->workspace)) return;
    finishInteractiveEditing();
    std::optional<TimelineClip> layer;
    // The layer is tried on a copy of the project first. If placing or validating it throws,
    // runCommand reports failure and the real project stays untouched.
    if (!runCommand([&] {
            layer = adjustmentLayerAt(*project, *playheadTime);
            StudioProject proposed = *project;
            proposed.clips.push_back(*layer);
            videoengine::validate(proposed);
        }))
        return;
    applyProjectEdit([&](StudioProject& p) { p.clips.push_back(*layer); });
    selectedClip = layer->id;
    status = std::string(kAdjustmentLayerAddedStatus);
}

void StudioStore::addAssetToTimeline(const MediaAsset& asset) {
    if (*isBusy) return;
    const MediaAsset* known = project->asset(asset.id);
    // The caller's asset has to equal the project's current one; an outdated copy is ignored.
    if (!known || !(*known == asset)) return;
    // Only a video whose sound is still unknown needs the probe. A photo, an audio file, or a
    // video with hasAudio set to true or false is placed at once.
    if (asset.kind != MediaKind::video || asset.hasAudio) {
        runCommand([&] { appendAssetClips(asset); });
        return;
    }
    // A fresh id marks this import, so a late completion can tell whether it is still the one the
    // store is waiting for.
    const Uuid operation = Uuid::random();
    timelineImportOperationID = operation;
    isBusy = true;
    auto work = [loader = loadMediaAsset_, path = asset.path](const dispatch::CancellationToken& token) {
        MediaAsset examined = loader(path);
        // The loader does not receive the token, so a cancellation during loading takes effect
        // only here.
        token.throwIfCancelled();
        return examined;
    };
    auto completion = [life = std::weak_ptr<StudioStore*>(life_), captured = session, operation, projectID = project->id,
                       workspace = project->workspace, asset](dispatch::Outcome<MediaAsset> outcome) {
        auto store = life.lock();
        if (!store) return;
        StudioStore& s = **store;
        // Both the session and the operation id must match; a replaced session or a newer import
        // makes this answer outdated, and even its error is then not shown.
        const bool current = s.session == captured && *s.timelineImportOperationID == std::optional<Uuid>(operation);
        if (outcome.hasError()) {
            if (current) s.error = userFacingMessage(outcome.error(), "timeline import");
        } else if (!outcome.isCancelled()) {
            const MediaAsset merged = mergedAsset(outcome.value(), asset);
            const MediaAsset* known = s.project->asset(asset.id);
            // Being current is not enough: the project, workspace and asset must also be
            // unchanged, as merged was built from the asset captured at the start.
            if (current && s.project->id == projectID && s.project->workspace == workspace && known && *known == asset)
                s.runCommand([&] { s.appendAssetClips(merged); });
        }
        // Reached after success, failure and cancellation alike. The captured id and session are
        // passed along to say which import has ended.
        s.endTimelineImportOperation(operation, captured);
    };
    timelineImportTask_.emplace(dispatch::Task<MediaAsset>::run(work, completion));
}

void StudioStore::appendAssetClips(const MediaAsset& asset) {
    // Placement is worked out on a copy that already holds the examined asset, since the project
    // itself is not updated until the edit below. An exception at this stage leaves the project as
    // it was.
    StudioProject placing = *project;
    for (std::size_t i = 0; i < placing.assets.size(); ++i)
        if (placing.assets[i].id == asset.id && !(placing.assets[i] == asset)) placing.assets.mutableAt(i) = asset;
    const std::vector<TimelineClip> clips = placeAudioOnFreeTrack(placing, asset);
    finishInteractiveEditing();
    // Clips need a timeline, so from a workspace without one the store moves to video before the
    // edit.
    if (!usesTimeline(project->workspace)) switchWorkspace(Workspace::video);
    applyProjectEdit([&](StudioProject& p) {
        // The asset update and the new clips share one edit. An asset that is already equal is not
        // written, so known assets cause no needless change.
        for (std::size_t i = 0; i < p.assets.size(); ++i)
            if (p.assets[i].id == asset.id && !(p.assets[i] == asset)) p.assets.mutableAt(i) = asset;
        for (const TimelineClip& c : clips) p.clips.push_back(c);
    });
    // Selects the first placed clip; with none placed the clip selection is cleared.
    selectedClip = clips.empty() ? std::nullopt : std::optional<Uuid>(clips.front().id);
    selectedAsset = asset.id;
    showingHome = false;
}

}  // namespace kavri
