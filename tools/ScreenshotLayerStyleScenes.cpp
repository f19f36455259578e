/*
 * Queues the layer style scenes: a styled title over a photo, the style editor on two of its
 * sections, and the text editor. The first step saves the panel layout and installs a project of
 * two layers, the photo at index 0 and the title at index 1, and later steps rely on those
 * positions. Editors are opened through the layer panel and then found by type among the windows.
 * Each editor is closed before the scenes move on, and the last step restores the layout.
 */
#include <QApplication>
#include <QToolButton>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStandardPaths>

#include <memory>

#include "Views/Layers/LayerPanel.hpp"
#include "Views/Layers/LayerStyleEditor.hpp"
#include "Views/Photo/PhotoTextEditor.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"
#include "Platform/Interface/WidgetLookup.hpp"

namespace kavri::screenshots {
namespace {

// A harbour at dusk: sky, sea and a pier, so that the styled title stands on a picture.
std::string writeHarbourPhoto() {
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("kavri-layer-style-sample.jpg"));
    // A new QImage holds undefined pixels. Sky and sea cover it fully, since 480 + 320 = 800 rows,
    // so no clearing is needed.
    QImage photo(1200, 800, QImage::Format_RGB32);
    QPainter p(&photo);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor(40, 60, 110));
    sky.setColorAt(1, QColor(230, 150, 110));
    p.fillRect(QRect(0, 0, 1200, 480), sky);
    p.fillRect(QRect(0, 480, 1200, 320), QColor(30, 70, 100));
    p.fillRect(QRect(150, 600, 900, 40), QColor(90, 70, 55));
    // The painter is ended before the image is saved, so that its drawing is finished and it no
    // longer holds the image.
    p.end();
    photo.save(file, "JPG", 90);
    return file.toStdString();
}

StudioProject styledProject() {
    StudioProject p;
    p.name = "레이어 스타일";
    p.workspace = Workspace::image;
    p.canvasWidth = 1200;
    p.canvasHeight = 800;
    MediaAsset photo;
    photo.name = Text("항구_저녁.jpg");
    photo.path = writeHarbourPhoto();
    photo.width = 1200;
    photo.height = 800;
    p.assets.push_back(photo);
    ImageLayer base;
    base.assetID = photo.id;
    base.name = photo.name;
    base.adjustments.exposure = 0.2;
    base.adjustments.temperature = 5600;
    // The photo goes in first and the title second, which puts the title at index 1, where the
    // scenes select it.
    p.layers.push_back(base);

    MediaAsset picture;
    picture.name = Text("텍스트 · 저녁 항구");
    picture.path = photo.path;  // the engine draws a text layer from its recipe
    picture.width = 1200;
    picture.height = 800;
    picture.purpose = MediaAssetPurpose::textRender;
    p.assets.push_back(picture);
    ImageLayer title;
    title.assetID = picture.id;
    title.name = Text("저녁 항구");
    CaptionStyle words;
    words.text = Text("저녁 항구");
    words.size = 200;
    words.bottom = 0.55;
    CaptionTypography t;
    t.weight = CaptionTypographyWeight::bold;
    // The text's own stroke and shadow are off, so the outline and shadow in the picture come from
    // the layer style below.
    t.strokeEnabled = false;
    t.shadowEnabled = false;
    words.typography = t;
    title.textRecipe = words;
    ImageLayerStyles style;
    style.stroke.isEnabled = true;
    style.stroke.color = RGBColor{0.95, 0.55, 0.25};
    style.stroke.width = 6;
    style.dropShadow.isEnabled = true;
    style.dropShadow.blur = 16;
    style.dropShadow.opacity = 0.7;
    style.gradientOverlay.isEnabled = true;
    style.gradientOverlay.opacity = 0.6;
    // Only the first colour stop is replaced; the rest of the gradient keeps its defaults.
    style.gradientOverlay.stops[0].color = RGBColor{1, 0.85, 0.5};
    title.layerStyles = style;
    p.layers.push_back(title);
    return p;
}

LayerPanel* shownLayerPanel() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* child : top->findChildren<QWidget*>())
            if (auto* panel = dynamic_cast<LayerPanel*>(child); panel && panel->isVisible()) return panel;
    return nullptr;
}

// Closes the sheets of one type under any window, visible or not. With none open it does nothing,
// so a step can call it even if its editor failed to appear.
template <class Sheet>
void closeSheets() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (Sheet* sheet : descendantsOfType<Sheet>(top)) sheet->close();
}

}  // namespace

void addLayerStyleScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    // The holder is filled when the first step runs and read by the last one; both lambdas share
    // it because this function has returned by then.
    auto before = std::make_shared<CreativePanelLayout>();
    steps.push_back([&store, before] {
        *before = *store.creativePanelLayout;
        store.switchWorkspace(Workspace::image);
        store.project = styledProject();
        store.showingHome = false;
        // The title is selected before the reconciling call, so that the selection already fits
        // the new project.
        store.selectedLayer = store.project->layers[1].id;
        store.reconcileSelection();
        store.placeCreativePanel(CreativePanelKind::layers, TimelinePlacement::right);
        store.focusCreativePanel(CreativePanelKind::layers);
        store.refreshPreview();
    });
    steps.push_back([] {});  // the docks are laid out and the canvas drawn on later turns
    steps.push_back([] {});
    steps.push_back(shot("layers-applied-edits.png"));
    // A missing panel or editor ends the step quietly; the capture that follows is taken all the
    // same.
    steps.push_back([&store] {
        if (LayerPanel* panel = shownLayerPanel())
            if (LayerStyleEditor* editor = panel->openStyleEditor(store.project->layers[1].id))
                editor->selectSection(LayerStyleEditor::Section::stroke);
    });
    steps.push_back(shot("layer-style-editor.png"));
    steps.push_back([] {
        // The editor pointer from the step before is not kept, so the open editor is looked up
        // again.
        for (QWidget* top : QApplication::topLevelWidgets())
            for (LayerStyleEditor* editor : descendantsOfType<LayerStyleEditor>(top))
                editor->selectSection(LayerStyleEditor::Section::gradient);
    });
    steps.push_back(shot("layer-style-gradient.png"));
    // The style editor is closed before the text editor opens, so that the next picture does not
    // show both.
    steps.push_back([] { closeSheets<LayerStyleEditor>(); });
    steps.push_back([] {
        // The click must open the editor at once, since the search for it follows in the same
        // step.
        if (LayerPanel* panel = shownLayerPanel()) panel->textLayerButton()->click();
        for (QWidget* top : QApplication::topLevelWidgets())
            for (PhotoTextEditor* editor : descendantsOfType<PhotoTextEditor>(top))
                editor->textField()->setPlainText(QStringLiteral("바다 위의 노을\n2026 여름"));
    });
    steps.push_back(shot("photo-text-editor.png"));
    steps.push_back([&store, before] {
        // The text editor is closed before the layout is put back, so that no sheet is left over
        // the restored panels.
        closeSheets<PhotoTextEditor>();
        store.creativePanelLayout = *before;
    });
}

}  // namespace kavri::screenshots
