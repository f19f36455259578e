/*
 * Loads a movie clip, floats the colour node panel over the editor, builds a small node graph
 * through the store and captures it at three stages. The panel layout is saved in the first step
 * and put back in the last, so later scenes find it as it was.
 */
#include <memory>

#include "ScreenshotScenes.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreColorGraph.hpp"

namespace kavri::screenshots {

namespace {

StudioProject gradedProject(const std::string& moviePath) {
    StudioProject p = screenshots::sampleMovieProject("색보정 노드", "kavri-monitor-sample.mp4", "노을 장면", moviePath);
    return p;
}

// Changes a copy of the layout and assigns it back whole, leaving the other panels as they are. It
// sets only the frame; placing the panel is a separate call.
void showNodesAt(StudioStore& store, CreativePanelFrame frame) {
    CreativePanelLayout layout = *store.creativePanelLayout;
    layout.panels[CreativePanelKind::colorNodes].floatingFrame = frame;
    store.creativePanelLayout = layout;
}

}  // namespace

void addColorGraphScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    // Filled when the first step runs, not here. Both closures hold the same object, which is how
    // the last step sees the saved layout.
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, before] {
        *before = *store.creativePanelLayout;
        StudioProject project = gradedProject(writeSampleMovie());
        // Read before the project is moved into the store, since a moved-from project can't be
        // relied on to still have its clips.
        const Uuid clipID = project.clips[0].id;
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::video);
        store.showingHome = false;
        store.applyDocumentEdit(std::move(project));
        store.selectedClip = clipID;
        showNodesAt(store, CreativePanelFrame{360, 420, 860, 380});
        store.placeCreativePanel(CreativePanelKind::colorNodes, TimelinePlacement::floating);
    });
    steps.push_back([] {});  // the window opens on the next turn of the main queue
    steps.push_back(shot("editor-color-nodes-start.png"));
    // A graded chain with a parallel branch: warmer and brighter, mixed with a cooler copy.
    steps.push_back([&store] {
        // The adjustment calls name no node: each one changes the target current at that moment.
        // Their place between the calls that add nodes therefore decides which node gets which
        // grade.
        store.startVideoColorGraph();
        store.updateColorTargetAdjustments([](Adjustments& a) {
            a.exposure = 0.6;
            a.temperature = 7800;
        });
        addSerialColorNode(store);
        store.updateColorTargetAdjustments([](Adjustments& a) { a.contrast = 1.3; });
        addParallelColorBranch(store);
        store.updateColorTargetAdjustments([](Adjustments& a) {
            a.temperature = 4800;
            a.saturation = 0.6;
        });
        store.editorTransport().seek(1.0, true);
    });
    steps.push_back([] {});
    steps.push_back([] {});  // the player presents the graded frame
    steps.push_back(shot("editor-color-nodes.png"));
    // The mix node selected: its input weights in the inspector.
    steps.push_back([&store] {
        // Takes the last node in the list as the mix node, so it depends on no node being added
        // after the parallel branch.
        if (const VideoColorGraph* graph = store.selectedClipColorGraph()) selectColorNode(store, graph->nodes.back().id);
    });
    steps.push_back([] {});
    steps.push_back(shot("editor-color-nodes-mix.png"));
    steps.push_back([&store, before] { store.creativePanelLayout = *before; });
}

}  // namespace kavri::screenshots
