// The editor's current selection written as the input files of a local generation job: the
// selected photo layer with its mask, or the selected clip's mask frame by frame from the playhead.

#include <algorithm>

#include "Platform/Foundation/Errors.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/ListLookup.hpp"
#include "Store/LocalAISelectionExport.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

// Deletes the folder with everything in it. The error_code overload reports a failed delete
// through `ignored` instead of throwing, so cleanup cannot replace the outcome about to be handed
// to the caller.
void removeExport(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace

dispatch::Task<LocalAISelectionInput> StudioStore::prepareLocalAIPhotoSelection(const std::filesystem::path& folder,
                                                                                LocalAISelectionCompletion done) {
    // Outside the image and raw workspaces, or while the store is busy, the layer stays null. The
    // asset and mask lookups hang on it, so the one test of `mask` below covers every earlier
    // condition as well.
    const ImageLayer* layer = (project->workspace == Workspace::image || project->workspace == Workspace::raw) && !*isBusy
                                  ? selectedImageLayer()
                                  : nullptr;
    const MediaAsset* asset = layer ? project->asset(layer->assetID) : nullptr;
    const LayerMask* mask = nullptr;
    if (asset && (asset->kind == MediaKind::image || asset->kind == MediaKind::raw) && selectedMask->has_value() && layer->masks)
        mask = findByID(*layer->masks, *selectedMask);
    if (!mask || !mask->isValid()) throw StudioError(kPhotoSelectionTargetMessage);
    endEditing();

    // The worker reads these values and not the store, so later edits do not change what it is
    // asked to export. The completion compares the store with the same values.
    const Uuid capturedSession = session;
    const ImageLayer capturedLayer = *layer;
    const LayerMask capturedMask = *mask;
    const MediaAsset capturedAsset = *asset;
    const StudioProject capturedProject = *project;
    return dispatch::Task<LocalAISelectionInput>::run(
        [=](const dispatch::CancellationToken& token) {
            return exportLocalAIPhotoSelection(capturedProject, capturedLayer.id, capturedMask, capturedAsset, folder, token);
        },
        [this, capturedSession, capturedLayer, capturedMask, done](dispatch::Outcome<LocalAISelectionInput> outcome) {
            // Failures and cancellations skip the comparison and reach `done` as they are.
            if (outcome.hasValue()) {
                const ImageLayer* now = nullptr;
                // The layer is looked up again by id, because the project may have changed while
                // the job ran and the old pointer may no longer be valid.
                for (const ImageLayer& l : project->layers)
                    if (l.id == capturedLayer.id) {
                        now = &l;
                        break;
                    }
                // Being selected is not enough: the layer must also equal the captured copy by
                // value, so an edit to it during the job counts as a changed target.
                const bool same = session == capturedSession && *selectedLayer == capturedLayer.id &&
                                  *selectedMask == capturedMask.id && now && *now == capturedLayer;
                if (!same) {
                    // A changed target drops the pictures without a word.
                    removeExport(outcome.value().inputURL.parent_path());
                    // Overwriting comes after the cleanup, since the folder's path is read from
                    // the successful outcome.
                    outcome = dispatch::Outcome<LocalAISelectionInput>::cancelled();
                }
            }
            done(std::move(outcome));
        });
}

dispatch::Task<LocalAISelectionInput> StudioStore::prepareLocalAIVideoSelection(const std::filesystem::path& folder,
                                                                                std::function<void(double)> progress,
                                                                                LocalAISelectionCompletion done) {
    const TimelineClip* clip = hasVideoMaskTarget() ? selectedTimelineClip() : nullptr;
    if (clip && clip->isAdjustmentLayer.value_or(false)) clip = nullptr;
    const MediaAsset* asset = clip ? project->asset(clip->assetID) : nullptr;
    if (asset && asset->kind != MediaKind::video) asset = nullptr;
    const std::optional<LayerMask> mask = asset ? videoMaskSelectionMask() : std::nullopt;
    // The mask must be on and have at least one component that is on. A component without an
    // isEnabled value counts as on, and a mask with no components fails, because any_of is false
    // for an empty list.
    const bool usable = mask && mask->isEnabled && std::ranges::any_of(mask->components, [](const MaskComponent& c) {
                            return c.isEnabled.value_or(true);
                        });
    if (!usable) throw StudioError(kVideoSelectionTargetMessage);
    endEditing();
    // Playback is paused before the playhead is read for the job's range below.
    editorTransport().pause();

    const Uuid projectID = project->id;
    const Uuid capturedSession = session;
    const std::optional<Uuid> nodeID = *videoMaskNodeID;
    LocalAIVideoExport job;
    job.clip = *clip;
    job.mask = *mask;
    job.asset = *asset;
    // Taken now and computed again on completion; a different result counts as a changed selection
    // even when all the editor's values still match.
    job.sourceID = videoAutomaticMaskSourceID(static_cast<const std::string&>(asset->path));
    job.range = localAIVideoRange(*clip, *playheadTime, double(project->frameRate));
    job.folder = folder;
    job.progress = std::move(progress);
    const std::shared_ptr<VideoAutomaticMaskCancellation> cancellation = job.cancellation;
    // Both closures hold copies of `job`, but its cancellation is a shared pointer, so cancelling
    // through one copy reaches the export that runs with another.
    auto task = dispatch::Task<LocalAISelectionInput>::run(
        [job](const dispatch::CancellationToken& token) {
            // Cancelling the task also stops a running matte and the frame being decoded.
            const dispatch::CancellationRegistration stop = token.onCancel([c = job.cancellation] { c->cancel(); });
            return exportLocalAIVideoSelection(job, token).first;
        },
        [this, projectID, capturedSession, nodeID, job, done](dispatch::Outcome<LocalAISelectionInput> outcome) {
            if (outcome.hasValue()) {
                // The folder is noted first, because `outcome` may be replaced before the cleanup
                // paths are done with it.
                const std::filesystem::path made = outcome.value().maskURL->parent_path();
                const TimelineClip* now = selectedTimelineClip();
                const MediaAsset* asset = project->asset(job.asset.id);
                // The clip, mask and asset are compared by value, not only by id. The playhead is
                // not compared directly, as the range was fixed when the job was built.
                bool same = project->id == projectID && session == capturedSession && *selectedClip == job.clip.id &&
                            now && *now == job.clip && *videoMaskNodeID == nodeID && videoMaskSelectionMask() == job.mask &&
                            asset && *asset == job.asset;
                // Computing the source id can throw. Catching it here removes the export and
                // passes the error to `done`; the return then keeps `done` from being called a
                // second time.
                try {
                    same = same && videoAutomaticMaskSourceID(static_cast<const std::string&>(job.asset.path)) == job.sourceID;
                } catch (...) {
                    removeExport(made);
                    done(dispatch::Outcome<LocalAISelectionInput>::failure(std::current_exception()));
                    return;
                }
                // Unlike the photo export, which ends as cancelled, a changed video selection is
                // reported as a failure with a message.
                if (!same) {
                    removeExport(made);
                    outcome = dispatch::Outcome<LocalAISelectionInput>::failure(
                        std::make_exception_ptr(StudioError(kSelectionChangedMessage)));
                }
            }
            done(std::move(outcome));
        });
    return task;
}

}  // namespace kavri
