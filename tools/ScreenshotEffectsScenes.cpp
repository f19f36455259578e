/*
 * Captures the effects controls twice, docked in the inspector for a photo layer and then in a
 * floating panel for a movie clip, which is also shown scrolled to the end. Both projects go
 * through showProject, which selects the item whose effects appear. The sample files are written
 * while the steps are being added, and the closures carry their paths. The last step puts back the
 * panel layout saved before the panel was floated.
 */
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>

#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace {

using namespace kavri;

std::string writeEffectsSamplePhoto() {
    QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                       .filePath(QStringLiteral("kavri-effects-sample.jpg"));
    QImage photo(960, 640, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, QColor(70, 110, 170));
    sky.setColorAt(1, QColor(220, 170, 130));
    p.fillRect(photo.rect(), sky);
    // Ends painting explicitly, as the painter would otherwise stay active on the image while it
    // is being saved.
    p.end();
    photo.save(file, "JPG", 90);
    return file.toStdString();
}

// Two applied effects; the second is current and unfolded.
CowList<EditorEffect> twoEffects(EffectKind first, EffectKind second) {
    // Only the first effect gets an amount, 0.35; the second keeps its defaults. The order of the
    // arguments is the order in the list.
    EditorEffect a(first), b(second);
    a.setValue(0.35, EffectParameterID::amount);
    return CowList<EditorEffect>{a, b};
}

StudioProject photoWithEffects(const std::string& path) {
    StudioProject p;
    p.name = "여행 사진";
    p.workspace = Workspace::image;
    p.canvasWidth = 960;
    p.canvasHeight = 640;
    MediaAsset photo;
    photo.kind = MediaKind::image;
    photo.name = Text("kavri-effects-sample.jpg");
    photo.path = path;
    photo.width = 960;
    photo.height = 640;
    p.assets = {photo};
    ImageLayer layer;
    layer.assetID = photo.id;
    layer.name = Text("해 질 녘 바다");
    CowList<EditorEffect> effects = twoEffects(EffectKind::vignette, EffectKind::filmGrain);
    // The helper returns a CowList, while a layer takes a vector, so the effects are copied over.
    // A clip takes the list directly.
    layer.effects = std::vector<EditorEffect>(effects.begin(), effects.end());
    p.layers = {layer};
    return p;
}

StudioProject clipWithEffects(const std::string& moviePath) {
    StudioProject p;
    p.name = "인터뷰 편집";
    p.workspace = Workspace::video;
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    p.frameRate = 30;
    MediaAsset movie;
    movie.kind = MediaKind::video;
    movie.name = Text("interview.mp4");
    movie.path = moviePath;
    movie.width = 1280;
    movie.height = 720;
    movie.duration = 3;
    // The clip made below has the same length of 3, so it covers the whole movie.
    p.assets = {movie};
    TimelineClip clip;
    clip.assetID = movie.id;
    clip.name = Text("인터뷰 A컷");
    clip.duration = 3;
    clip.effects = twoEffects(EffectKind::sepia, EffectKind::gaussianBlur);
    // The first mask keeps its default effect and the second is set to visibility, which gives the
    // clip one of each.
    LayerMask sky, cut;
    sky.name = Text("하늘");
    cut.name = Text("원형");
    cut.effect = MaskEffect::visibility;
    clip.masks = CowList<LayerMask>{sky, cut};
    p.clips = {clip};
    return p;
}

// Replaces the project and reconciles the selection before choosing an item, so the choice made
// here is the one that stays. The project needs at least one clip in the video workspace, or one
// layer in any other, because index 0 is read without a check.
void showProject(StudioStore& store, StudioProject project) {
    store.error = std::nullopt;
    store.showingHome = false;
    store.project = std::move(project);
    store.reconcileSelection();
    if (store.project->workspace == Workspace::video) store.selectedClip = store.project->clips[0].id;
    else store.selectedLayer = store.project->layers[0].id;
    store.effectsPage = std::string("컨트롤");
}

// Matches on the object name and on visibility, so hidden scroll areas keep their position.
// Nothing happens if none matches.
void scrollEffectsToEnd() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* scroll = qobject_cast<QScrollArea*>(widget);
            scroll && scroll->objectName() == QStringLiteral("effectsScroll") && scroll->isVisible())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

}  // namespace

namespace kavri::screenshots {

void addEffectsPanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    const std::string photo = writeEffectsSamplePhoto();
    const std::string movie = writeSampleMovie();
    steps.push_back([&store, photo] {
        showProject(store, photoWithEffects(photo));
        store.inspectorTab = std::string("효과");
        store.inspectorOverview = false;
        store.setInspectorVisible(true);
        store.error = std::nullopt;
    });
    // Clears the error a second time, one step later, so that a message raised in between isn't in
    // the shot. The step also gives the panel a turn to appear.
    steps.push_back([&store] { store.error = std::nullopt; });
    steps.push_back(shot("effects-panel-photo.png"));

    // Shared by the step that saves the layout and the one that restores it; it holds a default
    // layout until the first of them runs.
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, movie, before] {
        showProject(store, clipWithEffects(movie));
        *before = *store.creativePanelLayout;
        // The frame is set on a copy and assigned back before the panel is placed, so the panel
        // already has its position when it starts to float.
        CreativePanelLayout layout = *store.creativePanelLayout;
        layout.panels[CreativePanelKind::effects].floatingFrame = CreativePanelFrame{960, 120, 380, 640};
        store.creativePanelLayout = layout;
        store.placeCreativePanel(CreativePanelKind::effects, TimelinePlacement::floating);
        store.error = std::nullopt;
    });
    steps.push_back([&store] { store.error = std::nullopt; });  // the window opens on the next turn
    steps.push_back(shot("effects-panel-clip.png"));
    steps.push_back(scrollEffectsToEnd);
    steps.push_back(shot("effects-panel-clip-geometry.png"));
    // Without this the effects panel would stay floating over the scenes that follow.
    steps.push_back([&store, before] { store.creativePanelLayout = *before; });
}

}  // namespace kavri::screenshots
