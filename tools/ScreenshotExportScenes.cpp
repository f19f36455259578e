/*
 * Queues the steps that picture the export dialogs: the settings sheet for a movie and a photo, an
 * export under way, and the WAV sheet. Adding the steps changes nothing yet; when run in order
 * they alter the shared store or an open sheet, with capture steps from shot in between. Later
 * steps look up the sheet that an earlier one left open, so their order matters.
 */
#include <QApplication>
#include <QDialog>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include "Views/Export/AudioWAVExportView.hpp"
#include "Views/Export/ExportSettingsView.hpp"
#include "Store/StudioStore.hpp"
#include "ScreenshotScenes.hpp"

namespace kavri::screenshots {
namespace {

// The sheets carry no meta-object of their own, so they are found among the open dialogs.
template <class Sheet>
Sheet* openSheet() {
    // A window is tested before the dialogs below it, and hidden sheets are skipped, so one that
    // is closed but not yet deleted is not returned. Null means that none is on screen, which the
    // callers test for.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* sheet = dynamic_cast<Sheet*>(w); sheet && sheet->isVisible()) return sheet;
        for (QDialog* d : w->findChildren<QDialog*>())
            if (auto* sheet = dynamic_cast<Sheet*>(d); sheet && sheet->isVisible()) return sheet;
    }
    return nullptr;
}

// A timeline of a movie with sound and a photo layer, so that every section of the sheet has
// something to show; both files are made for the run, so the sheet's preview reads them.
StudioProject exampleProject(Workspace workspace) {
    StudioProject p;
    p.name = "제주 여행";
    p.workspace = workspace;
    MediaAsset movie, photo;
    movie.name = "바다.mov";
    movie.path = writeGeneratedMovie("kavri-export-바다.mov", 640, 360, 12, true);
    movie.kind = MediaKind::video;
    movie.width = 640;
    movie.height = 360;
    movie.duration = 12;
    movie.hasAudio = true;
    photo.name = "일출.jpg";
    photo.path = writeGeneratedPhoto("kavri-export-일출.jpg", 1500, 1000, [](QPainter& painter) {
        // The warm stop at 0.7 falls at y = 0.7 * 1000 = 700, the height of the sun's centre
        // below.
        QLinearGradient sky(0, 0, 0, 1000);
        sky.setColorAt(0, QColor(40, 60, 120));
        sky.setColorAt(0.7, QColor(240, 150, 80));
        sky.setColorAt(1, QColor(60, 40, 40));
        painter.fillRect(0, 0, 1500, 1000, sky);
        painter.setBrush(QColor(255, 220, 150));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(750, 700), 120, 120);
    });
    photo.kind = MediaKind::image;
    photo.width = 1500;
    photo.height = 1000;
    p.assets = {movie, photo};
    TimelineClip clip;
    clip.assetID = movie.id;
    clip.name = "바다";
    clip.duration = 12;
    p.clips = {clip};
    ImageLayer layer;
    layer.assetID = photo.id;
    layer.name = "일출";
    p.layers = {layer};
    // The image workspace takes a canvas of the photo's own size, while a video project keeps the
    // default canvas.
    if (workspace == Workspace::image) p.canvasWidth = 1500, p.canvasHeight = 1000;
    return p;
}

}  // namespace

void addExportScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        store.project = exampleProject(Workspace::video);
        store.showingHome = false;
        store.presentExportSettings();
    });
    steps.push_back(shot("export-sheet-movie.png"));
    steps.push_back([] {
        if (ExportSettingsView* sheet = openSheet<ExportSettingsView>()) {
            // The settings are changed on a copy and handed back in one call. 1280 x 720 keeps the
            // 16:9 shape of the 640 x 360 movie.
            ExportSettings settings = sheet->state().settings;
            settings.video.codec = VideoExportCodec::hevc;
            settings.video.customSize = VideoExportCustomSize{1280, 720};
            settings.video.audioChannels = 1;
            settings.video.audioBitRateKbps = 128;
            sheet->setSettings(settings);
        }
    });
    steps.push_back(shot("export-sheet-movie-custom.png"));
    steps.push_back([] {
        if (ExportSettingsView* sheet = openSheet<ExportSettingsView>()) sheet->setExportAll(true, ExportAllGrouping::file);
    });
    steps.push_back(shot("export-sheet-everything.png"));
    steps.push_back([&store] {
        // The movie's sheet is dismissed before the project under it is replaced.
        store.showingExportSettings = false;
        store.project = exampleProject(Workspace::image);
        store.presentExportSettings();
    });
    steps.push_back(shot("export-sheet-photo.png"));
    steps.push_back([&store] {
        store.showingExportSettings = false;
        store.project = exampleProject(Workspace::video);
        // No export is started here: the flags, text and progress are set by hand, and the next
        // scene resets the flags and the text.
        store.isBusy = true;
        store.exportInProgress = true;
        store.status = std::string("내보내는 중…");
        store.progress = 0.42;
    });
    steps.push_back(shot("export-progress.png"));
    steps.push_back([&store] {
        store.isBusy = false;
        store.exportInProgress = false;
        store.status = std::string("준비");
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && !window) window = w;
        // The store belongs to the caller, so this shared pointer has a deleter that does nothing.
        // The store must outlive the sheet.
        auto* sheet = new AudioWAVExportView(std::shared_ptr<StudioStore>(&store, [](StudioStore*) {}), window);
        // No pointer to the sheet is kept: the last step finds it by type, and closing it also
        // frees it.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once where exec() would block, so the capture step can follow.
        sheet->open();
    });
    steps.push_back(shot("wav-export.png"));
    steps.push_back([] {
        if (AudioWAVExportView* sheet = openSheet<AudioWAVExportView>()) sheet->close();
    });
}

}  // namespace kavri::screenshots
