#include <QPainter>

#include "Views/Photo/PhotoAdjustmentPasteSheet.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {
namespace {

// One small picture on disk that every photo of the shoot shows, so that the preview renders.
std::string writeShootPhoto() {
    return writeGeneratedPhoto("kavri-clipboard-sample.jpg", 900, 600, [](QPainter& p) {
        QLinearGradient sea(0, 0, 0, 600);
        sea.setColorAt(0, QColor(120, 170, 215));
        sea.setColorAt(0.55, QColor(40, 110, 150));
        sea.setColorAt(1, QColor(225, 205, 160));
        p.fillRect(QRect(0, 0, 900, 600), sea);
    });
}

// A shoot of eight photos, one with a long file name, the first one graded.
StudioProject photoShoot() {
    const std::string picture = writeShootPhoto();
    StudioProject p;
    p.name = "제주 촬영";
    p.workspace = Workspace::image;
    const char* names[] = {"제주_해변_001.jpg", "제주_해변_002.jpg", "성산일출봉_아침_햇살과_구름이_겹친_장면_최종_보정본_03.jpg",
                           "우도_등대.jpg", "협재_노을_01.jpg", "협재_노을_02.jpg", "한라산_설경.jpg", "카페_창가.jpg"};
    for (const char* name : names) {
        MediaAsset asset;
        asset.name = Text(name);
        asset.path = Text(picture);
        asset.kind = MediaKind::image;
        asset.width = 900;
        asset.height = 600;
        p.assets.push_back(asset);
        ImageLayer layer;
        layer.assetID = asset.id;
        layer.name = Text(name);
        p.layers.push_back(layer);
    }
    Adjustments& graded = p.layers.mutableAt(0).adjustments;
    graded.exposure = 0.4;
    graded.temperature = 5600;
    graded.vignette = 0.3;
    return p;
}

// The sheet is opened without a window so that the screen grab shows it on its own.
std::shared_ptr<StudioStore> borrowed(StudioStore& store) {
    return std::shared_ptr<StudioStore>(&store, [](StudioStore*) {});
}

PhotoAdjustmentPasteSheet* current = nullptr;

}  // namespace

void addPhotoClipboardScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.project = photoShoot();
        store.showingHome = false;
        store.copyPhotoAdjustments(store.project->layers[0].id);
        auto request = store.makePhotoAdjustmentPasteRequest(store.project->layers[2].id);
        if (!request) return;
        current = new PhotoAdjustmentPasteSheet(borrowed(store), std::move(*request));
        current->selection().setLayer(store.project->layers[3].id, true);
        current->selection().setGroup(PhotoAdjustmentGroup::portrait, false);
        current->show();
    });
    steps.push_back(shot("photo-adjustment-paste-sheet.png"));
    steps.push_back([] {
        delete current;
        current = nullptr;
    });
}

}  // namespace kavri::screenshots
