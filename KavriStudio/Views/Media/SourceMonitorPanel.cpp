/*
 * Shows one source file with its picture, slider, range and transport, and lets the selected range
 * be dragged or appended to the timeline. Buttons and slider call the SourceMonitorController,
 * whose signals, with two from the store, run refresh() to set the controls from current values.
 * Pictures take a separate path: the player hands frames to a sink on its own thread, the sink
 * keeps just the newest under a mutex, and the view draws it at its next paint on the main thread.
 */
#include "SourceMonitorPanel.hpp"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

#include "MediaDragSourceView.hpp"
#include "Platform/AV/FrameSink.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr int kSliderSteps = 100000;  // the slider's integer scale over the file's duration

// Gives a null image for any other pixel format or an empty buffer, which the view then shows as
// plain black.
QImage imageOf(const av::PixelBuffer& buffer) {
    if (buffer.format() != av::PixelFormat::bgra8 || buffer.width() <= 0 || buffer.height() <= 0) return {};
    // BGRA bytes are Qt's 32-bit ARGB on a little-endian machine.
    QImage view(buffer.data(0), buffer.width(), buffer.height(), static_cast<qsizetype>(buffer.bytesPerRow(0)),
                QImage::Format_ARGB32_Premultiplied);
    // The QImage above merely wraps the buffer's memory; the deep copy lets the picture outlive
    // the frame it came from.
    return view.copy();
}

QToolButton* transportButton(std::string_view symbol, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setToolTip(help);
    return button;
}

QToolButton* textButton(const QString& text, const QString& help, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFont(studioFont(13, QFont::DemiBold));
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(name);
    return button;
}

}  // namespace

// Frames arrive on the player's thread; the view takes the newest on its next paint.
struct SourceFrameSink : av::FrameSink {
    std::mutex mutex;
    QImage newest;
    QPointer<QWidget> view;
    void present(const av::PresentedFrame& frame) override {
        // Converted before the lock is taken, so that a paint waiting in frame() is held up by a
        // move and not by the pixel copy.
        QImage image = imageOf(frame.buffer);
        {
            std::lock_guard lock(mutex);
            newest = std::move(image);
        }
        // Widgets may be touched on the main thread only, so the repaint request goes to qApp's
        // thread. The QPointer is tested there, as the view may be gone by the time the call runs.
        QMetaObject::invokeMethod(qApp, [target = view] {
            if (target) target->update();
        });
    }
};

SourcePlayerView::SourcePlayerView(std::shared_ptr<SourceMonitorController> source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), sink_(std::make_shared<SourceFrameSink>()) {
    // Set before the sink is registered, since frames may arrive from then on. The player shares
    // the sink, which can therefore outlive this view; that is why it refers back through a
    // QPointer.
    sink_->view = this;
    source_->player().setFrameSink(sink_);
    setMinimumSize(0, 0);
}

// The player is the controller's and can outlive the view, so the sink is taken away here; a
// repaint request already posted finds its QPointer empty.
SourcePlayerView::~SourcePlayerView() { source_->player().setFrameSink(nullptr); }

void SourcePlayerView::setShowsWaveform(bool waveform) {
    waveform_ = waveform;
    update();
}

QImage SourcePlayerView::frame() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->newest;
}

void SourcePlayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Returning here also keeps the last frame of an earlier video from being drawn behind the
    // symbol.
    if (waveform_) {
        QRect box(0, 0, 50, 50);
        box.moveCenter(rect().center());
        symbolIcon("waveform").paint(&p, box, Qt::AlignCenter, QIcon::Disabled);
        return;
    }
    const QImage image = frame();
    if (image.isNull()) return;
    // Scales up as well as down and centres the result: a 1920×1080 frame in a 400×400 view is
    // drawn at 400×225, with 87.5 of black above and below.
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(QRectF(rect()).center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
}

SourceRangeBarView::SourceRangeBarView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(4);
    setAccessibleName(QStringLiteral("선택 범위"));
}

void SourceRangeBarView::setRange(double start, double end, double duration) {
    start_ = start;
    end_ = end;
    duration_ = duration;
    update();
}

// Maps the range to pixels: 5 to 10 s of a 20 s file on a 200 pixel bar gives x = 50 and width 50.
// A very short range still gets one pixel. The negated test also catches a NaN duration, and the
// zero width then paints no accent.
std::pair<double, double> SourceRangeBarView::selectedSpan() const {
    if (!(duration_ > 0)) return {0, 0};
    const double w = width();
    return {start_ * w / duration_, std::max((end_ - start_) * w / duration_, 1.0)};
}

void SourceRangeBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), StudioPalette::white(0.09));
    const auto [x, w] = selectedSpan();
    QColor accent = StudioPalette::accent();
    accent.setAlphaF(0.55f);
    p.fillRect(QRectF(x, 0, w, height()), accent);
}

SourceMonitorPanel::SourceMonitorPanel(std::shared_ptr<SourceMonitorController> source,
                                       std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), store_(std::move(store)) {
    fillBackground(*this, StudioPalette::surface());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    title_ = studioLabel(QStringLiteral("소스"), 13, QFont::DemiBold, StudioPalette::primaryText(), this);
    // A file name may contain something that looks like markup, which QLabel would otherwise
    // detect and render.
    title_->setTextFormat(Qt::PlainText);
    header->addWidget(title_, 1);
    auto* program = new QPushButton(QStringLiteral("프로그램"), this);
    program->setToolTip(QStringLiteral("프로그램 모니터로 돌아가기"));
    connect(program, &QPushButton::clicked, this, [this] { source_->close(false, true); });
    header->addWidget(program);
    column->addLayout(header);

    // The three children cover the same area and stack in creation order, so the drag layer, made
    // last, lies on top and gets the mouse. No layout holds them; resizeEvent() places them.
    pictureArea_ = new QWidget(this);
    pictureArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    player_ = new SourcePlayerView(source_, pictureArea_);
    loadingLabel_ = studioLabel(QStringLiteral("…"), 20, QFont::Normal, StudioPalette::secondaryText(), pictureArea_);
    loadingLabel_->setAlignment(Qt::AlignCenter);
    drag_ = new MediaDragSourceView(pictureArea_);
    drag_->setToolTip(QStringLiteral("선택 구간을 타임라인으로 끌어 놓기"));
    drag_->setAccessibleName(QStringLiteral("소스 선택 구간 드래그"));
    column->addWidget(pictureArea_, 1);

    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(10, 10, 10, 10);
    controls->setSpacing(8);
    rangeBar_ = new SourceRangeBarView(this);
    controls->addWidget(rangeBar_);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, kSliderSteps);
    slider_->setAccessibleName(QStringLiteral("소스 재생 위치"));
    // Position 25000 in a 20 s file seeks to 5 s. refresh() moves the slider too, and without the
    // refreshing_ test a cursor update would come back here as a seek to a rounded position.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (refreshing_ || !source_->selection->has_value()) return;
        source_->seek(value * (*source_->selection)->duration / kSliderSteps);
    });
    controls->addWidget(slider_);
    readoutRow_ = new QWidget(this);
    auto* readout = new QHBoxLayout(readoutRow_);
    readout->setContentsMargins(0, 0, 0, 0);
    readout->setSpacing(10);
    for (int i = 0; i < 4; ++i) {
        readouts_[i] = studioLabel({}, 12.5, QFont::Normal, StudioPalette::secondaryText(), readoutRow_);
        readout->addWidget(readouts_[i]);
        if (i == 0) readout->addStretch(1);
    }
    controls->addWidget(readoutRow_);

    transport_ = new QWidget(this);
    auto* row = new QHBoxLayout(transport_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QToolButton* back = transportButton("backward.frame", QStringLiteral("이전 원본 프레임 · ←"), transport_);
    connect(back, &QToolButton::clicked, this, [this] { source_->stepFrames(-1); });
    play_ = transportButton("play.fill", QStringLiteral("소스 재생 / 정지 · Space"), transport_);
    // Any rate other than zero counts as running, whatever its speed or direction; refresh() picks
    // the icon by the same test.
    connect(play_, &QToolButton::clicked, this, [this] {
        if (*source_->rate != 0) source_->stopShuttle();
        else source_->shuttle(1);
    });
    QToolButton* next = transportButton("forward.frame", QStringLiteral("다음 원본 프레임 · →"), transport_);
    connect(next, &QToolButton::clicked, this, [this] { source_->stepFrames(1); });
    auto* divider = new QFrame(transport_);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(18);
    QToolButton* in = textButton(QStringLiteral("I"), QStringLiteral("시작점 표시 · I"), QStringLiteral("소스 시작점 표시"), transport_);
    connect(in, &QToolButton::clicked, this, [this] { source_->markIn(); });
    QToolButton* out = textButton(QStringLiteral("O"), QStringLiteral("끝점 표시 · O"), QStringLiteral("소스 끝점 표시"), transport_);
    connect(out, &QToolButton::clicked, this, [this] { source_->markOut(); });
    QToolButton* clear = transportButton("xmark", QStringLiteral("범위 지우기 · Alt+X"), transport_);
    clear->setAccessibleName(QStringLiteral("소스 범위 지우기"));
    connect(clear, &QToolButton::clicked, this, [this] { source_->clearRange(); });
    add_ = new QPushButton(QStringLiteral("타임라인에 추가"), transport_);
    connect(add_, &QPushButton::clicked, this, [this] { source_->appendToTimeline(); });
    for (QWidget* w : std::initializer_list<QWidget*>{back, play_, next, divider, in, out, clear}) row->addWidget(w);
    row->addStretch(1);
    row->addWidget(add_);
    controls->addWidget(transport_);

    importRow_ = new QWidget(this);
    auto* importing = new QHBoxLayout(importRow_);
    importing->setContentsMargins(0, 0, 0, 0);
    importing->addWidget(studioLabel(QStringLiteral("놓은 미디어 확인 중…"), 12, QFont::Normal,
                                     StudioPalette::secondaryText(), importRow_));
    importing->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"), importRow_);
    connect(cancel, &QPushButton::clicked, this, [this] { store_->cancelTimelineImportOperation(); });
    importing->addWidget(cancel);
    controls->addWidget(importRow_);
    error_ = studioLabel({}, 12, QFont::Normal, QColor(255, 149, 0), this);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    controls->addWidget(error_);
    column->addLayout(controls);

    // The signal's value is ignored, as refresh() reads everything again whichever signal fired.
    // The direct call below fills the controls for the first time.
    const auto redraw = [this](const auto&) { refresh(); };
    connections_.push_back(source_->asset.subscribe(redraw));
    connections_.push_back(source_->selection.subscribe(redraw));
    connections_.push_back(source_->cursor.subscribe(redraw));
    connections_.push_back(source_->loading.subscribe(redraw));
    connections_.push_back(source_->marking.subscribe(redraw));
    connections_.push_back(source_->rate.subscribe(redraw));
    connections_.push_back(source_->error.subscribe(redraw));
    connections_.push_back(store_->isBusy.subscribe(redraw));
    connections_.push_back(store_->timelineImportOperationID.subscribe(redraw));
    refresh();
}

// The callbacks capture this, so they go first. The player view keeps its own reference to the
// controller, which its destructor needs when Qt deletes the children after this panel's members.
SourceMonitorPanel::~SourceMonitorPanel() { connections_.clear(); }

void SourceMonitorPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect area = pictureArea_->rect();
    player_->setGeometry(area);
    loadingLabel_->setGeometry(area);
    drag_->setGeometry(area);
}

void SourceMonitorPanel::refresh() {
    // Setting the slider from code emits valueChanged too. The flag is cleared on the last line,
    // so an early return added in between would leave the slider ignoring the user.
    refreshing_ = true;
    const std::optional<MediaAsset>& asset = *source_->asset;
    title_->setText(asset ? toQString(asset->name) : QStringLiteral("소스"));
    player_->setShowsWaveform(asset && asset->kind == MediaKind::audio);
    loadingLabel_->setVisible(*source_->loading);
    const std::optional<SourceSelection>& selection = *source_->selection;
    // Guards the division by duration below. Without a selection, or with a zero length, the bar,
    // slider and readouts are hidden and keep their old values.
    const bool ranged = selection && selection->duration > 0;
    rangeBar_->setVisible(ranged);
    slider_->setVisible(ranged);
    readoutRow_->setVisible(ranged);
    if (ranged) {
        rangeBar_->setRange(selection->range.start, selection->range.end, selection->duration);
        slider_->setEnabled(!*source_->loading);
        // The reverse of the slider's handler: 5 s of 20 s gives 25000. QSlider limits a value
        // outside its range to the nearest end.
        slider_->setValue(static_cast<int>(std::lround(*source_->cursor / selection->duration * kSliderSteps)));
        readouts_[0]->setText(toQString(formatMonitorTimecode(*source_->cursor)));
        readouts_[1]->setText(QStringLiteral("In ") + toQString(formatMonitorTimecode(selection->range.start)));
        readouts_[2]->setText(QStringLiteral("Out ") + toQString(formatMonitorTimecode(selection->range.end)));
        readouts_[3]->setText(QStringLiteral("길이 ") +
                              toQString(formatMonitorTimecode(selection->range.end - selection->range.start)));
    }
    // Disabling the container disables the buttons inside it, the add button included.
    transport_->setEnabled(source_->isReady() && !*store_->isBusy);
    play_->setIcon(symbolIcon(*source_->rate == 0 ? "play.fill" : "pause.fill"));
    importRow_->setVisible(store_->timelineImportOperationID->has_value());
    error_->setVisible(source_->error->has_value());
    if (*source_->error) error_->setText(toQString(**source_->error));

    // Taken anew at each refresh, so that a drag carries the current range. Without a payload the
    // drag layer is hidden and nothing can be dragged from the picture.
    const std::optional<MediaTimelinePayload> payload = asset ? source_->timelinePayload() : std::nullopt;
    drag_->setVisible(payload.has_value());
    if (payload && asset) {
        MediaDragSourceView::Configuration c;
        c.payload = payload;
        c.title = toQString(asset->name);
        c.enabled = !*store_->isBusy;
        c.select = [] {};
        // Raw pointers keep the drag layer from extending the life of the controller or the store.
        // Path and id are copied and name the asset of this refresh, while addToTimeline asks the
        // controller when it is called.
        SourceMonitorController* source = source_.get();
        StudioStore* store = store_.get();
        c.addToTimeline = [source] { source->appendToTimeline(); };
        c.showInFileManager = [store, path = asset->path] { store->services().interface->revealInFileManager(path); };
        // relinkMissingMedia() is given no asset, so this one is selected first.
        c.relink = [store, id = asset->id] {
            store->selectedAsset = id;
            store->relinkMissingMedia();
        };
        drag_->configure(std::move(c));
    }
    refreshing_ = false;
}

}  // namespace kavri
