// Commands of the inspector, the menus and the panels: LUT and preset files, the panel layout,
// the export sheet, revealing the document, choosing media and the retouch brush setters.

#include "InspectorRows/AdjustmentsPresetFile.hpp"
#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

void StudioStore::updateColorTargetAdjustments(const std::function<void(Adjustments&)>& change) {
    editColorTarget(change);
}

void StudioStore::importLUT() {
    auto chosen = services_.interface->runOpenPanel(OpenPanelOptions{.allowedExtensions = {"cube"}});
    if (chosen.empty()) return;
    const std::filesystem::path path = chosen.front();
    bool loaded = false;
    // Two failures are told apart: runCommand gives false when loading throws, and loaded stays
    // false when the engine declines without throwing. In both cases the adjustments keep their
    // previous LUT.
    if (!runCommand([&] { loaded = services_.imageEngine->loadCube(path); }) || !loaded) return;
    // Only the path is written into the adjustments, not the contents of the table.
    updateColorTargetAdjustments([&](Adjustments& a) { a.lutPath = path.string(); });
}

void StudioStore::exportAdjustmentsPreset() {
    auto destination = services_.interface->runSavePanel(
        SavePanelOptions{.allowedExtensions = {"json"}, .proposedName = "KAVRI 프리셋.json"});
    if (!destination) return;
    bool written = runCommand([&] {
        // The destination is checked first, and a refusal throws before anything is written. The
        // atomic write then keeps an existing file whole if writing fails.
        ProjectDocument::checkSaveDestination(destination->string(), *project);
        writeFileAtomically(*destination, json::encode(activeAdjustments()).dump());
    });
    if (!written) return;
    status = std::string("프리셋 저장됨");
}

void StudioStore::importAdjustmentsPreset() {
    auto chosen = services_.interface->runOpenPanel(OpenPanelOptions{.allowedExtensions = {"json"}});
    if (chosen.empty()) return;
    std::optional<Adjustments> preset;
    if (!runCommand([&] { preset = services_.editor->readPhotoPresetFile(chosen.front()); })) return;
    // The layer is fetched only after the modal panel and the file read, so the preset goes to the
    // layer selected at that point. Without a photo layer nothing is applied, even if a clip is
    // selected.
    const ImageLayer* layer = selectedImageLayer();
    if (!preset || !layer) return;
    StudioProject edited = *project;
    ImageLayer& target = edited.layers.mutableAt(*indexOfID(edited.layers, layer->id));
    // The layer's current adjustments are passed along with the preset, so the result can depend
    // on both.
    target.adjustments = adjustmentsFromPreset(*preset, target.adjustments);
    applyDocumentEdit(std::move(edited));
}

// Every part is written even when an earlier one failed, so that as much as possible is kept;
// a failure is reported instead of the saved message.
void StudioStore::savePanelLayout() {
    bool saved = services_.documents->saveWorkspacePresentations(*this, *defaults_);
    bool adjustmentsVisible = creativePanelLayout->state(CreativePanelKind::adjustments).visible;
    // The adjustments panel's visibility is also written under the older inspector key, besides
    // the full layout saved below. The &= operator always evaluates its right side, where && would
    // skip the remaining saves after the first failure.
    saved &= defaults_->set(CreativePanelLayout::kLegacyInspectorKey, adjustmentsVisible);
    saved &= defaults_->set("libraryVisible", *libraryVisible);
    saved &= MonitorWorkspacePreferences{*monitorPlacement != MonitorPlacement::docked, monitorFloatingFrame}.save(*defaults_);
    TimelineWorkspacePreferences timeline{*timelinePlacement, *timelineBottomHeight, *timelineSideWidth,
                                          timelineFloatingFrame};
    saved &= timeline.save(*defaults_);
    saved &= creativePanelLayout->save(*defaults_);
    if (!saved) {
        error = std::string(kPanelLayoutSaveFailedMessage);
        return;
    }
    status = std::string("패널 표시·위치·크기를 저장했습니다");
}

// A conflict is reported through the error and asks for the startup checks to be tried again;
// being busy is refused silently. The conflict is looked at first, so its message appears even
// while the store is busy.
bool StudioStore::mayStartHeavyJob() {
    if (auto conflict = services_.editor->exclusiveWorkConflictMessage()) {
        error = *conflict;
        services_.editor->retryStartupChecks();
        return false;
    }
    return !*isBusy;
}

void StudioStore::presentExportSettings() {
    if (!mayStartHeavyJob()) return;
    // The kind of export is set before the sheet is shown, so that a batch request from an earlier
    // call does not carry over.
    batchExportRequested = false;
    showingExportSettings = true;
}

void StudioStore::presentBatchExport() {
    // The job check runs before the layer test, so a conflict is reported even for a project
    // without layers.
    if (!mayStartHeavyJob() || project->layers.empty()) return;
    batchExportRequested = true;
    showingExportSettings = true;
}

void StudioStore::revealSavedDocument() {
    if (saveURL->has_value()) services_.interface->revealInFileManager(**saveURL);
}

void StudioStore::chooseAndImportMedia(std::optional<Uuid> identifier) {
    auto chosen = services_.interface->runOpenPanel(
        OpenPanelOptions{.allowsMultipleSelection = true,
                         .message = "사진 · RAW · 영상 · 오디오를 선택하세요",
                         .typeGroups = mediaImportFileTypeGroups()});
    if (chosen.empty()) return;
    services_.documents->importMedia(*this, chosen, identifier);
}

void StudioStore::updateRetouchBrushSettings(double hardness, double separationRadius) {
    // The old radius has to be read before the assignment below overwrites it. Changing only the
    // hardness never redraws, while going from radius 8 to 10 does, provided the frequency preview
    // is active.
    double previousRadius = retouchBrushSettings->separationRadius;
    retouchBrushSettings = RetouchBrushSettings{hardness, separationRadius};
    if (services_.editor->isFrequencyPreviewActive(*this) && separationRadius != previousRadius) refreshPreview();
}

void StudioStore::selectRetouchMode(RetouchBrushMode mode) {
    retouchMode = mode;
    // Leaving frequency separation puts the preview back to the composite, since a view of a
    // single band belongs to those modes only. Switching between two separation modes keeps the
    // chosen view.
    if (!isFrequencySeparation(mode)) frequencyPreviewMode = FrequencyPreviewMode::composite;
}

}  // namespace kavri
