// Automatic contour masks: a people or foreground matte, recomputed per frame, added to the video
// mask target once the frame under the playhead proves that the subject is there.

#include <cmath>

#include "Masks/SubjectMaskEngine.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"

namespace kavri {
namespace {

// Adds an automatic people or foreground mask to the selected video clip or colour node.
// addAutomaticVideoMask records the target as it stands, and a task on the engine's validation
// queue tests the source at the analysed frame. On success adoptAutomaticMask compares the store
// with that record and commits nothing if it differs; otherwise it extends the selected mask or
// creates a new one. Cancellation and a changed target are reported as status, failures as error.
constexpr const char* kAppliedStatus = "자동 윤곽 마스크 적용됨";
constexpr const char* kCancelledStatus = "자동 선택 취소됨";
constexpr const char* kChangedStatus = "편집 대상이 변경되어 마스크를 적용하지 않았습니다.";

const char* selectionWord(VideoAutomaticMaskSelection selection) {
    return selection == VideoAutomaticMaskSelection::people ? "인물" : "피사체";
}

// What the result must still find when the validation comes back.
struct AutomaticMaskTarget {
    // The clip, the mask and the asset are kept as whole values, not ids, so any edit to one of
    // them during validation makes the result stale.
    Uuid projectID;
    Uuid session;
    TimelineClip clip;
    std::optional<Uuid> nodeID;
    std::optional<LayerMask> mask;
    MediaAsset asset;
    // Derived from the asset's path at the start and computed again before adoption; a difference
    // counts as a changed target.
    std::string sourceID;
    // Not compared by targetUnchanged, so moving the playhead while validation runs does not
    // discard the result.
    double playhead = 0;
    double frameRate = 30;
};

// Local offset of the analysed frame: the playhead inside the clip, at most its last frame.
double analysedOffset(const AutomaticMaskTarget& t) {
    // With a clip starting at 10, lasting 4 seconds at 25 frames per second, a playhead at 20
    // gives 3.96 and one at 8 gives 0. A clip shorter than one frame also gives 0.
    return std::min(std::max(t.playhead - t.clip.start, 0.0), std::max(t.clip.duration - 1 / t.frameRate, 0.0));
}

void reportFailure(StudioStore& store, const std::exception_ptr& error, VideoAutomaticMaskSelection selection) {
    if (av::isCancellation(error)) {
        store.status = std::string(kCancelledStatus);
        return;
    }
    // Rethrowing is the way to reach the concrete type behind the exception_ptr. Only noSubject
    // gets its own message; every other error leaves the try block and takes the general one
    // below.
    try {
        std::rethrow_exception(error);
    } catch (const SubjectMaskError& e) {
        if (e.errorCase() == SubjectMaskError::Case::noSubject) {
            store.error = std::string("현재 프레임에서 ") + selectionWord(selection) + "을 찾지 못했습니다.";
            return;
        }
    } catch (...) {
    }
    store.error = userFacingMessage(error, "automatic video mask");
}

// True only if project, session, clip, node, asset and selected mask all equal the recorded ones.
bool targetUnchanged(const StudioStore& store, const AutomaticMaskTarget& t) {
    if (!store.videoMaskSourceIsVideo() || store.project->id != t.projectID || store.session != t.session) return false;
    if (*store.selectedClip != t.clip.id) return false;
    const TimelineClip* clip = store.selectedTimelineClip();
    if (!clip || !(*clip == t.clip) || *store.videoMaskNodeID != t.nodeID) return false;
    const MediaAsset* asset = store.project->asset(t.clip.assetID);
    if (!asset || !(*asset == t.asset) || store.videoMaskSelectionMask() != t.mask) return false;
    return true;
}

// Runs after a successful validation. Both checks, of the target and of the source id, come before
// the first change, so a refused result leaves the project as it was.
void adoptAutomaticMask(StudioStore& store, const AutomaticMaskTarget& t, VideoAutomaticMaskSelection selection,
                        std::optional<MaskOperation> operation, const std::function<void(const LayerMask&)>& commitNew,
                        const std::function<void(double)>& seek) {
    if (!targetUnchanged(store, t)) {
        store.status = std::string(kChangedStatus);
        return;
    }
    std::string sourceID;
    try {
        sourceID = videoAutomaticMaskSourceID(static_cast<const std::string&>(t.asset.path));
    } catch (...) {
        store.error = userFacingMessage(std::current_exception(), "automatic video mask");
        return;
    }
    if (sourceID != t.sourceID) {
        store.status = std::string(kChangedStatus);
        return;
    }

    MaskComponent component;
    component.tool = MaskTool::brush;
    // Without a requested operation the component adds to the mask.
    component.operation = operation.value_or(MaskOperation::add);
    component.radius = 0.05;
    component.hardness = 0.6;
    component.opacity = 1.0;
    // Must carry the same values as the mask given to validateSource, or the stored mask would not
    // be the one that was tested.
    component.automaticVideo = VideoAutomaticMask{selection, 1};

    // A node holds one mask, so there the component joins it; a clip gets a new mask unless an
    // operation asks to combine it with the selected one.
    const bool intoSelected = t.mask && (operation || t.nodeID);
    if (intoSelected) {
        store.updateVideoMask(t.mask->id, [&](LayerMask& m) { appendComponent(m, component); });
        store.selectVideoMask(t.mask->id, component.id);
    } else {
        // Also reached when an operation was requested but no mask was selected: there is nothing
        // to combine with, so the component starts its own mask.
        LayerMask mask;
        // The number is the current mask count plus one, so with two masks present the new one
        // gets 3.
        mask.name = Text(std::string(selection == VideoAutomaticMaskSelection::people ? "인물 자동" : "피사체 자동") + " " +
                         std::to_string(store.videoMasks().size() + 1));
        mask.isEnabled = true;
        // On a node the mask limits the adjustments; on a clip it controls visibility.
        mask.effect = t.nodeID ? MaskEffect::adjustments : MaskEffect::visibility;
        mask.components = {component};
        mask.inverted = false;
        mask.feather = 0;
        mask.density = 1.0;
        commitNew(mask);
        store.selectVideoMask(mask.id, component.id);
    }
    // The clip's end is exclusive. For a clip from 10 to 14 at 25 frames per second, a playhead at
    // 14 lies outside and moves to 13.96, the frame that was analysed.
    if (t.playhead < t.clip.start || t.playhead >= t.clip.start + t.clip.duration) seek(t.clip.start + analysedOffset(t));
    store.error = std::nullopt;
    store.status = std::string(kAppliedStatus);
}

}  // namespace

// An adjustment layer is refused before its asset is looked up, and a clip whose asset is missing
// or not a video is refused as well.
bool StudioStore::videoMaskSourceIsVideo() const {
    if (!hasVideoMaskTarget()) return false;
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip || clip->isAdjustmentLayer.value_or(false)) return false;
    const MediaAsset* asset = project->asset(clip->assetID);
    return asset && asset->kind == MediaKind::video;
}

// Returns an empty task, without calling finished, when there is no video target or the source id
// cannot be formed.
dispatch::Task<void> StudioStore::addAutomaticVideoMask(VideoAutomaticMaskSelection selection,
                                                        std::optional<MaskOperation> operation,
                                                        std::function<void()> finished) {
    if (!videoMaskSourceIsVideo()) return {};
    const TimelineClip* clip = selectedTimelineClip();
    const MediaAsset* asset = clip ? project->asset(clip->assetID) : nullptr;
    if (!clip || !asset) return {};
    endEditing();
    editorTransport().pause();

    AutomaticMaskTarget target{project->id, session, *clip, *videoMaskNodeID, videoMaskSelectionMask(), *asset, {},
                               *playheadTime, double(std::max<std::int64_t>(project->frameRate, 1))};
    try {
        target.sourceID = videoAutomaticMaskSourceID(static_cast<const std::string&>(asset->path));
    } catch (...) {
        reportFailure(*this, std::current_exception(), selection);
        return {};
    }
    // Converts the offset on the timeline into time in the source file. With sourceIn 5, an offset
    // of 2 and a playback rate of 1.5, the frame at 8 seconds is tested.
    const double sourceTime = clip->sourceIn + analysedOffset(target) * clip->playbackRate.value_or(1);
    const std::filesystem::path file = static_cast<const std::string&>(asset->path);
    return dispatch::Task<void>::run(
        VideoAutomaticMaskEngine::validationQueue(),
        [file, sourceTime, selection](const dispatch::CancellationToken& token) {
            try {
                VideoAutomaticMaskEngine::validateSource(file, sourceTime, VideoAutomaticMask{selection, 1}, token);
            } catch (...) {
                // Which model is missing or damaged, and how to install it, found here off the main thread.
                std::rethrow_exception(VideoAutomaticMaskEngine::namingTheModel(std::current_exception()));
            }
        },
        [this, target, selection, operation, finished](dispatch::Outcome<void> outcome) {
            if (outcome.isCancelled()) {
                status = std::string(kCancelledStatus);
            } else if (outcome.hasError()) {
                reportFailure(*this, outcome.error(), selection);
            } else {
                // The two lambdas lend the free function commitVideoMask and the timeline service.
                adoptAutomaticMask(
                    *this, target, selection, operation, [this](const LayerMask& mask) { commitVideoMask(mask, true); },
                    [this](double time) {
                        services_.timeline->pause(*this);
                        services_.timeline->seek(*this, time);
                    });
            }
            // Called last for success, failure and cancellation alike, so the caller finds status
            // and error already set.
            if (finished) finished();
        });
}

}  // namespace kavri
