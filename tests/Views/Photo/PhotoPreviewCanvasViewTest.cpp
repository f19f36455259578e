/*
 * Drives a real photo canvas widget with synthetic mouse events, menu actions and direct store
 * changes, then checks the store, the viewport and pixels grabbed from the widget. The tests built
 * on CanvasStore publish one-colour pictures themselves, while one test sets up its own store and
 * has it render a wide image file. The view, the store and the viewport controller are shared
 * state: a drag on the canvas ends up as project data and an undo step, and a store change shows
 * up in the widget. Delayed work runs on a queue whose clock the tests advance, so it must be
 * pumped before such results are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "Views/Color/ColorSamplingStripView.hpp"
#include "Views/Photo/CanvasImageView.hpp"
#include "Photo/PhotoBackdropState.hpp"
#include "Views/Photo/PhotoPreviewCanvasView.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Store/PhotoPreviewImage.hpp"
#include "Store/StoreImageServices.hpp"
#include "Store/StudioStore.hpp"
#include "SinglePhotoStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// The application's editor service, with a frequency band on show while the mode is not composite.
struct BandEditor : StoreApplicationEditorService {
    // Called with the store as it is at that moment, so the answer follows both the mode and the
    // selection without any state kept here.
    std::optional<FrequencyPreviewRequest> frequencyPreviewRequest(const StudioStore& store) override {
        // With no selected layer there is no id to put in the request, so this check must come
        // before the double dereference below.
        if (*store.frequencyPreviewMode == FrequencyPreviewMode::composite || !store.selectedLayer->has_value())
            return std::nullopt;
        // The first star reads the store's field, the second unwraps the optional layer id that
        // was just checked.
        return FrequencyPreviewRequest{**store.selectedLayer, *store.frequencyPreviewMode, 0.02};
    }
};

// An application window's store (its own layer geometry) with one 400 × 200 photo layer on a
// 400 × 200 canvas, selected; nothing renders, the test hands the canvas its pictures.
struct CanvasStore : SinglePhotoStore {
    // The band service is handed to the base store at construction, so it is in place before any
    // view exists.
    CanvasStore() : SinglePhotoStore(std::make_shared<BandEditor>()) {}

    // A picture of one colour, as the preview renderer would hand it over.
    void present(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // A new object is made for each call and published as a pointer to const, so a picture
        // already held by the view is never changed underneath it.
        auto picture = std::make_shared<PhotoPreviewImage>();
        // 40 × 20 keeps the 2:1 shape of the 400 × 200 photo at a tenth of its size. As every
        // pixel has the same colour, scaling it up to the canvas cannot alter the colour the tests
        // read back.
        picture->bitmap.width = 40;
        picture->bitmap.height = 20;
        picture->bitmap.data.resize(40 * 20 * 4);
        // Four bytes per pixel, in the order red, green, blue, alpha; 40 × 20 pixels make 3200
        // bytes, and 255 makes each pixel opaque.
        for (std::size_t i = 0; i < picture->bitmap.data.size(); i += 4) {
            picture->bitmap.data[i] = r;
            picture->bitmap.data[i + 1] = g;
            picture->bitmap.data[i + 2] = b;
            picture->bitmap.data[i + 3] = 255;
        }
        store->photoPreviewImage = std::shared_ptr<const PhotoPreviewImage>(picture);
    }
    // Counts the image workspace's history alone. Tests take the count after their setup and
    // compare with it, because the setup may leave steps of its own.
    std::size_t undoSteps() { return store->workspaceHistory.undo[Workspace::image].size(); }
    // The canvas shown at 436 × 236 points, which fits the photo at 400 × 200 from (18, 18).
    std::unique_ptr<PhotoPreviewCanvasView> showCanvas() {
        // The view works on the fixture's own store and viewport, so both sides see the same
        // state. Tests declare the fixture before the view, which destroys the view first.
        auto view = std::make_unique<PhotoPreviewCanvasView>(store, viewport);
        view->resize(436, 236);
        // Must be shown, not just built: isVisible() is false for a child of a window that is not
        // on show, and many checks depend on it.
        view->show();
        return view;
    }
    // Kept here as well as in the view, so a test can set the zoom or read the requested
    // resolution without going through the widget.
    std::shared_ptr<CanvasViewportController> viewport = std::make_shared<CanvasViewportController>();
};

// Delivers one left-button event at a point in the target's own coordinates. `buttons` is the
// state once the event has happened, so it is the left button for a press or a drag and none for a
// release.
void sendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent() handles the event before it returns, which lets a test check the store on the
    // very next line.
    QApplication::sendEvent(target, &event);
}

TEST(PhotoPreviewCanvasView, ShowsTheRenderedPhotoFittedInTheCanvas) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    PhotoPreviewCanvasView& view = *canvasView;
    // Before any picture exists the placeholder is shown; a running render then hides it in favour
    // of the indicator, and the first picture brings up the canvas image.
    EXPECT_TRUE(view.importPlaceholder()->isVisible());
    EXPECT_EQ(view.importButton()->text(), QStringLiteral("가져오기…"));
    s.store->isRendering = true;
    EXPECT_TRUE(view.renderingIndicator()->isVisible());
    EXPECT_FALSE(view.importPlaceholder()->isVisible());

    s.present(200, 30, 20);
    ASSERT_TRUE(view.canvasImage()->isVisible());
    // 436 − 2 × 18 = 400 and 236 − 2 × 18 = 200, so the photo fits exactly with an 18-point margin
    // on every side. The mouse and pixel positions in the tests that follow rest on this
    // rectangle.
    EXPECT_EQ(view.canvasImage()->fittedImageRect(), QRectF(18, 18, 400, 200));
    // grab() returns device pixels, so reading them at widget coordinates assumes a device pixel
    // ratio of 1.
    QImage shown = view.grab().toImage();
    // (218, 118) is the centre of the photo: 18 + 400 / 2 and 18 + 200 / 2.
    EXPECT_EQ(QColor(shown.pixel(218, 118)), QColor(200, 30, 20));
    EXPECT_NE(QColor(shown.pixel(6, 6)), QColor(200, 30, 20));  // the margin around the photo

    // A newly published render replaces the picture on show.
    s.present(20, 40, 220);
    shown = view.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(218, 118)), QColor(20, 40, 220));
}

TEST(PhotoPreviewCanvasView, ALiquifyDragOnTheCanvasCommitsOneUndoStep) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    PhotoPreviewCanvasView& view = *canvasView;
    s.present(120, 120, 120);
    s.store->liquifyEnabled = true;
    // Queued work is finished first, so the undo count and the cursor read below belong to a
    // settled state.
    s.queue->runUntilIdle();
    const std::size_t before = s.undoSteps();

    QWidget* canvas = view.canvasImage();
    EXPECT_FALSE(canvas->cursor().pixmap().isNull());  // the brush's own pointer
    // A press and two moves give two strokes, one for each stretch between neighbouring positions;
    // the release at the last position adds none.
    sendMouse(canvas, QEvent::MouseButtonPress, {118, 118}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, {158, 118}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, {198, 98}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, {198, 98}, Qt::NoButton);

    // The reference is not used after the undo below, which changes the layer; the strokes are
    // then read through a new lookup.
    const CowList<LiquifyStroke>& strokes = s.store->selectedImageLayer()->strokes;
    ASSERT_EQ(strokes.size(), 2u);
    // Points are fractions of the photo: (118 − 18) / 400 = 0.25.
    EXPECT_DOUBLE_EQ(strokes[0].from.x, 0.25);
    // y counts upwards from the photo's bottom edge: (98 − 18) / 200 = 0.4 from the top, which is
    // stored as 0.6.
    EXPECT_DOUBLE_EQ(strokes[1].to.y, 0.6);
    EXPECT_FALSE(s.store->editing);
    EXPECT_EQ(s.undoSteps(), before + 1);
    // The argument false takes the last step back rather than repeating it. Both strokes go
    // together, which shows that the whole drag was a single step.
    s.store->applyUndoRedo(false);
    EXPECT_TRUE(s.store->selectedImageLayer()->strokes.empty());
}

TEST(PhotoPreviewCanvasView, AMaskPinIsDrawnAndDraggingItMovesItsShapeInOneUndoStep) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    MaskComponent brush;
    brush.points = {{0.1, 0.1}};
    MaskComponent radial;
    radial.tool = MaskTool::radial;
    radial.hardness = 1;
    // The first point is the centre and carries the pin; a drag on the pin must move the second
    // point by the same amount, or the shape would change size.
    radial.points = {{0.5, 0.5}, {0.6, 0.7}};
    LayerMask mask;
    mask.components = {brush, radial};
    // The mask goes in as a project edit, before the undo count is taken, so it is not mistaken
    // for a step of the drag. The copies in the project keep the ids of the local objects, which
    // is why those ids can be used for selecting below.
    s.store->applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(0).masks = std::vector<LayerMask>{mask}; });
    s.store->showInspectorTab("마스크");
    s.store->selectMask(mask.id);
    // The other component is selected on purpose, so the press on the radial's pin has to change
    // the selection before it can drag.
    s.store->selectMaskComponent(brush.id);
    s.queue->runUntilIdle();
    const std::size_t before = s.undoSteps();

    QWidget* canvas = canvasView->canvasImage();
    // The radial's pin sits at its centre, (218, 118) on the canvas: white inside its dark ring.
    const QImage shown = canvas->grab().toImage();
    // Four points to the right of the centre is still inside the pin, while the next check at 22
    // points is beyond it.
    EXPECT_EQ(QColor(shown.pixel(222, 118)), QColor(Qt::white));
    EXPECT_NE(QColor(shown.pixel(240, 118)), QColor(Qt::white)) << "the photo around it";

    // Pressing it selects the radial (which changes the mask tool) without ending the press.
    sendMouse(canvas, QEvent::MouseButtonPress, {218, 118}, Qt::LeftButton);
    // The moves add up to 40 points, which is 40 / 400 = 0.1 of the photo's width. Both x values
    // therefore grow by 0.1, from 0.5 to 0.6 and from 0.6 to 0.7.
    sendMouse(canvas, QEvent::MouseMove, {238, 118}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, {258, 118}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, {258, 118}, Qt::NoButton);
    EXPECT_EQ(*s.store->selectedMaskComponent, radial.id);
    // Index 1 is the radial, as the brush was put first; it is copied, so the checks do not depend
    // on the project staying as it is.
    const MaskComponent moved = s.store->selectedImageLayer()->masks->at(0).components.at(1);
    EXPECT_NEAR(moved.points[0].x, 0.6, 1e-9);
    EXPECT_NEAR(moved.points[1].x, 0.7, 1e-9);
    EXPECT_EQ(s.undoSteps(), before + 1);
    EXPECT_FALSE(s.store->editing);
}

TEST(PhotoPreviewCanvasView, TheMaskBrushIsThePointerWhileItDraws) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    QWidget* canvas = canvasView->canvasImage();
    // The radius is a fraction of the photo's shown height: 0.1 × 200 = 20 points.
    s.store->maskBrushRadius = 0.1;
    s.store->showInspectorTab("마스크");
    s.store->activateMaskTool(MaskTool::brush, MaskOperation::add, false);
    s.queue->runUntilIdle();
    const QPixmap brush = canvas->cursor().pixmap();
    ASSERT_FALSE(brush.isNull());
    // Measured in device-independent units, so a high-density pixmap gives the same width. The
    // tolerance of 6 around 44 leaves room for the outline and padding.
    EXPECT_NEAR(brush.deviceIndependentSize().width(), 2 * 20 + 4, 6) << "a circle of the 20-point radius";
    // The pointer changes back at once, without the queue being run.
    s.store->setMaskEditingEnabled(false);
    EXPECT_TRUE(canvas->cursor().pixmap().isNull());
}

TEST(PhotoPreviewCanvasView, ChangingTheBrushModeUnderAPressEndsItWithWhatWasPainted) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    s.store->liquifyEnabled = true;
    const std::size_t before = s.undoSteps();
    QWidget* canvas = canvasView->canvasImage();
    sendMouse(canvas, QEvent::MouseButtonPress, {118, 118}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, {158, 118}, Qt::LeftButton);
    // Set while the button is still down. The view closes the gesture during this assignment,
    // keeping the stretch from 118 to 158 as one finished step.
    s.store->liquifyMode = LiquifyMode::pinch;
    EXPECT_FALSE(s.store->editing);
    EXPECT_EQ(s.undoSteps(), before + 1);
    // The rest of the physical drag still arrives, but with the gesture closed it must add neither
    // a stroke nor another undo step.
    sendMouse(canvas, QEvent::MouseMove, {198, 118}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, {198, 118}, Qt::NoButton);
    EXPECT_EQ(s.store->selectedImageLayer()->strokes.size(), 1u);
    EXPECT_EQ(s.undoSteps(), before + 1);
}

TEST(PhotoPreviewCanvasView, StripsAboveThePhotoOfferTheWayBackToThePlainPicture) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    EXPECT_FALSE(canvasView->samplingStrip()->isVisible());
    EXPECT_FALSE(canvasView->frequencyBar()->isVisible());
    // With both strips hidden the canvas image starts at the very top of the view; this is the
    // position it has to return to after each strip.
    EXPECT_EQ(canvasView->canvasImage()->geometry().top(), 0);

    // The sampling strip says what the picture is and ends it, whether colours are picked or a
    // point colour's range is shown.
    struct Case {
        const char* why;
        std::function<void()> start;
        QString text;
    };
    // The cases run one after another on the same store, so each must be ended completely before
    // the next one starts.
    for (const Case& c : {Case{"picking a point colour", [&] { s.store->beginPointColorSampling(ColorAdjustmentTarget::global()); },
                               QStringLiteral("사진에서 색상 선택 · 보정 전 입력")},
                          Case{"a point colour's range",
                               [&] { s.store->pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()}; },
                               QStringLiteral("색상 범위 미리보기")}}) {
        SCOPED_TRACE(c.why);
        c.start();
        ColorSamplingStripView* strip = canvasView->samplingStrip();
        ASSERT_TRUE(strip->isVisible());
        EXPECT_EQ(strip->textLabel()->text(), c.text);
        EXPECT_EQ(strip->endButton()->shortcut(), QKeySequence(Qt::Key_Escape));
        // QRect::bottom() is the last row inside the rectangle, so one more is the first row below
        // the strip: the canvas moves down to make room instead of being covered.
        EXPECT_EQ(canvasView->canvasImage()->geometry().top(), strip->geometry().bottom() + 1);
        canvasView->samplingEndButton()->click();
        // Both states are checked in both cases, because the one button has to end whichever of
        // them is on.
        EXPECT_FALSE(s.store->isColorSamplingActive());
        EXPECT_FALSE(s.store->pointRangePreview->has_value());
        EXPECT_FALSE(strip->isVisible());
        EXPECT_EQ(canvasView->canvasImage()->geometry().top(), 0);
    }

    // Assigning the field directly is enough to bring up the bar; the button below must then put
    // the same field back to composite.
    s.store->frequencyPreviewMode = FrequencyPreviewMode::texture;
    ASSERT_TRUE(canvasView->frequencyBar()->isVisible());
    EXPECT_EQ(canvasView->frequencyBandLabel()->text(), QStringLiteral("질감"));
    EXPECT_EQ(canvasView->compositeButton()->text(), QStringLiteral("합성 보기"));
    canvasView->compositeButton()->click();
    EXPECT_EQ(*s.store->frequencyPreviewMode, FrequencyPreviewMode::composite);
    EXPECT_FALSE(canvasView->frequencyBar()->isVisible());
}

// "합성 보기" returns to the plain picture as choosing the composite view anywhere does: the open
// gesture, the colour picking and the range preview end with the band.
TEST(PhotoPreviewCanvasView, TheCompositeButtonEndsTheGestureThePickingAndTheRangePreviewWithTheBand) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    s.store->selectFrequencyPreviewMode(FrequencyPreviewMode::tone);
    ASSERT_TRUE(canvasView->frequencyBar()->isVisible());
    // Opens a gesture with no mouse involved, so that the button press finds one still running.
    s.store->beginEditing();
    s.store->pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()};
    s.store->beginPointColorSampling(ColorAdjustmentTarget::global());
    ASSERT_TRUE(s.store->editing);
    // One of the two being on is enough as a starting point; after the click neither may be left.
    ASSERT_TRUE(s.store->isColorSamplingActive() || s.store->pointRangePreview->has_value());
    // Sends a real press and release to the button, unlike click(), so the mouse path to the
    // command is covered too.
    QTest::mouseClick(canvasView->compositeButton(), Qt::LeftButton);
    EXPECT_EQ(*s.store->frequencyPreviewMode, FrequencyPreviewMode::composite);
    EXPECT_FALSE(s.store->editing) << "the gesture is closed";
    EXPECT_FALSE(s.store->isColorSamplingActive());
    EXPECT_FALSE(s.store->pointRangePreview->has_value());
    EXPECT_FALSE(canvasView->frequencyBar()->isVisible());
}

TEST(PhotoPreviewCanvasView, TheContextMenuFitsAndZoomsWithinTheZoomRange) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    // Lists the menu as text, marking disabled actions with " (off)". A separator has no text and
    // appears as an empty string, which still takes up an index.
    auto titles = [](QMenu& menu) {
        QStringList enabled;
        for (QAction* action : menu.actions()) enabled << action->text() + (action->isEnabled() ? "" : " (off)");
        return enabled;
    };
    // The image workspace's canvas command comes first, above a separator.
    std::unique_ptr<QMenu> menu(canvasView->canvasImage()->makeContextMenu(nullptr));
    EXPECT_EQ(titles(*menu), (QStringList{"사진 크기에 맞춤", "", "100%", "화면에 맞춤", "확대", "축소 (off)"}));
    // Index 4 is the zoom-in command, counting the separator as index 1. It doubles the zoom from
    // 1 to 2.
    menu->actions()[4]->trigger();
    EXPECT_EQ(*s.viewport->zoom, 2);

    // 16 is the upper end of the range, so zooming in is now disabled, just as zooming out was at
    // 1.
    s.viewport->setZoom(std::nullopt, 16);
    // The menu is made anew so that its enabled states match the changed zoom. reset() then
    // deletes the previous one.
    menu.reset(canvasView->canvasImage()->makeContextMenu(nullptr));
    EXPECT_EQ(titles(*menu), (QStringList{"사진 크기에 맞춤", "", "100%", "화면에 맞춤", "확대 (off)", "축소"}));
    // Zooming out halves 16 to 8, and the fit command after it goes straight back to 1.
    menu->actions()[5]->trigger();
    EXPECT_EQ(*s.viewport->zoom, 8);
    menu->actions()[3]->trigger();
    EXPECT_EQ(*s.viewport->zoom, 1);
}

TEST(PhotoPreviewCanvasView, OneHundredPercentShowsOneSourcePixelPerScreenPixelUntilTheZoomChanges) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    const std::optional<CanvasPixelReference> reference = s.store->canvasPixelReference();
    ASSERT_TRUE(reference && reference->isValid());
    std::unique_ptr<QMenu> menu(canvasView->canvasImage()->makeContextMenu(nullptr));
    QAction* hundred = menu->actions()[2];
    ASSERT_EQ(hundred->text(), QStringLiteral("100%"));
    ASSERT_TRUE(hundred->isEnabled());
    EXPECT_TRUE(hundred->toolTip().startsWith(QStringLiteral("원본 1픽셀 = 화면 1픽셀")));
    hundred->trigger();
    EXPECT_TRUE(*s.viewport->isActualPixels);
    // Worked out from the current image rectangle and screen density instead of being written as a
    // number, so the check holds on any display scale.
    const double expected = *reference->actualPixelsZoom(s.viewport->imageRect().width, canvasView->devicePixelRatioF());
    EXPECT_NEAR(*s.viewport->zoom, expected, 1e-9);
    // At this setting the preview is requested at the photo's own pixel dimension, so that no
    // scaled-down render is stretched to fill the screen.
    EXPECT_EQ(*s.viewport->requestedPreviewDimension, *reference->sourcePixelDimension());

    // A new layout keeps the mode and its magnification; a zoom command leaves it.
    canvasView->resize(canvasView->width() + 40, canvasView->height());
    // Lets pending resize and layout events through before the viewport is read again.
    QApplication::processEvents();
    EXPECT_TRUE(*s.viewport->isActualPixels);
    // The expected zoom is computed anew from the rectangle after the resize; the earlier value
    // belongs to the old layout.
    EXPECT_NEAR(*s.viewport->zoom, *reference->actualPixelsZoom(s.viewport->imageRect().width, canvasView->devicePixelRatioF()), 1e-9);
    s.viewport->fitToView();
    EXPECT_FALSE(*s.viewport->isActualPixels);
    EXPECT_EQ(*s.viewport->zoom, 1);
}

TEST(PhotoPreviewCanvasView, TheContextMenuFitsTheImageCanvasToTheCroppedPhoto) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.store->setPhotoCrop(ImageCrop{0.25, 0, 0.5, 0.5, std::nullopt});
    // Counted after the crop, so the crop's own step is left out and only the canvas change is
    // measured.
    const std::size_t before = s.undoSteps();
    std::unique_ptr<QMenu> menu(canvasView->canvasImage()->makeContextMenu(nullptr));
    QAction* fit = menu->actions()[0];
    EXPECT_EQ(fit->toolTip(), QStringLiteral("이미지 캔버스를 선택한 사진의 자르기 후 크기로 변경"));
    ASSERT_TRUE(fit->isEnabled());
    fit->trigger();
    // The crop keeps half of each side: 400 × 0.5 = 200 and 200 × 0.5 = 100.
    EXPECT_EQ(s.store->project->imageCanvas, (ImageCanvas{200, 100}));
    EXPECT_EQ(s.undoSteps(), before + 1);

    s.store->isBusy = true;
    menu.reset(canvasView->canvasImage()->makeContextMenu(nullptr));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    // Cleared before the workspace changes, so the missing section below is due to the raw
    // workspace and not to the busy state.
    s.store->isBusy = false;
    s.store->switchWorkspace(Workspace::raw);
    menu.reset(canvasView->canvasImage()->makeContextMenu(nullptr));
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("100%")) << "no canvas section in raw";
}

TEST(PhotoPreviewCanvasView, ACropDragOnTheCanvasIsOneUndoStepUnderItsFrame) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    s.store->inspectorTab = std::string("자르기");
    ASSERT_TRUE(s.store->isPhotoCropActive());
    const std::size_t before = s.undoSteps();

    // The photo's top left corner is at (18, 18); pulling it to a quarter of the photo.
    QWidget* canvas = canvasView->canvasImage();
    // The total pull is 100 points right and 50 down: 100 / 400 = 0.25 and 50 / 200 = 0.25. The
    // opposite corner stays put, leaving 0.75 of each side. Unlike mask and stroke points, a
    // crop's y counts down from the top.
    sendMouse(canvas, QEvent::MouseButtonPress, {18, 18}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, {68, 43}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, {118, 68}, Qt::LeftButton);
    // The gesture stays open across the moves, so they are gathered into one step that is complete
    // at the release.
    EXPECT_TRUE(s.store->editing);
    sendMouse(canvas, QEvent::MouseButtonRelease, {118, 68}, Qt::NoButton);

    const std::optional<ImageCrop>& crop = s.store->selectedImageLayer()->crop;
    ASSERT_TRUE(crop);
    EXPECT_DOUBLE_EQ(crop->x, 0.25);
    EXPECT_DOUBLE_EQ(crop->y, 0.25);
    EXPECT_DOUBLE_EQ(crop->width, 0.75);
    EXPECT_DOUBLE_EQ(crop->height, 0.75);
    EXPECT_FALSE(s.store->editing);
    EXPECT_EQ(s.undoSteps(), before + 1);

    // Outside the frame the photo is darkened; inside it is as rendered; the corner squares are white.
    const QImage shown = canvasView->grab().toImage();
    // (40, 40) lies left of and above the new corner at (118, 68), so it is cropped away; its red
    // must fall well below the picture's 120.
    EXPECT_LT(QColor(shown.pixel(40, 40)).red(), 70);
    EXPECT_EQ(QColor(shown.pixel(260, 140)), QColor(120, 120, 120));
    // The last pixel of the photo, 18 + 400 − 1 and 18 + 200 − 1, where the frame's unmoved corner
    // has its square.
    EXPECT_EQ(QColor(shown.pixel(417, 217)), QColor(Qt::white));

    s.store->applyUndoRedo(false);
    EXPECT_FALSE(s.store->selectedImageLayer()->crop);
}

TEST(PhotoPreviewCanvasView, TurningABrushOnLeavesTheHandTool) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    // Only the change from off to on gives up the navigation tool. Writing the value a brush
    // switch already has must not take the hand or zoom tool away.
    s.store->canvasNavigationTool = CanvasNavigationTool::hand;
    s.store->liquifyEnabled = false;  // staying off changes nothing
    EXPECT_EQ(*s.store->canvasNavigationTool, CanvasNavigationTool::hand);
    s.store->retouchEnabled = true;
    EXPECT_EQ(*s.store->canvasNavigationTool, CanvasNavigationTool::edit);
    s.store->canvasNavigationTool = CanvasNavigationTool::zoom;
    s.store->retouchEnabled = true;  // already on
    EXPECT_EQ(*s.store->canvasNavigationTool, CanvasNavigationTool::zoom);
}

TEST(PhotoPreviewCanvasView, HandsOnlyTheSettledResolutionToTheStore) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    // Long enough for the first hand-off, so the store and the viewport agree before the zoom
    // changes start.
    s.queue->advance(1);
    EXPECT_EQ(*s.store->previewMaxDimension, *s.viewport->requestedPreviewDimension);

    s.viewport->setZoom(std::nullopt, 2);
    s.queue->advance(0.1);
    // A second change before the first has been handed over starts the wait again.
    s.viewport->setZoom(std::nullopt, 3);
    const int settled = *s.viewport->requestedPreviewDimension;
    // 0.17 after the second change, yet 0.27 after the first: a wait that was not restarted would
    // already have passed the new value on. Another 0.02 completes it, so the delay lies between
    // 0.17 and 0.19.
    s.queue->advance(0.17);
    EXPECT_NE(*s.store->previewMaxDimension, settled);
    s.queue->advance(0.02);
    EXPECT_EQ(*s.store->previewMaxDimension, settled);

    s.store->switchWorkspace(Workspace::video);  // timeline workspaces keep their cap
    s.viewport->setZoom(std::nullopt, 1);
    // Far longer than the delay, so a hand-off for this zoom would have happened by now.
    s.queue->advance(1);
    EXPECT_EQ(*s.store->previewMaxDimension, settled);
}

// "100%" on a photo wider than the largest fitted preview (8192 pixels): the store renders the
// photo at its own width, one source pixel per preview pixel.
TEST(PhotoPreviewCanvasView, OneHundredPercentRendersAWidePhotoAtItsOwnWidth) {
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    // Declared before the store, which is given a plain pointer to it, so it is destroyed after
    // the store.
    MemoryUserDefaults defaults;
    StudioStore::Options options;
    // The application's own services are needed here because the test checks pixels that were
    // really rendered.
    options.services = StudioStore::applicationServices();
    options.defaults = &defaults;
    // Recovery data goes to the temporary folder and no earlier session is loaded, so the test
    // neither reads nor leaves state outside it.
    options.recoveryDirectory = folder / "Recovery";
    options.restoresLastSession = false;
    auto store = std::make_shared<StudioStore>(std::move(options));
    constexpr int kWidth = 10000, kHeight = 1500;
    const std::string path = (folder / "panorama.png").string();
    imaging::ImageWriteOptions png;
    png.format = imaging::ImageFileFormat::png;
    imaging::writeImage(imaging::testing::makeImage(kWidth, kHeight, [](int i, int) {
                            // Red alternates between 0 and 1 from one column to the next. Any
                            // scaling down blends neighbours towards the same value, which makes
                            // lost resolution visible in two adjacent pixels.
                            return imaging::Color{float(i % 2), 0.3f, 0.5f, 1};  // one-pixel columns
                        }),
                        imaging::ImageContext(), path, png);
    MediaAsset photo;
    photo.kind = MediaKind::image;
    photo.name = Text("panorama.png");
    photo.path = Text(path);
    photo.width = kWidth;
    photo.height = kHeight;
    StudioProject p;
    p.workspace = Workspace::image;
    p.canvasWidth = kWidth;
    p.canvasHeight = kHeight;
    ImageLayer layer;
    layer.assetID = photo.id;
    layer.name = "파노라마";
    p.assets = {photo};
    p.layers = {layer};
    store->project = p;
    store->selectedLayer = layer.id;
    store->showingHome = false;

    auto viewport = std::make_shared<CanvasViewportController>();
    PhotoPreviewCanvasView view(store, viewport);
    // Without 18-point margins the space is 1200 × 200, and a photo of 10000 × 1500 fits it at
    // 1200 × 180, far below its own width.
    view.resize(1236, 236);
    view.show();
    // Pumps the queue until a picture is there and no render is running. It returns nothing
    // because the ASSERT macros need that, and they leave only this lambda.
    auto settle = [&] {
        // Has to come first: once an older picture exists, only isRendering keeps the loop going,
        // so the new render must have begun before the loop looks at it.
        queue->advance(1);  // the resolution hand-off
        for (int rounds = 0; rounds < 200 && (*store->isRendering || !*store->photoPreviewImage); ++rounds) {
            queue->runUntilIdle();
            // Waits for a background render to post its result. If nothing arrives in time the
            // loop stops and the assertions below report it; the limit of 200 rounds stops it from
            // running forever.
            if (*store->isRendering && !queue->waitForWork(60)) break;
        }
        queue->runUntilIdle();
        ASSERT_FALSE(*store->isRendering);
        ASSERT_TRUE(*store->photoPreviewImage);
    };
    store->refreshPreview();
    settle();
    EXPECT_LT((*store->photoPreviewImage)->bitmap.width, kWidth) << "fitted, the photo is shown smaller";

    std::unique_ptr<QMenu> menu(view.canvasImage()->makeContextMenu(nullptr));
    QAction* hundred = menu->actions()[2];
    ASSERT_EQ(hundred->text(), QStringLiteral("100%"));
    hundred->trigger();
    // The menu changes the viewport, and the view passes the mode on to the store, which is what
    // the render goes by.
    EXPECT_TRUE(*store->photoActualPixels);
    settle();
    EXPECT_FALSE(store->error->has_value());
    const imaging::Bitmap& shown = (*store->photoPreviewImage)->bitmap;
    EXPECT_EQ(shown.width, kWidth);
    EXPECT_EQ(shown.height, kHeight);
    // Bytes 0 and 4 are the red values of the first two pixels of the top row, as each pixel takes
    // four bytes.
    EXPECT_GT(std::abs(int(shown.data[0]) - int(shown.data[4])), 100) << "neighbouring columns stay apart";

    viewport->fitToView();
    EXPECT_FALSE(*store->photoActualPixels);
}

void setBackdrop(StudioStore& store, PhotoBackdropMode mode, double red = 0.2, double green = 0.2, double blue = 0.2) {
    // Replaces all settings in a single assignment, so mode and colour change together.
    store.photoBackdrop->settings = PhotoBackdropSettings{mode, red, green, blue, true};
}

// Lets the board's delay pass and its render come back.
void finishBoard(CanvasStore& s) {
    s.queue->advance(PhotoBackdropState::kBoardDelay);
    // Grey and colour modes leave nothing pending, so the helper returns without waiting and can
    // be used for every mode alike.
    if (s.store->photoBackdrop->isBoardPending()) {
        ASSERT_TRUE(s.queue->waitForWork());
        s.queue->runUntilIdle();
    }
}

void expectNear(QColor actual, QColor expected) {
    // Each channel may differ by 2 to allow for rounding in colour conversion; alpha is not
    // compared.
    EXPECT_LE(std::abs(actual.red() - expected.red()), 2) << actual.name().toStdString();
    EXPECT_LE(std::abs(actual.green() - expected.green()), 2) << actual.name().toStdString();
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), 2) << actual.name().toStdString();
}

TEST(PhotoPreviewCanvasView, ThePhotoStandsOnTheChosenBackdrop) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> view = s.showCanvas();
    s.present(200, 30, 20);
    struct Case {
        const char* name;
        PhotoBackdropMode mode;
        double red, green, blue;
        QColor around;
    };
    // The grey case passes 0.9 to show that the chosen colour is ignored there: 18% linear light
    // is about 0.461 in sRGB, which is 118 or 0x76. The chosen colour is scaled by 255, so 0.2,
    // 0.4 and 0.6 give 51, 102 and 153. A board made from a one-colour photo has that same colour.
    for (const Case& c : {Case{"18% grey", PhotoBackdropMode::gray, 0.9, 0.9, 0.9, QColor(0x76, 0x76, 0x76)},
                          Case{"chosen colour", PhotoBackdropMode::color, 0.2, 0.4, 0.6, QColor(51, 102, 153)},
                          Case{"board of the photo", PhotoBackdropMode::board, 0.2, 0.4, 0.6, QColor(200, 30, 20)}}) {
        SCOPED_TRACE(c.name);
        setBackdrop(*s.store, c.mode, c.red, c.green, c.blue);
        finishBoard(s);
        const QImage shown = view->grab().toImage();
        // All three points lie outside the photo, which spans 18 to 418 across and 18 to 218 down:
        // one near each of two opposite corners and one above the middle.
        for (QPoint margin : {QPoint(6, 6), QPoint(430, 230), QPoint(218, 8)}) expectNear(shown.pixel(margin), c.around);
        EXPECT_EQ(QColor(shown.pixel(218, 118)), QColor(200, 30, 20)) << "the photo itself is unchanged";
    }
}

TEST(PhotoPreviewCanvasView, KeepsTheBoardInStepWithThePhotoAndTheSelectedLayer) {
    CanvasStore s;
    PhotoBackdropState& backdrop = *s.store->photoBackdrop;
    std::unique_ptr<PhotoPreviewCanvasView> view = s.showCanvas();
    s.present(200, 30, 20);
    EXPECT_FALSE(backdrop.isBoardPending()) << "grey and colour modes never ask for a board";

    setBackdrop(*s.store, PhotoBackdropMode::board);
    EXPECT_TRUE(backdrop.isBoardPending()) << "switching to board mode asks at once";
    EXPECT_EQ(backdrop.contextID(), std::optional<Uuid>(s.layerID));
    finishBoard(s);
    ASSERT_NE(*backdrop.boardImage, nullptr);
    // The board's colour is kept as fractions from 0 to 1, so a red of 200 is expected as about
    // 0.784.
    EXPECT_NEAR((*backdrop.boardRGB)[0], 200 / 255.0, 0.01);

    // Each new render asks again, for the selected layer; the old board shows until the new one.
    s.present(20, 40, 220);
    EXPECT_TRUE(backdrop.isBoardPending());
    EXPECT_NE(*backdrop.boardImage, nullptr);
    finishBoard(s);
    EXPECT_NEAR((*backdrop.boardRGB)[2], 220 / 255.0, 0.01);

    // A render that is not the plain photo leaves the board alone.
    s.store->showMaskOverlay = true;
    s.present(0, 200, 0);
    EXPECT_FALSE(backdrop.isBoardPending()) << "the mask overlay";
    s.store->showMaskOverlay = false;
    s.store->frequencyPreviewMode = FrequencyPreviewMode::tone;
    s.present(0, 200, 0);
    EXPECT_FALSE(backdrop.isBoardPending()) << "a frequency band";
    s.store->frequencyPreviewMode = FrequencyPreviewMode::composite;
    s.queue->runUntilIdle();

    // Another layer: the board goes at once, before the new photo's board is ready.
    StudioProject p = *s.store->project;
    ImageLayer other;
    other.name = "두 번째";
    // Both layers use the same photo, so the layer's id alone tells them apart; the board belongs
    // to the layer, not to the image file.
    other.assetID = p.assets[0].id;
    p.layers.push_back(other);
    // The project goes in before the selection, so the selected id already names a layer that
    // exists.
    s.store->project = p;
    s.store->selectedLayer = other.id;
    EXPECT_EQ(*backdrop.boardImage, nullptr);
    EXPECT_EQ(backdrop.contextID(), std::optional<Uuid>(other.id));
    EXPECT_TRUE(backdrop.isBoardPending()) << "the photo on show is asked for the new layer";
    s.present(0, 200, 0);
    finishBoard(s);
    ASSERT_NE(*backdrop.boardImage, nullptr);
    EXPECT_NEAR((*backdrop.boardRGB)[1], 200 / 255.0, 0.01);

    // Selecting the same layer again keeps its board.
    s.store->selectedLayer = other.id;
    EXPECT_NE(*backdrop.boardImage, nullptr);
}

TEST(PhotoPreviewCanvasView, DraggingWithASelectionToolDrawsAndShowsTheSelection) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    s.store->selectPhotoSelectionTool(PhotoSelectionTool::rectangle);
    QWidget* canvas = canvasView->canvasImage();
    EXPECT_EQ(canvas->cursor().shape(), Qt::CrossCursor);
    const std::size_t before = s.undoSteps();

    // From a quarter across and down the photo to three quarters: y grows upwards in the layer.
    sendMouse(canvas, QEvent::MouseButtonPress, {118, 68}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, {218, 118}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, {318, 168}, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, {318, 168}, Qt::NoButton);
    ASSERT_TRUE(s.store->hasPhotoSelection());
    const MaskComponent& shape = *s.store->photoSelection->component;
    EXPECT_EQ(shape.tool, MaskTool::rectangle);
    // The rectangle is stored as its centre and the corner where the drag ended, not as two
    // opposite corners.
    EXPECT_NEAR(shape.points[0].x, 0.5, 1e-9);
    EXPECT_NEAR(shape.points[0].y, 0.5, 1e-9);
    EXPECT_NEAR(shape.points[1].x, 0.75, 1e-9);
    EXPECT_NEAR(shape.points[1].y, 0.25, 1e-9);
    EXPECT_EQ(s.undoSteps(), before) << "a selection is not a document change";

    // Its outline runs along the box's edges; the photo inside stays as it was.
    QImage shown = canvasView->grab().toImage();
    // (168, 68) is on the top edge and (318, 120) on the right edge, both away from the corners;
    // the centre must show no trace of the selection.
    EXPECT_NE(QColor(shown.pixel(168, 68)), QColor(120, 120, 120));
    EXPECT_NE(QColor(shown.pixel(318, 120)), QColor(120, 120, 120));
    EXPECT_EQ(QColor(shown.pixel(218, 118)), QColor(120, 120, 120));

    // The secondary click offers the selection's commands first.
    std::unique_ptr<QMenu> menu(static_cast<CanvasImageView*>(canvas)->makeContextMenu(nullptr));
    ASSERT_GE(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[0]->text().startsWith(QStringLiteral("선택 반전 · ")));
    menu->actions()[1]->trigger();
    EXPECT_FALSE(s.store->hasPhotoSelection());
}

TEST(PhotoPreviewCanvasView, PolygonClicksCloseNearTheFirstVertex) {
    CanvasStore s;
    std::unique_ptr<PhotoPreviewCanvasView> canvasView = s.showCanvas();
    s.present(120, 120, 120);
    s.store->selectPhotoSelectionTool(PhotoSelectionTool::polygon);
    QWidget* canvas = canvasView->canvasImage();
    // A press and release at one spot, with no move between them, places a vertex instead of
    // drawing a line.
    auto click = [&](QPointF at) {
        sendMouse(canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(canvas, QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    click({58, 38});
    click({378, 38});
    std::unique_ptr<QMenu> open(static_cast<CanvasImageView*>(canvas)->makeContextMenu(nullptr));
    ASSERT_TRUE(open->actions()[0]->text().startsWith(QStringLiteral("선택 닫기")));
    // Three vertices are the least that enclose an area, so the command is listed but disabled
    // until then.
    EXPECT_FALSE(open->actions()[0]->isEnabled()) << "two vertices cannot close";
    click({378, 198});
    EXPECT_EQ(s.store->photoSelection->polygon.size(), 3u);
    // The offset is 5 across and 4 down, about 6.4 points, so this click closes the shape and adds
    // no fourth vertex.
    click({63, 42});  // within 8 points of the first vertex
    // Closing moves the vertices out of the open polygon into the finished selection, leaving the
    // former empty for the next one.
    EXPECT_TRUE(s.store->photoSelection->polygon.empty());
    ASSERT_TRUE(s.store->hasPhotoSelection());
    EXPECT_EQ(s.store->photoSelection->component->points.size(), 3u);
}

}  // namespace
}  // namespace kavri::test
