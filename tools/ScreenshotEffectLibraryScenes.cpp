/*
 * Puts a clip with three effects on the monitor, then captures the effect library, its full list
 * and the chroma key picker. The chroma key comes first in the clip's effects, and the first step
 * selects that effect for the later picker scene.
 */
#include <QApplication>
#include <QWidget>

#include "ScreenshotScenes.hpp"
#include "Views/Effects/ChromaKeyColorPickerView.hpp"
#include "Views/Effects/EffectCatalogPanel.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

// A movie clip carrying a neon line and film grain, so that the monitor shows both drawn.
StudioProject effectProject(const std::string& moviePath) {
    StudioProject p = screenshots::sampleMovieProject("효과 미리보기", "sample.mp4", "네온 샷", moviePath);
    // The key stays at its defaults, while the other two get values. Its place at the front of the
    // list matters, because the scene selects effects->front().
    EditorEffect key(EffectKind::chromaKey), neon(EffectKind::neonLine), grain(EffectKind::filmGrain);
    neon.setValue(205, EffectParameterID::neonHue);
    neon.setValue(1.2, EffectParameterID::neonWidth);
    grain.setValue(0.4, EffectParameterID::grainAmount);
    p.clips.mutableAt(0).effects = CowList<EditorEffect>{key, neon, grain};
    return p;
}

// Returns the first visible widget that is a W, at any depth, or null. Callers test for null, so a
// missing widget skips the action but not the shot after it.
template <class W>
W* shown() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = dynamic_cast<W*>(w); found && w->isVisible()) return found;
    return nullptr;
}

}  // namespace

namespace kavri::screenshots {

void addEffectLibraryScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    // The movie is written while the list is being built; the step keeps a copy of its path.
    const std::string movie = writeSampleMovie();
    steps.push_back([&store, movie] {
        store.error = std::nullopt;
        store.showingHome = false;
        store.project = effectProject(movie);
        store.reconcileSelection();
        store.selectedClip = store.project->clips[0].id;
        store.playheadTime = 1.0;
        store.selectedEffectControlID = store.project->clips[0].effects->front().id;
        store.openEffects("효과");
        store.refreshPreview();
    });
    steps.push_back([] {});  // the preview frame arrives from background work
    steps.push_back(shot("effect-library.png"));
    steps.push_back([] {
        if (auto* catalog = shown<EffectCatalogPanel>()) {
            catalog->setFilter(EffectLibraryFilter::all);
            // This flips the category, so the result depends on the state it was in before.
            catalog->toggleCategory("합성");
        }
    });
    steps.push_back(shot("effect-library-all.png"));
    steps.push_back([] {
        if (auto* picker = shown<ChromaKeyColorPicker>()) picker->open();
    });
    steps.push_back([] {});  // the input frame renders in the background
    steps.push_back([] {});
    steps.push_back(shot("chroma-key-picker.png"));
    steps.push_back([] {
        // Hides the popover so that it doesn't cover later scenes.
        if (auto* popover = shown<ChromaKeyInputPopover>()) popover->hide();
    });
}

}  // namespace kavri::screenshots
