/*
 * Turns presses on the picture into drag steps and strokes the outline the drag reports. Whenever
 * the drag changes, the native input is configured again and the widget repainted. The outline is
 * worked out from the current size at each paint, so no rectangle is cached here.
 */
#include "App/VideoMonitorTransformOverlay.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>

#include "Platform/Interface/NativeVideoMonitorInput.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

VideoMonitorTransformOverlay::VideoMonitorTransformOverlay(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), drag_(*store_) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("클립 위치"));
    input_ = new NativeVideoMonitorInput(this);
    connections_.push_back(drag_.changed.subscribe([this] {
        refreshInput();
        update();
    }));
    applicationState_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A release may not arrive once another application is in front, so a running session is
        // dropped.
        if (state != Qt::ApplicationActive && drag_.hasSession()) drag_.cancel();
    });
    refreshInput();
}

VideoMonitorTransformOverlay::~VideoMonitorTransformOverlay() {
    // Without this, a state change could still reach the lambda after drag_ is destroyed, as
    // QObject's own disconnect runs later.
    disconnect(applicationState_);
    // A press still held is cancelled while the drag can still take it.
    input_->configure(false, std::nullopt, {});
    connections_.clear();
}

QColor VideoMonitorTransformOverlay::outlineColor() { return QColor::fromRgbF(0.48f, 0.64f, 0.80f, 0.85f); }

void VideoMonitorTransformOverlay::setInteractiveRect(std::optional<QRectF> rect) {
    interactiveRect_ = rect;
    refreshInput();
}

std::optional<Rect> VideoMonitorTransformOverlay::outlineRect() const {
    return drag_.outlineRect({static_cast<double>(width()), static_cast<double>(height())});
}

void VideoMonitorTransformOverlay::refreshInput() {
    // The lambda reads the size at each event, not when it is configured.
    input_->configure(drag_.isActive(), interactiveRect_, [this](const CanvasPointerEvent& event) {
        drag_.handlePointer(event, {static_cast<double>(width()), static_cast<double>(height())});
    });
}

void VideoMonitorTransformOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    input_->setGeometry(rect());
    // Pointer events are measured against the current size, so a session begun at another size
    // cannot go on.
    if (event->size() != event->oldSize() && drag_.hasSession()) drag_.cancel();
}

void VideoMonitorTransformOverlay::paintEvent(QPaintEvent*) {
    const auto r = outlineRect();
    if (!r) return;
    QPainter p(this);
    QPen pen(outlineColor(), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.drawRect(QRectF(r->x, r->y, r->width, r->height));
}

}  // namespace kavri
