#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolTip>

#include <filesystem>
#include <memory>

#include "Platform/AV/MovieWriter.hpp"
#include "Views/Masks/MaskPanel.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreOwnAIFaceMask.hpp"
#include "Store/StudioStoreSubjectMask.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"
#include "Platform/Vision/FaceLandmarks.hpp"

namespace kavri::screenshots {
namespace {

// A beach at dusk: sky, sea and sand, with a sun, so that the masks have something to select.
std::string writeMaskPhoto() {
    return writeGeneratedPhoto("kavri-mask-sample.jpg", 960, 640, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, 360);
        sky.setColorAt(0, QColor(40, 70, 130));
        sky.setColorAt(1, QColor(230, 150, 110));
        p.fillRect(QRect(0, 0, 960, 360), sky);
        p.fillRect(QRect(0, 360, 960, 150), QColor(40, 90, 120));
        p.fillRect(QRect(0, 510, 960, 130), QColor(210, 185, 140));
        p.setBrush(QColor(255, 210, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(640, 330), 60, 60);
    });
}

// A head-and-shoulders portrait in front of a grey-blue wall, for the subject selection.
std::string writePortraitPhoto() {
    return writeGeneratedPhoto("kavri-mask-portrait.jpg", 720, 960, [](QPainter& p) {
        QLinearGradient wall(0, 0, 0, 960);
        wall.setColorAt(0, QColor(150, 165, 185));
        wall.setColorAt(1, QColor(180, 185, 178));
        p.fillRect(QRect(0, 0, 720, 960), wall);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 70, 120));
        p.drawEllipse(QPointF(360, 980), 302, 384);
        p.setBrush(QColor(205, 160, 130));
        p.drawRect(QRectF(310, 340, 100, 300));
        p.setBrush(QColor(225, 180, 150));
        p.drawEllipse(QPointF(360, 346), 115, 144);
        p.setBrush(QColor(45, 30, 25));
        p.drawChord(QRectF(236, 180, 248, 190), 0, 180 * 16);
        p.setBrush(QColor(40, 30, 30));
        p.drawEllipse(QPointF(314, 332), 16, 11);
        p.drawEllipse(QPointF(406, 332), 16, 11);
        p.setBrush(QColor(150, 60, 60));
        p.drawEllipse(QPointF(360, 418), 40, 10);
    });
}

// Debian's opencv-doc sample photograph, its player's head and shoulders enlarged into a 720 × 900
// portrait, for the face parts; empty when the package or the landmark model is not installed.
std::string writeFacePhoto() {
    const char* sample = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
    vision::DlibFaceLandmarkProvider faces;
    if (!std::filesystem::exists(sample) || !faces.isModelAvailable()) return {};
    const QImage photo = QImage(QString::fromUtf8(sample)).convertToFormat(QImage::Format_RGBA8888);
    if (photo.isNull()) return {};
    imaging::Bitmap bitmap{photo.width(), photo.height(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB, true, {}};
    for (int y = 0; y < photo.height(); ++y)
        bitmap.data.insert(bitmap.data.end(), photo.constScanLine(y), photo.constScanLine(y) + photo.width() * 4);
    const std::vector<vision::FaceObservation> found = faces.detectFaces(bitmap);
    if (found.empty()) return {};
    // The face in the upper middle, a face width either side, down to the shoulders.
    const imaging::Rect box = found.front().boundingBox;
    const double w = box.width * 2.6, h = w * 900.0 / 720.0;
    const QRectF crop(box.x + box.width / 2 - w / 2, box.y - box.height * 0.8, w, h);
    return writeGeneratedPhoto("kavri-mask-face.jpg", 720, 900, [photo, crop](QPainter& p) {
        p.fillRect(QRect(0, 0, 720, 900), QColor(90, 120, 80));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, 720, 900), photo, crop);
    });
}

MaskComponent component(MaskTool tool, std::vector<NormalizedPoint> points, MaskOperation operation = MaskOperation::add) {
    MaskComponent c;
    c.tool = tool;
    c.points = std::move(points);
    c.operation = operation;
    c.hardness = 0.4;
    return c;
}

// One photo layer with two masks: "하늘" (a gradient from the top, less a radial around the sun)
// selected, and "모래사장" (a rectangle).
StudioProject maskedPhotoProject(const std::string& photo) {
    StudioProject p;
    p.name = "해변 보정";
    p.workspace = Workspace::image;
    p.canvasWidth = 960;
    p.canvasHeight = 640;
    MediaAsset asset;
    asset.kind = MediaKind::image;
    asset.name = Text("해변_노을.jpg");
    asset.path = Text(photo);
    asset.width = 960;
    asset.height = 640;
    p.assets = {asset};
    ImageLayer layer;
    layer.assetID = asset.id;
    layer.name = Text("해변_노을.jpg");
    LayerMask sky;
    sky.name = Text("하늘");
    sky.components = {component(MaskTool::linear, {{0.5, 1.0}, {0.5, 0.45}}),
                      component(MaskTool::radial, {{0.667, 0.484}, {0.74, 0.58}}, MaskOperation::subtract)};
    sky.adjustments.exposure = -0.4;
    sky.adjustments.saturation = 1.2;
    sky.adjustments.warmth = 12;
    LayerMask sand;
    sand.name = Text("모래사장");
    sand.components = {component(MaskTool::rectangle, {{0.5, 0.1}, {1.0, 0.2}})};
    layer.masks = CowList<LayerMask>{sky, sand};
    p.layers = {layer};
    p.modified = Date::now();
    return p;
}

// A portrait project of one photo layer without masks.
StudioProject portraitProject(const std::string& photo, int width, int height) {
    StudioProject p = maskedPhotoProject(photo);
    p.name = "인물 보정";
    p.canvasWidth = width;
    p.canvasHeight = height;
    MediaAsset& asset = p.assets.mutableAt(0);
    asset.name = Text("인물.jpg");
    asset.width = width;
    asset.height = height;
    ImageLayer& layer = p.layers.mutableAt(0);
    layer.name = Text("인물.jpg");
    layer.masks.reset();
    return p;
}

// A clip of the sample movie with two masks of its own.
StudioProject maskedClipProject(const std::string& movie) {
    StudioProject p;
    p.name = "인터뷰 편집";
    p.workspace = Workspace::video;
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    p.frameRate = 30;
    MediaAsset asset;
    asset.kind = MediaKind::video;
    asset.name = Text("interview.mp4");
    asset.path = movie;
    asset.width = 1280;
    asset.height = 720;
    asset.duration = 3;
    p.assets = {asset};
    TimelineClip clip;
    clip.assetID = asset.id;
    clip.name = Text("인터뷰 A컷");
    clip.duration = 3;
    LayerMask face, vignette;
    face.name = Text("얼굴");
    face.components = {MaskComponent::defaultVideoShape(MaskTool::radial)};
    vignette.name = Text("가장자리 가리기");
    vignette.effect = MaskEffect::visibility;
    vignette.inverted = true;
    vignette.components = {MaskComponent::defaultVideoShape(MaskTool::rectangle)};
    clip.masks = CowList<LayerMask>{face, vignette};
    p.clips = {clip};
    p.modified = Date::now();
    return p;
}

// A textured square drifting to the right and down over a quiet grey background, 640 × 360,
// two seconds: something the mask tracker can follow. With `hidden`, a dark card lies over all of it
// for frames 28 to 32, which the tracker bridges.
std::string writeTrackingMovie(bool hidden = false) {
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(hidden ? QStringLiteral("kavri-mask-tracking-hidden.mp4")
                                              : QStringLiteral("kavri-mask-tracking.mp4"));
    QFile::remove(file);
    av::MovieWriterSettings settings;
    settings.width = 640;
    settings.height = 360;
    settings.quality = 16;
    av::MovieSource source;
    source.frameCount = 60;
    source.frameAt = [hidden](std::int64_t i) {
        av::PixelBuffer frame(640, 360, av::PixelFormat::bgra8);
        const int left = 180 + int(3 * i), top = 110 + int(i);
        const bool carded = hidden && i >= 28 && i <= 32;
        for (int y = 0; y < 360; ++y) {
            std::uint8_t* row = frame.row(0, y);
            for (int x = 0; x < 640; ++x) {
                int value = 70 + 20 * y / 360;
                const int u = x - left, v = y - top;
                if (u >= 0 && v >= 0 && u < 120 && v < 120) {
                    std::uint32_t h = std::uint32_t((u / 6) * 73856093) ^ std::uint32_t((v / 6) * 19349663);
                    h = (h ^ (h >> 13)) * 1274126177u;
                    value = 90 + int((h >> 24) & 127);
                }
                if (carded && u >= -24 && v >= -24 && u < 144 && v < 144) value = 40;
                row[4 * x] = std::uint8_t(value);
                row[4 * x + 1] = std::uint8_t(std::min(255, value + 10));
                row[4 * x + 2] = std::uint8_t(std::min(255, value + 25));
                row[4 * x + 3] = 255;
            }
        }
        return frame;
    };
    av::writeMovie(file.toStdString(), settings, source);
    return file.toStdString();
}

// The brows, the eyes and the lips as masks of their own, each started when the one before is in.
void addFaceParts(StudioStore& store, std::size_t i) {
    static constexpr OwnAIRegion kRegions[] = {OwnAIRegion::brows, OwnAIRegion::eyes, OwnAIRegion::lips};
    if (i == std::size(kRegions)) return;
    addOwnAIFaceMask(store, kRegions[i], MaskOperation::add, true, {}, [&store, i](std::optional<std::string> failure) {
        if (failure) store.error = *failure;
        else addFaceParts(store, i + 1);
    });
}

// The shown button whose accessible name is `name`, anywhere in the windows.
QAbstractButton* shownButton(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->accessibleName() == name) return b;
    return nullptr;
}

// Shows a button's tooltip as hovering it would.
void showToolTipOf(const QString& name) {
    if (QAbstractButton* b = shownButton(name)) QToolTip::showText(b->mapToGlobal(b->rect().center()), b->toolTip(), b);
}

// The menu entry that showSelectionMenuEntry highlighted, for the tooltip of the next step.
QPointer<QMenu> highlightedMenu;

// Opens the photo mask panel's "새 마스크 만들기" menu, and the "카브리 AI" submenu when asked, with
// the entry named `entry` highlighted.
void showSelectionMenuEntry(const QString& entry, bool faceParts) {
    QAbstractButton* button = shownButton(QStringLiteral("새 마스크 만들기"));
    if (!button) return;
    auto* push = qobject_cast<QPushButton*>(button);
    QMenu* menu = push ? push->menu() : nullptr;
    if (!menu) return;
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    QMenu* shown = menu;
    if (faceParts)
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == QStringLiteral("카브리 AI")) {
                menu->setActiveAction(a);
                a->menu()->popup(menu->mapToGlobal(menu->actionGeometry(a).topRight()));
                shown = a->menu();
            }
    for (QAction* a : shown->actions())
        if (a->text() == entry) shown->setActiveAction(a);
    highlightedMenu = shown;
}

// Shows the highlighted entry's tooltip once its menu has settled (a menu hides tooltips while it opens).
void showHighlightedEntryToolTip() {
    if (!highlightedMenu || !highlightedMenu->activeAction()) return;
    QAction* a = highlightedMenu->activeAction();
    QToolTip::showText(highlightedMenu->mapToGlobal(highlightedMenu->actionGeometry(a).center()), a->toolTip(), highlightedMenu);
}

void closeMenusAndToolTips() {
    QToolTip::hideText();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) menu->close();
}

MaskPanel* shownMaskPanel() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* child : top->findChildren<QWidget*>())
            if (auto* panel = dynamic_cast<MaskPanel*>(child); panel && panel->isVisible()) return panel;
    return nullptr;
}

// A radial mask over the square of `tracked` at the clip's start, tracked forwards, then the playhead
// at `seek` and the picture.
void trackSquare(std::vector<Step>& steps, StudioStore& store, const Shot& shot, const std::string& tracked, double seek,
                 const char* picture) {
    steps.push_back([&store, tracked] {
        StudioProject p = maskedClipProject(tracked);
        p.name = "추적 마스크";
        MediaAsset& asset = p.assets.mutableAt(0);
        asset.name = Text("square.mp4");
        asset.width = 640;
        asset.height = 360;
        asset.duration = 2;
        TimelineClip& clip = p.clips.mutableAt(0);
        clip.name = Text("움직이는 사각형");
        clip.duration = 2;
        LayerMask follow;
        follow.name = Text("사각형 따라가기");
        follow.effect = MaskEffect::adjustments;
        follow.adjustments.exposure = 0.8;
        // Mask points count y upwards: the square's centre (240, 170) of 640 × 360 at the start.
        follow.components = {component(MaskTool::radial, {{0.375, 0.528}, {0.47, 0.70}})};
        follow.components[0].animation = MaskAnimation{{{0, follow.components[0].points}}, {}, std::nullopt};
        clip.masks = CowList<LayerMask>{follow};
        store.project = p;
        store.reconcileSelection();
        store.selectedClip = store.project->clips[0].id;
        store.playheadTime = 0;
        store.selectVideoMask(follow.id, follow.components[0].id);
        store.showMaskOverlay = true;
        store.setMaskEditingEnabled(true);
        // The run's handle outlives this step, so that its result is stored.
        static dispatch::Task<VideoMaskTrackResult> run;
        run = store.trackVideoMask(false);
    });
    for (int i = 0; i < 8; ++i) steps.push_back([] {});  // the tracker reads the movie off the main thread
    steps.push_back([&store, seek] {
        store.error = std::nullopt;
        store.editorTransport().seek(seek, true);
    });
    for (int i = 0; i < 4; ++i) steps.push_back([] {});  // the frame at the playhead is decoded off the main thread
    steps.push_back(shot(picture));
}

}  // namespace

void addMaskPanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string photo = writeMaskPhoto();
    const std::string movie = writeSampleMovie();
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, photo, before] {
        *before = *store.creativePanelLayout;
        store.switchWorkspace(Workspace::image);
        store.error = std::nullopt;
        store.showingHome = false;
        store.project = maskedPhotoProject(photo);
        store.reconcileSelection();
        store.selectedLayer = store.project->layers[0].id;
        store.inspectorTab = std::string("마스크");
        store.inspectorOverview = false;
        store.setInspectorVisible(true);
        store.selectedMask = (*store.project->layers[0].masks)[0].id;
        store.selectedMaskComponent = std::nullopt;
        store.showMaskOverlay = true;
        store.refreshPreview();
    });
    steps.push_back([] {});  // the photo preview and the thumbnails arrive from background work
    steps.push_back([] {});
    steps.push_back(shot("mask-panel-photo.png"));
    // The masks panel floating beside the canvas, tall enough for the selection area's settings.
    steps.push_back([&store] {
        store.inspectorTab = std::string("색상");
        store.selectMaskComponent((*store.project->layers[0].masks)[0].components[1].id);
        CreativePanelLayout layout = *store.creativePanelLayout;
        layout.panels[CreativePanelKind::masks].floatingFrame = CreativePanelFrame{700, 90, 380, 820};
        store.creativePanelLayout = layout;
        store.placeCreativePanel(CreativePanelKind::masks, TimelinePlacement::floating);
    });
    steps.push_back([] {});  // the window opens on the next turn of the main queue
    steps.push_back([] {
        if (MaskPanel* panel = shownMaskPanel()) {
            panel->componentSettingsExpanded = true;
            panel->rebuildNow();
        }
    });
    steps.push_back([] {});
    steps.push_back(shot("mask-panel-component.png"));

    // "피사체 선택" on a portrait: the person becomes a new mask, shown with the overlay.
    const std::string portrait = writePortraitPhoto();
    steps.push_back([&store, portrait, before] {
        store.creativePanelLayout = *before;
        StudioProject p = maskedPhotoProject(portrait);
        p.name = "인물 보정";
        p.canvasWidth = 720;
        p.canvasHeight = 960;
        MediaAsset& asset = p.assets.mutableAt(0);
        asset.name = Text("인물.jpg");
        asset.width = 720;
        asset.height = 960;
        ImageLayer& layer = p.layers.mutableAt(0);
        layer.name = Text("인물.jpg");
        layer.masks.reset();
        store.project = p;
        store.reconcileSelection();
        store.selectedLayer = store.project->layers[0].id;
        store.inspectorTab = std::string("마스크");
        createSubjectMask(store, SubjectMaskSelection::subject, MaskOperation::add, true, {}, [&store](std::optional<std::string> failure) {
            if (failure) store.error = *failure;
        });
    });
    steps.push_back([] {});  // the selection and then the preview come from background work
    steps.push_back([] {});
    steps.push_back([] {});
    steps.push_back([] {});
    steps.push_back(shot("mask-panel-subject.png"));
    // What the automatic entries really do, in their tooltips.
    steps.push_back([] { showSelectionMenuEntry(QStringLiteral("피사체 선택"), false); });
    steps.push_back([] {});
    steps.push_back([] { showHighlightedEntryToolTip(); });
    steps.push_back([] {});
    steps.push_back(shot("mask-panel-subject-help.png"));
    steps.push_back([] {
        closeMenusAndToolTips();
        showSelectionMenuEntry(QStringLiteral("눈"), true);
    });
    steps.push_back([] {});
    steps.push_back([] { showHighlightedEntryToolTip(); });
    steps.push_back([] {});
    steps.push_back(shot("mask-panel-face-parts-help.png"));
    steps.push_back([] { closeMenusAndToolTips(); });

    // The sample photograph: "피사체 선택" finds the player, then "카브리 AI" adds his lips, eyes and
    // brows as masks of their own; the list shows them with the lips selected under the overlay.
    const std::string face = writeFacePhoto();
    if (!face.empty()) {
        steps.push_back([&store, face] {
            store.project = portraitProject(face, 720, 900);
            store.reconcileSelection();
            store.selectedLayer = store.project->layers[0].id;
            store.inspectorTab = std::string("마스크");
            createSubjectMask(store, SubjectMaskSelection::subject, MaskOperation::add, true, {}, [&store](std::optional<std::string> failure) {
                if (failure) store.error = *failure;
            });
        });
        for (int i = 0; i < 4; ++i) steps.push_back([] {});
        steps.push_back(shot("mask-panel-subject-photo.png"));
        steps.push_back([&store] { addFaceParts(store, 0); });
        for (int i = 0; i < 16; ++i) steps.push_back([] {});
        steps.push_back(shot("mask-panel-face-parts.png"));
    }

    // The people of two sample photographs: two men, one cut by the frame's edge, are the subject;
    // in the baboon's face nobody is, so the middle subject is guessed instead.
    for (const auto& [file, picture] : {std::pair{"basketball2.png", "mask-panel-people-two.png"},
                                        std::pair{"baboon.jpg", "mask-panel-people-none.png"}}) {
        const std::string path = std::string("/usr/share/doc/opencv-doc/examples/data/") + file;
        const QImage photo(QString::fromUtf8(path.c_str()));
        if (photo.isNull()) continue;
        steps.push_back([&store, path, w = photo.width(), h = photo.height()] {
            store.error = std::nullopt;
            store.project = portraitProject(path, w, h);
            store.reconcileSelection();
            store.selectedLayer = store.project->layers[0].id;
            store.inspectorTab = std::string("마스크");
            createSubjectMask(store, SubjectMaskSelection::subject, MaskOperation::add, true, {}, [&store](std::optional<std::string> failure) {
                if (failure) store.error = *failure;
            });
        });
        for (int i = 0; i < 4; ++i) steps.push_back([] {});
        steps.push_back(shot(picture));
    }

    steps.push_back([&store, movie, before] {
        store.creativePanelLayout = *before;
        store.switchWorkspace(Workspace::video);
        store.error = std::nullopt;
        store.project = maskedClipProject(movie);
        store.reconcileSelection();
        store.selectedClip = store.project->clips[0].id;
        store.normalizeVideoMaskSelection();
    });
    steps.push_back([] {});
    steps.push_back([] {});
    steps.push_back(shot("mask-panel-clip.png"));
    // The rectangle's centre typed as 25 % across: the whole shape moves, its size stays.
    steps.push_back([&store] {
        const LayerMask& vignette = (*store.project->clips[0].masks)[1];
        store.selectVideoMask(vignette.id, vignette.components[0].id);
        setVideoMaskPointValue(store, vignette.components[0].id, 0, false, 25);
    });
    steps.push_back([] {});
    steps.push_back(shot("mask-panel-clip-typed-centre.png"));
    // A clip without masks lists the creations; "피사체 자동" says what it really does.
    steps.push_back([&store] {
        StudioProject p = *store.project;
        p.clips.mutableAt(0).masks.reset();
        store.project = p;
        store.normalizeVideoMaskSelection();
    });
    steps.push_back([] {});
    steps.push_back([] { showToolTipOf(QStringLiteral("피사체 자동")); });
    steps.push_back([] {});
    steps.push_back(shot("mask-panel-clip-foreground-help.png"));
    steps.push_back([&store, movie] {
        closeMenusAndToolTips();
        store.project = maskedClipProject(movie);
        store.reconcileSelection();
        store.selectedClip = store.project->clips[0].id;
        store.normalizeVideoMaskSelection();
    });
    steps.push_back([] {});
    // A polygon outline keyed at two times, edited on the current frame.
    steps.push_back([&store] {
        StudioProject p = *store.project;
        LayerMask& outline = p.clips.mutableAt(0).masks->mutableAt(1);
        MaskComponent polygon = MaskComponent::defaultVideoShape(MaskTool::polygon);
        std::vector<NormalizedPoint> later = polygon.points;
        for (NormalizedPoint& point : later) point.x += 0.1;
        polygon.animation = MaskAnimation{{{0, polygon.points}, {2, later}}, {}, std::nullopt};
        outline.components = {polygon};
        store.project = p;
        store.selectVideoMask(outline.id, polygon.id);
        store.videoMaskFrameEditing = true;
        store.editorTransport().seek(1.0, true);
    });
    steps.push_back([] {});
    steps.push_back(shot("mask-panel-clip-frame.png"));
    steps.push_back([&store] { store.videoMaskFrameEditing = false; });
    // A radial mask over the textured square, tracked forwards from the clip's start: the monitor
    // shows the mask where the square went, the panel the keys and the tracking summary; then the
    // same under a card, at a frame the card hides, the summary counting the bridged frames.
    struct Tracked {
        bool hidden;
        double seek;
        const char* picture;
    };
    for (const Tracked& t : {Tracked{false, 1.2, "mask-panel-clip-tracked.png"},
                             Tracked{true, 1.0, "mask-panel-clip-tracked-bridged.png"}})
        trackSquare(steps, store, shot, writeTrackingMovie(t.hidden), t.seek, t.picture);
    steps.push_back([&store, before] {
        store.maskEditingEnabled = false;
        store.showMaskOverlay = false;
        store.creativePanelLayout = *before;
    });
}

}  // namespace kavri::screenshots
