/*
 * Shows the photo canvas and turns mouse and wheel input into viewport moves or tool gestures. The
 * pixels come from the store's preview image, and viewport_ converts between widget positions and
 * image points, which are measured in the fitted, unmagnified layout. A press is classed once as a
 * pan or a pointer drag; pointer phases go to gestures_ in image points until the release or a
 * cancellation. Store signals that affect tools meet in inputMayHaveChanged(), which ends a drag
 * whose tool changed and picks the cursor again. Painting reads the current store and viewport
 * state each time, so most signals need only request an update.
 */
#include "CanvasImageView.hpp"

#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "Views/Masks/MaskCanvasOverlay.hpp"
#include "Photo/PhotoCanvasGeometry.hpp"
#include "PhotoCropOverlay.hpp"
#include "PhotoSelectionOverlay.hpp"
#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/PhotoPreviewImage.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr double kClickSlop = 3;  // view points a press may move and still count as a click

// QPainter blends by this format, so it has to match how the bitmap stores alpha; a mismatch would
// alter the colours of translucent pixels.
QImage::Format qtFormat(const imaging::Bitmap& bitmap) {
    return bitmap.premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
}

}  // namespace

// gestures_ is built from the objects that store_ and viewport_ hold, so both members must be
// declared, and thereby initialised, before it.
CanvasImageView::CanvasImageView(std::shared_ptr<StudioStore> store, std::shared_ptr<CanvasViewportController> viewport,
                                 QWidget* parent)
    : QWidget(parent), store_(std::move(store)), viewport_(std::move(viewport)), gestures_(*store_, *viewport_) {
    // Tracking delivers moves with no button held, which the hover point and the brush circle
    // depend on.
    setMouseTracking(true);
    // Qt no longer clears the widget before painting, so paintEvent() must cover all of it; its
    // first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    backdrop_ = [](QPainter& p, const QRectF&, const QRectF& photo) { paintCheckerboard(p, photo); };
    lastContext_ = gestures_.inputContext();
    new LostReleaseWatch(*this, [this] {
        // Ends a press without a release event. press_ is cleared first, so signals raised while
        // the drag finishes find no live press to cancel; a pan simply stops.
        if (std::exchange(press_, Press::none) == Press::pointer) gestures_.finishDrag(false);
        updateCursor();
    });
    connections_.push_back(store_->photoPreviewImage.subscribeWithCurrent(
        [this](const std::shared_ptr<const PhotoPreviewImage>& picture) { showPicture(picture); }));
    connections_.push_back(gestures_.changed.subscribe([this] { update(); }));
    connections_.push_back(viewport_->zoom.subscribe([this](double) {
        updateCursor();
        update();
    }));
    connections_.push_back(viewport_->center.subscribe([this](const CanvasViewPoint&) { update(); }));
    // The canvas size decides the layout; the tools decide the pointer and what a press does.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) {
        updateLayout();
        inputMayHaveChanged();
    }));
    // These signals may change what a press does or how the pointer looks; those that also change
    // what is painted request an update as well.
    auto onTool = [this] { inputMayHaveChanged(); };
    connections_.push_back(store_->selectedLayer.subscribe([onTool](const std::optional<Uuid>&) { onTool(); }));
    connections_.push_back(store_->liquifyEnabled.subscribe([onTool](bool) { onTool(); }));
    connections_.push_back(store_->liquifyMode.subscribe([onTool](LiquifyMode) { onTool(); }));
    connections_.push_back(store_->brushRadius.subscribe([onTool](double) { onTool(); }));
    connections_.push_back(store_->retouchEnabled.subscribe([onTool](bool) { onTool(); }));
    connections_.push_back(store_->retouchMode.subscribe([onTool](RetouchBrushMode) { onTool(); }));
    connections_.push_back(store_->pickingRetouchSource.subscribe([onTool](bool) { onTool(); }));
    connections_.push_back(store_->autoRetouchSource.subscribe([onTool](bool) { onTool(); }));
    connections_.push_back(store_->maskEditingEnabled.subscribe([onTool](bool) { onTool(); }));
    connections_.push_back(store_->maskTool.subscribe([onTool](MaskTool) { onTool(); }));
    connections_.push_back(store_->canvasNavigationTool.subscribe([onTool](CanvasNavigationTool) { onTool(); }));
    connections_.push_back(store_->isBusy.subscribe([onTool](bool) { onTool(); }));
    connections_.push_back(store_->inspectorTab.subscribe([onTool](const std::string&) { onTool(); }));
    connections_.push_back(store_->inspectorTab.subscribe([this](const std::string&) { update(); }));  // the crop frame
    // The mask handles follow the selection, the panels that let them show, and the brush size.
    connections_.push_back(store_->maskBrushRadius.subscribe([onTool](double) { onTool(); }));
    connections_.push_back(store_->creativePanelLayout.subscribe([this, onTool](const auto&) {
        onTool();
        update();
    }));
    connections_.push_back(store_->showingHome.subscribe([onTool](bool) { onTool(); }));
    connections_.push_back(store_->selectedMask.subscribe([this](const std::optional<Uuid>&) { update(); }));
    connections_.push_back(store_->selectedMaskComponent.subscribe([this](const std::optional<Uuid>&) { update(); }));
    connections_.push_back(store_->photoSelection.subscribe([this](const PhotoSelectionState&) {
        inputMayHaveChanged();
        update();
    }));
    connections_.push_back(store_->compareOriginal.subscribe([this](bool) {
        inputMayHaveChanged();
        update();
    }));
}

void CanvasImageView::setBackdropPainter(BackdropPainter painter) {
    backdrop_ = std::move(painter);
    update();
}

void CanvasImageView::paintCheckerboard(QPainter& p, const QRectF& area) {
    constexpr double cell = 12;
    p.save();
    p.setClipRect(area);
    p.fillRect(area, StudioPalette::grey(0.16));
    // Rounding up includes a partly visible last cell, which the clip cuts: an area 30 wide gives
    // 3 columns, the third showing 6 of its 12 points.
    const int columns = static_cast<int>(std::ceil(area.width() / cell));
    const int rows = static_cast<int>(std::ceil(area.height() / cell));
    // Only the darker cells are drawn over the base fill. Row 0 starts at column 0 and row 1 at
    // column 1, which staggers them.
    for (int y = 0; y < rows; ++y)
        for (int x = y % 2; x < columns; x += 2)
            p.fillRect(QRectF(area.left() + x * cell, area.top() + y * cell, cell, cell), StudioPalette::grey(0.12));
    p.restore();
}

void CanvasImageView::showPicture(const std::shared_ptr<const PhotoPreviewImage>& picture) {
    picture_ = picture;
    // The old QImage may refer to pixels the line above has just released, so it is dropped before
    // anything can draw it. It stays null when the new picture is missing, empty or not rgba8, and
    // paintEvent() then shows the backdrop alone.
    image_ = QImage();
    if (picture && picture->bitmap.format == imaging::PixelFormat::rgba8 && picture->bitmap.width > 0 &&
        picture->bitmap.height > 0) {
        const imaging::Bitmap& b = picture->bitmap;
        // Wraps the store's pixels; picture_ keeps them alive while image_ shows them.
        image_ = QImage(b.data.data(), b.width, b.height, static_cast<qsizetype>(b.bytesPerRow()), qtFormat(b));
    }
    update();
}

// The canvas rectangle before zoom and pan. Its size is also what gestures_ receives with each
// call, as the extent of the image points.
QRectF CanvasImageView::fittedImageRect() const {
    const StudioStore::PhotoCanvasSize canvas = store_->photoCanvasPixelSize();
    const Rect r = fittedCanvasImageRect(canvas.width, canvas.height, width(), height());
    return {r.x, r.y, r.width, r.height};
}

// Maps two opposite corners of the fitted layout through the viewport, so the result includes zoom
// and pan and may reach beyond the widget.
QRectF CanvasImageView::shownImageRect() const {
    const QRectF fitted = fittedImageRect();
    const CanvasViewPoint topLeft = viewport_->viewPoint({0, 0});
    const CanvasViewPoint bottomRight = viewport_->viewPoint({fitted.width(), fitted.height()});
    return QRectF(QPointF(topLeft.x, topLeft.y), QPointF(bottomRight.x, bottomRight.y));
}

// Must run whenever the widget or the canvas size changes, since later conversions between view
// and image points use this layout. The cursor comes after it because brush radii depend on the
// fitted size.
void CanvasImageView::updateLayout() {
    const QRectF fitted = fittedImageRect();
    viewport_->setLayout(width(), height(), Rect{fitted.x(), fitted.y(), fitted.width(), fitted.height()}, devicePixelRatioF());
    updateCursor();
    update();
}

void CanvasImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayout();
}

// Layers are painted from the bottom up: backdrop, picture, selection, mask controls, zoom
// marquee, crop frame, retouch circle and comparison badge. Moving a step changes what covers
// what.
void CanvasImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), StudioPalette::grey(0.035));
    const QRectF photo = shownImageRect();
    if (backdrop_) backdrop_(p, QRectF(rect()), photo);
    if (!image_.isNull()) {
        // Smoothing is off at actual pixels so that picture pixels are not blended with their
        // neighbours.
        p.setRenderHint(QPainter::SmoothPixmapTransform, !*viewport_->isActualPixels);
        p.drawImage(photo, image_);
    }
    paintSelection(p, photo);
    paintMaskControls(p, photo);
    if (const std::optional<Rect>& marquee = gestures_.zoomRect()) {
        // The marquee is kept in image points, so its corners are converted on each paint and it
        // stays on the same part of the picture.
        const CanvasViewPoint a = viewport_->viewPoint({marquee->x, marquee->y});
        const CanvasViewPoint b = viewport_->viewPoint({marquee->x + marquee->width, marquee->y + marquee->height});
        const QRectF box(QPointF(a.x, a.y), QPointF(b.x, b.y));
        p.fillRect(box, StudioPalette::accent(0.12));
        QPen pen(StudioPalette::accent(), 1);
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawRect(box);
    }
    if (store_->isPhotoCropActive()) PhotoCropOverlay::paint(p, *store_, photo);
    const QSizeF fitted = fittedImageRect().size();
    if (std::optional<double> diameter = gestures_.retouchCursorDiameter(fitted.width(), fitted.height())) {
        // Relies on a diameter being reported only while there is a hover point.
        const CanvasViewPoint at = viewport_->viewPoint(*gestures_.hover());
        // The diameter is in fitted units: 40 at zoom 2 gives a radius of 40 / 2 × 2 = 40 view
        // points.
        const double radius = *diameter / 2 * *viewport_->zoom;
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 3));  // the shadow that keeps it visible on light pictures
        p.drawEllipse(QPointF(at.x, at.y), radius, radius);
        p.setPen(QPen(StudioPalette::white(0.9), 1));
        p.drawEllipse(QPointF(at.x, at.y), radius, radius);
        if (*store_->pickingRetouchSource) {
            p.setFont(studioFont(15));
            p.drawText(QRectF(at.x - 12, at.y - 12, 24, 24), Qt::AlignCenter, QStringLiteral("+"));
        }
    }
    if (*store_->compareOriginal) {
        p.setFont(studioFont(11, QFont::DemiBold));
        const QString text = QStringLiteral("ORIGINAL");
        const QSizeF textSize = QFontMetricsF(p.font()).size(Qt::TextSingleLine, text);
        // Clamping keeps the badge in sight when the picture runs off the widget: a left edge at
        // -200 puts it at x = 10, one at 50 puts it at 60.
        const QPointF corner(std::max(photo.left(), 0.0) + 10, std::max(photo.top(), 0.0) + 10);
        const QRectF badge(corner, textSize + QSizeF(16, 16));
        p.fillRect(badge, QColor::fromRgbF(0, 0, 0, 0.65f));
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, text);
    }
}

// The selection of the current layer (or the mask polygon being drawn) over the picture as shown.
void CanvasImageView::paintSelection(QPainter& p, const QRectF& photo) const {
    const PhotoSelectionState& selection = *store_->photoSelection;
    // A selection belongs to one owner; without one, or while another owner is current, nothing is
    // drawn.
    if (!selection.owner || selection.owner != store_->currentPhotoSelectionOwner()) return;
    const std::optional<MaskCanvasGeometry> geometry = store_->maskCanvasGeometry();
    if (!geometry) return;
    PhotoSelectionOverlay overlay{selection, *geometry, photo, std::nullopt};
    // The pointer position is passed on only while a polygon has points, converted from image to
    // view points to match the photo rectangle.
    if (!selection.polygon.empty() && gestures_.hover()) {
        const CanvasViewPoint at = viewport_->viewPoint(*gestures_.hover());
        overlay.hover = QPointF(at.x, at.y);
    }
    overlay.paint(p);
}

// The selected layer's mask outlines and handles while mask tools own the pointer, drawn in the
// unmagnified layout and magnified with the picture at a constant size on screen.
void CanvasImageView::paintMaskControls(QPainter& p, const QRectF& photo) const {
    if (!maskCanvasInputActive(*store_)) return;
    const std::optional<MaskCanvasMapping> geometry = photoMaskCanvasMapping(*store_);
    const ImageLayer* layer = store_->selectedImageLayer();
    const QSizeF fitted = fittedImageRect().size();
    // The empty-size tests also protect the divisions by the fitted width and height below.
    if (!geometry || !layer || fitted.isEmpty() || photo.isEmpty()) return;
    MaskCanvasOverlay overlay;
    overlay.geometry = *geometry;
    if (layer->masks) overlay.masks = layer->masks->toVector();
    overlay.selectedMask = *store_->selectedMask;
    overlay.selectedComponent = *store_->selectedMaskComponent;
    overlay.size = fitted;
    // A layout 400 wide shown 800 wide gives 2. The painter is scaled by the same factor, and the
    // overlay is told of it so that it can size its handles for the screen.
    overlay.screenScale = photo.width() / fitted.width();
    p.save();
    p.translate(photo.topLeft());
    p.scale(overlay.screenScale, photo.height() / fitted.height());
    overlay.paint(p);
    p.restore();
}

// Translation is measured from the press in image points: a press at (100, 90) and a pointer at
// (120, 80) give (20, -10). pressImagePoint_ must therefore be set before the began event is
// built.
CanvasPointerEvent CanvasImageView::pointerEvent(CanvasPointerEvent::Phase phase, const QPointF& position,
                                                 Qt::KeyboardModifiers modifiers) const {
    CanvasPointerEvent e;
    e.phase = phase;
    e.location = viewport_->imagePoint({position.x(), position.y()});
    e.startLocation = pressImagePoint_;
    e.translationX = e.location.x - pressImagePoint_.x;
    e.translationY = e.location.y - pressImagePoint_.y;
    e.option = modifiers.testFlag(Qt::AltModifier);
    return e;
}

void CanvasImageView::mousePressEvent(QMouseEvent* event) {
    // A second button during a press, or any button but the left, must not restart or replace the
    // press in progress.
    if (event->button() != Qt::LeftButton || press_ != Press::none) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF position = event->position();
    pressPosition_ = lastPanPosition_ = position;
    pressImagePoint_ = viewport_->imagePoint({position.x(), position.y()});
    pressMoved_ = false;
    lastContext_ = gestures_.inputContext();
    // Decided once, here: the press remains a pan even if the tool changes before the release.
    if (gestures_.interaction(pressImagePoint_) == CanvasInteraction::pan) {
        press_ = Press::pan;
        if (*store_->canvasNavigationTool == CanvasNavigationTool::hand) setCursor(Qt::ClosedHandCursor);
        return;
    }
    press_ = Press::pointer;
    const QSizeF size = fittedImageRect().size();
    // Starting a gesture can change store state and so call inputMayHaveChanged() from inside this
    // call. The flag keeps the press from being cancelled by its own start.
    pressStarting_ = true;
    gestures_.handlePointer(pointerEvent(CanvasPointerEvent::Phase::began, position, event->modifiers()), size.width(),
                            size.height());
    pressStarting_ = false;
    // The context after the start becomes the baseline, so only later tool changes count against
    // this drag.
    lastContext_ = gestures_.inputContext();
}

void CanvasImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    const QSizeF size = fittedImageRect().size();
    // Manhattan length adds both axes, so a move of (2, 2) counts as 4 and exceeds the slop of 3.
    // The flag is never cleared during the press, so coming back to the start does not make it a
    // click again.
    if ((position - pressPosition_).manhattanLength() > kClickSlop) pressMoved_ = true;
    if (press_ == Press::pan) {
        // Pan steps are taken in widget coordinates, because panning itself shifts the image point
        // under the pointer.
        const QPointF delta = position - lastPanPosition_;
        lastPanPosition_ = position;
        viewport_->pan(delta.x(), delta.y());
    } else if (press_ == Press::pointer) {
        gestures_.handlePointer(pointerEvent(CanvasPointerEvent::Phase::changed, position, event->modifiers()),
                                size.width(), size.height());
    }
    // Comes after the pan so that the hover point is converted with the moved viewport.
    gestures_.setHover(viewport_->imagePoint({position.x(), position.y()}), size.width(), size.height());
}

void CanvasImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || press_ == Press::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the ended event is sent, so store signals raised by finishing the gesture are
    // not mistaken for a tool change during a drag.
    const Press press = std::exchange(press_, Press::none);
    const QSizeF size = fittedImageRect().size();
    if (press == Press::pointer) {
        gestures_.handlePointer(pointerEvent(CanvasPointerEvent::Phase::ended, event->position(), event->modifiers()),
                                size.width(), size.height());
    } else if (!pressMoved_ && *store_->canvasNavigationTool == CanvasNavigationTool::edit) {
        // A pan press that stayed within the slop counts as a click under the edit tool, and it
        // selects at the point where the button went down.
        gestures_.select(pressImagePoint_, size.width(), size.height());
    }
    updateCursor();
}

void CanvasImageView::wheelEvent(QWheelEvent* event) {
    const QPointF delta = event->angleDelta();
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const QPointF at = event->position();
        // A usual wheel notch is 120 units, so it zooms by 2^(120/480), about 1.19, and four
        // notches double the zoom. The point under the pointer is the anchor.
        viewport_->zoomAround({at.x(), at.y()}, std::pow(2.0, delta.y() / 480.0));
    } else {
        const QPoint pixels = event->pixelDelta();
        // Devices that report pixels pan by exactly those; otherwise a notch of 120 moves the
        // picture 30 points.
        const QPointF step = pixels.isNull() ? delta / 4.0 : QPointF(pixels);
        viewport_->pan(step.x(), step.y());
    }
    event->accept();
}

void CanvasImageView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    const QSizeF size = fittedImageRect().size();
    // Clearing the hover point removes the retouch circle once the pointer has left.
    gestures_.setHover(std::nullopt, size.width(), size.height());
}

// The actions hold weak pointers, so an open menu does not keep the store or the viewport alive,
// and choosing an item after they are gone does nothing. Values such as the zoom are captured when
// the menu is built.
QMenu* CanvasImageView::makeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    addSelectionItems(menu);
    if (store_->project->workspace == Workspace::image) {
        std::weak_ptr<StudioStore> store = store_;
        QAction* fit = menu->addAction(QStringLiteral("사진 크기에 맞춤"), [store] {
            if (auto s = store.lock()) s->fitCanvasToCroppedPhoto();
        });
        fit->setEnabled(store_->croppedPhotoPixelSize().has_value());
        fit->setToolTip(QStringLiteral("이미지 캔버스를 선택한 사진의 자르기 후 크기로 변경"));
        menu->addSeparator();
    }
    const double zoom = *viewport_->zoom;
    std::weak_ptr<CanvasViewportController> viewport = viewport_;
    const std::optional<CanvasPixelReference> reference = store_->canvasPixelReference();
    // Actual size needs a valid pixel reference; without one the item is disabled and its tooltip
    // explains the limits instead.
    const bool actual = reference && reference->isValid();
    QAction* hundred = menu->addAction(QStringLiteral("100%"), [viewport, reference] {
        if (auto v = viewport.lock(); v && reference) v->showActualPixels(*reference);
    });
    hundred->setEnabled(actual);
    hundred->setToolTip(actual ? QStringLiteral("원본 1픽셀 = 화면 1픽셀. 디스플레이 배율 설정에 따라 패널 픽셀과 다를 수 있습니다.")
                               : QStringLiteral("100% 보기는 원본과 미리보기 각각 긴 변 16,384픽셀·약 6,700만 픽셀까지 "
                                                "지원합니다"));
    menu->addAction(QStringLiteral("화면에 맞춤"), [viewport] {
        if (auto v = viewport.lock()) v->fitToView();
    });
    // Doubles the zoom captured above, so 1.5 becomes 3; the item is disabled once the maximum is
    // reached.
    QAction* in = menu->addAction(QStringLiteral("확대"), [viewport, zoom] {
        if (auto v = viewport.lock()) v->setZoom(std::nullopt, zoom * 2);
    });
    in->setEnabled(zoom < CanvasViewportController::kMaximumZoom);
    QAction* out = menu->addAction(QStringLiteral("축소"), [viewport, zoom] {
        if (auto v = viewport.lock()) v->setZoom(std::nullopt, zoom * 0.5);
    });
    out->setEnabled(zoom > CanvasViewportController::kMinimumZoom);
    return menu;
}

// The held selection's commands, then the open polygon's; each section ends with a divider.
void CanvasImageView::addSelectionItems(QMenu* menu) {
    // Only formats the shortcut for the label; it binds no key to the action.
    auto keyText = [](QKeyCombination key) { return QKeySequence(key).toString(QKeySequence::NativeText); };
    std::weak_ptr<StudioStore> weak = store_;
    // Turns a store member function into a menu handler that first checks that the store still
    // exists.
    auto command = [weak](void (StudioStore::*operation)()) {
        return [weak, operation] {
            if (auto s = weak.lock()) ((*s).*operation)();
        };
    };
    if (store_->hasPhotoSelection()) {
        menu->addAction(QStringLiteral("선택 반전 · ") + keyText(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
                        command(&StudioStore::invertPhotoSelection));
        menu->addAction(QStringLiteral("선택 해제 · ") + keyText(Qt::CTRL | Qt::Key_D),
                        command(&StudioStore::deselectPhotoSelection));
        menu->addAction(QStringLiteral("선택으로 마스크"), command(&StudioStore::convertPhotoSelectionToMask));
        menu->addAction(QStringLiteral("선택을 새 레이어로 · ") + keyText(Qt::CTRL | Qt::Key_J),
                        command(&StudioStore::copyPhotoSelectionToNewLayer));
        menu->addSeparator();
    }
    if (store_->hasPhotoPolygonPoints()) {
        QAction* close = menu->addAction(QStringLiteral("선택 닫기 · ") + keyText(QKeyCombination(Qt::Key_Return)), [weak] {
            if (auto s = weak.lock()) s->closePhotoPolygon();
        });
        // A polygon encloses an area only from three points on.
        close->setEnabled(store_->photoSelection->polygon.size() >= 3);
        menu->addAction(QStringLiteral("선택 취소 · ") + keyText(QKeyCombination(Qt::Key_Escape)),
                        command(&StudioStore::deselectPhotoSelection));
        menu->addSeparator();
    }
}

void CanvasImageView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(this);
    // popup() returns at once, so the menu has to delete itself on closing; otherwise each one
    // would stay as a child of this widget.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Compares the tool context with the one last recorded. A pointer drag ends on a difference, while
// a pan is left running because it does not depend on the tool.
void CanvasImageView::inputMayHaveChanged() {
    const CanvasInputContext context = gestures_.inputContext();
    if (press_ == Press::pointer && !pressStarting_ && !(context == lastContext_)) {
        // The tool changed under the press: the rest of this drag does nothing.
        press_ = Press::none;
        const QSizeF size = fittedImageRect().size();
        // press_ is already none at this point, so a signal raised by the cancellation cannot
        // cancel a second time. The event carries just its phase; gestures_ gets no pointer
        // position with it.
        CanvasPointerEvent cancelled;
        cancelled.phase = CanvasPointerEvent::Phase::cancelled;
        gestures_.handlePointer(cancelled, size.width(), size.height());
    }
    lastContext_ = context;
    updateCursor();
}

void CanvasImageView::updateCursor() {
    // Leaves the cursor chosen at the start of the pan in place; mouseReleaseEvent() calls this
    // again once press_ is cleared.
    if (press_ == Press::pan) return;
    const QSizeF size = fittedImageRect().size();
    // A liquify radius takes precedence over a mask brush radius. Both are in fitted units and are
    // multiplied by the zoom, so 15 at zoom 2 asks for a cursor of radius 30. If no cursor comes
    // back, the choice falls to the navigation tool below.
    std::optional<double> radius = gestures_.liquifyCursorRadius(size.width(), size.height());
    if (!radius) radius = gestures_.maskBrushCursorRadius(size.width(), size.height());
    if (radius) {
        if (std::optional<QCursor> cursor = liquifyCursor_.cursor(*radius * *viewport_->zoom, devicePixelRatioF())) {
            setCursor(*cursor);
            return;
        }
    }
    switch (*store_->canvasNavigationTool) {
    case CanvasNavigationTool::hand: setCursor(Qt::OpenHandCursor); break;
    case CanvasNavigationTool::zoom: setCursor(Qt::CrossCursor); break;
    case CanvasNavigationTool::edit:
        // Outside the selection tools the widget drops its own cursor and takes its parent's.
        if (store_->isPhotoSelectionToolActive()) setCursor(Qt::CrossCursor);
        else unsetCursor();
        break;
    }
}

}  // namespace kavri
