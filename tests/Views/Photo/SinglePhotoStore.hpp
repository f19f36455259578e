/*
 * Builds a store holding a single selected photo layer, so that a view test can start from a known
 * state and supply only the editor service it needs.
 */
#pragma once

#include <memory>

#include "Platform/Foundation/UserDefaults.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {

// A window's store with the given editor service and one 400 × 200 photo layer on a 400 × 200
// canvas in the image workspace, selected; nothing renders.
struct SinglePhotoStore {
    // Order matters: the store is given a path inside the folder and a pointer to the defaults, so
    // both are declared before it and destroyed after it.
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<StudioStore> store;
    Uuid layerID;

    explicit SinglePhotoStore(std::shared_ptr<StoreEditorServices> editor) {
        StudioStore::Options options;
        options.services.editor = std::move(editor);
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        MediaAsset asset;
        asset.kind = MediaKind::image;
        asset.name = Text("photo.jpg");
        // No file is there to decode, so the size is filled in by hand.
        asset.path = "/nonexistent/photo.jpg";
        asset.width = 400;
        asset.height = 200;
        StudioProject p;
        p.workspace = Workspace::image;
        p.canvasWidth = 400;
        p.canvasHeight = 200;
        ImageLayer layer;
        layer.name = "사진";
        layer.assetID = asset.id;
        layerID = layer.id;
        p.assets = {asset};
        p.layers = {layer};
        store->project = p;
        store->selectedLayer = layer.id;
        store->showingHome = false;
        // Finishes work queued during set-up, so a test sees only its own effects.
        queue->runUntilIdle();
    }
};

}  // namespace kavri::test
