/*
 * Drives the store's photo selection through pointer-like calls: an ellipse dragged from one point
 * to another, then a polygon placed point by point, closed and inverted. The steps build on one
 * another, so their order matters; the last one clears the selection for later scenes.
 */
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

// Runs after the image engine scenes: their photo is on the canvas of the image workspace.
void addPhotoSelectionScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.showInspectorTab("색상");
        store.selectPhotoSelectionTool(PhotoSelectionTool::ellipse);
        store.beginPhotoSelectionDrag(0.52, 0.62);
        store.updatePhotoSelectionDrag(0.86, 0.9);
        store.endPhotoSelectionDrag(false);
    });
    steps.push_back(shot("photo-selection-ellipse.png"));
    steps.push_back([&store] {
        store.selectPhotoSelectionTool(PhotoSelectionTool::polygon);
        // Four begin calls with no update or end, one for each corner; the outline stays open for
        // the shot and is closed in the next action.
        for (NormalizedPoint p : {NormalizedPoint{0.12, 0.2}, {0.38, 0.14}, {0.46, 0.42}, {0.24, 0.5}})
            store.beginPhotoSelectionDrag(p.x, p.y);
    });
    steps.push_back(shot("photo-selection-polygon.png"));
    steps.push_back([&store] {
        store.closePhotoPolygon();
        store.invertPhotoSelection();
    });
    steps.push_back(shot("photo-selection-inverted.png"));
    steps.push_back([&store] {
        store.clearPhotoSelection();
        store.showInspectorTab("색상");
    });
}

}  // namespace kavri::screenshots
