#include "Photo/ImageCrop.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

void addPhotoCropScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        if (!store.selectedImageLayer()) return;
        store.liquifyEnabled = false;
        store.showInspectorTab("자르기");
        store.setPhotoCrop(ImageCrop{0.12, 0.1, 0.7, 0.75, std::nullopt});
        store.setPhotoCropAspectRatio(1.5);
    });
    steps.push_back([] {});  // the uncropped photo renders for the crop frame
    steps.push_back(shot("photo-crop.png"));
    // Applied: the canvas shows the cropped photo; later scenes get the whole photo back.
    steps.push_back([&store] { store.exitPhotoCropMode(); });
    steps.push_back([] {});
    steps.push_back(shot("photo-crop-applied.png"));
    steps.push_back([&store] { store.setPhotoCrop(std::nullopt); });
}

}  // namespace kavri::screenshots
