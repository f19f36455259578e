/*
 * Keeps a mask's picture current by rendering asynchronously while the widget is visible. Showing
 * it or changing its inputs starts a timer, the timer hands the stored inputs to the renderer, and
 * the result lands in image_ for painting. pending_ identifies the request in progress from
 * scheduling until its answer, so a newer request, hiding or destruction makes an older answer
 * count for nothing.
 */
#include "MaskThumbnailView.hpp"

#include <QPainter>
#include <QPointer>

#include "ImageEngine/MaskThumbnailRenderer.hpp"

namespace kavri {

MaskThumbnail::MaskThumbnail(LayerMask mask, double aspectRatio, std::optional<StudioProject> sourceProject,
                             QWidget* parent, MaskThumbnailRenderer* renderer)
    : QWidget(parent),
      mask_(std::move(mask)),
      geometry_(mask_),
      aspectRatio_(aspectRatio),
      sourceProject_(std::move(sourceProject)),
      renderer_(renderer ? renderer : &MaskThumbnailRenderer::shared()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

MaskThumbnail::~MaskThumbnail() { cancelRender(); }

// The geometry is taken from the mask before the mask is moved away. While hidden, new inputs are
// only stored, because showEvent schedules a render anyway.
void MaskThumbnail::setInputs(LayerMask mask, double aspectRatio, std::optional<StudioProject> sourceProject) {
    MaskThumbnailGeometry geometry(mask);
    const bool changed = !(geometry == geometry_) || aspectRatio != aspectRatio_ || sourceProject != sourceProject_;
    mask_ = std::move(mask);
    geometry_ = std::move(geometry);
    aspectRatio_ = aspectRatio;
    sourceProject_ = std::move(sourceProject);
    if (changed && isVisible()) scheduleRender();
}

void MaskThumbnail::cancelRender() {
    timer_.cancel();
    if (pending_) pending_->cancel();
    pending_.reset();
}

void MaskThumbnail::scheduleRender() {
    cancelRender();
    auto task = std::make_shared<dispatch::CancellationSource>();
    pending_ = task;
    QPointer<MaskThumbnail> self(this);
    timer_ = dispatch::MainQueue::shared()->startTimer(kDebounceSeconds, [self, task] {
        if (!self || task->isCancelled()) return;
        self->renderer_->thumbnailAsync(self->mask_, self->sourceProject_, self->aspectRatio_, task->token(),
                                        [self, task](std::optional<imaging::Bitmap> bitmap) {
                                            // The identity test drops an answer whose request has
                                            // since been replaced. An accepted answer without an
                                            // rgba8 bitmap clears the picture, which leaves the
                                            // frame black.
                                            if (!self || task->isCancelled() || self->pending_ != task) return;
                                            self->pending_.reset();
                                            // This QImage constructor only wraps the bitmap's
                                            // memory, so copy() is needed for image_ to outlive
                                            // the bitmap.
                                            if (bitmap && bitmap->format == imaging::PixelFormat::rgba8)
                                                self->image_ = QImage(bitmap->data.data(), bitmap->width, bitmap->height,
                                                                      static_cast<qsizetype>(bitmap->bytesPerRow()),
                                                                      QImage::Format_RGBA8888_Premultiplied)
                                                                   .copy();
                                            else
                                                self->image_ = QImage();
                                            self->update();
                                        });
    });
}

void MaskThumbnail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleRender();
}

void MaskThumbnail::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancelRender();
}

void MaskThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // WA_OpaquePaintEvent promises Qt that the whole area is painted, so this fill must come
    // before the early return.
    p.fillRect(rect(), Qt::black);
    if (image_.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 200 × 100 picture in a 50 × 50 frame becomes 50 × 25 and starts at y = 12.5.
    QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, image_);
}

}  // namespace kavri
