/*
 * Turns a caption style into a picture in the background and paints it. show() builds a key from
 * the style's coding, the canvas size and the flag and goes on to refresh() when that key differs
 * from the last one. refresh() hands the worker a copied request; its completion stores either a
 * picture or a message and asks for a repaint. paintEvent() draws what is held at that moment and
 * starts no rendering itself.
 */
#include "CaptionStylePreviewView.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Captions/CaptionRenderer.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"

namespace kavri {

namespace {

// A coding error ends here with an empty result, so show() can still build its key.
std::string codingOf(const CaptionStyle& style) {
    try {
        return json::writeCompact(json::encode(style));
    } catch (const JsonEncodingError&) {
        return {};
    }
}

}  // namespace

CaptionStylePreviewView::CaptionStylePreviewView(const CaptionStyle& style, std::int64_t canvasWidth,
                                                 std::int64_t canvasHeight, bool forTextLayer, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("CaptionStylePreview"));
    setAccessibleName(QStringLiteral("텍스트 미리보기"));
    setMinimumHeight(150);
    setMaximumHeight(230);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    worker_ = std::make_unique<dispatch::LatestWinsWorker<Request, imaging::Bitmap>>(
        "app.kavri.caption-preview",
        [](const Request& r) {
            // This part runs off the main thread, so it works from the request alone and does not
            // touch the widget's fields.
            const CaptionRenderer::Layout layout =
                CaptionRenderer::layout(r.style, r.size.width, r.size.height, r.forTextLayer);
            return CaptionRenderer::draw(layout, r.style.background,
                                         CaptionRect{0, 0, double(r.size.width), double(r.size.height)});
        },
        [this](const Request&, dispatch::Outcome<imaging::Bitmap> outcome, double) {
            // Nothing is cleared here: when refresh() cancels a render, it either empties the view
            // itself or submits a successor.
            if (outcome.isCancelled()) return;
            if (outcome.hasValue()) {
                const imaging::Bitmap& b = outcome.value();
                // QImage only wraps the bitmap's memory here; copy() gives image_ its own pixels,
                // which outlive the outcome.
                image_ = QImage(b.data.data(), b.width, b.height, int(b.bytesPerRow()),
                                b.premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888)
                             .copy();
                failure_.reset();
            } else {
                image_ = QImage();
                failure_ = outcome.errorMessage();
            }
            update();
        });
    // Comes last because show() ends in refresh(), which needs worker_.
    show(style, canvasWidth, canvasHeight, forTextLayer);
}

// Members go in reverse order of declaration, so worker_ goes first, while the fields its
// completion writes still exist.
CaptionStylePreviewView::~CaptionStylePreviewView() = default;


void CaptionStylePreviewView::show(const CaptionStyle& style, std::int64_t canvasWidth, std::int64_t canvasHeight,
                                   bool forTextLayer) {
    Identity identity{codingOf(style), canvasWidth, canvasHeight, forTextLayer};
    if (identity_ && *identity_ == identity) return;
    identity_ = std::move(identity);
    style_ = style;
    canvasWidth_ = canvasWidth;
    canvasHeight_ = canvasHeight;
    forTextLayer_ = forTextLayer;
    refresh();
}

void CaptionStylePreviewView::refresh() {
    // Cancelling comes before the blank test because a blank text submits no newer request that
    // would overtake a running one.
    worker_->cancel();
    if (isBlank(style_.text)) {
        image_ = QImage();
        failure_.reset();
        update();
        return;
    }
    ++renders_;
    worker_->submit({style_, captionPreviewSize(canvasWidth_, canvasHeight_), forTextLayer_});
}

QRect CaptionStylePreviewView::frameRect() const {
    // In a 400 by 230 view a 1920 by 1080 canvas gives 400 by 225; a 1080 by 1920 canvas would be
    // 711 high, so it becomes 129 by 230. Without a positive canvas size 16:9 is used.
    const double aspect =
        canvasWidth_ > 0 && canvasHeight_ > 0 ? double(canvasWidth_) / double(canvasHeight_) : 16.0 / 9.0;
    int w = width();
    int h = int(std::lround(w / aspect));
    if (h > height()) {
        h = height();
        w = int(std::lround(h * aspect));
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

// The frame keeps the canvas's proportions, centred; the view around it is the sheet's ground,
// so that a caption near the frame's edge is seen where it sits and undistorted.
void CaptionStylePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = frameRect();
    painter.fillRect(frame, QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frame, image_);
    }
    painter.setPen(StudioPalette::white(0.12));
    // A one pixel outline reaches one pixel past its rectangle on the right and bottom, hence the
    // smaller rectangle.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    if (failure_) {
        painter.setPen(StudioPalette::secondaryText());
        painter.setFont(studioFont(11.5));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, toQString(*failure_));
    }
}

}  // namespace kavri
