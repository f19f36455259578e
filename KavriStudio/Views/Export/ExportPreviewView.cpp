/*
 * Shows the frames of the export preview and connects the transport controls to the preview
 * controller. A frame is copied by present() on the presenting thread, kept under a mutex, and
 * announced through `changed`, which queues a repaint that reads it back with newest(). Control
 * runs the other way round: the button and slider call the controller, and the values it publishes
 * bring the pane up to date through refresh().
 */
#include "ExportPreviewView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Export/ExportPreviewController.hpp"
#include "Export/ExportProgressText.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"

namespace kavri {

// Frames in a format other than bgra8 are dropped and the previous picture stays. On little-endian
// machines the bytes B, G, R, A match QImage's RGB32 layout, which ignores the fourth byte.
void ExportPreviewFrames::present(const av::PresentedFrame& frame) {
    if (frame.buffer.format() != av::PixelFormat::bgra8) return;
    QImage image(frame.buffer.width(), frame.buffer.height(), QImage::Format_RGB32);
    // Copied row by row because the buffer and the image may pad their rows differently; a 640
    // pixel row is 2560 bytes.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), frame.buffer.row(0, y), static_cast<std::size_t>(image.width()) * 4);
    {
        // The lock covers only the swap, so painting does not wait for the pixel copy. It is
        // released before `changed` is called, which lets a handler call newest() without a
        // deadlock.
        std::lock_guard lock(mutex_);
        newest_ = std::move(image);
    }
    if (changed) changed();
}

// The returned QImage shares its pixels with newest_. It stays intact afterwards, since present()
// puts a new image in place and does not write into the old one.
QImage ExportPreviewFrames::newest() const {
    std::lock_guard lock(mutex_);
    return newest_;
}

// Paints the newest frame letterboxed into the pane at the export's aspect ratio.
class ExportPreviewView::Picture : public QWidget {
public:
    Picture(ExportPreviewFrames& frames, QWidget* parent) : QWidget(parent), frames_(frames) {
        setMinimumSize(320, 180);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    double aspect = 16.0 / 9.0;
    bool showsFrame = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), StudioPalette::grey(0.03));
        // An aspect that is zero, negative or not finite falls back to 16:9, which also keeps the
        // division below valid.
        const double a = std::isfinite(aspect) && aspect > 0 ? aspect : 16.0 / 9.0;
        // Fits by width first and by height if that is too tall. At 16:9 a pane of 800 x 300 gives
        // 800 x 450, then about 533 x 300, centred with about 133 on each side.
        QSizeF box(width(), width() / a);
        if (box.height() > height()) box = QSizeF(height() * a, height());
        const QRectF target((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
        p.fillRect(target, Qt::black);
        // Until the preview is ready the box stays black, so a frame kept from an earlier preview
        // is not shown.
        const QImage frame = showsFrame ? frames_.newest() : QImage();
        if (!frame.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, frame);
        }
    }

private:
    ExportPreviewFrames& frames_;
};

ExportPreviewView::ExportPreviewView(ExportPreviewController& preview, std::shared_ptr<ExportPreviewFrames> frames, QWidget* parent)
    : QWidget(parent), preview_(preview), frames_(std::move(frames)) {
    fillBackground(*this, StudioPalette::background());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* heading = studioLabel(QStringLiteral("내보내기 미리보기"), 13, QFont::DemiBold, StudioPalette::primaryText(), this);
    heading->setToolTip(QStringLiteral("압축 전 합성 미리보기 · 비트레이트와 AAC 결과는 실제 파일과 다를 수 있음"));
    column->addWidget(heading);
    picture_ = new Picture(*frames_, this);
    column->addWidget(picture_, 1);
    state_ = studioLabel(QString(), 12, QFont::Normal, StudioPalette::secondaryText(), this);
    state_->setTextFormat(Qt::PlainText);
    state_->setWordWrap(true);
    column->addWidget(state_);
    auto* transport = new QHBoxLayout();
    play_ = new QToolButton(this);
    play_->setAccessibleName(QStringLiteral("재생"));
    play_->setAutoRaise(true);
    slider_ = new QSlider(Qt::Horizontal, this);
    // The slider counts ten-thousandths of the duration, whatever its length; in a 20 second
    // preview one step is 2 ms.
    slider_->setRange(0, 10000);
    slider_->setAccessibleName(QStringLiteral("위치"));
    time_ = studioLabel(QString(), 11, QFont::Normal, StudioPalette::secondaryText(), this);
    transport->addWidget(play_);
    transport->addWidget(slider_, 1);
    transport->addWidget(time_);
    column->addLayout(transport);

    std::weak_ptr<ExportPreviewView*> life = life_;
    frames_->changed = [life] {
        // From the presenting thread: repaint on the interface's thread, if the pane still exists.
        if (auto view = life.lock())
            QMetaObject::invokeMethod((*view)->picture_, [life] {
                if (auto v = life.lock()) (*v)->picture_->update();
            }, Qt::QueuedConnection);
    };
    connect(play_, &QToolButton::clicked, this, [this] { preview_.togglePlayback(); });
    connect(slider_, &QSlider::sliderPressed, this, [this] { preview_.setScrubbing(true); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { preview_.setScrubbing(false); });
    // `sliderMoved` comes only from the user's drag, so the setValue() in refresh() does not seek.
    // With a duration of 20 seconds, 2500 seeks to 5 seconds.
    connect(slider_, &QSlider::sliderMoved, this, [this](int value) { preview_.seek(*preview_.duration * value / 10000.0); });
    // Each subscription is kept in connections_ for as long as the pane lives, and any published
    // change runs the whole refresh().
    auto watch = [this](auto& published) {
        connections_.push_back(published.subscribe([this](const auto&) { refresh(); }));
    };
    watch(preview_.loading);
    watch(preview_.ready);
    watch(preview_.playing);
    watch(preview_.error);
    watch(preview_.offlineNotice);
    watch(preview_.position);
    watch(preview_.duration);
    refresh();
}

// The subscriptions go first so that no refresh() reaches a pane being torn down. The frame store
// is shared and can outlive the pane, so its handler is removed as well.
ExportPreviewView::~ExportPreviewView() {
    connections_.clear();
    frames_->changed = {};
}

void ExportPreviewView::setAspect(double aspect) {
    picture_->aspect = aspect;
    picture_->update();
}

void ExportPreviewView::refresh() {
    const bool ready = *preview_.ready;
    picture_->showsFrame = ready;
    // The order is the priority: an error hides the loading text, and loading hides the offline
    // notice.
    if (preview_.error->has_value()) state_->setText(toQString(**preview_.error));
    else if (*preview_.loading) state_->setText(QStringLiteral("미리보기 준비 중…"));
    else if (preview_.offlineNotice->has_value()) state_->setText(toQString(**preview_.offlineNotice));
    else state_->clear();
    state_->setVisible(!state_->text().isEmpty());
    play_->setEnabled(ready);
    slider_->setEnabled(ready);
    play_->setIcon(symbolIcon(*preview_.playing ? "pause.fill" : "play.fill"));
    const double d = *preview_.duration;
    // The handle is left alone while the user holds it. Otherwise 5 of 20 seconds puts it at 2500,
    // a position past the end stays at 10000, and a duration of zero gives 0 instead of a division
    // by zero.
    if (!slider_->isSliderDown())
        slider_->setValue(d > 0 ? static_cast<int>(std::lround(std::clamp(*preview_.position / d, 0.0, 1.0) * 10000)) : 0);
    time_->setText(toQString(clockText(*preview_.position).value_or("0:00") + " / " + clockText(d).value_or("0:00")));
    picture_->update();
}

}  // namespace kavri
