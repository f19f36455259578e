/*
 * Passes paused frames to the cover object, which answers through Layer by setting, dropping or
 * hiding the picture that this widget paints. The frame is kept twice, as received and converted
 * for a standard range display, so painting needs no conversion. A frame without pixels is treated
 * as a removal.
 */
#include "App/VideoPreviewCoverView.hpp"

#include <QPainter>

#include "Platform/Interface/NativePlayerView.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"

namespace kavri {

VideoPreviewCoverView::VideoPreviewCoverView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    cover_.setInWindow(true);  // a child widget always lies in a window; hiding is told apart below
}

void VideoPreviewCoverView::showFrame(const videoengine::PausedVideoFrame& frame) {
    if (!frame.pixelBuffer) {
        removeFrame();
        return;
    }
    cover_.update(*frame.pixelBuffer, frame.colorMode);
}

void VideoPreviewCoverView::removeFrame() { cover_.clear(); }

void VideoPreviewCoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    cover_.setHidden(false);
}

void VideoPreviewCoverView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cover_.setHidden(true);
}

void VideoPreviewCoverView::Layer::enqueue(const videoengine::CoverSample& sample) {
    view.shown_ = sample.buffer;
    view.displayed_ = videoengine::standardRangeDisplayFrame(sample.buffer);
    view.update();
}

void VideoPreviewCoverView::Layer::flush() {
    view.shown_.reset();
    // Both go together: paintEvent() tests displayed_, while shownBuffer() reports shown_.
    view.displayed_.reset();
    view.update();
}

void VideoPreviewCoverView::Layer::setVisible(bool visible) {
    view.layerVisible_ = visible;
    view.update();
}

void VideoPreviewCoverView::paintEvent(QPaintEvent*) {
    // layerVisible_ starts false, so nothing is painted before the cover first calls
    // setVisible(true).
    if (!layerVisible_ || !displayed_) return;
    QPainter p(this);
    paintFittedFrame(p, size(), &*displayed_);
}

}  // namespace kavri
