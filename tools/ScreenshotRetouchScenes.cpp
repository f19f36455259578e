#include "ScreenshotScenes.hpp"
#include "Store/DetailRetouchControls.hpp"
#include "Store/FaceAdjustmentControls.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

void addRetouchScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    // Two dodge strokes and a burn on the photo, the clone brush picked, the eye group closed.
    steps.push_back([&store] {
        const ImageLayer* layer = store.selectedImageLayer();
        if (!layer) return;
        store.liquifyEnabled = false;
        StudioProject p = *store.project;
        for (std::size_t i = 0; i < p.layers.size(); ++i) {
            if (p.layers[i].id != layer->id) continue;
            RetouchStroke dodge;
            dodge.mode = RetouchBrushMode::dodge;
            dodge.center = {0.3, 0.6};
            dodge.radius = 0.12;
            dodge.strength = 0.8;
            RetouchStroke second = dodge;
            second.center = {0.42, 0.55};
            RetouchStroke burn = dodge;
            burn.mode = RetouchBrushMode::burn;
            burn.center = {0.72, 0.35};
            p.layers.mutableAt(i).retouchStrokes = CowList<RetouchStroke>{dodge, second, burn};
        }
        store.applyDocumentEdit(p);
        store.selectRetouchMode(RetouchBrushMode::clone);
        store.showInspectorTab("정밀");
    });
    steps.push_back([] {});
    steps.push_back(shot("retouch-detail.png"));
    // The frequency modes show their band picker and separation radius.
    steps.push_back([&store] { store.selectRetouchMode(RetouchBrushMode::frequencyTexture); });
    steps.push_back(shot("retouch-detail-frequency.png"));
    // The face panel on its skin page with values set, then the eyes with one pair unlinked.
    steps.push_back([&store] {
        store.selectRetouchMode(RetouchBrushMode::heal);
        face_controls::applyAutomatic(store);
        face_controls::setAmount(store, face_controls::Amount::brightness, 0.3);
        store.showInspectorTab("인물");
    });
    steps.push_back([] {});
    steps.push_back(shot("retouch-face-skin.png"));
    steps.push_back([&store] {
        face_controls::setEyeLink(store, face_controls::EyePair::tilt, false);
        face_controls::setAmount(store, face_controls::Amount::rightEyeTilt, 0.2);
    });
    steps.push_back(shot("retouch-face-values.png"));
    // Later scenes get the photo back without retouching.
    steps.push_back([&store] {
        face_controls::reset(store);
        retouch_controls::clearRetouchStrokes(store);
    });
}

}  // namespace kavri::screenshots
