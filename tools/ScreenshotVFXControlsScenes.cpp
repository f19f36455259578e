#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

// The effects panel floating beside the monitor over the sample movie's clip with one effect, the
// playhead at a time of the clip.
void showFloatingEffect(StudioStore& store, const std::string& movie, const EditorEffect& effect, double playhead = 1.0) {
    StudioProject project = screenshots::sampleMovieProject("VFX 조절", "greenscreen.mp4", "그린 스크린", movie);
    project.clips.mutableAt(0).effects = CowList<EditorEffect>{effect};
    store.error = std::nullopt;
    store.showingHome = false;
    store.project = std::move(project);
    store.reconcileSelection();
    store.selectedClip = store.project->clips[0].id;
    store.selectedEffectControlID = effect.id;
    store.playheadTime = playhead;
    CreativePanelLayout layout = *store.creativePanelLayout;
    layout.panels[CreativePanelKind::effects].floatingFrame = CreativePanelFrame{940, 60, 400, 820};
    store.creativePanelLayout = layout;
    store.placeCreativePanel(CreativePanelKind::effects, TimelinePlacement::floating);
    store.refreshPreview();
}

// Opens a folded group (by its disclosure's name) of the shown effect controls.
void openGroup(const char* title) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* button = dynamic_cast<QAbstractButton*>(w);
            button && button->isVisible() && button->accessibleName() == QString::fromUtf8(title) && !button->isChecked())
            button->click();
}

}  // namespace

namespace kavri::screenshots {

void addVFXControlsScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string movie = writeSampleMovie();
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, before] { *before = *store.creativePanelLayout; });

    steps.push_back([&store, movie] {
        EditorEffect key(EffectKind::chromaKey);
        ChromaKeySettings settings;
        settings.choke = 0.6;
        settings.feather = 0.4;
        settings.matte = ChromaMatteSettings{0.9, 0.2, 0.1, 0.3};
        key.chromaKey = settings;
        showFloatingEffect(store, movie, key);
    });
    steps.push_back([] {});  // the window opens on the next turn of the main queue
    steps.push_back([] { openGroup("매트 정리"); });
    steps.push_back([] {});
    steps.push_back(shot("vfx-matte-cleanup.png"));
    // Keyed on the movie's violet corner, the matte itself on the monitor.
    steps.push_back([&store] {
        if (const std::optional<Uuid> id = *store.selectedEffectControlID) {
            store.updateChromaKey(*id, RGBColor{0.55, 0.3, 0.75}, true);
            store.setEffectParameter(EffectParameterID::keyTolerance, *id, 0.3);
        }
    });
    steps.push_back([] {});  // the preview renders again in the background
    steps.push_back(shot("vfx-matte-output.png"));

    steps.push_back([&store, movie] {
        EditorEffect pin(EffectKind::cornerPin);
        pin.cornerPin = CornerPinSettings{{0.12, 0.08}, {0.9, 0.2}, {0.82, 0.95}, {0.05, 0.8}};
        showFloatingEffect(store, movie, pin);
    });
    steps.push_back([] {});
    steps.push_back(shot("vfx-corner-pin.png"));

    steps.push_back([&store, movie] {
        EditorEffect zoom(EffectKind::zoomTransition);
        ZoomTransitionSettings settings;
        settings.clockSpan = 3;
        settings.entranceDuration = 0.6;
        zoom.zoomTransition = settings;
        showFloatingEffect(store, movie, zoom, 0.2);  // inside the entrance
    });
    steps.push_back([] {});
    steps.push_back([] { openGroup("중심"); });
    steps.push_back([] {});
    steps.push_back(shot("vfx-zoom-controls.png"));
    steps.push_back([&store, before] { store.creativePanelLayout = *before; });
}

}  // namespace kavri::screenshots
