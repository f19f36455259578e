/*
 * Queues the layer panel scenes: a stack of three photo layers, a rename in progress, and a text
 * layer opened from its own button. The first step saves the panel layout and installs the
 * project; later steps find the visible panel again by type and act on the layers by position, so
 * they rely on that project's order. The last step restores the saved layout for scenes that
 * follow.
 */
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QToolButton>

#include <memory>

#include "Captions/CaptionPicture.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Views/Layers/LayerPanel.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri::screenshots {
namespace {

// A landscape of three bands, so that the canvas behind the panel shows a picture.
std::string writeLayerPhoto() {
    return writeGeneratedPhoto("kavri-layers-sample.jpg", 960, 640, [](QPainter& p) {
        p.fillRect(QRect(0, 0, 960, 360), QColor(70, 120, 170));
        p.fillRect(QRect(0, 360, 960, 160), QColor(60, 130, 90));
        p.fillRect(QRect(0, 520, 960, 120), QColor(200, 180, 130));
        p.setBrush(QColor(250, 220, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(720, 170), 70, 70);
    });
}

// Three photo layers: the bottom one hidden, the middle one at 75 % and selected.
StudioProject layeredProject() {
    // The picture is written once and shared by the three assets; the layers differ in name and
    // state, not in image.
    const std::string picture = writeLayerPhoto();
    StudioProject p;
    p.name = "레이어 합성";
    p.workspace = Workspace::image;
    for (const char* name : {"배경_하늘.jpg", "산_실루엣.jpg", "전경_모래사장.jpg"}) {
        MediaAsset asset;
        asset.name = Text(name);
        asset.path = Text(picture);
        asset.kind = MediaKind::image;
        asset.width = 960;
        asset.height = 640;
        p.assets.push_back(asset);
        ImageLayer layer;
        // The layer refers to its asset by id, which is why both are made in the same pass.
        layer.assetID = asset.id;
        layer.name = Text(name);
        p.layers.push_back(layer);
    }
    p.layers.mutableAt(0).isVisible = false;
    p.layers.mutableAt(1).opacity = 0.755;
    return p;
}

// Returns the first visible layer panel, or null when there is none, in which case the steps below
// leave the panel alone.
LayerPanel* shownLayerPanel() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* child : top->findChildren<QWidget*>())  // by type: the panel has no meta-object of its own
            if (auto* panel = dynamic_cast<LayerPanel*>(child); panel && panel->isVisible()) return panel;
    return nullptr;
}

}  // namespace

void addLayerPanelScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, before] {
        *before = *store.creativePanelLayout;
        // The workspace is switched before the project is replaced and the panel placed, so that
        // both land in the image workspace.
        store.switchWorkspace(Workspace::image);
        store.project = layeredProject();
        store.showingHome = false;
        // Index 1 is the middle layer. It is selected before the reconciling call, which then sees
        // an id that belongs to the new project.
        store.selectedLayer = store.project->layers[1].id;
        store.reconcileSelection();
        store.placeCreativePanel(CreativePanelKind::layers, TimelinePlacement::right);
        store.focusCreativePanel(CreativePanelKind::layers);
    });
    steps.push_back([] {});  // the docks are laid out on the next turn of the main queue
    steps.push_back(shot("layers-panel.png"));
    steps.push_back([&store] {
        if (LayerPanel* panel = shownLayerPanel()) panel->startRename(store.project->layers[2].id, store.project->layers[2].name, false);
    });
    steps.push_back(shot("layers-panel-rename.png"));
    // A text layer's text button: the layer's look in the inspector's caption tab.
    steps.push_back([&store] {
        // The rename left open for the last picture is ended before the layer list changes.
        if (LayerPanel* panel = shownLayerPanel()) panel->cancelRename();
        StudioProject project = *store.project;
        CaptionStyle words;
        words.text = Text("여름 바다");
        words.size = 96;
        // The caption is drawn to a PNG of 960 x 640, the size given to its asset, so the text
        // layer matches the photos.
        const std::string picture = (QDir::tempPath() + QStringLiteral("/kavri-layer-text.png")).toStdString();
        writeCaptionPNG(words, 960, 640, picture, true);
        MediaAsset asset;
        asset.name = Text("텍스트 · 여름 바다");
        asset.path = Text(picture);
        asset.kind = MediaKind::image;
        asset.width = 960;
        asset.height = 640;
        asset.purpose = MediaAssetPurpose::textRender;
        project.assets.push_back(asset);
        ImageLayer text;
        text.assetID = asset.id;
        text.name = Text("여름 바다");
        text.textRecipe = words;
        project.layers.push_back(text);
        store.project = std::move(project);
    });
    // This is a step of its own, so that the panel has had a turn to make a row for the new layer.
    steps.push_back([&store] {
        LayerPanel* panel = shownLayerPanel();
        const ImageLayer& text = store.project->layers.back();
        QWidget* row = panel ? panel->row(text.id) : nullptr;
        // The button is found by its accessible name, here "여름 바다 텍스트 편집"; a change to that
        // wording must be made here too. Without a panel or a row the list is empty and nothing is
        // clicked.
        for (QToolButton* button : row ? row->findChildren<QToolButton*>() : QList<QToolButton*>())
            if (button->accessibleName() == toQString(text.name) + QStringLiteral(" 텍스트 편집")) button->click();
    });
    steps.push_back([] {});
    steps.push_back(shot("layers-text-layer-caption-tab.png"));
    steps.push_back([&store, before] { store.creativePanelLayout = *before; });
}

}  // namespace kavri::screenshots
