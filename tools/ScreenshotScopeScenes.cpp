/*
 * Paints a test photo and appends a list of steps that open it, show the scopes and switch their
 * display mode between shots, then do the same for a video clip with two colour nodes. The steps
 * work on one store and depend on their order, because later ones build on the project, selection
 * and scope mode that earlier ones left. Empty steps stand where background work needs time before
 * the next shot. The last step of each half hides the scopes again, and the second half also puts
 * the saved panel layout back.
 */
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <memory>

#include <QPointer>

#include "Views/Color/VideoColorGraphPanel.hpp"
#include "Views/Color/VideoScopesPanel.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/ColorNodePreview.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreColorGraph.hpp"

namespace kavri::screenshots {

namespace {

// A street at dusk with a saturated sign and skin-like tones, so that every scope has a shape.
std::string writeScopesPhoto() {
    // The painting callback works in the coordinates of the 1200 by 800 picture, so the shapes
    // below have to be moved if that size changes.
    return writeGeneratedPhoto("kavri-scopes-sample.jpg", 1200, 800, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, 800);
        sky.setColorAt(0, QColor(40, 70, 150));
        sky.setColorAt(0.55, QColor(240, 160, 110));
        sky.setColorAt(1, QColor(30, 25, 28));
        p.fillRect(QRect(0, 0, 1200, 800), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(25, 25, 32));
        // Seven blocks start at x = 30, 200 and so on up to 1050, the last ending at 1180, inside
        // the width of 1200. The tops cycle through 380, 310 and 240; a block with its top at 380
        // reaches down to 820 and is cut off at the lower edge of the picture.
        for (int i = 0; i < 7; ++i) p.drawRect(30 + i * 170, 380 - (i % 3) * 70, 130, 440);
        p.setBrush(QColor(230, 40, 60));
        p.drawRect(520, 300, 160, 60);
        p.setBrush(QColor(40, 220, 120));
        p.drawRect(880, 420, 90, 40);
        QRadialGradient face(300, 560, 90);
        face.setColorAt(0, QColor(236, 190, 160));
        face.setColorAt(1, QColor(170, 110, 85));
        p.setBrush(face);
        // The gradient ends 90 from the centre while the ellipse is 100 high from its centre, so
        // the outermost 10 at top and bottom keep the darker end colour.
        p.drawEllipse(QPointF(300, 560), 80, 100);
        p.setBrush(QColor(255, 255, 250));
        p.drawEllipse(QPointF(1050, 140), 40, 40);
    });
}

}  // namespace

void addScopeScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    steps.push_back([&store] {
        const std::string picture = writeScopesPhoto();
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::image);
        StudioProject project;
        // Takes over the id of the project that is open, so one must be open when this step runs.
        project.id = store.project->id;
        project.name = "해질녘 거리";
        project.workspace = Workspace::image;
        project.canvasWidth = 1200;
        project.canvasHeight = 800;
        MediaAsset asset;
        asset.kind = MediaKind::image;
        asset.name = Text("해질녘_거리.jpg");
        asset.path = Text(picture);
        asset.width = 1200;
        asset.height = 800;
        ImageLayer layer;
        // Ties the layer to its picture by id. The asset must keep this id from here on, or the
        // layer would point at nothing.
        layer.assetID = asset.id;
        layer.name = Text("해질녘_거리");
        project.assets = {asset};
        project.layers = {layer};
        store.applyDocumentEdit(std::move(project));
        // The project holds a copy of the layer, so the local one still has the right id after the
        // project has been moved away.
        store.selectedLayer = layer.id;
        store.scopesVisible = false;
    });
    // Switched on in a step of its own with the shot directly behind it, so that the panel is
    // caught before its analysis has arrived. An empty step in between could spoil that picture.
    steps.push_back([&store] { store.scopesVisible = true; });
    steps.push_back(shot("scopes-waiting.png"));
    steps.push_back([] {});  // the photo render and its analysis finish in the background
    steps.push_back([] {});
    steps.push_back(shot("scopes-waveform.png"));
    steps.push_back([] {
        // The panel is looked up when the step runs, since it need not exist while the list is
        // being built. Without a panel the mode stays as it was and the shot is still taken.
        if (VideoScopesPanel* panel = findView<VideoScopesPanel>()) panel->setMode(ScopeDisplayMode::parade);
    });
    steps.push_back(shot("scopes-parade.png"));
    steps.push_back([] {
        if (VideoScopesPanel* panel = findView<VideoScopesPanel>()) {
            panel->setMode(ScopeDisplayMode::vectors);
            panel->setSkinReference(true);
        }
    });
    steps.push_back(shot("scopes-vectors.png"));
    steps.push_back([] {
        if (VideoScopesPanel* panel = findView<VideoScopesPanel>()) {
            // Adds to the vectors mode and the skin reference set in the step before, which both
            // stay on.
            panel->setColorVectors(false);
            panel->setVectorZoom(2.0);
        }
    });
    steps.push_back(shot("scopes-vectors-zoom.png"));
    steps.push_back([&store] { store.scopesVisible = false; });

    // The colour nodes panel docked on the right, comparing its second correction node with the
    // picture that enters it, with the scopes of the program monitor under it.
    auto before = std::make_shared<CreativePanelLayout>();
    // The layout is kept in shared memory because this step and the last one both use it, and both
    // can run after this function has returned. It is saved before anything here can change it.
    steps.push_back([&store, before] {
        *before = *store.creativePanelLayout;
        StudioProject p;
        p.name = "노드 비교";
        p.workspace = Workspace::video;
        p.canvasWidth = 1920;
        p.canvasHeight = 1080;
        p.frameRate = 30;
        MediaAsset movie;
        movie.kind = MediaKind::video;
        movie.name = Text("kavri-monitor-sample.mp4");
        movie.path = writeSampleMovie();
        movie.width = 1280;
        movie.height = 720;
        movie.duration = 3;
        p.assets = {movie};
        TimelineClip clip;
        clip.assetID = movie.id;
        clip.name = Text("노을 장면");
        // As long as the movie itself, so the seek to 1.0 below lands inside the clip.
        clip.duration = 3;
        p.clips = {clip};
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::video);
        store.showingHome = false;
        store.applyDocumentEdit(std::move(p));
        store.selectedClip = clip.id;
        store.focusedPanels = false;
        // The clip is selected before the graph is started, and the first adjustment comes before
        // the second node is added. The same update call then gives the first node its temperature
        // and the second its saturation and exposure; in another order the comparison would show
        // something else.
        store.startVideoColorGraph();
        store.updateColorTargetAdjustments([](Adjustments& a) { a.temperature = 8500; });
        addSerialColorNode(store);
        store.updateColorTargetAdjustments([](Adjustments& a) {
            a.saturation = 1.8;
            a.exposure = 0.5;
        });
        setColorNodePreviewMode(store, ColorNodePreviewChoice::before);
        store.scopesVisible = true;
        store.editorTransport().seek(1.0, true);
    });
    // The panel itself in a window of its own over the editor.
    auto panel = std::make_shared<QPointer<QWidget>>();
    steps.push_back([&store, panel] {
        // The deleter does nothing, because the store belongs to the caller. The panel must
        // therefore be gone before the store is.
        const std::shared_ptr<StudioStore> shared(&store, [](StudioStore*) {});
        // Created without a parent, so nothing else deletes it; the last step does. The QPointer
        // turns null by itself if the window is destroyed earlier.
        auto* window = new VideoColorGraphPanel(shared);
        window->setWindowFlag(Qt::FramelessWindowHint);
        window->setGeometry(700, 470, 720, 420);
        window->show();
        *panel = window;
    });
    steps.push_back([] {});  // the player presents the compared frame and the scopes read it
    steps.push_back([] {});
    steps.push_back(shot("color-nodes-comparison.png"));
    steps.push_back([&store, before, panel] {
        // Deletion waits for the event loop, so the panel can still exist while the lines below
        // change the store.
        if (*panel) (*panel)->deleteLater();
        store.scopesVisible = false;
        store.colorNodeComparison = std::nullopt;
        store.creativePanelLayout = *before;
    });
}

}  // namespace kavri::screenshots
