/*
 * Lets the user pick a chroma key colour from a rendered input frame of one effect. The eyedropper
 * button stops playback, fixes the playhead and opens a popover, whose start captures a request
 * from the store and renders the frame in a task. Pointer and sliders move one shared cursor, held
 * as fractions of the frame, and refresh redraws everything from it. A colour is committed only
 * while the captured request still matches the store; a watched change that breaks the match
 * cancels the task and drops the frame.
 */
#include "ChromaKeyColorPickerView.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Sliders hold whole numbers, so the cursor's 0 to 1 is spread over 1000 steps: 0.25 is position
// 250.
constexpr int kSliderSteps = 1000;
// The popover adds 24 to this for its two side margins of 12, which leaves the picture exactly
// this width.
constexpr int kPictureWidth = 356;

// Gives false outside the timeline workspaces, without a selected clip, or when the clip does not
// say whether it is an adjustment layer.
bool selectedAdjustmentLayer(const StudioStore& store) {
    if (!usesTimeline(store.project->workspace)) return false;
    const TimelineClip* clip = store.selectedTimelineClip();
    return clip && clip->isAdjustmentLayer.value_or(false);
}

// Dropping the focus makes a text field see a focus loss, which ends its typing. Without a focused
// widget there is nothing to do.
void endTextEditing() {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
}

}  // namespace

// The frame scaled to fit, the cross over it, and the pointer surface that moves and picks.
class ChromaKeyInputPictureView : public QWidget {
public:
    explicit ChromaKeyInputPictureView(ChromaKeyInputPopover* owner) : QWidget(owner), owner_(owner) {
        setFixedHeight(240);
        setAccessibleName(QStringLiteral("입력 프레임 색상 선택"));
        setAccessibleDescription(QStringLiteral("아래 가로·세로 위치를 조절한 뒤 선택을 누르세요."));
        setCursor(Qt::CrossCursor);
    }

    // The rectangle the frame covers inside the widget, centred and with its proportions kept. A
    // 1080 by 1920 frame in a 356 by 240 view scales by min(0.125, 0.33) to 135 by 240, starting
    // at x 110.5. Without a frame the rectangle is empty.
    QRectF displayed() const {
        const std::optional<ChromaKeyInputFrame>& frame = owner_->frame();
        if (!frame) return {};
        const double factor = std::min(double(height()) / frame->height, double(width()) / frame->width);
        const double w = frame->width * factor, h = frame->height * factor;
        return {(width() - w) / 2, (height() - h) / 2, w, h};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const std::optional<ChromaKeyInputFrame>& frame = owner_->frame();
        if (!frame) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // QImage wraps the preview's bytes without copying them, so it must not outlive the frame;
        // here both are used only within this paint.
        const QImage image(frame->preview.data.data(), frame->preview.width, frame->preview.height,
                           int(frame->preview.bytesPerRow()), QImage::Format_RGBA8888_Premultiplied);
        const QRectF area = displayed();
        painter.drawImage(area, image);
        // The cursor is a fraction of the drawn frame, not of the widget, so the side bands have
        // to be added back.
        const QPointF at(area.x() + owner_->cursor().x * area.width(), area.y() + owner_->cursor().y * area.height());
        // The black cross goes first, shifted by half a unit, and the white one on top, so the
        // mark shows on both light and dark pictures.
        for (const auto& [colour, offset] : {std::pair{QColor(0, 0, 0), 1.0}, std::pair{QColor(255, 255, 255), 0.0}}) {
            painter.setPen(QPen(colour, 1.5));
            const QPointF c = at + QPointF(offset * 0.5, offset * 0.5);
            painter.drawLine(c + QPointF(-7, 0), c + QPointF(7, 0));
            painter.drawLine(c + QPointF(0, -7), c + QPointF(0, 7));
        }
    }
    void mousePressEvent(QMouseEvent* event) override { forward(ChromaKeyInputPopover::PointerPhase::began, event); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) forward(ChromaKeyInputPopover::PointerPhase::changed, event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override { forward(ChromaKeyInputPopover::PointerPhase::ended, event); }

private:
    // Ignores the pointer unless a request exists and is current. Positions are made relative to
    // the drawn frame: with the frame starting at x 110.5 and 135 wide, x 178 becomes 67.5, its
    // middle. Points in the bands fall outside the frame and are clamped by handlePointer.
    void forward(ChromaKeyInputPopover::PointerPhase phase, QMouseEvent* event) {
        if (!owner_->request() || !owner_->request()->isCurrent(store())) return;
        const QRectF area = displayed();
        const QPointF p = event->position() - area.topLeft();
        owner_->handlePointer(phase, p.x(), p.y(), area.width(), area.height());
    }
    const StudioStore& store() const;

    ChromaKeyInputPopover* owner_;
    friend class ChromaKeyInputPopover;
    // Set by the popover's constructor through the friendship above. store() dereferences it, so
    // it must be set before a pointer event arrives; the popover's own pointer keeps the store
    // alive.
    const StudioStore* store_ = nullptr;
};

const StudioStore& ChromaKeyInputPictureView::store() const { return *store_; }

// Returns true only when the colour was handed to the store. Components that are not finite or lie
// outside 0 to 1 are refused before anything is touched.
bool commitPickedColor(const ChromaKeyInputRequest& request, double red, double green, double blue, StudioStore& store) {
    for (double v : {red, green, blue})
        if (!std::isfinite(v) || v < 0 || v > 1) return false;
    if (!request.isCurrent(store)) return false;
    store.endEditing();
    // Checked again because ending an open edit may change the very state the request was captured
    // from.
    if (!request.isCurrent(store)) return false;
    store.updateChromaKey(request.effectID, RGBColor{red, green, blue}, std::nullopt);
    return true;
}

// With a parent it is a popup window, which Qt dismisses on a click outside; without one it is a
// plain widget its maker places. Nothing is loaded until start is called.
ChromaKeyInputPopover::ChromaKeyInputPopover(std::shared_ptr<StudioStore> store, const Uuid& effectID, QWidget* parent)
    : QWidget(parent, parent ? Qt::Popup : Qt::Widget), store_(std::move(store)), effectID_(effectID) {
    setObjectName(QStringLiteral("chromaKeyInputPopover"));
    setFixedWidth(kPictureWidth + 24);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(studioLabel(QStringLiteral("키 색상"), 14, QFont::DemiBold, StudioPalette::primaryText(), this));
    header->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("cancelPick"));
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    QObject::connect(escape, &QShortcut::activated, this, [this] { close(); });
    header->addWidget(cancel);
    column->addLayout(header);

    picture_ = new ChromaKeyInputPictureView(this);
    picture_->store_ = store_.get();
    column->addWidget(picture_);

    controls_ = new QWidget(this);
    auto* row = new QHBoxLayout(controls_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto makeSlider = [this](const QString& name) {
        auto* slider = new QSlider(Qt::Horizontal, controls_);
        slider->setRange(0, kSliderSteps);
        slider->setAccessibleName(name);
        return slider;
    };
    horizontal_ = makeSlider(QStringLiteral("선택 위치 가로"));
    vertical_ = makeSlider(QStringLiteral("선택 위치 세로"));
    // Each slider replaces its own coordinate and takes the other from cursor_, which may be finer
    // than the other slider's step.
    QObject::connect(horizontal_, &QSlider::valueChanged, this,
                     [this](int v) { setCursor({double(v) / kSliderSteps, cursor_.y}); });
    QObject::connect(vertical_, &QSlider::valueChanged, this,
                     [this](int v) { setCursor({cursor_.x, double(v) / kSliderSteps}); });
    auto sliderLabel = [this](const char* text) {
        return studioLabel(QString::fromUtf8(text), 12, QFont::Normal, StudioPalette::secondaryText(), controls_);
    };
    row->addWidget(sliderLabel("가로"));
    row->addWidget(horizontal_, 1);
    row->addWidget(sliderLabel("세로"));
    row->addWidget(vertical_, 1);
    swatch_ = new QLabel(controls_);
    swatch_->setObjectName(QStringLiteral("pickedColor"));
    swatch_->setAccessibleName(QStringLiteral("선택한 키 색상"));
    swatch_->setFixedSize(22, 22);
    row->addWidget(swatch_);
    auto* pick = new QPushButton(QStringLiteral("선택"), controls_);
    pick->setObjectName(QStringLiteral("pickColor"));
    pick->setDefault(true);
    QObject::connect(pick, &QPushButton::clicked, this, [this] { pickAtCursor(); });
    // A default button answers Return only inside a QDialog, so the key gets its own shortcut
    // here.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    QObject::connect(enter, &QShortcut::activated, this, [this] { pickAtCursor(); });
    row->addWidget(pick);
    column->addWidget(controls_);

    progress_ = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator with no percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(120);
    column->addWidget(progress_);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("pickMessage"));
    message_->setWordWrap(true);
    message_->setFont(studioFont(12.5));
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(StudioPalette::secondaryText().name()));
    column->addWidget(message_);

    // Generic, because the watched values have different types. The new value is ignored; the
    // request is compared with the store as a whole.
    auto changed = [this](const auto&) { invalidateIfStale(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->selectedLayer.subscribe(changed));
    connections_.push_back(store_->playheadTime.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    refresh();
}

ChromaKeyInputPopover::~ChromaKeyInputPopover() { stop(); }

// Works once per popover, even if the capture fails or the task is stopped; another attempt needs
// a new popover.
void ChromaKeyInputPopover::start() {
    if (started_) return;
    started_ = true;
    try {
        // Capturing can throw. The text is then shown in place of the progress bar and no task is
        // started.
        request_ = ChromaKeyInputRequest::capture(*store_, effectID_);
    } catch (const std::exception& e) {
        error_ = e.what();
        refresh();
        return;
    }
    // Marks this run. frameLoaded compares it with the current mark, so a result that arrives
    // after stop is dropped.
    const Uuid generation = Uuid::random();
    generation_ = generation;
    // The rendering lambda holds its own copy of the request and does not reach into the popover.
    const ChromaKeyInputRequest request = *request_;
    task_ = dispatch::Task<ChromaKeyInputFrame>::run(
        [request](const dispatch::CancellationToken& token) { return renderChromaKeyInputFrame(request, token); },
        [this, generation](dispatch::Outcome<ChromaKeyInputFrame> outcome) { frameLoaded(std::move(outcome), generation); });
    refresh();
}

// Cancelled or outdated results are dropped first, before they can touch the display. A frame is
// kept only if the request is still current when it arrives.
void ChromaKeyInputPopover::frameLoaded(dispatch::Outcome<ChromaKeyInputFrame> outcome, const Uuid& generation) {
    if (outcome.isCancelled() || generation != generation_) return;
    if (outcome.hasError()) {
        error_ = outcome.errorMessage();
    } else if (request_ && request_->isCurrent(*store_)) {
        frame_ = std::move(outcome.value());
    } else {
        // This call does its own refresh, hence the early return.
        invalidateIfStale();
        return;
    }
    refresh();
}

// Changes the mark before cancelling, so a result already on its way no longer matches. It can run
// repeatedly: close calls it and then hides the widget, whose hideEvent calls it again.
void ChromaKeyInputPopover::stop() {
    generation_ = Uuid::random();
    task_.cancel();
    task_ = {};
}

// Does nothing before a request is captured. A stale request is kept rather than cleared, so later
// picks still find it outdated and are refused.
void ChromaKeyInputPopover::invalidateIfStale() {
    if (!request_ || request_->isCurrent(*store_)) return;
    stop();
    frame_.reset();
    error_ = kStaleMessage;
    refresh();
}

// Takes a position relative to the drawn frame and that frame's size. Unusable numbers are dropped
// before the division; the rest is clamped, so on a width of 135, x -5 gives 0 and x 150 gives 1.
void ChromaKeyInputPopover::handlePointer(PointerPhase phase, double x, double y, double width, double height) {
    if (phase == PointerPhase::cancelled || !std::isfinite(width) || !std::isfinite(height) || !(width > 0) ||
        !(height > 0) || !std::isfinite(x) || !std::isfinite(y))
        return;
    setCursor({std::clamp(x / width, 0.0, 1.0), std::clamp(y / height, 0.0, 1.0)});
    // Pressing and dragging only move the cross; the pick happens on release.
    if (phase == PointerPhase::ended) pickAtCursor();
}

void ChromaKeyInputPopover::pickAtCursor() {
    if (!request_ || !request_->isCurrent(*store_)) {
        invalidateIfStale();
        return;
    }
    const std::optional<RGBColor> colour = frame_ ? frame_->sampleColor(cursor_.x, cursor_.y) : std::nullopt;
    // No colour at this spot: the popover stays open with a message instead of committing.
    if (!colour) {
        error_ = kTransparentMessage;
        refresh();
        return;
    }
    // A refused commit leaves the popover open, and the stale message appears if the request was
    // the cause.
    if (commitPickedColor(*request_, colour->red, colour->green, colour->blue, *store_)) close();
    else invalidateIfStale();
}

void ChromaKeyInputPopover::setCursor(NormalizedPoint cursor) {
    // An unchanged cursor skips the refresh and its repaint.
    if (cursor == cursor_) return;
    cursor_ = cursor;
    refresh();
}

// Puts a frame in place without loading one. If no request was captured, the picture stays
// disabled and picks are refused.
void ChromaKeyInputPopover::showFrame(ChromaKeyInputFrame frame) {
    frame_ = std::move(frame);
    error_.reset();
    refresh();
}

// A click outside dismisses the popup without going through this class's close, so the task is
// stopped here as well.
void ChromaKeyInputPopover::hideEvent(QHideEvent* event) {
    stop();
    QWidget::hideEvent(event);
}

// Hides QWidget::close, which is not virtual; closing started by Qt itself does not come here.
void ChromaKeyInputPopover::close() {
    stop();
    hide();
    // The picker's popup goes with its closing; one without a parent belongs to whoever made it.
    if (parentWidget()) deleteLater();
}

// Derives all visible state from frame_, error_ and cursor_. The progress bar shows only while
// both frame and error are absent, whereas a message and a frame can show together.
void ChromaKeyInputPopover::refresh() {
    const bool showing = frame_.has_value();
    picture_->setVisible(showing);
    controls_->setVisible(showing);
    picture_->setEnabled(showing && request_ && request_->isCurrent(*store_));
    progress_->setVisible(!showing && !error_);
    message_->setVisible(error_.has_value());
    message_->setText(error_ ? toQString(*error_) : QString());
    // Without the blockers, setValue would call setCursor again and round the cursor to a slider
    // step: 0.1234 becomes position 123 and would come back as 0.123.
    const QSignalBlocker blockH(horizontal_), blockV(vertical_);
    horizontal_->setValue(int(std::lround(cursor_.x * kSliderSteps)));
    vertical_->setValue(int(std::lround(cursor_.y * kSliderSteps)));
    const std::optional<RGBColor> colour = frame_ ? frame_->sampleColor(cursor_.x, cursor_.y) : std::nullopt;
    swatch_->setVisible(colour.has_value());
    // The style sheet takes the colour as eight bits per channel; the pick itself uses the
    // unrounded sample.
    if (colour)
        swatch_->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                                   .arg(QColor::fromRgbF(float(colour->red), float(colour->green), float(colour->blue)).name()));
    if (frame_ && frame_->width > 0 && frame_->height > 0) {
        // The picture area takes the frame's shape, so no empty band sits above the controls.
        const double fitted = double(kPictureWidth) * frame_->height / frame_->width;
        // A 1920 by 1080 frame gives 200 and fills the width. A 1080 by 1920 frame would need 633
        // and is held at 240, with bands at its sides; a very wide one is held at 120.
        picture_->setFixedHeight(std::clamp(int(std::lround(fitted)), 120, 240));
    }
    // Only a window sizes itself; as a child widget it leaves that to the surrounding layout.
    if (isWindow()) adjustSize();
    picture_->update();
}

ChromaKeyColorPicker::ChromaKeyColorPicker(std::shared_ptr<StudioStore> store, const Uuid& effectID, QWidget* parent)
    : QToolButton(parent), store_(std::move(store)), effectID_(effectID) {
    setObjectName(QStringLiteral("chromaKeyEyedropper"));
    setIcon(symbolIcon("eyedropper"));
    setAutoRaise(true);
    setAccessibleName(QStringLiteral("입력 화면에서 키 색상 선택"));
    QObject::connect(this, &QToolButton::clicked, this, [this] { open(); });
    auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    refresh();
}

ChromaKeyColorPicker::~ChromaKeyColorPicker() {
    if (popover_) popover_->deleteLater();
}

// Only the adjustment layer changes the tooltip; when effects cannot be edited for another reason,
// the button is disabled with its usual text.
void ChromaKeyColorPicker::refresh() {
    const bool adjustment = selectedAdjustmentLayer(*store_);
    setEnabled(store_->canEditEffects() && !adjustment);
    setToolTip(adjustment ? QStringLiteral("조정 레이어에서는 사용할 수 없습니다.")
                          : QStringLiteral("이 효과 직전의 입력에서 선택합니다. 키 색상은 sRGB 0–1 범위이며 HDR·광색역 값은 "
                                           "이 범위로 제한됩니다."));
}

// The order matters: edits are ended, playback paused and the playhead set before the popover
// exists, since it watches the playhead and compares each change with its captured request.
void ChromaKeyColorPicker::open() {
    store_->endEditing();
    if (usesTimeline(store_->project->workspace)) {
        // The pick refers to the frame where playback stopped.
        EditorTransport& transport = store_->editorTransport();
        // Read before pausing, so the pick refers to the moment of the click.
        const double time = transport.currentTime();
        transport.pause();
        store_->playheadTime = time;
    }
    endTextEditing();
    // A popover dismissed by a click outside is only hidden, so an old one may still be here.
    if (popover_) popover_->deleteLater();
    popover_ = new ChromaKeyInputPopover(store_, effectID_, this);
    // Gives the popover its size now, because the placement below uses its width and height.
    popover_->adjustSize();
    // Below the button, centred on it, kept on the screen (the button sits at the window's edge).
    QPoint below = mapToGlobal(QPoint(width() / 2 - popover_->width() / 2, height()));
    if (const QScreen* display = screen()) {
        const QRect area = display->availableGeometry();
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires, when the popover is wider than the screen. On an area from 0 to 1919 with a
        // width of 380, the limit is 1535, so a wanted x of 1710 moves left to 1535.
        below.setX(std::clamp(below.x(), area.left() + 4, std::max(area.left() + 4, area.right() - popover_->width() - 4)));
        below.setY(std::clamp(below.y(), area.top() + 4, std::max(area.top() + 4, area.bottom() - popover_->height() - 4)));
    }
    popover_->move(below);
    popover_->show();
    popover_->start();
}

}  // namespace kavri
