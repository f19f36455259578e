/*
 * Turns subtitle cues and text styles into PNG pictures and places them in the project as timeline
 * clips or image layers that keep their style. Adding and replacing go through applyCaptionMedia,
 * which plans the clips on a snapshot, has the pictures written and commits one edit if the
 * project still equals that snapshot. applyCaptionInspectorStyle changes only the stored style and
 * name; refreshCaptionMedia draws the picture for the stored style and points the target at it.
 * Both drawing paths use a new folder under captionMediaFolder and remove it on failure or
 * cancellation. Other methods select captions, exchange drafts with the caption editor and export
 * subtitles.
 */
#include <algorithm>
#include <cmath>
#include <system_error>

#include "Captions/CaptionPicture.hpp"
#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Store/CaptionPictureRun.hpp"
#include "Store/CaptionTargets.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TimelineEditSession.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri {

namespace {
constexpr const char* kCaptionTab = "자막";
constexpr const char* kApplyWorkspaceMessage = "영상 작업에서 자막을 적용하세요.";
constexpr const char* kApplyCountMessage = "자막은 한 번에 500개까지 적용할 수 있습니다.";
constexpr const char* kSaveFirstMessage = "프로젝트 저장을 완료한 뒤 자막을 적용하세요.";
constexpr const char* kReplaceMessage = "수정할 자막 하나를 선택하세요.";
constexpr const char* kIntervalMessage = "자막 구간을 확인하세요.";
constexpr const char* kChangedMessage = "프로젝트가 변경되었습니다. 다시 적용하세요.";
constexpr const char* kNoTrackMessage = "자막을 배치할 빈 영상 트랙이 없습니다.";
constexpr const char* kFolderMessage = "자막 그림 폴더를 만들 수 없습니다.";
constexpr const char* kAddWorkspaceMessage = "영상 작업에서 자막을 추가하세요.";
constexpr const char* kAddFailedMessage = "자막을 추가할 수 없습니다.";
constexpr const char* kSubtitleWriteMessage = "자막 파일을 저장할 수 없습니다.";
constexpr const char* kNoTargetMessage = "수정할 자막이나 텍스트를 선택하세요.";
constexpr double kDaySeconds = 86400;
// Track numbers run from 0 to 15 inclusive; a search that passes 15 ends with no track.
constexpr std::int64_t kLastTrack = 15;
// In seconds. A clip that ends at 5.0000005 does not block a cue that starts at 5, so rounding in
// start plus duration does not make neighbours collide.
constexpr double kOverlapTolerance = 0.000001;

std::exception_ptr studioError(const char* message) { return std::make_exception_ptr(StudioError(message)); }

// An explicit role decides before the kind of the asset does. A clip without a role whose asset is
// not found counts as a picture, so it still blocks its track.
bool isPictureClip(const StudioProject& project, const TimelineClip& clip) {
    if (clip.mediaRole) return *clip.mediaRole == TimelineMediaRole::video;
    const MediaAsset* asset = project.asset(clip.assetID);
    return !asset || asset->kind != MediaKind::audio;
}

// Goes from the back, so that erasing a clip does not shift the indexes still to be visited. An id
// that is not in the list changes nothing.
void removeClips(StudioProject& project, const Uuid& id) {
    for (std::size_t i = project.clips.size(); i-- > 0;)
        if (project.clips[i].id == id) project.clips.erase(project.clips.begin() + std::ptrdiff_t(i));
}

// The replaced clip refitted to a cue's span by the timeline's own end trim: keyframes cut with
// their interpolated value at the new end, fades, volume automation, quick motion and the
// audio range carried as a trim carries them.
TimelineClip refitted(const StudioProject& snapshot, const TimelineClip& clip, double start, double duration) {
    const TimelineEditSession trim(snapshot, clip.id, TimelineEditOperation::trim(TimelineClipEdge::end), clip.start,
                                   TimelineEditTimingPolicy::frames);
    return trim.derivedClip(clip, std::nullopt, 0, duration, start);
}

// Captions go above every picture clip that is not a caption: 1 + the highest such track.
std::int64_t captionBaseTrack(const StudioProject& project) {
    std::int64_t base = 1;
    bool any = false;
    for (const TimelineClip& clip : project.clips) {
        if (clip.caption || !isPictureClip(project, clip)) continue;
        // Pictures on tracks 0 and 2 give 3; a project without any gives 1. Captions are skipped
        // above, otherwise each caption added would push the next one a track higher.
        base = any ? std::max(base, clip.track + 1) : clip.track + 1;
        any = true;
    }
    return base;
}

// No picture clip on track t overlaps start…end (touching spans do not overlap).
bool isTrackFree(const StudioProject& project, std::int64_t t, double start, double end) {
    if (t < 0 || t > kLastTrack) return false;
    // Audio clips are ignored, so a caption can have the same track number as a sound that plays
    // at the same time.
    return std::ranges::none_of(project.clips, [&](const TimelineClip& c) {
        return c.track == t && isPictureClip(project, c) && c.start + c.duration > start + kOverlapTolerance &&
               c.start < end - kOverlapTolerance;
    });
}

// The lowest track from the base on which no cue of a run meets a clip already placed, so that
// an import stays on one caption track instead of filling the gaps between titles; a new track
// above the others when no used one is free for the whole run. None when no track is.
std::optional<std::int64_t> runCaptionTrack(const StudioProject& project, const std::vector<SubtitleCue>& cues) {
    // The cues are tested against the clips in the project, not against each other. With base 3
    // and a title on track 3 from 10 to 12, a single cue from 11 to 13 moves the whole run to
    // track 4.
    for (std::int64_t t = captionBaseTrack(project); t <= kLastTrack; ++t)
        if (std::ranges::all_of(cues, [&](const SubtitleCue& cue) { return isTrackFree(project, t, cue.start, cue.end); }))
            return t;
    return std::nullopt;
}
}  // namespace

// The result is empty both when the target is gone and when it carries no style. Callers treat the
// two alike.
std::optional<CaptionStyle> captionStyleFor(const StudioProject& project, const CaptionInspectorTarget& target) {
    if (target.isLayer()) {
        for (const ImageLayer& layer : project.layers)
            if (layer.id == target.id) return layer.textRecipe;
        return std::nullopt;
    }
    for (const TimelineClip& clip : project.clips)
        if (clip.id == target.id) return clip.caption;
    return std::nullopt;
}

// Any layer target counts as text, without a lookup. For a clip an unset isTitle means false. The
// answer selects the validation in applyCaptionInspectorStyle and the drawing in
// refreshCaptionMedia.
bool isTextTarget(const StudioProject& project, const CaptionInspectorTarget& target) {
    if (target.isLayer()) return true;
    for (const TimelineClip& clip : project.clips)
        if (clip.id == target.id) return clip.isTitle.value_or(false);
    return false;
}

// Layers are edited only where there is no timeline, and clips only where video is edited. A
// target kept from before a change of workspace is refused by this test.
bool targetMatchesWorkspace(const StudioProject& project, const CaptionInspectorTarget& target) {
    return target.isLayer() ? !usesTimeline(project.workspace) : editsVideo(project.workspace);
}

std::optional<Uuid> captionAssetID(const StudioProject& project, const CaptionInspectorTarget& target) {
    if (target.isLayer()) {
        for (const ImageLayer& layer : project.layers)
            if (layer.id == target.id) return layer.assetID;
        return std::nullopt;
    }
    for (const TimelineClip& clip : project.clips)
        if (clip.id == target.id) return clip.assetID;
    return std::nullopt;
}

// Changes the given project value only. The asset is left alone, so the target goes on pointing at
// the picture of the old style until refreshCaptionMedia replaces it. A target that is not found
// leaves the project as it was.
void applyCaptionStyle(StudioProject& project, const CaptionStyle& style, const std::string& name,
                       const CaptionInspectorTarget& target) {
    if (target.isLayer()) {
        for (std::size_t i = 0; i < project.layers.size(); ++i)
            if (project.layers[i].id == target.id) {
                ImageLayer& layer = project.layers.mutableAt(i);
                layer.textRecipe = style;
                layer.name = Text(name);
                return;
            }
        return;
    }
    for (std::size_t i = 0; i < project.clips.size(); ++i)
        if (project.clips[i].id == target.id) {
            TimelineClip& clip = project.clips.mutableAt(i);
            clip.caption = style;
            clip.name = Text(name);
            return;
        }
}

// A replaced caption stays on its own track if that is free for the new span, even below the base.
// Otherwise the search starts at the higher of the base and lowest: with base 3 and lowest 5 it
// tries 5 to 15. None means that no track in that range is free.
std::optional<std::int64_t> freeCaptionTrack(const StudioProject& project, double start, double end,
                                             std::optional<std::int64_t> replacedTrack, std::optional<std::int64_t> lowest) {
    if (replacedTrack && isTrackFree(project, *replacedTrack, start, end)) return replacedTrack;
    for (std::int64_t t = std::max(captionBaseTrack(project), lowest.value_or(0)); t <= kLastTrack; ++t)
        if (isTrackFree(project, t, start, end)) return t;
    return std::nullopt;
}

// Titles carry a caption style too but are left out here. The sort is stable, so captions with the
// same start keep their order in the project. The result holds copies, which later edits do not
// touch.
std::vector<TimelineClip> StudioStore::captionClips() const {
    std::vector<TimelineClip> out;
    for (const TimelineClip& clip : project->clips)
        if (clip.caption && !clip.isTitle.value_or(false)) out.push_back(clip);
    std::ranges::stable_sort(out, {}, &TimelineClip::start);
    return out;
}

// A selected clip or layer is a target only if it carries a style. A workspace that has a timeline
// but does not edit video has no target at all.
std::optional<CaptionInspectorTarget> StudioStore::captionInspectorTarget() const {
    const Workspace workspace = project->workspace;
    if (editsVideo(workspace)) {
        const TimelineClip* clip = selectedTimelineClip();
        if (clip && clip->caption) return CaptionInspectorTarget::clip(clip->id);
        return std::nullopt;
    }
    if (!usesTimeline(workspace)) {
        const ImageLayer* layer = selectedImageLayer();
        if (layer && layer->textRecipe) return CaptionInspectorTarget::layer(layer->id);
    }
    return std::nullopt;
}

void StudioStore::focusCaptionClip(const Uuid& clipID) {
    if (!editsVideo(project->workspace)) return;
    const TimelineClip* found = nullptr;
    for (const TimelineClip& clip : project->clips)
        if (clip.id == clipID) {
            found = &clip;
            break;
        }
    if (!found || !found->caption) return;
    // These values are copied because found points into the project's clip list, and the calls
    // below work on the store.
    const Uuid assetID = found->assetID;
    const double start = found->start, end = found->start + found->duration;
    resetCanvasTools();
    selectedClip = clipID;
    selectedAsset = assetID;
    showInspectorTab(kCaptionTab);
    navigationCategory = EditorNavigationCategory::adjustments;
    EditorTransport& transport = editorTransport();
    const double t = transport.currentTime();
    // The span is half open. For a clip from 4 to 6 a playhead at 5 stays where it is, while one
    // at 6 goes back to 4.
    if (t < start || t >= end) transport.seek(start, true);
}

void StudioStore::focusTextLayer(const Uuid& layerID) {
    if (usesTimeline(project->workspace)) return;
    // The layer must carry a text recipe, so an ordinary picture layer is neither selected nor
    // shown in the caption tab.
    const bool found = std::ranges::any_of(project->layers, [&](const ImageLayer& l) { return l.id == layerID && l.textRecipe; });
    if (!found) return;
    resetCanvasTools();
    selectImageLayer(layerID);
    showInspectorTab(kCaptionTab);
    navigationCategory = EditorNavigationCategory::adjustments;
}

void StudioStore::openCaptionEditor(const CaptionEditorDraft& draft) {
    // Editing ends before the handoff is filled in, so the session, revision and workspace
    // recorded are those that hold afterwards. pendingCaptionEditorHandoff compares the live
    // values with them.
    endEditing();
    captionEditorHandoff = CaptionEditorHandoff{Uuid::random(), session, *editingCancellationRevision, project->workspace,
                                                draft, false};
    showingCaptionEditor = true;
}

// A handoff counts only while the session, the cancellation revision and the workspace are those
// it was opened with. A stale one is reported as absent but stays stored, since this method is
// const.
std::optional<CaptionEditorHandoff> StudioStore::pendingCaptionEditorHandoff() const {
    const std::optional<CaptionEditorHandoff>& handoff = *captionEditorHandoff;
    if (!handoff || handoff->session != session || handoff->cancellation != *editingCancellationRevision ||
        handoff->workspace != project->workspace)
        return std::nullopt;
    return handoff;
}

void StudioStore::returnCaptionEditorDraft(const CaptionEditorDraft& draft, const Uuid& handoffID) {
    std::optional<CaptionEditorHandoff> handoff = pendingCaptionEditorHandoff();
    // The id ties the draft to the handoff it was opened for. A draft from an earlier editor is
    // dropped and does not overwrite the current one.
    if (!handoff || handoff->id != handoffID) return;
    handoff->draft = draft;
    handoff->returned = true;
    captionEditorHandoff = handoff;
}

// Hands out a returned draft once, and only after the editor is closed. Until then, or while
// nothing has been returned, the handoff stays in place.
std::optional<CaptionEditorDraft> StudioStore::returnedCaptionEditorDraft() {
    if (*showingCaptionEditor) return std::nullopt;
    if (!captionEditorHandoff->has_value() || !(*captionEditorHandoff)->returned) return std::nullopt;
    // Read before the field is cleared, because pendingCaptionEditorHandoff looks at that same
    // field. A returned but stale handoff is cleared as well and gives no draft.
    const std::optional<CaptionEditorHandoff> taken = pendingCaptionEditorHandoff();
    captionEditorHandoff = std::nullopt;
    if (!taken) return std::nullopt;
    return taken->draft;
}

std::filesystem::path StudioStore::captionMediaFolder() const {
    return AppFolders::current().applicationSupport / "Caption Media";
}

// The work has three stages: wait until the document is ready, plan every clip on a copy, then
// draw and commit. An empty isCurrent adds no condition. Problems are reported through done, but
// if the store is destroyed on the way, done is not called. On success done receives the ids of
// the new clips in cue order.
void StudioStore::applyCaptionMedia(const std::vector<SubtitleCue>& cues, const CaptionStyle& style,
                                    std::optional<Uuid> replacing, std::function<bool()> isCurrent, CaptionMediaDone done,
                                    dispatch::CancellationToken cancel) {
    using Result = dispatch::Outcome<std::vector<Uuid>>;
    if (!editsVideo(project->workspace) || *isBusy) return done(Result::failure(studioError(kApplyWorkspaceMessage)));
    if (cues.empty() || cues.size() > kMaxSubtitleCues) return done(Result::failure(studioError(kApplyCountMessage)));
    const Uuid noted = session;
    // Tells the callbacks whether the store still exists. They capture this as a plain pointer, so
    // each must test life before it touches a member.
    const std::weak_ptr<StudioStore*> life = lifeHandle();

    auto run = [this, life, cues, style, replacing, isCurrent, done, noted, cancel](bool ready) {
        if (life.expired()) return;
        if (!ready) {
            const std::optional<std::string> text = *error;
            done(Result::failure(std::make_exception_ptr(StudioError(text.value_or(kSaveFirstMessage)))));
            return;
        }
        // The checks made on entry are repeated, since the project, the session or the request may
        // have changed during the wait. By now such a change means cancellation, not an error.
        if (cancel.isCancelled() || session != noted || !editsVideo(project->workspace) || *isBusy ||
            (isCurrent && !isCurrent()))
            return done(Result::cancelled());

        // Must come before the snapshot and the revision are taken. Whatever ending an edit
        // changes is then part of the snapshot and is not mistaken for a later change.
        endEditing();
        auto snapshot = std::make_shared<const StudioProject>(*project);
        const std::uint64_t revision = documentMutationRevision;
        const TimelineClip* replaced = nullptr;
        if (replacing) {
            for (const TimelineClip& clip : snapshot->clips)
                if (clip.id == *replacing) {
                    replaced = &clip;
                    break;
                }
            // A replacement takes exactly one cue, and the clip it names must exist and be a
            // caption. The pointer stays valid because it points into the snapshot, which is
            // const.
            if (cues.size() != 1 || !replaced || !replaced->caption)
                return done(Result::failure(studioError(kReplaceMessage)));
        }

        // Each run has its own randomly named folder, so removeFolder can delete all of it without
        // touching pictures of other runs.
        const std::filesystem::path folder = captionMediaFolder() / Uuid::random().toString();
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) return done(Result::failure(studioError(kFolderMessage)));
        auto removeFolder = [folder] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        };

        // Every cue is checked and placed before any picture is drawn: the placement depends on
        // the snapshot and the earlier cues only, so a cue that cannot be placed costs no drawing.
        auto assets = std::make_shared<std::vector<MediaAsset>>();
        auto clips = std::make_shared<std::vector<TimelineClip>>();
        std::vector<CaptionPictureJob> jobs;
        try {
            // Placed cues are added to this copy, so each later cue sees the earlier ones. The
            // replaced clip is taken out first, otherwise it would block its own track.
            StudioProject working = *snapshot;
            if (replacing) removeClips(working, *replacing);
            // The run track is a lower limit for each cue, not a fixed place. If it is 3 and the
            // cues span 0 to 3 and 2 to 5, the first goes to track 3 and the second, which
            // overlaps it, to track 4.
            const std::optional<std::int64_t> runTrack = replaced ? std::nullopt : runCaptionTrack(working, cues);
            for (std::size_t k = 0; k < cues.size(); ++k) {
                const SubtitleCue& cue = cues[k];
                // Infinite and NaN times are refused before the comparisons. A cue may end at
                // exactly 86400 seconds, but an empty or reversed span is an error that ends the
                // whole run.
                if (!std::isfinite(cue.start) || !std::isfinite(cue.end) || cue.start < 0 || !(cue.start < cue.end) ||
                    cue.end > kDaySeconds)
                    throw StudioError(kIntervalMessage);
                // The shared style gives the look and each cue its own text. It is validated again
                // for each cue because the text differs.
                CaptionStyle cueStyle = style;
                cueStyle.text = Text(cue.text);
                cueStyle.validate(false);
                const auto track = freeCaptionTrack(working, cue.start, cue.end,
                                                    replaced ? std::optional(replaced->track) : std::nullopt, runTrack);
                if (!track) throw StudioError(kNoTrackMessage);
                const std::filesystem::path file = folder / ("자막 " + std::to_string(k + 1) + ".png");

                const std::string label = captionLabel(cue.text);
                MediaAsset asset;
                asset.name = Text("자막 · " + label);
                asset.path = file.string();
                asset.kind = MediaKind::image;
                asset.width = snapshot->canvasWidth;
                asset.height = snapshot->canvasHeight;
                asset.purpose = MediaAssetPurpose::captionRender;
                // A replacement starts from the refitted old clip, so its fades and keyframes
                // carry over. The lines below then set only what belongs to the new cue.
                TimelineClip clip = replaced ? refitted(*snapshot, *replaced, cue.start, cue.end - cue.start) : TimelineClip{};
                clip.assetID = asset.id;
                clip.name = Text(label);
                clip.track = *track;
                clip.start = cue.start;
                clip.duration = cue.end - cue.start;
                clip.caption = cueStyle;
                if (!replaced) clip.mediaRole = TimelineMediaRole::video;
                working.assets.push_back(asset);
                working.clips.push_back(clip);
                jobs.push_back({cueStyle, int(snapshot->canvasWidth), int(snapshot->canvasHeight), file.string()});
                // The copies for working are made above, because asset and clip are moved from
                // here. The assets, clips and jobs all stay in cue order.
                assets->push_back(std::move(asset));
                clips->push_back(std::move(clip));
            }
            // The finished timeline is checked as a whole. A failure lands in the catch below,
            // which removes the folder before any picture has been requested.
            videoengine::validate(working);
        } catch (...) {
            removeFolder();
            return done(Result::failure(std::current_exception()));
        }

        // Uses the store through this, so callers must have tested life first. Both the revision
        // and the content have to match the snapshot.
        auto unchanged = [this, noted, revision, snapshot] {
            return session == noted && documentMutationRevision == revision && *project == *snapshot && !*isBusy;
        };
        // Reports by throwing: cancellation if the store or the request is gone, an error with a
        // message if the project has changed.
        auto written = [life, isCurrent, unchanged](std::size_t) {
            if (life.expired() || (isCurrent && !isCurrent())) throw dispatch::Cancelled();
            if (!unchanged()) throw StudioError(kChangedMessage);
        };
        auto finished = [this, life, done, replacing, assets, clips, isCurrent, cancel, unchanged,
                         removeFolder](dispatch::Outcome<void> outcome) {
            // Without the store only the folder can be cleaned up.
            if (life.expired()) return removeFolder();
            // Success is tested once more, since something may have changed after the last picture
            // was written. A failed outcome skips these tests and keeps its own error.
            if (outcome.isCancelled() || (outcome.hasValue() && (cancel.isCancelled() || !unchanged() ||
                                                                 (isCurrent && !isCurrent())))) {
                removeFolder();
                return done(Result::cancelled());
            }
            if (outcome.hasError()) {
                removeFolder();
                return done(Result::failure(outcome.error()));
            }
            // All assets and clips go in with one applyDocumentEdit, so an import of many captions
            // is a single edit of the document.
            StudioProject next = *project;
            if (replacing) removeClips(next, *replacing);
            for (const MediaAsset& asset : *assets) next.assets.push_back(asset);
            for (const TimelineClip& clip : *clips) next.clips.push_back(clip);
            applyDocumentEdit(std::move(next));
            // The list has at least one clip because empty cue lists were refused on entry. The
            // selection follows the edit, when the new ids are in the project.
            selectedClip = clips->front().id;
            selectedAsset = clips->front().assetID;
            std::vector<Uuid> ids;
            for (const TimelineClip& clip : *clips) ids.push_back(clip.id);
            done(Result::success(std::move(ids)));
        };
        writeCaptionPictures(std::move(jobs), renderCaptionPNG, cancel, written, finished);
    };
    // With managed storage, run waits for the answer on whether the document is ready. Otherwise
    // it is called at once.
    if (managedStorage) confirmReadyToLeaveDocument(run);
    else run(true);
}

namespace {
struct PictureSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The size a text design is drawn against: the photo canvas for a text layer (the video canvas
// when the project has none), the video canvas for a clip.
PictureSize baseSize(const StudioProject& project, const CaptionInspectorTarget& target) {
    if (target.isLayer() && project.imageCanvas) return {project.imageCanvas->width, project.imageCanvas->height};
    return {project.canvasWidth, project.canvasHeight};
}

// Text-layer pictures are drawn at most 2048 pixels on their longer side; caption pictures at
// the canvas size.
PictureSize pictureSize(const PictureSize& base, bool layer) {
    double scale = 1;
    // Pictures are only ever scaled down: 4096 by 3000 gives a scale of 0.5 and 2048 by 1500. The
    // inner 1 prevents a division by zero. The outer one keeps a side from vanishing: 10000 by 1
    // would round to 2048 by 0 and becomes 2048 by 1.
    if (layer) scale = std::min(1.0, 2048.0 / double(std::max<std::int64_t>(1, std::max(base.width, base.height))));
    return {std::max<std::int64_t>(1, std::llround(scale * double(base.width))),
            std::max<std::int64_t>(1, std::llround(scale * double(base.height)))};
}

// Adds the asset and then redirects the target. The previous asset stays in the list.
void pointTargetAt(StudioProject& project, const CaptionInspectorTarget& target, const MediaAsset& asset) {
    project.assets.push_back(asset);
    if (target.isLayer()) {
        for (std::size_t i = 0; i < project.layers.size(); ++i)
            if (project.layers[i].id == target.id) {
                project.layers.mutableAt(i).assetID = asset.id;
                return;
            }
        return;
    }
    for (std::size_t i = 0; i < project.clips.size(); ++i)
        if (project.clips[i].id == target.id) {
            project.clips.mutableAt(i).assetID = asset.id;
            return;
        }
}
}  // namespace

// Redraws the picture for the style the project holds now. A request whose session, revision,
// workspace or target no longer fits ends as cancelled, not as a failure, and does so before a
// folder is made.
void StudioStore::refreshCaptionMedia(const CaptionInspectorTarget& target, const Uuid& expectedSession, int cancellation,
                                      dispatch::CancellationToken cancel, std::function<void(dispatch::Outcome<void>)> done) {
    using Result = dispatch::Outcome<void>;
    const std::optional<CaptionStyle> style = captionStyleFor(*project, target);
    const std::optional<Uuid> oldAsset = captionAssetID(*project, target);
    if (expectedSession != session || cancellation != *editingCancellationRevision ||
        !targetMatchesWorkspace(*project, target) || !style || !oldAsset)
        return done(Result::cancelled());
    const Uuid projectID = project->id;
    const bool textLayer = isTextTarget(*project, target);
    const PictureSize base = baseSize(*project, target);
    const PictureSize size = pictureSize(base, target.isLayer());

    const std::filesystem::path folder = captionMediaFolder() / Uuid::random().toString();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) return done(Result::failure(studioError(kFolderMessage)));
    const std::filesystem::path file = folder / "텍스트 디자인.png";
    auto removeFolder = [folder] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    // What the picture was drawn for, in the project and in every snapshot it is patched into.
    auto shows = [target, projectID, base, style, oldAsset](const StudioProject& p) {
        return p.id == projectID && baseSize(p, target) == base && captionStyleFor(p, target) == style &&
               captionAssetID(p, target) == oldAsset;
    };
    const std::weak_ptr<StudioStore*> life = lifeHandle();
    auto finished = [this, life, target, expectedSession, cancellation, cancel, shows, removeFolder, style, file, size,
                     done](Result outcome) {
        if (life.expired()) return removeFolder();
        if (outcome.hasError()) {
            removeFolder();
            return done(std::move(outcome));
        }
        // The drawing takes time, so everything the picture depends on is tested again before the
        // project is touched.
        if (outcome.isCancelled() || cancel.isCancelled() || session != expectedSession ||
            *editingCancellationRevision != cancellation || !shows(*project)) {
            removeFolder();
            return done(Result::cancelled());
        }
        MediaAsset asset;
        asset.name = Text("텍스트 · " + captionLabel(style->text.str()));
        asset.path = file.string();
        asset.kind = MediaKind::image;
        // The size actually drawn, which for a large photo canvas is smaller than the base size.
        asset.width = size.width;
        asset.height = size.height;
        asset.purpose = target.isLayer() ? MediaAssetPurpose::textRender : MediaAssetPurpose::captionRender;
        StudioProject next = *project;
        pointTargetAt(next, target, asset);
        if (next != *project) {
            // History snapshots that show the same design get the new picture too, so going back
            // to one does not bring back the old picture. Snapshots with another style or asset
            // keep theirs.
            workspaceHistory.updateSnapshots([&](StudioProject& snapshot) {
                if (shows(snapshot)) pointTargetAt(snapshot, target, asset);
            });
            project = std::move(next);
            // Runs after the assignment, because the selection has to be matched against the new
            // project.
            reconcileSelection();
            commitDocumentChange({.touchModified = true, .requestPreview = true});
        }
        done(Result::success());
    };
    writeCaptionPictures(
        {{*style, int(size.width), int(size.height), file.string()}},
        [textLayer](const CaptionStyle& s, int width, int height, const std::string& path) {
            writeCaptionPNG(s, width, height, path, textLayer);
        },
        cancel, {}, finished);
}

void StudioStore::exportSubtitles(bool asVTT) {
    std::vector<SubtitleCue> cues;
    // A clip at 4 with a duration of 2.5 becomes a cue from 4 to 6.5. captionClips returns only
    // clips that carry a caption, so it is read without a test, and the cues come out ordered by
    // start.
    for (const TimelineClip& clip : captionClips())
        cues.push_back({clip.start, clip.start + clip.duration, clip.caption->text.str()});
    if (cues.empty()) return;
    const std::optional<std::filesystem::path> destination = services_.interface->runSavePanel(
        SavePanelOptions{.allowedExtensions = {}, .allowsOtherFileTypes = true, .proposedName = project->name.str() + (asVTT ? ".vtt" : ".srt")});
    if (!destination) return;
    runCommand([&] {
        // Checked before anything is written, so a refused destination leaves the file there
        // untouched. Of the later errors only PosixError gets the subtitle message; others pass
        // through unchanged.
        ProjectDocument::checkSaveDestination(destination->string(), *project);
        try {
            writeFileAtomically(*destination, SubtitleCue::exportText(std::move(cues), asVTT));
        } catch (const PosixError&) {
            throw StudioError(kSubtitleWriteMessage);
        }
    });
}

bool StudioStore::isCaptionRequestCurrent(const Uuid& expectedSession, const Uuid& projectID, Workspace workspace,
                                          int cancellation) const {
    return session == expectedSession && project->id == projectID && project->workspace == workspace &&
           *editingCancellationRevision == cancellation;
}

// Adds one caption by way of applyCaptionMedia. Outdated requests are cancelled first, and a bad
// workspace, span or style then fails before the document is asked to get ready or a folder is
// made.
void StudioStore::addCaption(const CaptionStyle& style, double start, double duration, const Uuid& expectedSession,
                             int cancellation, std::function<void(dispatch::Outcome<Uuid>)> done,
                             dispatch::CancellationToken cancel) {
    using Result = dispatch::Outcome<Uuid>;
    if (cancel.isCancelled() || expectedSession != session || cancellation != *editingCancellationRevision)
        return done(Result::cancelled());
    if (!editsVideo(project->workspace) || *isBusy) return done(Result::failure(studioError(kAddWorkspaceMessage)));
    // A start of 86399 with a duration of 2 is refused because it ends at 86401, past the one-day
    // limit.
    if (!std::isfinite(start) || start < 0 || !std::isfinite(duration) || !(duration > 0) || start + duration > kDaySeconds)
        return done(Result::failure(studioError(kIntervalMessage)));
    try {
        style.validate(false);
    } catch (...) {
        return done(Result::failure(std::current_exception()));
    }
    const Uuid projectID = project->id;
    const Workspace workspace = project->workspace;
    const SubtitleCue cue{start, start + duration, style.text.str()};
    // applyCaptionMedia calls this again before planning, in its written callback and before the
    // commit, so the request can lapse at each of these points.
    auto isCurrent = [this, expectedSession, projectID, workspace, cancellation] {
        return isCaptionRequestCurrent(expectedSession, projectID, workspace, cancellation);
    };
    applyCaptionMedia({cue}, style, std::nullopt, isCurrent, [this, done](dispatch::Outcome<std::vector<Uuid>> outcome) {
        if (outcome.isCancelled()) return done(Result::cancelled());
        if (outcome.hasError()) return done(Result::failure(outcome.error()));
        const std::vector<Uuid>& ids = outcome.value();
        if (ids.empty()) return done(Result::failure(studioError(kAddFailedMessage)));
        // Comes before done, so the caller is told only after the new caption has been focused.
        focusCaptionClip(ids.front());
        done(Result::success(ids.front()));
    }, cancel);
}

// Works synchronously and reports problems by throwing, unlike the methods that take done. Nothing
// is changed until the style has passed validation.
void StudioStore::applyCaptionInspectorStyle(const CaptionStyle& style, const CaptionInspectorTarget& target) {
    if (*isBusy || !targetMatchesWorkspace(*project, target)) throw StudioError(kNoTargetMessage);
    const std::optional<CaptionStyle> current = captionStyleFor(*project, target);
    if (!current) throw StudioError(kNoTargetMessage);
    style.validate(isTextTarget(*project, target));
    // An equal style returns here, so applying the same settings again does not create an edit.
    if (*current == style) return;
    StudioProject changed = *project;
    applyCaptionStyle(changed, style, captionLabel(style.text.str()), target);
    applyDocumentEdit(std::move(changed));
}

}  // namespace kavri
