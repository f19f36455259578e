#include <memory>
#include <vector>

#include <QAction>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>

#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Photo/CanvasImageView.hpp"
#include "Views/Timeline/TimelineToolPaletteView.hpp"

namespace kavri::screenshots {

namespace {

// A camera-sized photo of a red door in a teal wall over a grey pavement, lit from the door, so
// that a point colour's range shows a plain selection.
std::string writeDoorPhoto(const char* fileName, int width, int height) {
    return writeGeneratedPhoto(fileName, width, height, [width, height](QPainter& p) {
        QLinearGradient light(0, 0, width, 0);
        light.setColorAt(0, QColor(10, 70, 72));
        light.setColorAt(0.45, QColor(16, 100, 102));
        light.setColorAt(1, QColor(8, 60, 62));
        p.fillRect(QRectF(0, 0, width, 0.8 * height), light);
        p.fillRect(QRectF(0.36 * width, 0.18 * height, 0.22 * width, 0.62 * height), QColor(176, 22, 18));
        p.fillRect(QRectF(0, 0.8 * height, width, 0.2 * height), QColor(64, 64, 61));
    });
}

// A photo project of its own holding one layer of the file, selected.
void openPhoto(StudioStore& store, const std::string& name, const std::string& path, int width, int height) {
    MediaAsset photo;
    photo.name = Text(name);
    photo.kind = MediaKind::image;
    photo.path = path;
    photo.width = width;
    photo.height = height;
    StudioProject project;
    project.id = store.project->id;
    project.name = name;
    project.workspace = Workspace::image;
    project.canvasWidth = width;
    project.canvasHeight = height;
    ImageLayer layer;
    layer.name = Text(name);
    layer.assetID = photo.id;
    project.assets = {photo};
    project.layers = {layer};
    store.error = std::nullopt;
    store.switchWorkspace(Workspace::image);
    store.applyDocumentEdit(std::move(project));
    store.selectedLayer = layer.id;
    store.refreshPreview();
}

void placeTimelineTools(StudioStore& store, const char* position) {
    store.userDefaults().set(TimelineToolPaletteView::kPositionKey, std::string(position));
    store.timelineSettingsRevision = *store.timelineSettingsRevision + 1;
}

}  // namespace

void addColorPreviewScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    // Picking a colour from a 4000 × 3000 photo: the strip says so and the photo shows whole.
    steps.push_back([&store] {
        openPhoto(store, "빨간 문.jpg", writeDoorPhoto("kavri-door.jpg", 4000, 3000), 4000, 3000);
    });
    for (int i = 0; i < 4; ++i) steps.push_back([] {});  // the large photo decodes
    steps.push_back([&store] { store.beginPointColorSampling(ColorAdjustmentTarget::global()); });
    for (int i = 0; i < 3; ++i) steps.push_back([] {});
    steps.push_back(shot("photo-color-pick-large-photo.png"));
    // The door's red picked, then its range shown: the rest of the photo grey and darker.
    steps.push_back([&store] { store.samplePointColor(0.47, 0.5); });
    steps.push_back([] {});
    steps.push_back([&store] {
        const AdvancedColorSettings settings = store.advancedColorSettings(ColorAdjustmentTarget::global());
        if (!settings.pointColors.empty())
            store.pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), settings.pointColors.back().id};
    });
    for (int i = 0; i < 3; ++i) steps.push_back([] {});
    steps.push_back(shot("photo-color-range-preview.png"));
    steps.push_back([&store] { store.pointRangePreview = std::nullopt; });

    // "100%" on a panorama 10000 pixels wide: one photo pixel per screen pixel.
    steps.push_back([&store] {
        openPhoto(store, "파노라마.jpg", writeDoorPhoto("kavri-panorama.jpg", 10000, 1500), 10000, 1500);
    });
    for (int i = 0; i < 4; ++i) steps.push_back([] {});
    steps.push_back([] {
        CanvasImageView* canvas = findView<CanvasImageView>();
        if (!canvas) return;
        std::unique_ptr<QMenu> menu(canvas->makeContextMenu(nullptr));
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("100%")) action->trigger();
    });
    for (int i = 0; i < 6; ++i) steps.push_back([] {});  // settles, then renders at full width
    steps.push_back(shot("photo-100-percent-10000px.png"));
    steps.push_back([] {
        if (CanvasImageView* canvas = findView<CanvasImageView>()) {
            std::unique_ptr<QMenu> menu(canvas->makeContextMenu(nullptr));
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("화면에 맞춤")) action->trigger();
        }
    });

    // An HLG project on the program monitor, with the monitor's header toggles for its clip.
    addOpenMonitorProjectSteps(steps, store, [&store] {
        StudioProject project = sampleMovieProject("HLG 편집", "kavri-monitor-sample.mp4", "생성 클립", writeSampleMovie());
        project.id = store.project->id;
        project.colorSettings = ProjectColorSettings{VideoColorMode::hlg, ImagePreviewProfile::displayP3};
        return project;
    });
    steps.push_back(shot("editor-program-monitor-hlg.png"));
    // A point colour's range on show beside the monitor: the strip under the monitor's header.
    steps.push_back([&store] { store.pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()}; });
    steps.push_back(shot("editor-program-monitor-sampling-strip.png"));
    steps.push_back([&store] { store.pointRangePreview = std::nullopt; });
    // The timeline tools put "모니터 오른쪽".
    steps.push_back([&store] { placeTimelineTools(store, TimelineToolPaletteView::kMonitorRight); });
    steps.push_back([] {});
    steps.push_back(shot("editor-timeline-tools-beside-monitor.png"));
    steps.push_back([&store] { placeTimelineTools(store, TimelineToolPaletteView::kTimelineLeft); });
    steps.push_back([&store] {
        StudioProject project = *store.project;
        project.colorSettings.reset();
        store.applyDocumentEdit(std::move(project));
    });
}

}  // namespace kavri::screenshots
