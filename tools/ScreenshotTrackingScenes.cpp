/*
 * Queues the steps that lay a smaller copy of a sample clip over the original, open the motion
 * editor and tracking panel on it, and picture the panel with a point moved and then in screen
 * mode. The steps run later, one by one, so each looks the button or panel up afresh and does
 * nothing if it is absent.
 */
#include <QApplication>
#include <QWidget>

#include "ScreenshotScenes.hpp"
#include "Store/MotionEditorOpening.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Tracking/LayerTrackingPanel.hpp"

namespace kavri::screenshots {
namespace {

// The button row carries no meta-object of its own: it is found by its object name.
LayerTrackingButton* trackingButton() {
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QWidget* child : w->findChildren<QWidget*>(QStringLiteral("LayerTrackingButton")))
            if (auto* button = dynamic_cast<LayerTrackingButton*>(child); button && button->isVisible()) return button;
    return nullptr;
}

// Null when no visible button is found, so callers test the result before using it.
LayerTrackingPanel* trackingPanel() {
    LayerTrackingButton* button = trackingButton();
    return button ? button->panel() : nullptr;
}

}  // namespace

void addTrackingScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string movie = writeSampleMovie();
    steps.push_back([&store, movie] {
        StudioProject p = sampleMovieProject("레이어 추적", "street.mp4", "거리 원본", movie);
        TimelineClip logo = p.clips[0];
        // The copied clip needs an id of its own, because the motion editor is opened by that id.
        logo.id = Uuid::random();
        logo.name = "로고 레이어";
        logo.track = 1;
        logo.scale = 0.3;
        p.clips.push_back(logo);
        store.error = std::nullopt;
        store.showingHome = false;
        store.project = p;
        store.reconcileSelection();
        store.playheadTime = 1.0;
        openMotionEditor(store, logo.id, true);
    });
    steps.push_back([] {});  // the motion panel builds its rows
    steps.push_back([] {
        if (LayerTrackingButton* button = trackingButton()) button->openPanel();
    });
    steps.push_back([] {});  // the start frame is decoded off the main thread
    steps.push_back([] {});
    steps.push_back([] {
        if (LayerTrackingPanel* panel = trackingPanel()) panel->moveSelectedPoint(0.36, 0.42);
    });
    steps.push_back(shot("layer-tracking-panel-point.png"));
    steps.push_back([] {
        if (LayerTrackingPanel* panel = trackingPanel()) {
            panel->setMode(LayerTrackingMode::screen);
            // The pointer position is a fraction of a 640 by 360 view: 0.62 * 640 = 396.8 across
            // and 0.28 * 360 = 100.8 down.
            panel->handlePointer(0.62 * 640, 0.28 * 360, 640, 360, true);
        }
    });
    steps.push_back(shot("layer-tracking-panel-screen.png"));
    steps.push_back([] {
        if (LayerTrackingPanel* panel = trackingPanel()) panel->reject();
    });
}

}  // namespace kavri::screenshots
