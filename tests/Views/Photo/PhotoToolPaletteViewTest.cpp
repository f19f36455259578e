/*
 * Checks the photo tool palette against a real store, and the selection overlay by the pixels it
 * paints. In the palette tests a button click or menu action goes in, and the store's mode flags
 * and the buttons' active states are read back. A recurring rule is that the canvas has one mode
 * at a time, so starting a tool must end the one before it. The overlay test needs no store: it
 * fills in the overlay's state by hand and samples points whose position follows from the
 * geometry.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include "Views/Photo/PhotoSelectionOverlay.hpp"
#include "Views/Photo/PhotoToolPaletteView.hpp"
#include "SinglePhotoStore.hpp"
#include "Store/StoreImageServices.hpp"

namespace kavri::test {
namespace {

// An application window's store (its own layer geometry) with one photo layer, selected.
struct PaletteStore : SinglePhotoStore {
    PaletteStore() : SinglePhotoStore(std::make_shared<StoreApplicationEditorService>()) {}
    // Goes through the store's own drag calls in the order a pointer would: choose the tool,
    // begin, update, end. Afterwards a selection is held and the rectangle tool is still the
    // chosen one.
    void holdRectangle() {
        store->selectPhotoSelectionTool(PhotoSelectionTool::rectangle);
        store->beginPhotoSelectionDrag(0.2, 0.2);
        store->updatePhotoSelectionDrag(0.6, 0.8);
        store->endPhotoSelectionDrag(false);
    }
};

// Compares the full title and returns the first match, or null when no action carries it.
QAction* actionTitled(QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    return nullptr;
}

// A button's own menu as it stands when it opens (it is filled on opening).
QMenu& opened(PhotoToolButton* button) {
    // Sending the signal by hand fills the menu without showing a popup. Call this again after the
    // state changes, since the actions reflect the moment of opening.
    Q_EMIT button->menu()->aboutToShow();
    return *button->menu();
}

TEST(PhotoToolPaletteView, ChoosingASelectionShapeWritesTheStoreAndTheButtonFollows) {
    PaletteStore s;
    PhotoToolPaletteView palette(s.store);
    EXPECT_EQ(palette.width(), PhotoToolPaletteView::kWidth + 1);
    // With no shape chosen before, a plain click starts with the rectangle.
    palette.selectionButton()->click();
    EXPECT_EQ(s.store->photoSelection->tool, PhotoSelectionTool::rectangle);
    EXPECT_TRUE(palette.selectionButton()->isActive());
    EXPECT_FALSE(palette.layerPointerButton()->isActive());

    QMenu& menu = opened(palette.selectionButton());
    ASSERT_EQ(menu.actions().size(), 3) << "no commands without a held selection";
    actionTitled(menu, QStringLiteral("타원 선택"))->trigger();
    EXPECT_EQ(palette.lastSelection(), PhotoSelectionTool::ellipse);
    // The symbol follows the shape chosen last, so the button shows what its next plain click will
    // select.
    EXPECT_EQ(palette.selectionButton()->symbol(), "circle.dashed");
    EXPECT_EQ(s.store->photoSelection->tool, PhotoSelectionTool::ellipse);

    // A plain click takes the shape chosen last; the secondary-click menu offers the same shapes.
    palette.layerPointerButton()->click();
    EXPECT_TRUE(palette.layerPointerButton()->isActive());
    EXPECT_FALSE(palette.selectionButton()->isActive());
    palette.selectionButton()->click();
    EXPECT_EQ(s.store->photoSelection->tool, PhotoSelectionTool::ellipse);
    // The caller owns this menu. It is declared after the palette, so it is deleted first, while
    // the palette its actions work on still exists.
    std::unique_ptr<QMenu> context(palette.makeSelectionContextMenu(nullptr));
    actionTitled(*context, QStringLiteral("다각형 선택"))->trigger();
    EXPECT_EQ(palette.selectionButton()->symbol(), "pentagon");
    EXPECT_EQ(s.store->photoSelection->tool, PhotoSelectionTool::polygon);
}

TEST(PhotoToolPaletteView, ToolsAreDisabledWithoutALayerWhileBusyOrUntilTheirCanvasWorkExists) {
    PaletteStore s;
    PhotoToolPaletteView palette(s.store);
    EXPECT_TRUE(palette.textButton()->isEnabled());
    for (PhotoToolButton* b : {palette.layerPointerButton(), palette.selectionButton(), palette.cropButton(),
                               palette.retouchButton(), palette.liquifyButton(), palette.pointColorButton(),
                               palette.maskBrushButton()})
        EXPECT_TRUE(b->isEnabled());

    s.store->isBusy = true;
    // Busy is checked on the palette itself: disabling a Qt widget disables its children too, so
    // the buttons need no check of their own.
    EXPECT_FALSE(palette.isEnabled());
    s.store->isBusy = false;
    EXPECT_TRUE(palette.isEnabled());

    // Without a layer the palette stays enabled and the buttons are switched off one by one, which
    // is what lets the text button stay usable.
    s.store->selectedLayer = std::nullopt;
    for (PhotoToolButton* b : {palette.layerPointerButton(), palette.selectionButton(), palette.cropButton(),
                               palette.retouchButton(), palette.liquifyButton(), palette.pointColorButton(),
                               palette.maskBrushButton()})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(palette.textButton()->isEnabled()) << "a text is added without a selected layer";
}

TEST(PhotoToolPaletteView, TheMaskBrushOpensTheMasksTabAndDrawsIntoANewMask) {
    PaletteStore s;
    PhotoToolPaletteView palette(s.store);
    // Liquify is turned on first so that the mask brush has another mode to end.
    palette.liquifyButton()->click();
    palette.maskBrushButton()->click();
    EXPECT_EQ(*s.store->inspectorTab, "마스크");
    EXPECT_TRUE(*s.store->maskEditingEnabled);
    EXPECT_FALSE(*s.store->liquifyEnabled) << "one canvas mode at a time";
    EXPECT_TRUE(palette.maskBrushButton()->isActive());
    EXPECT_FALSE(palette.liquifyButton()->isActive());
    // An assertion, because the next line dereferences the mask. The test adds none itself; the
    // click on the brush has to create it.
    ASSERT_TRUE(s.store->selectedLayerMask());
    EXPECT_EQ(s.store->selectedLayerMask()->name.str(), "마스크 1");
    EXPECT_EQ(*s.store->maskTool, MaskTool::brush);
}

TEST(PhotoToolPaletteView, CropAndTheSelectionToolEndEachOther) {
    PaletteStore s;
    PhotoToolPaletteView palette(s.store);
    palette.selectionButton()->click();
    // Set beforehand so that the crop click has a comparison to switch off.
    s.store->compareOriginal = true;
    palette.cropButton()->click();
    EXPECT_EQ(*s.store->inspectorTab, "자르기");
    EXPECT_FALSE(*s.store->compareOriginal) << "crop shows the photo itself";
    EXPECT_TRUE(s.store->isPhotoCropActive());
    EXPECT_TRUE(palette.cropButton()->isActive());
    // The tool is optional; empty means that no selection tool is active.
    EXPECT_FALSE(s.store->photoSelection->tool) << "one canvas mode at a time";
    EXPECT_FALSE(palette.selectionButton()->isActive());

    palette.selectionButton()->click();
    EXPECT_FALSE(s.store->isPhotoCropActive()) << "choosing a selection tool leaves crop mode";
    EXPECT_FALSE(palette.cropButton()->isActive());
    EXPECT_TRUE(palette.selectionButton()->isActive());

    // Point colour picks for the photo's own colour settings from the colour tab.
    palette.pointColorButton()->click();
    EXPECT_EQ(*s.store->inspectorTab, "색상");
    EXPECT_TRUE(s.store->isColorSamplingActive());
    EXPECT_TRUE(palette.pointColorButton()->isActive());
    EXPECT_FALSE(palette.selectionButton()->isActive());
}

TEST(PhotoToolPaletteView, LiquifyEndsTheSelectionToolAndTheHeldSelectionShowsItsCommands) {
    PaletteStore s;
    PhotoToolPaletteView palette(s.store);
    // Qt reports a child as visible only once its window is shown, so the visibility checks below
    // depend on this.
    palette.show();
    EXPECT_FALSE(palette.selectionCommands()->isVisible());
    s.holdRectangle();
    EXPECT_TRUE(palette.selectionCommands()->isVisible());
    // Only the start of the tip is compared; what follows the separator is left open.
    EXPECT_TRUE(palette.toLayerButton()->toolTip().startsWith(QStringLiteral("선택을 새 레이어로 · ")));
    EXPECT_NE(actionTitled(opened(palette.selectionButton()), QStringLiteral("선택 반전")), nullptr)
        << "the long-press menu carries the commands";

    palette.liquifyButton()->click();
    EXPECT_TRUE(*s.store->liquifyEnabled);
    EXPECT_TRUE(palette.liquifyButton()->isActive());
    EXPECT_EQ(*s.store->inspectorTab, "유동화");
    EXPECT_FALSE(s.store->photoSelection->tool) << "one canvas mode at a time";
    EXPECT_FALSE(palette.selectionButton()->isActive());
    // The tool and the held selection are separate state: liquify clears the first and keeps the
    // second, so the commands must remain reachable.
    EXPECT_TRUE(palette.selectionCommands()->isVisible()) << "the held selection stays";

    QMenu& commands = opened(palette.commandsButton());
    actionTitled(commands, QStringLiteral("선택 반전"))->trigger();
    EXPECT_TRUE(s.store->photoSelection->inverted);
    // The menu is opened anew, because the inversion just made changed the state it is filled
    // from.
    actionTitled(opened(palette.commandsButton()), QStringLiteral("선택 해제"))->trigger();
    EXPECT_FALSE(palette.selectionCommands()->isVisible());
}

// The overlay drawn on a 200 × 100 grey picture at (10, 10) of a 220 × 120 image.
QImage paintOverlay(const PhotoSelectionOverlay& overlay) {
    // The plain grey ground makes the test simple: a pixel that is no longer grey has been painted
    // by the overlay.
    QImage image(220, 120, QImage::Format_ARGB32);
    image.fill(QColor(128, 128, 128));
    QPainter p(&image);
    overlay.paint(p);
    return image;
}

TEST(PhotoSelectionOverlay, OutlinesTheShapeTheInvertedBorderAndThePolygonBeingDrawn) {
    PhotoSelectionOverlay overlay;
    // A layer of 400 × 200 shown at 200 × 100 is drawn at half size, offset by (10, 10).
    overlay.geometry = MaskCanvasGeometry{400, 200, Rect{0, 0, 400, 200}};
    overlay.image = QRectF(10, 10, 200, 100);
    const QColor grey(128, 128, 128);
    overlay.state.component = PhotoSelectionState::shapeComponent(PhotoSelectionTool::rectangle, {0.25, 0.25}, {0.75, 0.75});
    // Horizontally 10 + 0.25 × 200 = 60 and 10 + 0.75 × 200 = 160; vertically 10 + 0.25 × 100 = 35
    // and 10 + 0.75 × 100 = 85. That gives a box of 100 × 50, and since it is centred, turning the
    // y axis over leaves the same numbers.
    EXPECT_EQ(overlay.shapePath().boundingRect(), QRectF(60, 35, 100, 50)) << "y grows upwards in the layer";
    QImage shown = paintOverlay(overlay);
    // The three samples lie on the box's left edge, at its centre and on the picture's left
    // border.
    EXPECT_NE(QColor(shown.pixel(60, 60)), grey);
    EXPECT_EQ(QColor(shown.pixel(110, 60)), grey) << "the inside is left alone";
    EXPECT_EQ(QColor(shown.pixel(10, 60)), grey);

    overlay.state.inverted = true;
    shown = paintOverlay(overlay);
    EXPECT_NE(QColor(shown.pixel(10, 60)), grey) << "the picture's border marches too";

    overlay.state.component = PhotoSelectionState::shapeComponent(PhotoSelectionTool::ellipse, {0.25, 0.25}, {0.75, 0.75});
    shown = paintOverlay(overlay);
    // One pixel inside the box's corner at (60, 35). The state is still inverted here, but the
    // picture's border runs well away from this point.
    EXPECT_EQ(QColor(shown.pixel(61, 36)), grey) << "an ellipse leaves its box's corners";

    PhotoSelectionOverlay drawing;
    drawing.geometry = overlay.geometry;
    drawing.image = overlay.image;
    // Two vertices of an unfinished polygon, which land at (30, 60) and (110, 60) in the image.
    drawing.state.polygon = {{0.1, 0.5}, {0.5, 0.5}};
    drawing.hover = QPointF(110, 100);
    shown = paintOverlay(drawing);
    EXPECT_EQ(QColor(shown.pixel(30, 60)), QColor(Qt::white)) << "a vertex handle";
    // The pointer is straight below the last vertex, at (110, 100), so the band between them
    // passes through (110, 80).
    EXPECT_NE(QColor(shown.pixel(110, 80)), grey) << "the rubber band to the pointer";
}

}  // namespace
}  // namespace kavri::test
