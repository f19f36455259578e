/*
 * Queues the inspector and effects panel scenes on small projects built from generated files. Both
 * entry points write the sample photo, LUT and movie at once, while their steps run later and
 * carry the file paths with them. A typical step builds a fresh project, passes it to show, which
 * installs it in the store and selects its first clip or layer, and then picks a page. Panel
 * layout and backdrop are shared through the store, so the steps that change them are followed by
 * steps that put them back.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>

#include "ScreenshotScenes.hpp"
#include "Inspector/InspectorColorPage.hpp"
#include "Views/Photo/PhotoBackdropMenuView.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

// A small photo on disk, so that the photo preview has a picture to render.
std::string writeSamplePhoto() {
    return kavri::screenshots::writeGeneratedPhoto("kavri-inspector-sample.jpg", 960, 640, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, 640);
        sky.setColorAt(0, QColor(90, 140, 200));
        sky.setColorAt(1, QColor(230, 190, 150));
        p.fillRect(QRect(0, 0, 960, 640), sky);
        p.setBrush(QColor(60, 90, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(300, 700), 500, 260);
    });
}

// A small identity table, so that the look page names a LUT the renderer can read.
std::string writeSampleCube() {
    // The file has a fixed name in the temporary folder, so a later call overwrites it. The path
    // is returned even when the file cannot be opened.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QString file = QDir(folder).filePath(QStringLiteral("Teal Orange Film.cube"));
    QFile cube(file);
    if (cube.open(QIODevice::WriteOnly)) {
        QByteArray text = "LUT_3D_SIZE 2\n";
        // The bits of i give the eight corners of the colour cube, with red changing fastest as
        // the format requires. Row 3 is "1 1 0" and row 6 is "0 1 1"; each corner maps to itself,
        // so the table leaves colours as they are.
        for (int i = 0; i < 8; ++i)
            text += QByteArray::number(i & 1) + ' ' + QByteArray::number((i >> 1) & 1) + ' ' + QByteArray::number((i >> 2) & 1) + '\n';
        cube.write(text);
    }
    return file.toStdString();
}

// Moves, trims, scales and fades the sample project's first clip, so that the inspector has values
// other than the defaults to show. The sample project must hold at least one clip.
StudioProject clipProject(const std::string& moviePath) {
    StudioProject p = screenshots::sampleMovieProject("인터뷰 편집", "interview.mp4", "인터뷰 A컷", moviePath);
    TimelineClip& clip = p.clips.mutableAt(0);
    clip.start = 2;
    clip.sourceIn = 0.5;
    clip.duration = 2.5;
    clip.scale = 1.2;
    clip.opacity = 0.9;
    clip.fadeIn = 0.5;
    // The first keyframe keeps its defaults, so the second, at time 2, is the one that carries the
    // change in position, scale and opacity.
    MotionKeyframe first, second;
    second.time = 2;
    second.x = 120;
    second.scale = 1.4;
    second.opacity = 0.5;
    clip.keyframes = {first, second};
    return p;
}

// Colour panel settings with points to show on the curves and point colour pages, kept neutral
// so that the photo renders as it is with every renderer.
AdvancedColorSettings sampleAdvancedColor() {
    AdvancedColorSettings s;
    // Input equals output at each point, so the curve has handles to show but stays a straight
    // line.
    s.curves.master = {{0, 0}, {0.25, 0.25}, {0.75, 0.75}, {1, 1}};
    s.grading.midtones.hue = 32;
    s.perceptual = PerceptualColorSettings{};
    for (RGBColor sample : {RGBColor{0.93, 0.52, 0.24}, RGBColor{0.18, 0.42, 0.66}, RGBColor{0.82, 0.74, 0.58}}) {
        PointColorAdjustment point;
        point.sample = sample;
        s.pointColors.push_back(point);
    }
    // The loop above has added three points, so index 0 exists. The first one differs from the
    // others in range and softness.
    s.pointColors[0].hueRange = 45;
    s.pointColors[0].softness = 0.7;
    return s;
}

// Builds a project of one photo layer whose canvas and asset size match the 960 x 640 of
// writeSamplePhoto; change them together. The caller may still edit layer 0 before handing the
// project to show.
StudioProject photoProject(Workspace workspace, const std::string& photoPath, const std::string& cubePath) {
    StudioProject p;
    p.name = "여행 사진";
    p.workspace = workspace;
    p.canvasWidth = 960;
    p.canvasHeight = 640;
    p.frameRate = 30;
    MediaAsset photo;
    photo.kind = MediaKind::image;
    photo.name = Text("kavri-inspector-sample.jpg");
    photo.path = photoPath;
    photo.width = 960;
    photo.height = 640;
    p.assets = {photo};
    ImageLayer layer;
    layer.assetID = photo.id;
    layer.name = Text("해 질 녘 바다");
    // Opacity, blend mode, look, LUT and the other adjustments are set so that their controls show
    // values in use.
    layer.opacity = 0.85;
    layer.blendMode = BlendMode::softLight;
    layer.adjustments.exposure = 0.35;
    layer.adjustments.temperature = 5600;
    layer.adjustments.look = Text("golden-200");
    layer.adjustments.lutPath = Text(cubePath);
    layer.adjustments.localDetail = LocalDetailSettings{0.2, 0.15, 0.1};
    layer.adjustments.vignette = 0.4;
    p.layers = {layer};
    p.modified = Date::now();
    return p;
}

// Puts a project on screen with its first item selected and the given inspector tab open. The
// project needs at least one clip in the video workspace, or one layer in any other, since element
// 0 is read without a check.
void show(StudioStore& store, StudioProject project, const std::string& tab) {
    store.error = std::nullopt;
    store.showingHome = false;
    store.project = std::move(project);
    // The selection is reconciled with the new project first and set explicitly afterwards, so the
    // first clip or layer is what stays selected.
    store.reconcileSelection();
    if (store.project->workspace == Workspace::video) store.selectedClip = store.project->clips[0].id;
    else store.selectedLayer = store.project->layers[0].id;
    store.inspectorTab = tab;
    // The overview is turned off so that the chosen tab's own content is shown.
    store.inspectorOverview = false;
    store.setInspectorVisible(true);
    store.refreshPreview();
}

// These names become part of the picture files, such as inspector-color-light.png, so changing one
// renames its picture. A value without a case falls through to "page".
const char* pageFileName(InspectorColorPage page) {
    switch (page) {
        case InspectorColorPage::light: return "light";
        case InspectorColorPage::balance: return "balance";
        case InspectorColorPage::mixer: return "mixer";
        case InspectorColorPage::curves: return "curves";
        case InspectorColorPage::grading: return "grading";
        case InspectorColorPage::perceptual: return "perceptual";
        case InspectorColorPage::point: return "point";
        case InspectorColorPage::detail: return "detail";
        case InspectorColorPage::look: return "look";
        case InspectorColorPage::batch: return "batch";
    }
    return "page";
}

}  // namespace

namespace kavri::screenshots {

void addInspectorScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    // The paths are local to this function, which returns before the steps run, so the lambdas
    // below copy them. The store is captured by reference and must outlive the steps.
    const std::string photo = writeSamplePhoto();
    const std::string cube = writeSampleCube();
    const std::string movie = writeSampleMovie();
    steps.push_back([&store, movie] { show(store, clipProject(movie), "구성"); });
    steps.push_back(shot("inspector-clip.png"));
    steps.push_back([&store, photo, cube] { show(store, photoProject(Workspace::image, photo, cube), "구성"); });
    steps.push_back([] {});  // the photo preview arrives from background work
    steps.push_back(shot("inspector-photo-layer.png"));
    // The raw workspace's list of pages drives the loop, and each page adds three steps: set up,
    // wait, capture. The batch page is shown in the raw workspace itself, the others in the image
    // workspace.
    for (InspectorColorPage page : offeredColorPages(Workspace::raw)) {
        Workspace workspace = page == InspectorColorPage::batch ? Workspace::raw : Workspace::image;
        steps.push_back([&store, photo, cube, page, workspace] {
            StudioProject project = photoProject(workspace, photo, cube);
            // The sample colours go into the project before show, so that the first preview
            // already includes them.
            project.layers.mutableAt(0).adjustments.advancedColor = sampleAdvancedColor();
            show(store, std::move(project), "색상");
            // The page is chosen after show, which sets the tab but not the page.
            store.inspectorColorPage = page;
        });
        // An empty step lets background preview work arrive before the capture.
        steps.push_back([] {});
        steps.push_back(shot(std::string("inspector-color-") + pageFileName(page) + ".png"));
    }
    // The backdrop popover of the photo header, in colour mode so that every control shows.
    steps.push_back([&store, photo, cube] {
        show(store, photoProject(Workspace::image, photo, cube), "색상");
        store.inspectorColorPage = InspectorColorPage::light;
        PhotoBackdropSettings settings = *store.photoBackdrop->settings;
        settings.mode = PhotoBackdropMode::color;
        settings.red = 0.16, settings.green = 0.2, settings.blue = 0.26;
        store.photoBackdrop->settings = settings;
    });
    steps.push_back([] {
        // The popover opens on the first visible menu only, so that one popover appears in the
        // picture.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* menu = dynamic_cast<PhotoBackdropMenu*>(widget); menu && menu->isVisible()) {
                menu->setShowing(true);
                break;
            }
    });
    steps.push_back(shot("inspector-backdrop-popover.png"));
    steps.push_back([&store] {
        // Closing covers hidden menus as well, so no popover stays open whichever menu it belongs
        // to.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* menu = dynamic_cast<PhotoBackdropMenu*>(widget)) menu->setShowing(false);
        store.photoBackdrop->settings = PhotoBackdropSettings{};
    });
}

void addEffectsPanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string photo = writeSamplePhoto();
    const std::string cube = writeSampleCube();
    const std::string movie = writeSampleMovie();
    // Two applied effects; with none selected the first is current and unfolded.
    auto twoEffects = [](EffectKind first, EffectKind second) {
        // The first effect gets an amount of 0.35 and the second keeps its defaults.
        EditorEffect a(first), b(second);
        a.setValue(0.35, EffectParameterID::amount);
        return std::vector<EditorEffect>{a, b};
    };
    steps.push_back([&store, photo, cube, twoEffects] {
        StudioProject project = photoProject(Workspace::image, photo, cube);
        project.layers.mutableAt(0).effects = twoEffects(EffectKind::vignette, EffectKind::filmGrain);
        show(store, std::move(project), "효과");
        // This follows show, which leaves the effects page untouched.
        store.effectsPage = std::string("컨트롤");
    });
    steps.push_back([] {});  // the photo preview arrives from background work
    steps.push_back(shot("effects-panel-photo.png"));

    // The layout is read when the step runs, not while the steps are being added. The shared
    // holder carries it from that step to the last one, which restores it.
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, movie, before, twoEffects] {
        StudioProject project = clipProject(movie);
        TimelineClip& clip = project.clips.mutableAt(0);
        const std::vector<EditorEffect> effects = twoEffects(EffectKind::sepia, EffectKind::gaussianBlur);
        clip.effects = CowList<EditorEffect>(effects);
        // The two masks differ in effect: the first keeps the default, the second changes
        // visibility.
        LayerMask sky, cut;
        sky.name = Text("하늘");
        cut.name = Text("원형");
        cut.effect = MaskEffect::visibility;
        clip.masks = CowList<LayerMask>{sky, cut};
        show(store, std::move(project), "구성");
        *before = *store.creativePanelLayout;
        CreativePanelLayout layout = *store.creativePanelLayout;
        // The floating frame is stored before the panel is placed as floating, so that the frame
        // is already in the layout when the window is asked for.
        layout.panels[CreativePanelKind::effects].floatingFrame = CreativePanelFrame{960, 120, 380, 640};
        store.creativePanelLayout = layout;
        store.placeCreativePanel(CreativePanelKind::effects, TimelinePlacement::floating);
    });
    steps.push_back([] {});  // the window opens on the next turn of the main queue
    steps.push_back(shot("effects-panel-clip.png"));
    steps.push_back([&store, before] { store.creativePanelLayout = *before; });
}

}  // namespace kavri::screenshots
