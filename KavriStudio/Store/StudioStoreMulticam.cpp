// The angle change of a placed multicam cut.

#include "Model/ProjectDocument.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri {

namespace {

// The angle's source file must be the one the cut was synchronised with: same size, same date.
void checkAngleSourceFile(const StudioProject& project, const TimelineClip& clip, const Uuid& assetID) {
    const MediaAsset* asset = project.asset(assetID);
    const std::optional<std::size_t> angle = clip.multicam ? clip.multicam->angleIndex(assetID) : std::nullopt;
    if (!asset || !angle || !clip.multicam->angles[*angle].fileSignature)
        throw StudioError(kMulticamAngleNoSignatureMessage);
    MulticamFileSignature present;
    try {
        present = MulticamFileSignature::ofFile(resolvedURL(*asset), asset->name);
    } catch (const PosixError&) {
        // A file that is gone or cannot be examined is named, not described in the system's words.
        throw StudioError(kMulticamSourceUnreadablePrefix + asset->name.str());
    }
    if (!(present == *clip.multicam->angles[*angle].fileSignature))
        throw StudioError(kMulticamAngleSourceChangedMessage);
}

}  // namespace

void StudioStore::changeMulticamAngle(const MulticamAngleChangeRequest& request, const Uuid& angleAssetID) {
    const Workspace workspace = project->workspace;
    if (*isBusy || *showingHome || !editsVideo(workspace) || workspace != request.workspace ||
        session != request.documentSession || documentMutationRevision != request.revision)
        throw StudioError(kMulticamAngleRequestStaleMessage);
    const std::optional<std::size_t> index = indexOfID(project->clips, request.clip.id);
    if (!index || !(project->clips[*index] == request.clip)) throw StudioError(kMulticamAngleRequestStaleMessage);
    const TimelineClip clip = project->clips[*index];

    const TimelineClip switched = changingMulticamAngle(clip, angleAssetID, *project);
    if (switched == clip) return;
    checkAngleSourceFile(*project, clip, clip.assetID);
    checkAngleSourceFile(*project, clip, angleAssetID);
    StudioProject changed = *project;
    changed.clips.mutableAt(*index) = switched;
    videoengine::validate(changed);  // the project rules, then the engine's

    // Closing a gesture may commit a change the menu never saw.
    const std::uint64_t checked = documentMutationRevision;
    endEditing();
    if (documentMutationRevision != checked) throw StudioError(kMulticamAngleRequestStaleMessage);
    services_.timeline->pause(*this);
    selectedClip = clip.id;
    selectedAsset = clip.assetID;
    StudioProject edited = *project;
    edited.clips.mutableAt(*index) = switched;
    applyDocumentEdit(std::move(edited));
    selectedAsset = angleAssetID;
}

}  // namespace kavri
