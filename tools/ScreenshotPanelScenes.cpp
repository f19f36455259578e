#include <memory>

#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

void addCreativePanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, before] {
        *before = *store.creativePanelLayout;
        CreativePanelLayout layout = *store.creativePanelLayout;
        layout.panels[CreativePanelKind::adjustments].floatingFrame = CreativePanelFrame{980, 150, 400, 600};
        store.creativePanelLayout = layout;
        store.placeCreativePanel(CreativePanelKind::adjustments, TimelinePlacement::floating);
    });
    steps.push_back([] {});  // the window opens on the next turn of the main queue
    steps.push_back(shot("editor-floating-panel.png"));
    steps.push_back([&store, before] { store.creativePanelLayout = *before; });
    // Mid-drag of the adjustments panel's header: the docks' drop targets over the editor.
    steps.push_back([&store] { store.creativePanelDragging = CreativePanelKind::adjustments; });
    steps.push_back(shot("editor-panel-drop-targets.png"));
    steps.push_back([&store] { store.creativePanelDragging = std::nullopt; });
}

}  // namespace kavri::screenshots
