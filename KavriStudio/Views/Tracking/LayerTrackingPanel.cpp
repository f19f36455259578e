/*
 * Runs a dialog that opens one source frame, lets the user place a seed on it, tracks that seed
 * through the video and applies the samples to the selected clip. openFrame() makes the request
 * and decodes the frame, startTracking() produces result_, and applyTracking() hands it to the
 * request. Decoding and tracking run as tasks; a fresh generation_ on every cancel lets
 * completions recognise that they are out of date. Changing the seed drops the result, and
 * refresh() redraws the controls from the members. A separate button row opens the dialog and
 * reports whether the stored path still fits its source.
 */
#include "LayerTrackingPanel.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/AV/MediaError.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr const char* kResultHelp =
    "최대 600개 관측, 120fps. 원본 프레임의 표시 구간 동안 위치를 유지합니다. 120fps 초과 또는 불규칙한 프레임 "
    "간격에서는 움직임이 계단처럼 보일 수 있습니다. 신뢰도가 낮아지면 중단합니다.";
constexpr const char* kStaleRequestMessage = "편집 대상이 변경되었습니다. 프레임을 다시 여세요.";
// Patch sizes are fractions of the frame, and the slider spreads the range over whole steps: step
// 500 stands for 0.03 + 0.47 * 0.5 = 0.265.
constexpr double kMinPatch = 0.03;
constexpr double kMaxPatch = 0.5;
constexpr int kPatchSteps = 1000;

// The position mode has one point and the screen mode four, running clockwise from the top left.
// Drawing joins points 0 to 3 in that order, so a screen seed must hold all four.
LayerTrackingSeed defaultSeed(LayerTrackingMode mode) {
    if (mode == LayerTrackingMode::position) return {mode, {{0.5, 0.5}}, 0.12};
    return {mode, {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}, 0.12};
}

// The text carries its own leading separator because resultText() puts it straight after the
// sample count; without a reason it adds nothing.
const char* stopLabel(const std::optional<LayerTrackingStopReason>& reason) {
    if (!reason) return "";
    switch (*reason) {
    case LayerTrackingStopReason::confidence: return " · 신뢰도 낮음";
    case LayerTrackingStopReason::geometry: return " · 위치 이탈";
    case LayerTrackingStopReason::frameLimit: return " · 구간 한도";
    case LayerTrackingStopReason::decoder: return " · 분석 중단";
    }
    return "";
}

// The number of samples, and of those among them that the tracker did not find the region on and
// placed on the motion around them, when there are any.
QString samplesText(const std::vector<LayerTrackingSample>& samples) {
    // A sample with no bridged value counts as found. With 120 samples of which 3 are bridged the
    // text reads "120프레임 · 보간 3프레임".
    const auto bridged = std::ranges::count_if(samples, [](const LayerTrackingSample& s) { return s.bridged.value_or(false); });
    const QString text = QString::number(samples.size()) + QStringLiteral("프레임");
    return bridged > 0 ? text + QStringLiteral(" · 보간 ") + QString::number(bridged) + QStringLiteral("프레임") : text;
}

// std::clamp passes NaN through, so it is caught first. That happens when a position of 0 is
// divided by a picture width of 0.
double clampUnit(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

// The tracker's BGRA frame as a picture the view can draw (copied: the frame may be reused).
QImage imageOf(const av::PixelBuffer& frame) {
    QImage image(frame.width(), frame.height(), QImage::Format_ARGB32);
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy(image.scanLine(y), frame.row(0, y), std::size_t(frame.width()) * 4);
    return image;
}

QDoubleSpinBox* numberField(const QString& title, double low, double high, int width, QWidget* parent) {
    auto* field = new QDoubleSpinBox(parent);
    field->setAccessibleName(title);
    field->setRange(low, high);
    field->setDecimals(3);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Without keyboard tracking a half-typed number is not reported as a value change.
    field->setKeyboardTracking(false);
    field->setFixedWidth(width);
    return field;
}

QLabel* text(const QString& words, QWidget* parent, bool secondary = false) {
    auto* label = new QLabel(words, parent);
    if (secondary) label->setStyleSheet(QStringLiteral("color: %1;").arg(StudioPalette::secondaryText().name()));
    return label;
}

}  // namespace

// The start frame with the seed drawn over it; presses and drags place the seed.
class LayerTrackingFrameView : public QWidget {
public:
    explicit LayerTrackingFrameView(LayerTrackingPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
        setFixedHeight(360);
        setAccessibleName(QStringLiteral("추적 시작 프레임"));
        setAccessibleDescription(QStringLiteral("아래 가로·세로 위치로 추적 지점을 조절할 수 있습니다."));
        spinner_ = new QProgressBar(this);
        // A range from 0 to 0 turns the bar into a moving busy indicator with no percentage.
        spinner_->setRange(0, 0);
        spinner_->setTextVisible(false);
        spinner_->setFixedSize(120, 6);
    }

    // Scales the frame to fit and centres it. In the 668 by 360 left by the dialog's margins, a
    // 1920 by 1080 frame is scaled by 1/3 to 640 by 360 and starts at x 14. Pointer positions use
    // the same rectangle, so drawing and hit testing agree.
    QRectF pictureRect() const {
        const QImage& f = panel_.frame_;
        if (f.isNull()) return {};
        const double s = std::min(width() / double(f.width()), height() / double(f.height()));
        const double w = f.width() * s, h = f.height() * s;
        return {(width() - w) / 2, (height() - h) / 2, w, h};
    }
    // The seed may move while no run is active, the request still matches the project and a frame
    // is on show; otherwise the pointer would place points on a picture that no longer belongs to
    // the edit.
    bool acceptsPointer() const {
        return !panel_.running_ && panel_.request_ && panel_.request_->isCurrent(*panel_.store_) && !panel_.frame_.isNull();
    }
    void refresh() {
        // No frame and no failure means that one is still awaited; a failure stops the spinner and
        // leaves the black area.
        spinner_->setVisible(panel_.frame_.isNull() && !panel_.failure_);
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { refresh(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (panel_.frame_.isNull()) return;
        const QRectF r = pictureRect();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawImage(r, panel_.frame_);
        drawSeed(p, r);
    }
    void mousePressEvent(QMouseEvent* e) override { pointer(e, true); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) pointer(e, false);
    }
    void mouseReleaseEvent(QMouseEvent* e) override { pointer(e, false); }

private:
    void pointer(QMouseEvent* e, bool began) {
        if (!acceptsPointer()) return;
        const QRectF r = pictureRect();
        // Made relative to the picture, not the widget. A pointer in the black margins gives
        // values below 0 or beyond the size, which handlePointer() clamps to the nearest edge.
        const QPointF at = e->position() - r.topLeft();
        panel_.handlePointer(at.x(), at.y(), r.width(), r.height(), began);
    }
    void drawSeed(QPainter& p, const QRectF& r) {
        const LayerTrackingSeed& seed = panel_.seed_;
        auto place = [&](const NormalizedPoint& q) { return QPointF(r.x() + q.x * r.width(), r.y() + q.y * r.height()); };
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        if (seed.mode == LayerTrackingMode::screen) {
            QPainterPath path(place(seed.points[0]));
            for (std::size_t i = 1; i < 4; ++i) path.lineTo(place(seed.points[i]));
            path.closeSubpath();
            p.drawPath(path);
        } else {
            // The followed square: centred on the point, pushed back inside near the edges.
            const double s = seed.patchSize;
            // With a patch of 0.12, a point at x 0.02 gives -0.04, raised to 0, and one at 0.98
            // gives 0.92, lowered to 0.88. The size is a fraction of each side, so on a 640 by 360
            // picture the outline is 76.8 by 43.2.
            const double left = std::clamp(seed.points[0].x - s / 2, 0.0, 1 - s);
            const double top = std::clamp(seed.points[0].y - s / 2, 0.0, 1 - s);
            p.drawRect(QRectF(r.x() + r.width() * left, r.y() + r.height() * top, r.width() * s, r.height() * s));
        }
        for (std::size_t i = 0; i < seed.points.size(); ++i) {
            const QPointF c = place(seed.points[i]);
            p.setPen(Qt::NoPen);
            p.setBrush(int(i) == panel_.selectedCorner_ ? QColor(10, 132, 255) : QColor(Qt::white));
            p.drawEllipse(c, 4, 4);
            if (seed.mode == LayerTrackingMode::screen) {
                p.setPen(Qt::white);
                // The number's box of 20 by 20 is centred 12 to the right of the corner and 12
                // above it, clear of the dot.
                p.drawText(QRectF(c.x() + 12 - 10, c.y() - 12 - 10, 20, 20), Qt::AlignCenter, QString::number(i + 1));
            }
        }
    }

    LayerTrackingPanel& panel_;
    QProgressBar* spinner_ = nullptr;
};

LayerTrackingPanel::LayerTrackingPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QDialog(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("LayerTrackingPanel"));
    setWindowTitle(QStringLiteral("레이어 추적"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(700);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* title = new QHBoxLayout;
    auto* heading = text(QStringLiteral("레이어 추적"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 2);
    heading->setFont(bold);
    title->addWidget(heading);
    title->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    // Push buttons in a dialog are auto-default, so Enter in a field could press this one. Turning
    // that off on the other buttons leaves Enter to applyButton_.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    title->addWidget(close);
    column->addLayout(title);

    sourceRow_ = new QWidget(this);
    auto* source = new QHBoxLayout(sourceRow_);
    source->setContentsMargins(0, 0, 0, 0);
    source->addWidget(text(QStringLiteral("원본"), sourceRow_));
    sourcePicker_ = new QComboBox(sourceRow_);
    sourcePicker_->setAccessibleName(QStringLiteral("원본"));
    source->addWidget(sourcePicker_, 1);
    source->addWidget(text(QStringLiteral("방식"), sourceRow_));
    modePicker_ = new QComboBox(sourceRow_);
    modePicker_->setAccessibleName(QStringLiteral("방식"));
    modePicker_->addItem(QStringLiteral("위치"));
    modePicker_->addItem(QStringLiteral("화면 네 점"));
    modePicker_->setFixedWidth(210);
    source->addWidget(modePicker_);
    column->addWidget(sourceRow_);
    // activated reports user picks alone, so filling the lists or setting their index from
    // refresh() does not open a frame or reset the seed.
    connect(sourcePicker_, &QComboBox::activated, this, [this](int index) { setSourceIndex(index); });
    connect(modePicker_, &QComboBox::activated, this, [this](int index) {
        setMode(index == 1 ? LayerTrackingMode::screen : LayerTrackingMode::position);
    });

    frameView_ = new LayerTrackingFrameView(*this, this);
    column->addWidget(frameView_);

    startRow_ = new QWidget(this);
    auto* start = new QHBoxLayout(startRow_);
    start->setContentsMargins(0, 0, 0, 0);
    start->addWidget(text(QStringLiteral("시작"), startRow_));
    startField_ = numberField(QStringLiteral("추적 시작 시간"), -1e7, 1e7, 85, startRow_);
    start->addWidget(startField_);
    start->addWidget(text(QStringLiteral("초"), startRow_, true));
    auto* show = new QPushButton(QStringLiteral("프레임 보기"), startRow_);
    show->setAutoDefault(false);
    start->addWidget(show);
    connect(startField_, &QDoubleSpinBox::editingFinished, this, [this] {
        // refresh() can disable the row while the field has the focus; losing it ends the edit and
        // would open the frame again from inside refresh().
        if (refreshing_) return;
        timelineTime_ = startField_->value();
        openFrame();
    });
    connect(show, &QPushButton::clicked, this, [this] {
        timelineTime_ = startField_->value();
        openFrame();
    });
    cornerPicker_ = new QWidget(startRow_);
    auto* cornerRow = new QHBoxLayout(cornerPicker_);
    cornerRow->setContentsMargins(0, 0, 0, 0);
    cornerRow->setSpacing(0);
    cornerRow->addWidget(text(QStringLiteral("꼭짓점"), cornerPicker_));
    cornerRow->addSpacing(6);
    corners_ = new QButtonGroup(cornerPicker_);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(cornerPicker_);
        b->setText(QString::number(i + 1));
        b->setCheckable(true);
        b->setFixedWidth(150 / 4);  // the four segments share 150 points
        b->setStyleSheet(QStringLiteral("QToolButton:checked { background: #0a84ff; color: white; }"));
        corners_->addButton(b, i);
        cornerRow->addWidget(b);
    }
    // Choosing a corner leaves the seed as it is, so an existing result stays valid and is kept.
    connect(corners_, &QButtonGroup::idClicked, this, [this](int id) {
        selectedCorner_ = id;
        refresh();
    });
    start->addWidget(cornerPicker_);
    patchRow_ = new QWidget(startRow_);
    auto* patch = new QHBoxLayout(patchRow_);
    patch->setContentsMargins(0, 0, 0, 0);
    patch->addWidget(text(QStringLiteral("영역"), patchRow_));
    patchSlider_ = new QSlider(Qt::Horizontal, patchRow_);
    patchSlider_->setRange(0, kPatchSteps);
    patchSlider_->setFixedWidth(120);
    patchSlider_->setAccessibleName(QStringLiteral("추적 영역 크기"));
    patch->addWidget(patchSlider_);
    connect(patchSlider_, &QSlider::valueChanged, this, [this](int v) {
        // refresh() also moves the slider, and its whole steps would alter the seed: 0.12 lands on
        // step 191, which converts back to 0.11977. The flag keeps such a change from overwriting
        // the size and dropping the result.
        if (refreshing_ || running_) return;
        seed_.patchSize = kMinPatch + (kMaxPatch - kMinPatch) * double(v) / kPatchSteps;
        result_.reset();
        refresh();
    });
    start->addWidget(patchRow_);
    start->addStretch(1);
    column->addWidget(startRow_);

    trackRow_ = new QWidget(this);
    auto* track = new QHBoxLayout(trackRow_);
    track->setContentsMargins(0, 0, 0, 0);
    track->addWidget(text(QStringLiteral("가로"), trackRow_));
    xField_ = numberField(QStringLiteral("가로"), -1e6, 1e6, 60, trackRow_);
    track->addWidget(xField_);
    track->addWidget(text(QStringLiteral("세로"), trackRow_));
    yField_ = numberField(QStringLiteral("세로"), -1e6, 1e6, 60, trackRow_);
    track->addWidget(yField_);
    auto commitField = [this] {
        if (refreshing_) return;
        moveSelectedPoint(xField_->value(), yField_->value());
        refresh();  // a refused value shows the old one again
    };
    connect(xField_, &QDoubleSpinBox::editingFinished, this, commitField);
    connect(yField_, &QDoubleSpinBox::editingFinished, this, commitField);
    track->addStretch(1);
    progressBar_ = new QProgressBar(trackRow_);
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedWidth(110);
    track->addWidget(progressBar_);
    stopButton_ = new QPushButton(QStringLiteral("중단"), trackRow_);
    stopButton_->setAutoDefault(false);
    track->addWidget(stopButton_);
    backwardButton_ = new QPushButton(QStringLiteral("뒤로 추적"), trackRow_);
    backwardButton_->setAutoDefault(false);
    track->addWidget(backwardButton_);
    forwardButton_ = new QPushButton(QStringLiteral("앞으로 추적"), trackRow_);
    forwardButton_->setAutoDefault(false);
    track->addWidget(forwardButton_);
    connect(stopButton_, &QPushButton::clicked, this, [this] {
        cancelTracking();
        refresh();
    });
    connect(backwardButton_, &QPushButton::clicked, this, [this] { startTracking(true); });
    connect(forwardButton_, &QPushButton::clicked, this, [this] { startTracking(false); });
    column->addWidget(trackRow_);

    auto* resultRow = new QHBoxLayout;
    resultLabel_ = new QLabel(this);
    resultLabel_->setWordWrap(true);
    // Messages are shown as written; characters that look like markup are not interpreted.
    resultLabel_->setTextFormat(Qt::PlainText);
    resultRow->addWidget(resultLabel_, 1);
    applyButton_ = new QPushButton(QStringLiteral("추적 적용"), this);
    applyButton_->setDefault(true);
    connect(applyButton_, &QPushButton::clicked, this, [this] { applyTracking(); });
    resultRow->addWidget(applyButton_);
    column->addLayout(resultRow);

    // The panel belongs to the session and clip it was opened for; the two subscriptions below
    // compare against these and close it when either differs.
    shownSession_ = store_->session;
    shownTarget_ = *store_->selectedClip;
    connections_.push_back(store_->project.subscribe([this](const auto&) {
        // Checked before anything else, because after a change of session the request no longer
        // concerns the open project; the work is stopped and the dialog closed without a refresh.
        if (store_->session != shownSession_) {
            cancelTracking();
            reject();
            return;
        }
        // Must come before refresh(), which then shows the message and disables the apply button
        // in the same pass.
        dropStaleRequest();
        refresh();
    }));
    connections_.push_back(store_->selectedClip.subscribe([this](const std::optional<Uuid>& id) {
        if (id == shownTarget_) return;
        cancelTracking();
        reject();
    }));
    connections_.push_back(store_->isBusy.subscribe([this](bool) { refresh(); }));
    preparePanel();
}

LayerTrackingPanel::~LayerTrackingPanel() {
    // Dropped first, so a store signal cannot call refresh() while the panel is being taken down.
    connections_.clear();
    cancelTracking();
}

void LayerTrackingPanel::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, such as minimising, and lets the run go on;
    // a hide asked for by the program, as on closing, ends it.
    if (!event->spontaneous()) cancelTracking();
    QDialog::hideEvent(event);
}

// Starts at the playhead with the first candidate chosen and its frame opening. With no candidates
// there is no request and no frame, so the tracking row stays disabled.
void LayerTrackingPanel::preparePanel() {
    timelineTime_ = store_->editorTransport().currentTime();
    candidates_ = layerTrackingSourceCandidates(*store_);
    refreshing_ = true;
    sourcePicker_->clear();
    for (const TimelineClip& c : candidates_) sourcePicker_->addItem(toQString(c.name));
    refreshing_ = false;
    if (!candidates_.empty()) {
        sourceID_ = candidates_.front().id;
        openFrame();
    }
    refresh();
}

void LayerTrackingPanel::setSourceIndex(int index) {
    if (index < 0 || std::size_t(index) >= candidates_.size()) return;
    // Picking the source already in use keeps its frame and result.
    if (sourceID_ == candidates_[std::size_t(index)].id) return;
    sourceID_ = candidates_[std::size_t(index)].id;
    openFrame();
}

// Starts over for the present source and time: old work is cancelled, then picture, result and
// message are cleared, and a new request is made. The seed survives, so the user can look at
// another frame without placing the points again.
void LayerTrackingPanel::openFrame() {
    cancelTracking();
    frame_ = QImage();
    result_.reset();
    failure_.reset();
    if (!sourceID_) {
        refresh();
        return;
    }
    try {
        request_ = LayerTrackingRequest::make(*store_, *sourceID_, timelineTime_);
    } catch (...) {
        // The old request must not outlive a failed one, or tracking could start on a source or
        // time that is no longer shown.
        request_.reset();
        failure_ = userFacingMessage(std::current_exception(), "layer tracking request");
        refresh();
        return;
    }
    // Taken after cancelTracking() has drawn a new value. A completion from an earlier frame holds
    // an older one and returns without touching the picture.
    const Uuid generation = generation_;
    // The task works on copies, because request_ may be replaced or reset while the frame is being
    // decoded.
    const std::string path = request_->asset.path;
    const double at = request_->start;
    frameTask_ = dispatch::Task<LayerTrackingFrame>::run(
        [path, at](const dispatch::CancellationToken& token) { return VideoLayerTracker::frame(path, at, token); },
        [this, generation](dispatch::Outcome<LayerTrackingFrame> outcome) {
            if (generation != generation_ || outcome.isCancelled()) return;
            if (outcome.hasError()) {
                if (!av::isCancellation(outcome.error()))
                    failure_ = userFacingMessage(outcome.error(), "layer tracking frame");
                refresh();
                return;
            }
            if (!request_ || !request_->isCurrent(*store_)) return;
            const LayerTrackingFrame& decoded = outcome.value();
            const TimelineClip& source = request_->source;
            // The decoded frame's own time is mapped back to the timeline, as it may differ from
            // the time asked for. With start 10, sourceIn 4 and rate 2, a frame at 9 gives 10 + 5
            // / 2 = 12.5.
            timelineTime_ = source.start + (decoded.time - source.sourceIn) / source.playbackRate.value_or(1);
            frame_ = imageOf(decoded.picture);
            refresh();
        });
    refresh();
}

void LayerTrackingPanel::setMode(LayerTrackingMode mode) {
    if (running_) return;
    seed_ = defaultSeed(mode);
    // The position seed has a single point, so a corner chosen earlier would have no counterpart
    // there.
    selectedCorner_ = 0;
    result_.reset();
    refresh();
}

// A press in screen mode first selects the nearest corner; a drag keeps that corner even when it
// passes another. With the default seed, a press at (0.7, 0.3) is 0.14 from the second corner, so
// that one is selected and moved there.
void LayerTrackingPanel::handlePointer(double x, double y, double w, double h, bool began) {
    const double nx = clampUnit(x / w), ny = clampUnit(y / h);
    if (began && seed_.mode == LayerTrackingMode::screen) {
        double best = INFINITY;
        for (std::size_t i = 0; i < seed_.points.size(); ++i) {
            const double d = std::hypot(seed_.points[i].x - nx, seed_.points[i].y - ny);
            if (d < best) best = d, selectedCorner_ = int(i);
        }
    }
    moveSelectedPoint(nx, ny);
    // Needed even when the move is refused, since the press may have selected another corner.
    refresh();
}

void LayerTrackingPanel::moveSelectedPoint(double x, double y) {
    if (running_ || !std::isfinite(x) || !std::isfinite(y)) return;
    // Keeps the index within the points, whatever corner was last selected.
    const std::size_t i = std::min<std::size_t>(std::size_t(selectedCorner_), seed_.points.size() - 1);
    // The move is tried on a copy. If the resulting shape is not valid, the seed and the result
    // that belongs to it both stay as they were.
    LayerTrackingSeed candidate = seed_;
    candidate.points[i] = {std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0)};
    if (!candidate.isValid()) return;
    seed_ = candidate;
    result_.reset();
    refresh();
}

void LayerTrackingPanel::startTracking(bool backward) {
    if (!request_ || !request_->isCurrent(*store_) || !seed_.isValid()) return;
    // Comes before running_ is set and generation_ copied, since it clears the one and replaces
    // the other. It also ends a frame load still under way.
    cancelTracking();
    result_.reset();
    failure_.reset();
    progress_ = 0;
    running_ = true;
    const Uuid generation = generation_;
    // The run keeps its own request and seed, so later changes to the panel cannot alter what is
    // being tracked.
    const LayerTrackingRequest request = *request_;
    const LayerTrackingSeed seed = seed_;
    // Progress blocks may still be queued when the panel is gone; a QPointer then reads null and
    // the block does nothing.
    QPointer<LayerTrackingPanel> self(this);
    auto main = dispatch::MainQueue::shared();
    // Progress hops to the main queue and counts only for the run that is still current.
    auto progress = [self, main, generation](double fraction) {
        main->post([self, generation, fraction] {
            if (!self || self->generation_ != generation) return;
            self->progress_ = fraction;
            self->progressBar_->setValue(int(std::lround(fraction * 1000)));
        });
    };
    trackTask_ = dispatch::Task<LayerTrackingObservations>::run(
        [request, seed, backward, progress](const dispatch::CancellationToken& token) {
            return VideoLayerTracker::track(request.asset.path, seed, request.analysisRate(), request.start, request.lower,
                                            request.upper, backward, progress, token);
        },
        [this, generation, request](dispatch::Outcome<LayerTrackingObservations> outcome) {
            // An older run must leave before running_ is cleared, or it would show a newer run as
            // finished.
            if (generation != generation_) return;
            running_ = false;
            // Samples are kept if the project still matches the request and the file still matches
            // the one it was made for. The file check can throw, hence the inner try; a cancelled
            // run leaves no message.
            if (outcome.hasValue() && request.isCurrent(*store_)) {
                try {
                    if (request.provenance.matchesFile(request.asset.path))
                        result_ = outcome.value();
                    else
                        failure_ = kLayerTrackingFileChangedMessage;
                } catch (...) {
                    failure_ = userFacingMessage(std::current_exception(), "layer tracking file check");
                }
            } else if (outcome.hasError() && !av::isCancellation(outcome.error())) {
                failure_ = userFacingMessage(outcome.error(), "layer tracking");
            }
            refresh();
        });
    refresh();
}

// Ends both the frame load and the tracking. The new generation_ is drawn even when nothing runs,
// which invalidates completions and progress already queued. Result, message and progress are left
// alone, so a caller that wants them gone clears them itself.
void LayerTrackingPanel::cancelTracking() {
    generation_ = Uuid::random();
    frameTask_.cancel();
    trackTask_.cancel();
    frameTask_ = {};
    trackTask_ = {};
    running_ = false;
}

void LayerTrackingPanel::applyTracking() {
    if (!request_ || !result_) return;
    try {
        // Applying can throw; the panel then stays open with the message and the result, and
        // closes through accept() only on success.
        request_->apply(*result_, seed_.mode, *store_);
    } catch (...) {
        failure_ = userFacingMessage(std::current_exception(), "layer tracking apply");
        refresh();
        return;
    }
    accept();
}

// Looks up the request's target and source by id and compares them whole with the snapshots. A
// changed or deleted clip ends the work and drops the request, while edits to other clips leave it
// standing.
void LayerTrackingPanel::dropStaleRequest() {
    if (!request_) return;
    auto same = [&](const TimelineClip& snapshot) {
        for (const TimelineClip& c : store_->project->clips)
            if (c.id == snapshot.id) return c == snapshot;
        return false;
    };
    if (same(request_->target) && same(request_->source)) return;
    cancelTracking();
    result_.reset();
    request_.reset();
    failure_ = kStaleRequestMessage;
}

QString LayerTrackingPanel::resultText() const {
    // A failure hides an existing result, for instance when applying it did not succeed.
    if (failure_) return toQString(*failure_);
    if (!result_) return {};
    return samplesText(result_->samples) + QString::fromUtf8(stopLabel(result_->stopReason));
}

// Sets the controls from the members and changes none of the tracking state. refreshing_ is up
// throughout, so the handlers that check it ignore the changes made here.
void LayerTrackingPanel::refresh() {
    refreshing_ = true;
    const bool current = request_ && request_->isCurrent(*store_);
    sourceRow_->setEnabled(!running_);
    startRow_->setEnabled(!running_);
    trackRow_->setEnabled(!frame_.isNull());
    modePicker_->setCurrentIndex(seed_.mode == LayerTrackingMode::screen ? 1 : 0);
    for (std::size_t i = 0; i < candidates_.size(); ++i)
        if (sourceID_ == candidates_[i].id) sourcePicker_->setCurrentIndex(int(i));
    // While the user is typing a time, the field is left alone, or a refresh would overwrite the
    // unfinished number.
    if (!startField_->hasFocus()) startField_->setValue(timelineTime_);
    const bool screen = seed_.mode == LayerTrackingMode::screen;
    cornerPicker_->setVisible(screen);
    patchRow_->setVisible(!screen);
    if (QAbstractButton* b = corners_->button(selectedCorner_)) b->setChecked(true);
    patchSlider_->setValue(int(std::lround((seed_.patchSize - kMinPatch) / (kMaxPatch - kMinPatch) * kPatchSteps)));
    const std::size_t i = std::min<std::size_t>(std::size_t(selectedCorner_), seed_.points.size() - 1);
    xField_->setValue(seed_.points[i].x);
    yField_->setValue(seed_.points[i].y);
    xField_->setEnabled(!running_);
    yField_->setEnabled(!running_);
    progressBar_->setVisible(running_);
    progressBar_->setValue(int(std::lround(progress_ * 1000)));
    stopButton_->setVisible(running_);
    backwardButton_->setVisible(!running_);
    forwardButton_->setVisible(!running_);
    resultLabel_->setText(resultText());
    resultLabel_->setStyleSheet(failure_ ? QStringLiteral("color: #ff453a;")
                                         : QStringLiteral("color: %1;").arg(StudioPalette::secondaryText().name()));
    resultLabel_->setToolTip(!failure_ && result_ ? QString::fromUtf8(kResultHelp) : QString());
    // Limits a long message to about three lines, so that it cannot push the dialog's height up
    // without end.
    resultLabel_->setMaximumHeight(resultLabel_->fontMetrics().lineSpacing() * 3 + 4);
    // A result by itself is not enough: the request has to match the project at this moment too.
    applyButton_->setEnabled(!running_ && result_ && current);
    frameView_->refresh();
    refreshing_ = false;
}

LayerTrackingButton::LayerTrackingButton(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("LayerTrackingButton"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    open_ = new QPushButton(QStringLiteral("추적…"), this);
    open_->setToolTip(QStringLiteral("대상 텍스트·이미지·영상을 선택하세요. 같은 구간에 겹친 원본 영상이 필요합니다. "
                                     "원본의 코너 핀·유동화 등 공간 변형은 먼저 해제하세요."));
    connect(open_, &QPushButton::clicked, this, [this] { openPanel(); });
    row->addWidget(open_);
    toggle_ = new QCheckBox(QStringLiteral("추적"), this);
    // clicked rather than toggled, because refresh() calls setChecked(), which would otherwise
    // write the state back to the store.
    connect(toggle_, &QCheckBox::clicked, this, [this](bool on) { store_->setLayerTrackingEnabled(on); });
    row->addWidget(toggle_);
    status_ = new QLabel(this);
    status_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(StudioPalette::secondaryText().name()));
    status_->setToolTip(QStringLiteral("추적은 저장된 경로입니다. 원본 또는 대상의 배치·속도가 바뀌면 다시 추적하세요. "
                                       "관측 구간 밖에서는 대상이 보이지 않습니다."));
    row->addWidget(status_);
    remove_ = new QToolButton(this);
    remove_->setIcon(symbolIcon("trash"));
    remove_->setAccessibleName(QStringLiteral("추적 경로 삭제"));
    remove_->setToolTip(QStringLiteral("추적 경로 삭제"));
    connect(remove_, &QToolButton::clicked, this, [this] { store_->removeLayerTracking(); });
    row->addWidget(remove_);
    row->addStretch(1);
    auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    refresh();
}

LayerTrackingButton::~LayerTrackingButton() { connections_.clear(); }

// Names what the file check depends on. Without a tracked clip, source and path stay empty; with a
// tracked clip whose asset is not in the project, just the path does.
LayerTrackingButton::FileCheckKey LayerTrackingButton::fileCheckKey() const {
    FileCheckKey key{store_->session, *store_->selectedClip, std::nullopt, std::nullopt};
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (!clip || !clip->layerTracking) return key;
    key.source = clip->layerTracking->source;
    if (const MediaAsset* asset = store_->project->asset(key.source->assetID)) key.path = asset->path;
    return key;
}

void LayerTrackingButton::checkSourceFile() {
    const FileCheckKey key = fileCheckKey();
    // refresh() calls this on every signal, but the file is examined once per key. The key is
    // stored before the task starts, so the refresh() made by its completion ends here instead of
    // starting another check.
    if (checkedKey_ == key) return;
    checkedKey_ = key;
    check_.cancel();
    check_ = {};
    // Until the new check reports, the file counts as unchanged, so the previous clip's answer is
    // not carried over.
    fileChanged_ = false;
    if (!key.source) return;
    const std::optional<std::string> path = key.path;
    const LayerTrackingSource source = *key.source;
    check_ = dispatch::Task<bool>::run(
        [path, source](const dispatch::CancellationToken&) {
            if (!path) return true;
            try {
                return !source.matchesFile(*path);
            } catch (...) {
                return true;  // gone or unreadable counts as changed
            }
        },
        [this, key](dispatch::Outcome<bool> outcome) {
            // The selection or asset may have changed while the file was being read; an answer for
            // another key is dropped.
            if (!outcome.hasValue() || fileCheckKey() != key) return;
            fileChanged_ = outcome.value();
            refresh();
        });
}

QString LayerTrackingButton::statusText() const {
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (!clip || !clip->layerTracking) return {};
    // Two separate grounds lead to the same request to track again: the file differs, or the
    // project makes the stored path stale.
    if (fileChanged_ || isSelectedLayerTrackingStale(*store_)) return QStringLiteral("다시 추적");
    return samplesText(clip->layerTracking->samples);
}

void LayerTrackingButton::refresh() {
    // Goes first because it can reset fileChanged_, which statusText() reads below.
    checkSourceFile();
    const TimelineClip* clip = store_->selectedTimelineClip();
    open_->setEnabled(!*store_->isBusy && clip && !clip->isAdjustmentLayer.value_or(false) &&
                      !layerTrackingSourceCandidates(*store_).empty());
    const bool tracked = clip && clip->layerTracking;
    toggle_->setVisible(tracked);
    status_->setVisible(tracked);
    remove_->setVisible(tracked);
    if (tracked) toggle_->setChecked(clip->layerTracking->isEnabled);
    status_->setText(statusText());
}

void LayerTrackingButton::openPanel() {
    // Open edits are finished and playback stopped before the panel is built, as it reads the
    // project and the current time in its constructor. Both happen even when a panel is already
    // open.
    store_->endEditing();
    store_->editorTransport().pause();
    if (panel_) return;
    panel_ = new LayerTrackingPanel(store_, window());
    // The dialog deletes itself when it is closed, whether by accept() or reject().
    panel_->setAttribute(Qt::WA_DeleteOnClose);
    panel_->open();
}

}  // namespace kavri
