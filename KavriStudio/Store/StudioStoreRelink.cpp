// Pointing an asset at its media file again: the file is loaded off the main thread and, when it
// is of the same kind, takes the asset's place as one undoable edit.

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// Runs in two halves: the choice of the file happens here, and applyRelinkedAsset finishes the job
// when the file has been loaded.
void StudioStore::relinkMissingMedia() {
    if (*isBusy) {
        error = std::string("현재 작업이 끝난 뒤 원본을 다시 연결해 주세요.");
        return;
    }
    if (!selectedAsset->has_value()) return;
    const MediaAsset* asset = project->asset(**selectedAsset);
    if (!asset) return;
    OpenPanelOptions panel = makeOpenPanel({});
    panel.message = asset->name.str() + "의 원본 파일을 다시 선택하세요";
    auto chosen = services_.interface->runOpenPanel(panel);
    if (chosen.empty()) return;

    // Stays set until applyRelinkedAsset ends, which blocks a second relink and makes
    // confirmProjectSwitch refuse meanwhile.
    isBusy = true;
    // The loader and the path are copied in, so the background work never touches the store.
    auto load = [loader = loadMediaAsset_, path = chosen.front().string()](const dispatch::CancellationToken&) {
        return loader(path);
    };
    // Session, id and kind are copied now, because the asset pointer leads into a project list
    // that may be replaced before the file is loaded.
    auto completion = [life = std::weak_ptr<StudioStore*>(life_), captured = session, id = asset->id,
                       kind = asset->kind](dispatch::Outcome<MediaAsset> outcome) {
        if (auto store = life.lock()) (*store)->applyRelinkedAsset(captured, id, kind, std::move(outcome));
    };
    relinkTask_.emplace(dispatch::Task<MediaAsset>::run(load, completion));
}

void StudioStore::applyRelinkedAsset(const Uuid& capturedSession, const Uuid& assetID, MediaKind kind,
                                     dispatch::Outcome<MediaAsset> outcome) {
    // After a change of session the busy flag belongs to the new document and is left alone.
    auto finish = [&] {
        if (session == capturedSession) isBusy = false;
    };
    if (outcome.isCancelled()) return finish();
    if (outcome.hasError()) {
        showFailure(outcome.error());
        return finish();
    }
    if (session != capturedSession) return;
    const MediaAsset& loaded = outcome.value();
    if (loaded.kind != kind) {
        error = std::string("원본과 같은 종류의 파일을 선택해 주세요.");
        return finish();
    }
    // Looked up afresh by id, since assets may have been added or removed during loading.
    const std::optional<std::size_t> index = indexOfID(project->assets, assetID);
    if (!index) {
        error = std::string("다시 연결할 미디어가 프로젝트에서 제거되었습니다.");
        return finish();
    }
    const MediaAsset& existing = project->assets[*index];
    // What describes the file comes from the new load. The id stays so that layers and clips still
    // find the asset, and the name, bin and culling stay because they belong to the project.
    MediaAsset replacement = loaded;
    replacement.id = existing.id;
    replacement.name = existing.name;
    replacement.binID = existing.binID;
    replacement.culling = existing.culling;
    // Choosing the same unchanged file makes no undo entry, yet still reports success.
    if (!(replacement == existing)) {
        StudioProject copy = *project;
        copy.assets.mutableAt(*index) = std::move(replacement);
        applyDocumentEdit(std::move(copy));
    }
    status = std::string("원본 연결 복구됨");
    finish();
}

}  // namespace kavri
