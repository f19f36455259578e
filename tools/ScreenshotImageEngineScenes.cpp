/*
 * Queues the photo workspace scenes: histogram, liquify tools, brush cursor, noise reduction and
 * blurred backdrop. The first step writes a synthetic photo and makes it the store's project; the
 * later steps build on that same project, changing a few store values before each capture. Empty
 * steps stand where background or delayed work needs a turn to finish. The tool and backdrop
 * states set for one scene are undone in later steps, so the order must be kept.
 */
#include <algorithm>
#include <filesystem>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include "Views/ImageEngine/PhotoHistogramPanel.hpp"
#include "Views/Photo/CanvasImageView.hpp"
#include "Photo/PhotoBackdropState.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/Image.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {

namespace {

// A landscape-like photo: sky gradient over warm ground with a bright sun, so that the three
// channels of its histogram differ.
std::string writeSeasidePhoto(const std::filesystem::path& file, int width, int height) {
    // The folder must exist before the image is written into it.
    std::filesystem::create_directories(file.parent_path());
    imaging::WorkingPixels pixels(imaging::PixelRect{0, 0, width, height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // u and v run from 0 up to just under 1, so the picture has the same layout at any
            // size.
            const float u = float(x) / float(width), v = float(y) / float(height);
            const float dx = u - 0.7f, dy = v - 0.3f;
            // The sun fades with the squared distance from (0.7, 0.3) and reaches 0 where that is
            // 1/60, about 0.13 away. It therefore ends near v = 0.43, above the horizon at 0.55,
            // and the ground needs no sun term. At its centre red is 0.15 + 0.06 + 1 = 1.21 before
            // the file is encoded.
            const float sun = std::max(0.0f, 1 - (dx * dx + dy * dy) * 60);
            imaging::Color c = v < 0.55f ? imaging::Color{0.15f + 0.2f * v + sun, 0.3f + 0.25f * v + sun, 0.75f - 0.3f * v + sun * 0.6f, 1}
                                         : imaging::Color{0.45f + 0.2f * u, 0.3f + 0.1f * (1 - v), 0.12f, 1};
            pixels.row(y)[x] = c;
        }
    imaging::ImageWriteOptions write;
    write.format = imaging::ImageFileFormat::png;
    // The pixels are moved into the image, so the buffer must not be used after this.
    imaging::writeImage(imaging::Image::fromPixels(std::move(pixels)), imaging::ImageContext(), file.string(), write);
    return file.string();
}

}  // namespace

void addImageEngineScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        const auto folder = std::filesystem::temp_directory_path() / "kavri-screenshot-photos";
        MediaAsset photo;
        photo.name = Text("바다 풍경.png");
        photo.kind = MediaKind::image;
        photo.path = writeSeasidePhoto(folder / "seaside.png", 1200, 800);
        photo.width = 1200;
        photo.height = 800;
        store.error = std::nullopt;
        // The workspace is switched first, because the project below takes its id from the one
        // that is open afterwards.
        store.switchWorkspace(Workspace::image);
        // A project of its own, so that nothing of the scenes before (tracks, masks) is carried over.
        StudioProject project;
        project.id = store.project->id;
        project.name = "바다 풍경";
        project.workspace = Workspace::image;
        project.canvasWidth = 1200;
        project.canvasHeight = 800;
        ImageLayer layer;
        layer.name = "바다 풍경";
        layer.assetID = photo.id;
        // Four short diagonal pushes side by side, in fractions of the picture: the first goes
        // from (0.3, 0.4) to (0.35, 0.45), the last from (0.6, 0.4) to (0.65, 0.45).
        for (int i = 0; i < 4; ++i) {
            LiquifyStroke stroke;
            stroke.from = {0.3 + 0.1 * i, 0.4};
            stroke.to = {0.35 + 0.1 * i, 0.45};
            stroke.radius = 0.08;
            stroke.strength = 0.6;
            layer.strokes.push_back(stroke);
        }
        layer.liquifyAmount = 0.8;
        project.assets = {photo};
        project.layers = {layer};
        store.applyDocumentEdit(std::move(project));
        // The layer was copied into the project with its id, so the local copy still names the
        // right one after the project has been moved away.
        store.selectedLayer = layer.id;
        store.focusedPanels = false;
        // The layout is copied, changed and assigned back whole, so the store sees one new value.
        CreativePanelLayout panels = *store.creativePanelLayout;
        panels.show(CreativePanelKind::histogram, TimelinePlacement::right);
        store.creativePanelLayout = panels;
        store.photoHistogramVisible = true;
        store.refreshPreview();
    });
    // A click flips the toggle, so it is made only when the toggle is off; otherwise it would hide
    // the information again.
    steps.push_back([] {
        if (PhotoHistogramPanel* panel = findView<PhotoHistogramPanel>())
            if (!panel->informationToggle()->isChecked()) panel->informationToggle()->click();
    });
    steps.push_back([] {});  // the histogram and the photo's facts arrive from background work
    steps.push_back(shot("photo-histogram-liquify.png"));
    steps.push_back([&store] {
        store.showInspectorTab("유동화");  // the inspector hosts the liquify controls
        store.liquifyEnabled = true;
        store.liquifyMode = LiquifyMode::expand;
        store.photoHistogramVisible = false;
    });
    steps.push_back(shot("photo-liquify-brush.png"));
    // Screen grabs leave the pointer out: a stand-in shows the brush's cursor over the photo.
    auto standIn = std::make_shared<QPointer<QLabel>>();
    // The label is made in one step and deleted in another, so both share a holder on the heap.
    // The holder is a QPointer: the label is a child of the canvas, and if the canvas goes first
    // the pointer turns null and nothing is deleted twice.
    steps.push_back([&store, standIn] {
        store.liquifyMode = LiquifyMode::push;
        store.brushRadius = 0.12;
        CanvasImageView* canvas = findView<CanvasImageView>();
        if (!canvas) return;
        const QPixmap cursor = canvas->cursor().pixmap();
        if (cursor.isNull()) return;
        auto* label = new QLabel(canvas);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setPixmap(cursor);
        // The logical size is used, so that the cursor is not enlarged on a high-density screen.
        label->resize(cursor.deviceIndependentSize().toSize());
        // The spot lies right of the picture's middle by 12 % of its shown width; half the label's
        // size is then taken off so that its centre, not its corner, lands there.
        const QPointF centre = canvas->shownImageRect().center() + QPointF(canvas->shownImageRect().width() * 0.12, 0);
        label->move((centre - QPointF(label->width(), label->height()) / 2).toPoint());
        label->show();
        *standIn = label;
    });
    steps.push_back(shot("photo-liquify-cursor.png"));
    steps.push_back([standIn] {
        if (*standIn) delete standIn->data();
    });
    // The detail page with noise reduction, on a layer that has only the older single strength.
    steps.push_back([&store] {
        store.liquifyEnabled = false;
        StudioProject project = *store.project;
        project.layers.mutableAt(0).adjustments.noiseReduction = 0.6;
        store.applyDocumentEdit(std::move(project));
        store.inspectorColorPage = InspectorColorPage::detail;
        store.showInspectorTab("색상");
    });
    steps.push_back(shot("photo-noise-reduction.png"));
    steps.push_back([&store] { store.inspectorColorPage = InspectorColorPage::light; });
    // The photo on its blurred board, the side panels in the board's tone.
    steps.push_back([&store] {
        store.liquifyEnabled = false;
        PhotoBackdropSettings settings = *store.photoBackdrop->settings;
        settings.mode = PhotoBackdropMode::board;
        store.photoBackdrop->settings = settings;
    });
    steps.push_back([] {});  // the board renders once its delay has passed
    steps.push_back(shot("photo-backdrop-board.png"));
    // The default settings go back in, so that the board does not reach into scenes that follow.
    steps.push_back([&store] { store.photoBackdrop->settings = PhotoBackdropSettings{}; });
}

}  // namespace kavri::screenshots
