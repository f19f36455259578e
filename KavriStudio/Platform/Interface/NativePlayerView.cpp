/*
 * Carries frames from a player to the screen. The player hands each frame to the `Sink`, which
 * converts it, stores both the original and the converted pixels and queues a repaint on the
 * view's thread; `paintEvent` then draws whatever is stored by that time. The sink's mutex guards
 * the frames, the conversion and the repaint flag, which both threads use.
 */
#include "Platform/Interface/NativePlayerView.hpp"

#include <QImage>
#include <QPainter>
#include <QPointer>

#include "Platform/AV/Player.hpp"

namespace kavri {

struct NativePlayerView::Sink : av::FrameSink {
    std::mutex mutex;
    std::optional<av::PresentedFrame> newest;
    std::optional<av::PixelBuffer> displayed;
    DisplayConversion conversion;
    QPointer<QWidget> view;
    bool redrawQueued = false;

    void present(const av::PresentedFrame& frame) override {
        DisplayConversion convert;
        {
            std::lock_guard lock(mutex);
            // Works on its own copy of the function, so `setDisplayConversion` can replace the
            // stored one while this frame is being converted.
            convert = conversion;
        }
        av::PixelBuffer shown = convert ? convert(frame.buffer) : frame.buffer;  // outside the lock: it may take a while
        {
            std::lock_guard lock(mutex);
            newest = frame;
            displayed = std::move(shown);
            if (redrawQueued) return;  // one repaint covers a burst of frames
            redrawQueued = true;
        }
        QPointer<QWidget> target = view;
        QMetaObject::invokeMethod(
            target.data(),
            [this, target] {
                {
                    std::lock_guard lock(mutex);
                    // Cleared before the repaint is asked for, so a frame that arrives from here
                    // on queues a repaint of its own.
                    redrawQueued = false;
                }
                if (target) target->update();
            },
            Qt::QueuedConnection);
    }
};

NativePlayerView::NativePlayerView(QWidget* parent) : QWidget(parent), sink_(std::make_shared<Sink>()) {
    sink_->view = this;
    // Qt then skips clearing the background, which holds because `paintFittedFrame` fills the
    // whole area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

NativePlayerView::~NativePlayerView() {
    if (player_) player_->setFrameSink(nullptr);
}

void NativePlayerView::setPlayer(std::shared_ptr<av::Player> player) {
    if (player == player_) return;
    // The old player lets go of the sink before the stored frames are cleared and the new player
    // gets it.
    if (player_) player_->setFrameSink(nullptr);
    player_ = std::move(player);
    {
        std::lock_guard lock(sink_->mutex);
        sink_->newest.reset();
        sink_->displayed.reset();
    }
    if (player_) {
        player_->setFrameSink(sink_);
        // A player that has already presented a frame, such as a paused one, shows it at once.
        // This call runs `present`, conversion included, on the caller's thread.
        if (auto shown = player_->newestPresentedFrame()) sink_->present(*shown);
    }
    update();
}

std::optional<av::PresentedFrame> NativePlayerView::frame() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->newest;
}

void NativePlayerView::setDisplayConversion(DisplayConversion conversion) {
    std::optional<av::PresentedFrame> shown;
    {
        std::lock_guard lock(sink_->mutex);
        sink_->conversion = std::move(conversion);
        // The unconverted frame is what gets presented again, so conversions replace each other
        // and never pile up. An empty function brings back the frame itself.
        shown = sink_->newest;
    }
    if (shown) sink_->present(*shown);  // the frame on screen, shown the new way
}

std::optional<av::PixelBuffer> NativePlayerView::displayedBuffer() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->displayed;
}

void NativePlayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // This local keeps the buffer alive until drawing is done, as the image in `paintFittedFrame`
    // only borrows its bytes.
    std::optional<av::PixelBuffer> shown = displayedBuffer();
    paintFittedFrame(p, size(), shown ? &*shown : nullptr);
}

void paintFittedFrame(QPainter& p, QSize area, const av::PixelBuffer* buffer) {
    p.fillRect(QRect(QPoint(0, 0), area), Qt::black);
    if (!buffer || buffer->isEmpty() || buffer->format() != av::PixelFormat::bgra8) return;
    // BGRA bytes are Qt's 32-bit ARGB on a little-endian machine; the image only borrows them.
    const QImage image(buffer->data(0), buffer->width(), buffer->height(), static_cast<qsizetype>(buffer->bytesPerRow(0)),
                       QImage::Format_ARGB32_Premultiplied);
    // A 1920 x 1080 frame in a 400 x 400 area becomes 400 x 225 and starts at y = (400 - 225) / 2
    // = 87.5.
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(area), Qt::KeepAspectRatio);
    QRectF target(QPointF((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
}

}  // namespace kavri
