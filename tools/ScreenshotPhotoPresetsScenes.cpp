/*
 * Fills a scratch preset library, opens a one-photo graded project on the inspector's presets tab
 * and takes a shot of it. The picture is written while the steps are being added; the library, the
 * project and the store's state change only once the first step runs. The empty step before the
 * shot leaves time for the preview to arrive.
 */
#include <QPainter>

#include "InspectorRows/SavedPhotoPreset.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {
namespace {

// A generated street at dusk, so that the canvas beside the panel shows a graded photo.
std::string writePresetsPhoto() {
    return writeGeneratedPhoto("kavri-presets-sample.jpg", 900, 600, [](QPainter& p) {
        QLinearGradient dusk(0, 0, 0, 600);
        dusk.setColorAt(0, QColor(70, 80, 140));
        dusk.setColorAt(0.6, QColor(230, 150, 110));
        dusk.setColorAt(1, QColor(60, 50, 50));
        p.fillRect(QRect(0, 0, 900, 600), dusk);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(35, 35, 45));
        // Six blocks 110 wide and 145 apart, the last ending at x = 875. The remainder of i by 3
        // lifts their tops from 300 to 240 to 180, then starts over.
        for (int i = 0; i < 6; ++i) p.drawRect(40 + i * 145, 300 - (i % 3) * 60, 110, 320);
    });
}

StudioProject gradedPhoto(const std::string& picture) {
    StudioProject p;
    p.name = "골목 산책";
    p.workspace = Workspace::image;
    p.canvasWidth = 900;
    p.canvasHeight = 600;
    MediaAsset asset;
    asset.kind = MediaKind::image;
    asset.name = Text("골목_해질녘.jpg");
    asset.path = Text(picture);
    asset.width = 900;
    asset.height = 600;
    p.assets = {asset};
    ImageLayer layer;
    layer.assetID = asset.id;
    layer.name = Text("골목_해질녘");
    layer.adjustments.look = Text("portrait-400");
    layer.adjustments.exposure = 0.2;
    OwnColorRecipe recipe;
    recipe.controls = {0.1f, 0.05f, 0.0f, 0.08f, 0.1f};
    // Zero-filled curves, sized by the recipe's own constants so that their count and length
    // follow if those change.
    recipe.curves.assign(OwnColorRecipe::kCurveCount, std::vector<float>(OwnColorRecipe::kCurveLength, 0.0f));
    recipe.strength = 0.72;
    layer.adjustments.ownColor = recipe;
    p.layers = {layer};
    p.modified = Date::now();
    return p;
}

std::vector<SavedPhotoPreset> sampleLibrary() {
    std::vector<SavedPhotoPreset> presets;
    for (auto [name, exposure] : {std::pair{"맑은 오후", 0.3}, std::pair{"차가운 새벽", -0.2},
                                  std::pair{"따뜻한 실내 · 인물 촬영용 기본 보정", 0.1}}) {
        SavedPhotoPreset preset;
        preset.name = Text(name);
        preset.adjustments.exposure = exposure;
        presets.push_back(preset);
    }
    return presets;
}

}  // namespace

void addPhotoPresetsScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string picture = writePresetsPhoto();
    // The path is copied into the step because the local string is gone by the time it runs; the
    // store is held by reference and must outlive the list.
    steps.push_back([&store, picture] {
        // The screenshot run keeps its application folders in a scratch folder.
        SavedPhotoPreset::saveLibrary(sampleLibrary());
        store.error = std::nullopt;
        store.showingHome = false;
        store.project = gradedPhoto(picture);
        // The layer id comes from the new project, so the project must be in place first.
        store.selectedLayer = store.project->layers[0].id;
        store.inspectorTab = std::string("프리셋");
        store.inspectorOverview = false;
        store.setInspectorVisible(true);
        store.refreshPreview();
    });
    steps.push_back([] {});  // the photo preview arrives from background work
    steps.push_back(shot("inspector-presets.png"));
}

}  // namespace kavri::screenshots
