/*
 * Gives photo view tests a ready store: the constructor builds the project locally, hands it over
 * in one assignment and selects the first photo layer. The recorded ids let tests address layers
 * without relying on their order. Results are read back through the layer and undo helpers, and
 * widgets are reached by accessible name.
 */
#pragma once

// A store over a photo project of three photos "A", "B", "C" and a text layer "T", on the
// offscreen platform and a virtual-time main queue, with a window for sheets to attach to.

#include <QWidget>

#include <memory>

#include "Store/StudioStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"
#include "Platform/Interface/WidgetLookup.hpp"

namespace kavri::test {

struct PhotoClipboardHarness {
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    // The store gets a plain pointer to these defaults. Members are destroyed in reverse order, so
    // declaring them first keeps them alive until the harness has let go of the store.
    MemoryUserDefaults defaults;
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Uuid a, b, c, text;

    PhotoClipboardHarness() {
        StudioStore::Options options;
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        StudioProject p;
        p.workspace = Workspace::image;
        for (const char* name : {"A", "B", "C"}) {
            MediaAsset asset;
            asset.name = Text(std::string(name) + ".jpg");
            asset.path = Text("/media/" + asset.name);
            asset.width = 400;
            asset.height = 300;
            p.assets.push_back(asset);
            ImageLayer layer;
            layer.assetID = asset.id;
            layer.name = Text(name);
            p.layers.push_back(layer);
        }
        // The text layer shares the first photo's asset, so the project has four layers but three
        // assets.
        ImageLayer title;
        title.assetID = p.assets[0].id;
        title.name = Text("T");
        CaptionStyle words;
        words.text = "제목";
        title.textRecipe = words;
        p.layers.push_back(title);
        p.layers.mutableAt(0).adjustments.exposure = 1.1;
        p.layers.mutableAt(0).adjustments.temperature = 5200;
        a = p.layers[0].id;
        b = p.layers[1].id;
        c = p.layers[2].id;
        text = p.layers[3].id;
        store->project = std::move(p);
        store->showingHome = false;
        store->selectedLayer = a;
        window->resize(800, 600);
        window->show();
    }
    // Runs after a derived fixture's own members are gone and before the members here are
    // destroyed, so widgets parented to the window go while the harness still holds the store and
    // queue.
    ~PhotoClipboardHarness() { window.reset(); }

    // The reference points into the store's current project, so fetch it again after an edit. An
    // unknown id throws because there is no layer to refer to.
    const ImageLayer& layer(const Uuid& id) const {
        for (const ImageLayer& l : store->project->layers)
            if (l.id == id) return l;
        throw std::logic_error("no layer");
    }
    // Reads the history of the current workspace only; a workspace without an entry counts as 0
    // steps.
    std::size_t undoCount() const {
        auto it = store->workspaceHistory.undo.find(store->project->workspace);
        return it == store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }
    template <class W>
    static W* named(const QWidget& root, const QString& accessibleName) {
        for (W* w : descendantsOfType<W>(&root))
            if (w->accessibleName() == accessibleName) return w;
        return nullptr;
    }
};

}  // namespace kavri::test
