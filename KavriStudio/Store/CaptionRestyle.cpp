/*
 * Restyles many caption clips in one document edit. After a managed document is confirmed ready,
 * the code takes a snapshot, computes the changed clips, writes their pictures through
 * writeCaptionPictures, and only then builds, validates and applies the new project. The store is
 * not locked meanwhile; instead its session, revision and content are compared with the snapshot
 * after each picture and again just before the edit. Callbacks test the store's life handle before
 * they touch the raw store pointer.
 */
#include "Store/CaptionRestyle.hpp"

#include <filesystem>
#include <map>
#include <system_error>

#include "Captions/CaptionPicture.hpp"
#include "Model/ProjectValidation.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri {

namespace {
constexpr const char* kWorkspaceMessage = "영상 작업에서 자막을 적용하세요.";
constexpr const char* kSaveFirstMessage = "프로젝트 저장을 완료한 뒤 자막을 적용하세요.";
constexpr const char* kChangedMessage = "프로젝트가 변경되었습니다. 다시 적용하세요.";
constexpr const char* kFolderMessage = "자막 그림 폴더를 만들 수 없습니다.";

// The project with the new assets appended and each changed clip in place of its original.
StudioProject withRestyledClips(StudioProject project, const std::vector<MediaAsset>& assets,
                                const std::map<Uuid, const TimelineClip*>& changed) {
    for (const MediaAsset& asset : assets) project.assets.push_back(asset);
    for (std::size_t i = 0; i < project.clips.size(); ++i) {
        const auto found = changed.find(project.clips[i].id);
        // Only changed clips are opened for writing; an entry whose id is not in the project has
        // no effect.
        if (found != changed.end()) project.clips.mutableAt(i) = *found->second;
    }
    return project;
}
}  // namespace

void updateCaptionStyles(StudioStore& store, std::function<std::vector<TimelineClip>(const StudioProject&)> updatedClips,
                         CaptionPictureWriter renderCaption, std::function<void(dispatch::Outcome<std::vector<Uuid>>)> done,
                         dispatch::CancellationToken cancel) {
    using Result = dispatch::Outcome<std::vector<Uuid>>;
    if (!editsVideo(store.project->workspace) || *store.isBusy)
        return done(Result::failure(std::make_exception_ptr(StudioError(kWorkspaceMessage))));
    if (!renderCaption) renderCaption = renderCaptionPNG;
    const Uuid firstSession = store.session;
    StudioStore* s = &store;
    const std::weak_ptr<StudioStore*> life = store.lifeHandle();
    // The conditions tested on entry are tested again here, since the confirmation may answer
    // later. A different session by then counts as a cancellation, not as an error.
    auto run = [s, life, firstSession, updatedClips, renderCaption, done, cancel](bool ready) {
        if (life.expired()) return;
        StudioStore& store = *s;
        if (!ready) {
            const std::optional<std::string> text = *store.error;
            return done(Result::failure(std::make_exception_ptr(StudioError(text.value_or(kSaveFirstMessage)))));
        }
        if (cancel.isCancelled() || store.session != firstSession || !editsVideo(store.project->workspace) ||
            *store.isBusy)
            return done(Result::cancelled());
        // Closes an open gesture before the snapshot and the revision are taken, so that closing
        // it cannot look like a change made during the run.
        store.endEditing();
        const Uuid session = store.session;
        auto snapshot = std::make_shared<const StudioProject>(*store.project);
        const std::uint64_t revision = store.documentMutationRevision;
        auto clips = std::make_shared<std::vector<TimelineClip>>();
        try {
            *clips = updatedClips(*snapshot);
        } catch (...) {
            return done(Result::failure(std::current_exception()));
        }
        // Nothing to restyle is a success, and no folder is created for it.
        if (clips->empty()) return done(Result::success({}));

        // A random folder for each run, so that removing it after a failure deletes no other run's
        // pictures.
        const std::filesystem::path folder = store.captionMediaFolder() / Uuid::random().toString();
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) return done(Result::failure(std::make_exception_ptr(StudioError(kFolderMessage))));
        auto removeFolder = [folder] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        };
        // Compares the whole project as well as the session and the revision, and also fails while
        // the store is busy.
        auto unchanged = [s, session, revision, snapshot] {
            return s->session == session && s->documentMutationRevision == revision && *s->project == *snapshot &&
                   !*s->isBusy;
        };

        auto assets = std::make_shared<std::vector<MediaAsset>>();
        std::vector<CaptionPictureJob> jobs;
        for (std::size_t i = 0; i < clips->size(); ++i) {
            TimelineClip& clip = (*clips)[i];
            // Numbered by position from 1, so clips with equal names still get separate files.
            const std::filesystem::path file = folder / ("자막 스타일 " + std::to_string(i + 1) + ".png");
            MediaAsset asset;
            asset.name = Text("자막 · " + clip.name);
            asset.path = file.string();
            asset.kind = MediaKind::image;
            asset.width = snapshot->canvasWidth;
            asset.height = snapshot->canvasHeight;
            asset.purpose = MediaAssetPurpose::captionRender;
            // Links the clip to its new asset before the asset is moved into the list.
            clip.assetID = asset.id;
            // Dereferences the caption, so `updatedClips` must return only clips that have one.
            jobs.push_back({*clip.caption, int(snapshot->canvasWidth), int(snapshot->canvasHeight), file.string()});
            assets->push_back(std::move(asset));
        }
        // Throwing from here stops the remaining pictures early instead of drawing them for a
        // project that has moved on.
        auto written = [life, unchanged](std::size_t) {
            if (life.expired()) throw dispatch::Cancelled();
            if (!unchanged()) throw StudioError(kChangedMessage);
        };
        auto finished = [s, life, done, snapshot, clips, assets, unchanged, cancel,
                         removeFolder](dispatch::Outcome<void> outcome) {
            // With the store gone the pictures are removed and `done` is not called.
            if (life.expired()) return removeFolder();
            StudioStore& store = *s;
            std::map<Uuid, const TimelineClip*> changed;
            // The map points into the shared `clips` vector, which this callback keeps alive and
            // which must not be resized while the map is in use.
            for (const TimelineClip& clip : *clips) changed[clip.id] = &clip;
            try {
                if (outcome.isCancelled() || cancel.isCancelled()) throw dispatch::Cancelled();
                outcome.value();
                // Built from the snapshot and checked by both validators before the store is
                // touched; an exception up to this block's end removes the folder and leaves the
                // project as it was.
                const StudioProject candidate = withRestyledClips(*snapshot, *assets, changed);
                validate(candidate);
                videoengine::validate(candidate);
                if (cancel.isCancelled()) throw dispatch::Cancelled();
                // Last test before the edit: it establishes that the store's project still equals
                // the snapshot, so the project applied below is the one just validated.
                if (!unchanged()) throw StudioError(kChangedMessage);
            } catch (const dispatch::Cancelled&) {
                removeFolder();
                return done(Result::cancelled());
            } catch (...) {
                removeFolder();
                return done(Result::failure(std::current_exception()));
            }
            store.applyDocumentEdit(withRestyledClips(*store.project, *assets, changed));
            // A selected clip that was restyled now shows a new asset, so the selected asset has
            // to follow it.
            if (*store.selectedClip) {
                const auto found = changed.find(**store.selectedClip);
                if (found != changed.end()) store.selectedAsset = found->second->assetID;
            }
            std::vector<Uuid> ids;
            for (const TimelineClip& clip : *clips) ids.push_back(clip.id);
            done(Result::success(std::move(ids)));
        };
        writeCaptionPictures(std::move(jobs), renderCaption, cancel, written, finished);
    };
    // Without managed storage the run starts within this call, and early results such as an empty
    // change reach `done` before it returns.
    if (store.managedStorage) store.confirmReadyToLeaveDocument(run);
    else run(true);
}

}  // namespace kavri
