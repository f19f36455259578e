// The photo adjustment clipboard: copy, paste (whole, by groups, onto chosen photos) and reset.

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Searches photoAdjustmentTargets() and not the whole layer list, so a layer that takes no photo
// adjustments gives null just as an unknown or absent id does.
const ImageLayer* photoLayer(const StudioProject& project, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    for (const ImageLayer* layer : project.photoAdjustmentTargets())
        if (layer->id == *id) return layer;
    return nullptr;
}

}  // namespace

void StudioStore::copyPhotoAdjustments(const std::optional<Uuid>& layerID) {
    if (usesTimeline(project->workspace) || *isBusy) return;
    services_.interface->endTextEditing();
    // The layer is looked up only after the open edit has been closed, so the copied adjustments
    // come from the project as it stands then.
    endEditing();
    const ImageLayer* layer = photoLayer(*project, layerID ? layerID : *selectedLayer);
    if (!layer) return;
    photoAdjustmentClipboard = PhotoAdjustmentClipboard{layer->name, layer->adjustments};
    status = std::string("보정 복사됨");
}

bool StudioStore::pastePhotoAdjustments(const std::optional<Uuid>& layerID, const PhotoAdjustmentGroups& groups) {
    const std::optional<Uuid> target = layerID ? layerID : *selectedLayer;
    if (usesTimeline(project->workspace) || *isBusy || groups.empty() || !target || !*photoAdjustmentClipboard)
        return false;
    // A local copy, because the callee takes the clipboard by reference and closes open edits
    // before it reads it.
    const PhotoAdjustmentClipboard clipboard = **photoAdjustmentClipboard;
    return applyPhotoAdjustmentClipboard(clipboard, {*target}, groups);
}

// A reset is a paste of default Adjustments through the same path, so it touches just the given
// groups, and the stored clipboard keeps its content.
bool StudioStore::resetPhotoAdjustments(const std::optional<Uuid>& layerID, const PhotoAdjustmentGroups& groups) {
    const std::optional<Uuid> target = layerID ? layerID : *selectedLayer;
    if (usesTimeline(project->workspace) || *isBusy || groups.empty() || !target) return false;
    return applyPhotoAdjustmentClipboard(PhotoAdjustmentClipboard{Text(), Adjustments{}}, {*target}, groups);
}

// Records the project id, session, revision and workspace with the clipboard and the possible
// targets. The paste that takes this request tests them again through isCurrent(), so a request
// kept while the document moves on is refused with a message. The layer it was made for starts as
// the only chosen one.
std::optional<PhotoAdjustmentPasteRequest> StudioStore::makePhotoAdjustmentPasteRequest(
    const std::optional<Uuid>& layerID) {
    if (*isBusy || usesTimeline(project->workspace) || !*photoAdjustmentClipboard) return std::nullopt;
    services_.interface->endTextEditing();
    endEditing();
    const StudioProject& p = *project;
    const ImageLayer* layer = photoLayer(p, layerID ? layerID : *selectedLayer);
    if (!layer) return std::nullopt;
    PhotoAdjustmentPasteRequest request{p.id, session, documentMutationRevision, p.workspace,
                                        **photoAdjustmentClipboard, {}, {layer->id}};
    for (const ImageLayer* target : p.photoAdjustmentTargets()) request.targets.push_back({target->id, target->name});
    return request;
}

bool StudioStore::pastePhotoAdjustments(const PhotoAdjustmentPasteRequest& request, const std::set<Uuid>& layerIDs,
                                        const PhotoAdjustmentGroups& groups) {
    if (!request.isCurrent(*this)) {
        error = std::string(kPhotoAdjustmentStaleRequestMessage);
        return false;
    }
    // One id outside the recorded targets refuses the whole paste before anything is written.
    for (const Uuid& id : layerIDs)
        if (!findByID(request.targets, id)) return false;
    return applyPhotoAdjustmentClipboard(request.clipboard, layerIDs, groups, &request);
}

bool StudioStore::applyPhotoAdjustmentClipboard(const PhotoAdjustmentClipboard& clipboard,
                                                const std::set<Uuid>& layerIDs, const PhotoAdjustmentGroups& groups,
                                                const PhotoAdjustmentPasteRequest* request) {
    if (usesTimeline(project->workspace) || *isBusy || groups.empty() || layerIDs.empty()) return false;
    services_.interface->endTextEditing();
    endEditing();
    // Tested again here because endTextEditing() and endEditing() have just run and may have
    // changed the document since the caller's test.
    if (request && !request->isCurrent(*this)) {
        error = std::string(kPhotoAdjustmentStaleRequestMessage);
        return false;
    }
    // A copy and not a reference: it is both the input of the paste and the state that the live
    // project is compared with afterwards.
    const StudioProject before = *project;
    const Uuid sessionBefore = session;
    const std::uint64_t revisionBefore = documentMutationRevision;
    StudioProject pasted;
    if (!runCommand([&] { pasted = clipboard.applied(before, layerIDs, groups); })) return false;
    // Nothing may have moved on while the values were checked; a stale result is dropped.
    if (*isBusy || !(*project == before) || session != sessionBefore || documentMutationRevision != revisionBefore)
        return false;
    // A paste that changes nothing counts as success, but it makes no edit and leaves the status
    // text alone.
    if (pasted == before) return true;
    applyDocumentEdit(std::move(pasted));
    // Counts the requested layers, not those whose values changed: one id gives "보정 적용됨", three
    // give "3개 보정 적용됨".
    status = layerIDs.size() == 1 ? std::string("보정 적용됨") : std::to_string(layerIDs.size()) + "개 보정 적용됨";
    return true;
}

}  // namespace kavri
