#include "ScreenshotScenes.hpp"
#include "Motion/ClipQuickMotion.hpp"
#include "Store/MotionEditorOpening.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

// A 4.5 s clip of the sample movie with three keyframes (the first segment eased) and a quick
// entrance from the left with a fading exit.
StudioProject motionProject(const std::string& moviePath) {
    StudioProject p = screenshots::sampleMovieProject("모션 편집", "street.mp4", "거리 B컷", moviePath);
    TimelineClip& clip = p.clips.mutableAt(0);
    clip.start = 1;
    clip.duration = 3;
    MotionKeyframe a, b, c;
    a.x = -240;
    a.scale = 0.8;
    a.outgoingCurve = curve(MotionCurvePreset::smooth);
    b.time = 1.25;
    b.scale = 1.1;
    c.time = 2.5;
    c.x = 180;
    c.scale = 1;
    clip.keyframes = {a, b, c};
    ClipQuickMotion quick;
    quick.entrance = QuickMotionEffect{MotionPresetKind::left, 0.6, 0.25, 1920, 1080, true,
                                       curve(MotionCurvePreset::decelerate)};
    quick.exit = QuickMotionEffect{MotionPresetKind::fade, 0.8, 0.25, 1920, 1080, true,
                                   curve(MotionCurvePreset::accelerate)};
    clip.quickMotion = quick;
    return p;
}

}  // namespace

namespace kavri::screenshots {

void addMotionScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string movie = writeSampleMovie();
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, movie, before] {
        store.error = std::nullopt;
        store.showingHome = false;
        store.project = motionProject(movie);
        store.reconcileSelection();
        *before = *store.creativePanelLayout;
        store.playheadTime = 1.6;
        openMotionEditor(store, store.project->clips[0].id, true);
        store.refreshPreview();
    });
    steps.push_back([] {});  // the preview arrives from background work
    steps.push_back(shot("motion-keyframe-editor.png"));

    steps.push_back([&store] { store.motionEditorPage = std::string("프리셋"); });
    steps.push_back(shot("motion-quick-panel.png"));

    // Floating and wide: the two-column layout.
    steps.push_back([&store] {
        CreativePanelLayout layout = *store.creativePanelLayout;
        layout.panels[CreativePanelKind::effectLibrary].floatingFrame = CreativePanelFrame{700, 120, 720, 560};
        store.creativePanelLayout = layout;
        store.placeCreativePanel(CreativePanelKind::effectLibrary, TimelinePlacement::floating);
    });
    steps.push_back([] {});  // the window opens on the next turn of the main queue
    steps.push_back(shot("motion-quick-panel-wide.png"));
    steps.push_back([&store, before] { store.creativePanelLayout = *before; });
}

}  // namespace kavri::screenshots
