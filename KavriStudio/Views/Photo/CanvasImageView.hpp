#pragma once

#include <QImage>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Views/ImageEngine/LiquifyPanel.hpp"
#include "Photo/CanvasViewportController.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Store/CanvasImageGestures.hpp"

namespace kavri {

class StudioStore;
struct PhotoPreviewImage;

// The photo canvas's picture: the store's rendered photo fitted into the view with an 18-point
// margin, magnified and scrolled by the viewport, with its overlays (the zoom marquee, the crop
// frame in crop mode, the "ORIGINAL" badge while comparing). Presses go to the canvas gestures
// or scroll the photo, as the live tool decides; the wheel scrolls, and zooms with Ctrl held.
// While the liquify brush or the mask brush is live the pointer is a circle of the brush's size on
// screen; while mask tools own the pointer the selected layer's mask handles are drawn and dragged.
class CanvasImageView : public QWidget {
public:
    // What stands behind the photo, painted in widget coordinates; `photo` is the photo's
    // rectangle as shown. The default is the plain checkerboard under the photo, for transparent
    // areas; the photo backdrop replaces it.
    using BackdropPainter = std::function<void(QPainter&, const QRectF& area, const QRectF& photo)>;

    CanvasImageView(std::shared_ptr<StudioStore> store, std::shared_ptr<CanvasViewportController> viewport,
                    QWidget* parent = nullptr);

    void setBackdropPainter(BackdropPainter painter);
    // The photo's rectangle at zoom 1 (the layout) and as shown now, in widget coordinates.
    QRectF fittedImageRect() const;
    QRectF shownImageRect() const;
    CanvasImageGestures& gestures() { return gestures_; }
    const QImage& image() const { return image_; }

    static void paintCheckerboard(QPainter& p, const QRectF& area);
    // The secondary click's menu, built from the state of the moment: the photo selection's
    // commands, the open polygon's, in the image workspace the image canvas fitted to the cropped
    // photo, then fit, zoom in, zoom out.
    QMenu* makeContextMenu(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void showPicture(const std::shared_ptr<const PhotoPreviewImage>& picture);
    void updateLayout();
    void updateCursor();
    void paintSelection(QPainter& p, const QRectF& photo) const;
    void paintMaskControls(QPainter& p, const QRectF& photo) const;
    void addSelectionItems(QMenu* menu);
    // Cancels the press in progress when the live tool changed under it.
    void inputMayHaveChanged();
    CanvasPointerEvent pointerEvent(CanvasPointerEvent::Phase phase, const QPointF& position, Qt::KeyboardModifiers modifiers) const;

    std::shared_ptr<StudioStore> store_;
    std::shared_ptr<CanvasViewportController> viewport_;
    CanvasImageGestures gestures_;
    LiquifyNativeCursor liquifyCursor_;
    BackdropPainter backdrop_;
    std::shared_ptr<const PhotoPreviewImage> picture_;  // keeps the pixels image_ reads
    QImage image_;
    CanvasInputContext lastContext_;
    enum class Press { none, pointer, pan } press_ = Press::none;
    CanvasViewPoint pressImagePoint_;
    QPointF pressPosition_;
    QPointF lastPanPosition_;
    bool pressMoved_ = false;
    bool pressStarting_ = false;  // the press's own first step may change the tool state (a handle selects its shape)
    std::vector<Connection> connections_;
};

}  // namespace kavri
