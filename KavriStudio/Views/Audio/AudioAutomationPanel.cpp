/*
 * Draws and edits the volume automation of an audio clip: a graph of the manual and ducking
 * curves, number fields for the selected point, and a form that starts dialogue ducking analysis.
 * The graph turns mouse events into dragChanged() and finishDrag() calls on the panel, which
 * writes through the store; refresh() then reads the automation back into the widgets. Button and
 * field edits are refused once the session differs from the one the panel was built in. A drag
 * runs between beginEditing() and endEditing(), and gestureTarget marks it as open. Ducking
 * sources and settings stay in the panel until analyze() passes them to the controller.
 */
#include "AudioAutomationPanel.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "AudioEffectControlsView.hpp"
#include "Platform/Interface/LostReleaseWatch.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/AudioAutomationController.hpp"
#include "Store/AudioAutomationEdits.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/ClipAttributesClipboard.hpp"

namespace kavri {

using videoengine::DialogueDuckingAnalyzer;

namespace {

const QColor kDuckingBlue = QColor::fromRgbF(0.04f, 0.52f, 1.0f);

QWidget* hrow(QWidget* parent, int spacing = 6) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return w;
}

// Unchecked cast: pass only widgets made by hrow(), whose layout is known to be a QHBoxLayout.
QHBoxLayout* hbox(QWidget* w) { return static_cast<QHBoxLayout*>(w->layout()); }

// Plain text is forced because QLabel otherwise guesses the format, and an error message or unit
// that looks like markup would be rendered as rich text.
QLabel* label(const QString& s, const QColor& colour, QWidget* parent, double points = 12.5) {
    QLabel* l = studioLabel(s, points, QFont::Normal, colour, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

StudioNumberField* field(int digits, int width, const QString& name, QWidget* parent) {
    auto* f = new StudioNumberField(digits, parent);
    f->setFixedWidth(width);
    f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f->setFont(studioFont(12.5));
    f->setAccessibleName(name);
    f->setFrame(false);
    return f;
}

// Takes keyboard focus away from whichever widget in the window holds it, so a number field still
// being typed in gets its focus-out before the caller goes on. Callers run this before they read
// or change state that the typed value could affect.
void commitTyping(QWidget* anyWidget) {
    if (QWidget* focus = anyWidget->window()->focusWidget()) focus->clearFocus();
}

}  // namespace

// ---- graph ----

AudioGainGraphView::AudioGainGraphView(AudioAutomationPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    // With this height the plot area is 122 high (150 - 28) and its bottom lies at y = 134, the
    // figures that position() and dragChanged() work from.
    setFixedHeight(150);
    setToolTip(QStringLiteral("흰색은 수동 볼륨, 파란색은 덕킹입니다. 두 곡선은 기존 볼륨·페이드와 함께 적용됩니다."));
    setAccessibleName(QStringLiteral("볼륨 곡선"));
    // Ends the drag the same way as a normal release. An empty pressed_ means the release was
    // already handled, so the callback then does nothing.
    new LostReleaseWatch(*this, [this] {
        if (!pressed_) return;
        pressed_.reset();
        panel_.finishDrag();
    });
}

// Leaves room for the dB labels on the left and a margin for handles at the edges. Both sizes are
// kept at 1 or more because dragChanged() divides by them.
QRectF AudioGainGraphView::plotRect() const {
    return {27, 12, std::max(width() - 39.0, 1.0), std::max(height() - 28.0, 1.0)};
}

// Maps clip time and linear gain to a point in the widget. The 72 dB span runs from -60 at the
// bottom to +12 at the top, so 0 dB sits 60/72 of the way up, about y = 32. A clip of zero
// duration puts every time at the left edge instead of dividing by zero. dragChanged() holds the
// inverse, so change both together.
QPointF AudioGainGraphView::position(double time, double gain) const {
    const QRectF p = plotRect();
    const double duration = panel_.clipDuration();
    const double x = duration > 0 ? p.left() + time / duration * p.width() : p.left();
    return {x, p.bottom() - (displayDecibels(gain) + 60) / 72 * p.height()};
}

std::optional<Uuid> AudioGainGraphView::handleAt(QPointF location) const {
    const std::vector<AudioGainPoint> manual = panel_.automation().manual;
    // Searches backwards because paintEvent() draws the points forwards: where handles overlap,
    // the one drawn last and on top is the one picked.
    for (auto it = manual.rbegin(); it != manual.rend(); ++it) {
        const QPointF c = position(it->time, it->gain);
        if (std::fabs(location.x() - c.x()) <= 12 && std::fabs(location.y() - c.y()) <= 12) return it->id;
    }
    return std::nullopt;
}

void AudioGainGraphView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, 31));
    const QRectF plot = plotRect();
    QFont font = studioFont(9);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    for (int db : {-60, -36, -12, 0, 12}) {
        const double y = plot.bottom() - (db + 60) / 72.0 * plot.height();
        p.setPen(QPen(QColor(255, 255, 255, 26), 0.5));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QString text = QString::asprintf("%d", db);
        p.setPen(StudioPalette::secondaryText());
        // Right-aligns the text by subtracting its width from 22, which keeps it clear of the plot
        // starting at x = 27.
        p.drawText(QPointF(22 - metrics.horizontalAdvance(text), y + metrics.ascent() / 2 - 1), text);
    }
    const ClipAudioAutomation automation = panel_.automation();
    const double duration = panel_.clipDuration();
    // Samples the curve at 181 evenly spaced times and joins them with straight segments. Going
    // through interpolatedGain() and position() makes the line follow the gain between points on
    // the dB scale, not a straight line from handle to handle.
    const auto curve = [&](const std::vector<AudioGainPoint>& points, QColor colour) {
        QPainterPath path;
        for (int i = 0; i <= 180; ++i) {
            const double t = duration * i / 180.0;
            const QPointF at = position(t, AudioGainPoint::interpolatedGain(points, t));
            if (i == 0) path.moveTo(at);
            else path.lineTo(at);
        }
        colour.setAlphaF(0.8f);
        p.setPen(QPen(colour, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    curve(automation.manual, Qt::white);
    if (automation.ducking && !automation.ducking->points.empty()) curve(automation.ducking->points, kDuckingBlue);
    p.setPen(Qt::NoPen);
    // Handles come after both curves so that the lines do not cover them.
    for (const AudioGainPoint& point : automation.manual) {
        p.setBrush(point.id == panel_.selectedPoint ? kDuckingBlue : QColor(Qt::white));
        p.drawEllipse(position(point.time, point.gain), 4, 4);
    }
}

// A press on a handle already counts as the first drag step: it selects the point and moves it to
// the pointer, even if the mouse never moves. A press on empty space changes nothing. The dragging
// flag is set before dragChanged() because that call and the cancellation subscription read it to
// decide whether to invalidate the drag.
void AudioGainGraphView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !panel_.automation().isEnabled) return;
    pressed_ = handleAt(event->position());
    if (!pressed_) return;
    panel_.dragging = true;
    panel_.dragChanged(*pressed_, event->position());
}

void AudioGainGraphView::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && (event->buttons() & Qt::LeftButton)) panel_.dragChanged(*pressed_, event->position());
}

void AudioGainGraphView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_.reset();
    panel_.finishDrag();
}

// ---- panel ----

AudioAutomationPanel::AudioAutomationPanel(std::shared_ptr<StudioStore> store, AudioAutomationController& controller,
                                           QWidget* parent)
    : QWidget(parent), store_(std::move(store)), controller_(controller), session_(store_->session) {
    // The clip is fixed here for the life of the panel. Later edits address clip_, while
    // automation() and clipDuration() read whatever the audio target is at that moment.
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    if (target) clip_ = target->id;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Without a target no child widgets or subscriptions are created, so their pointers stay null.
    // refresh() and rebuildSources() rely on their early returns in this state.
    if (!clip_) {
        setVisible(false);
        return;
    }

    QWidget* header = hrow(this);
    hbox(header)->addWidget(studioLabel(QStringLiteral("볼륨 자동화"), 13.5, QFont::Medium, StudioPalette::primaryText(), header));
    hbox(header)->addStretch(1);
    switch_ = new AudioSwitchView(QStringLiteral("볼륨 자동화"), header);
    // setChecked() in refresh() also emits toggled, and refreshing_ keeps that from being taken
    // for a user's choice and written back to the store.
    QObject::connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (refreshing_ || store_->session != session_ || !clip_) return;
        setAudioAutomationEnabled(*store_, *clip_, on);
        refresh();
    });
    hbox(header)->addWidget(switch_);
    column->addWidget(header);

    graph_ = new AudioGainGraphView(*this, this);
    column->addWidget(graph_);

    QWidget* buttons = hrow(this);
    auto* add = new QToolButton(buttons);
    add->setText(QStringLiteral("키프레임"));
    add->setIcon(symbolIcon("plus.diamond"));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setAutoRaise(true);
    add->setToolTip(QStringLiteral("재생 헤드에 볼륨 키프레임 추가"));
    QObject::connect(add, &QToolButton::clicked, this, [this] { addPointAtPlayhead(); });
    hbox(buttons)->addWidget(add);
    hbox(buttons)->addStretch(1);
    auto* reset = new QToolButton(buttons);
    reset->setIcon(symbolIcon("arrow.counterclockwise"));
    reset->setAutoRaise(true);
    reset->setToolTip(QStringLiteral("수동 볼륨 곡선 초기화"));
    reset->setAccessibleName(QStringLiteral("수동 볼륨 곡선 초기화"));
    QObject::connect(reset, &QToolButton::clicked, this, [this] { resetManualCurve(); });
    hbox(buttons)->addWidget(reset);
    column->addWidget(buttons);

    pointRow_ = hrow(this, 4);
    timeField_ = field(3, 64, QStringLiteral("키프레임 시간"), pointRow_);
    timeField_->onCommit = [this](double v) { setPointTime(v); };
    hbox(pointRow_)->addWidget(timeField_);
    hbox(pointRow_)->addWidget(label(QStringLiteral("초"), StudioPalette::secondaryText(), pointRow_));
    hbox(pointRow_)->addStretch(1);
    gainField_ = field(1, 55, QStringLiteral("키프레임 음량"), pointRow_);
    gainField_->onCommit = [this](double v) { setPointDecibels(v); };
    hbox(pointRow_)->addWidget(gainField_);
    hbox(pointRow_)->addWidget(label(QStringLiteral("dB"), StudioPalette::secondaryText(), pointRow_));
    auto* remove = new QToolButton(pointRow_);
    remove->setIcon(symbolIcon("minus.circle"));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("키프레임 삭제"));
    remove->setAccessibleName(QStringLiteral("키프레임 삭제"));
    QObject::connect(remove, &QToolButton::clicked, this, [this] { deleteSelectedPoint(); });
    hbox(pointRow_)->addWidget(remove);
    column->addWidget(pointRow_);

    ducking_ = new AudioDisclosureView(
        QStringLiteral("대사 기준 덕킹"),
        QStringLiteral("선택한 대사의 음량을 분석해 음악을 낮춥니다. 대사 또는 원본을 수정한 뒤 다시 분석하세요. 수동 곡선은 유지됩니다."),
        false, this);
    buildDucking(ducking_->content());
    column->addWidget(ducking_);

    // A generic lambda, because these signals carry different value types and the handler needs
    // none of them.
    const auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(controller_.isAnalyzing.subscribe(changed));
    connections_.push_back(controller_.progress.subscribe(changed));
    connections_.push_back(controller_.error.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    // Sources are rebuilt before the refresh because new check boxes start unchecked, and
    // refresh() is what sets them from the chosen sources.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) {
        rebuildSources();
        refresh();
    }));
    // When the store cancels editing, gestureTarget is dropped without endEditing(), as the edit
    // is no longer the panel's to close. If a handle is held, dragInvalidated makes later mouse
    // moves do nothing until finishDrag(); with no drag running it becomes false and the next drag
    // works normally.
    connections_.push_back(store_->editingCancellationRevision.subscribe([this](int) {
        dragInvalidated = dragging;
        gestureTarget.reset();
    }));
    // Saved ducking choices are loaded here and not in the project subscription, so sources and
    // settings picked but not yet analysed survive other project edits. The order matters: choices
    // first, then the check boxes, then refresh() to show one in the other.
    syncDuckingState();
    rebuildSources();
    refresh();
}

// Subscriptions are dropped first, so signals raised while closing the gesture or cancelling the
// analysis do not call refresh() on a panel being torn down. An open gesture is still closed,
// since a beginEditing() without its endEditing() would leave the store in the middle of an edit.
AudioAutomationPanel::~AudioAutomationPanel() {
    connections_.clear();
    if (dragging) dragInvalidated = true;
    finishGesture();
    controller_.cancelAnalysis();
}

void AudioAutomationPanel::hideEvent(QHideEvent* event) {
    if (event->spontaneous()) return QWidget::hideEvent(event);  // the window was only minimised
    // Hiding in mid-drag ends the edit at once. The flag stops mouse moves that still arrive from
    // opening a new gesture before the button is released.
    if (dragging) dragInvalidated = true;
    finishGesture();
    controller_.cancelAnalysis();
    QWidget::hideEvent(event);
}

// Returns a copy, so changing the result has no effect on the project; edits go through the store
// functions instead.
ClipAudioAutomation AudioAutomationPanel::automation() const {
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    if (!target || !target->audioAutomation) return {};
    return *target->audioAutomation;
}

double AudioAutomationPanel::clipDuration() const {
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    return target ? target->duration : 0;
}

void AudioAutomationPanel::addPointAtPlayhead() {
    if (!clip_ || store_->session != session_) return;
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    if (!target || target->id != *clip_) return;
    // Points are stored in clip time, not timeline time: with the playhead at 12.5 s and a clip
    // starting at 10 s, the new point is asked for at 2.5 s.
    const double time = store_->editorTransport().currentTime() - target->start;
    // Selecting the result makes refresh() show the time and level row for the point just added.
    selectedPoint = addManualVolumePoint(*store_, *clip_, time);
    refresh();
}

void AudioAutomationPanel::resetManualCurve() {
    if (!clip_ || store_->session != session_) return;
    resetManualVolumeCurve(*store_, *clip_);
    selectedPoint.reset();
    refresh();
}

namespace {

// Looks the point up afresh because selectedPoint holds just an id and can outlive its point, for
// example after the curve was changed elsewhere. An empty result makes refresh() hide the point
// row.
std::optional<AudioGainPoint> pointOf(const ClipAudioAutomation& automation, const std::optional<Uuid>& id) {
    if (!id) return std::nullopt;
    for (const AudioGainPoint& p : automation.manual)
        if (p.id == *id) return p;
    return std::nullopt;
}

}  // namespace

// Moves the selected point in time and keeps its gain. Refused input, such as a non-finite number
// or a point that is gone, still ends in refresh(), which puts the stored value back into the
// field.
void AudioAutomationPanel::setPointTime(double seconds) {
    const std::optional<AudioGainPoint> point = pointOf(automation(), selectedPoint);
    if (!point || !clip_ || store_->session != session_ || !std::isfinite(seconds) || !std::isfinite(point->gain)) {
        refresh();
        return;
    }
    const double duration = clipDuration();
    editManualVolumePoints(*store_, *clip_, [&](ClipAudioAutomation& a) {
        moveManualPoint(a, point->id, seconds, point->gain, duration);
    });
    refresh();
}

// Counterpart of setPointTime(): the typed level is converted to linear gain, the form in which
// points are stored, and the time stays as it was.
void AudioAutomationPanel::setPointDecibels(double decibels) {
    const std::optional<AudioGainPoint> point = pointOf(automation(), selectedPoint);
    const double gain = gainOfDecibels(decibels);
    if (!point || !clip_ || store_->session != session_ || !std::isfinite(decibels) || !std::isfinite(point->time)) {
        refresh();
        return;
    }
    const double duration = clipDuration();
    editManualVolumePoints(*store_, *clip_, [&](ClipAudioAutomation& a) {
        moveManualPoint(a, point->id, point->time, gain, duration);
    });
    refresh();
}

void AudioAutomationPanel::deleteSelectedPoint() {
    if (!selectedPoint || !clip_ || store_->session != session_) return;
    // The id is copied so that the edit does not depend on selectedPoint, which is cleared right
    // after it.
    const Uuid id = *selectedPoint;
    editManualVolumePoints(*store_, *clip_, [&](ClipAudioAutomation& a) { removeManualPoint(a, id); });
    selectedPoint.reset();
    refresh();
}

void AudioAutomationPanel::dragChanged(const Uuid& point, QPointF location) {
    if (dragInvalidated || !clip_) return;
    // The first step of a drag opens the edit, and later steps reuse it. Typing is committed
    // before beginEditing(), so a half-entered field value becomes its own change and does not end
    // up inside the drag.
    if (!gestureTarget) {
        commitTyping(this);
        gestureTarget = std::make_pair(store_->session, *clip_);
        store_->beginEditing();
    }
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    // The session or target can change while the button is held. The drag is then ended and marked
    // invalid, so the remaining moves cannot alter a different clip.
    if (gestureTarget->first != store_->session || !target || target->id != gestureTarget->second) {
        if (dragging) dragInvalidated = true;
        finishGesture();
        return;
    }
    selectedPoint = point;
    const QRectF plot = graph_->plotRect();
    // Inverse of position(). At the fixed height, y = 73 is 61 above the bottom, so 61 / 122 * 72
    // - 60 = -24 dB, which becomes a gain of 10^(-24/20), about 0.063.
    const double v = (plot.bottom() - location.y()) / plot.height() * 72 - 60;
    const double t = (location.x() - plot.left()) / plot.width() * target->duration;
    double gain;
    // The bottom of the graph means silence, not -60 dB, so anything at or below it gives gain 0.
    // The top is capped at +12 dB, a gain of about 3.98, however far the pointer goes above the
    // plot.
    if (!(v > -60)) gain = 0;
    else if (v >= 12) gain = std::pow(10.0, 12.0 / 20);
    else gain = std::pow(10.0, v / 20);
    if (!std::isfinite(t) || !std::isfinite(gain)) return;
    if (target->id != *clip_) return;
    const double duration = target->duration;
    editManualVolumePoints(*store_, *clip_, [&](ClipAudioAutomation& a) { moveManualPoint(a, point, t, gain, duration); });
    refresh();
}

// The flags are cleared here, at the end of the drag, and not in finishGesture(), which also runs
// in mid-drag when a gesture is broken off and must leave the drag invalid.
void AudioAutomationPanel::finishDrag() {
    finishGesture();
    dragging = false;
    dragInvalidated = false;
    refresh();
}

// Closes the open edit at most once. gestureTarget is emptied before endEditing(), so a call that
// comes back in through a store signal finds nothing left to close. If the session has changed,
// endEditing() is skipped because the edit was begun in another session.
void AudioAutomationPanel::finishGesture() {
    if (!gestureTarget) return;
    const Uuid session = gestureTarget->first;
    gestureTarget.reset();
    if (session == store_->session) store_->endEditing();
}

// ---- dialogue ducking ----

std::vector<TimelineClip> AudioAutomationPanel::dialogueCandidates() const {
    std::vector<TimelineClip> result;
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    const StudioProject& project = *store_->project;
    for (const TimelineClip& c : project.clips) {
        if (target && c.id == target->id) continue;
        if (supportsAttributeGroup(TimelineAttributeGroup::audio, c, project)) result.push_back(c);
    }
    // A stable sort keeps clips with the same track and start in project order, so the list does
    // not reshuffle between calls and rebuildSources() sees no false change.
    std::stable_sort(result.begin(), result.end(), [](const TimelineClip& a, const TimelineClip& b) {
        if (a.track != b.track) return a.track < b.track;
        return a.start < b.start;
    });
    return result;
}

bool AudioAutomationPanel::isDuckingStale() const {
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    return target && DialogueDuckingAnalyzer::isStale(*store_->project, *target);
}

// Loads settings and sources from the saved ducking, or defaults and no sources if there is none.
// Saved ids whose clips are no longer candidates are left out: they would have no check box to
// clear, yet would still count as a chosen source.
void AudioAutomationPanel::syncDuckingState() {
    const ClipAudioAutomation a = automation();
    settings = a.ducking ? a.ducking->settings : DialogueDuckingSettings{};
    sources.clear();
    if (!a.ducking) return;
    std::set<Uuid> candidates;
    for (const TimelineClip& c : dialogueCandidates()) candidates.insert(c.id);
    for (const Uuid& id : a.ducking->sourceClipIDs)
        if (candidates.contains(id)) sources.insert(id);
}

// Finds the range by comparing member pointers, then clamps: an attack of 0.001 becomes 0.02, and
// a release of 10 becomes 5. The value changes only the panel's copy, and the closing refresh()
// shows the clamped number in the field. A new setting needs an entry in this table, or its edits
// are ignored.
void AudioAutomationPanel::setSetting(double DialogueDuckingSettings::*f, double value) {
    if (!std::isfinite(value)) {
        refresh();
        return;
    }
    struct Range {
        double DialogueDuckingSettings::*field;
        double lower, upper;
    };
    for (const Range& r : {Range{&DialogueDuckingSettings::thresholdDB, -60, -6},
                           Range{&DialogueDuckingSettings::reductionDB, -40, 0},
                           Range{&DialogueDuckingSettings::lookahead, 0, 0.5},
                           Range{&DialogueDuckingSettings::attack, 0.02, 2},
                           Range{&DialogueDuckingSettings::hold, 0, 2},
                           Range{&DialogueDuckingSettings::release, 0.02, 5}})
        if (r.field == f) settings.*f = std::clamp(value, r.lower, r.upper);
    refresh();
}

void AudioAutomationPanel::analyze() {
    // Must come before settings is read, so that a number still being typed is part of the
    // analysis.
    commitTyping(this);
    if (!clip_) return;
    controller_.analyzeDucking(*clip_, sources, settings);
}

void AudioAutomationPanel::buildDucking(QVBoxLayout* into) {
    into->setContentsMargins(0, 8, 0, 0);
    into->setSpacing(10);
    auto* scroll = new QScrollArea(ducking_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(120);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sourceList_ = new QWidget(scroll);
    sourceColumn_ = new QVBoxLayout(sourceList_);
    sourceColumn_->setContentsMargins(0, 0, 0, 0);
    sourceColumn_->setSpacing(7);
    // setWidget() moves the list into the scroll area's viewport; refresh() depends on that
    // nesting to reach the scroll area.
    scroll->setWidget(sourceList_);
    into->addWidget(scroll);
    empty_ = label(QStringLiteral("대사 클립 없음"), StudioPalette::secondaryText(), ducking_);
    into->addWidget(empty_);

    // Builds one labelled number row and records its field with the member pointer in
    // settingFields_, which is how refresh() later writes the values back. The commit handler
    // captures f by value because it outlives this call.
    const auto settingRow = [this](QVBoxLayout* to, QWidget* parent, const QString& name, const QString& unit,
                                   double DialogueDuckingSettings::*f, const QString& help) {
        QWidget* row = hrow(parent, 4);
        if (!help.isEmpty()) row->setToolTip(help);
        hbox(row)->addWidget(label(name, StudioPalette::primaryText(), row));
        hbox(row)->addStretch(1);
        StudioNumberField* number = field(2, 58, name, row);
        number->onCommit = [this, f](double v) { setSetting(f, v); };
        hbox(row)->addWidget(number);
        QLabel* u = label(unit, StudioPalette::secondaryText(), row);
        u->setMinimumWidth(32);
        hbox(row)->addWidget(u);
        to->addWidget(row);
        settingFields_.emplace_back(f, number);
    };
    levelRows_ = new QWidget(ducking_);
    auto* levels = new QVBoxLayout(levelRows_);
    levels->setContentsMargins(0, 0, 0, 0);
    levels->setSpacing(10);
    settingRow(levels, levelRows_, QStringLiteral("감지 기준"), QStringLiteral("dBFS"), &DialogueDuckingSettings::thresholdDB,
               QStringLiteral("선택한 대사의 실제 음량으로 활동 구간을 찾습니다. 낮출수록 조용한 소리도 감지합니다."));
    settingRow(levels, levelRows_, QStringLiteral("음악 감쇄"), QStringLiteral("dB"), &DialogueDuckingSettings::reductionDB, {});
    into->addWidget(levelRows_);
    timing_ = new AudioDisclosureView(QStringLiteral("시간"), {}, false, ducking_);
    timing_->content()->setSpacing(10);
    settingRow(timing_->content(), timing_, QStringLiteral("미리 낮추기"), QStringLiteral("초"), &DialogueDuckingSettings::lookahead, {});
    settingRow(timing_->content(), timing_, QStringLiteral("낮추는 시간"), QStringLiteral("초"), &DialogueDuckingSettings::attack, {});
    settingRow(timing_->content(), timing_, QStringLiteral("유지"), QStringLiteral("초"), &DialogueDuckingSettings::hold, {});
    settingRow(timing_->content(), timing_, QStringLiteral("돌아오는 시간"), QStringLiteral("초"), &DialogueDuckingSettings::release, {});
    into->addWidget(timing_);

    running_ = hrow(ducking_);
    bar_ = new QProgressBar(running_);
    // Progress from 0 to 1 is shown in thousandths, so 0.375 becomes 375.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    hbox(running_)->addWidget(bar_, 1);
    auto* cancel = new QPushButton(QStringLiteral("취소"), running_);
    cancel->setFlat(true);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { controller_.cancelAnalysis(); });
    hbox(running_)->addWidget(cancel);
    into->addWidget(running_);

    idle_ = hrow(ducking_);
    analyze_ = new QPushButton(QStringLiteral("생성"), idle_);
    analyze_->setFlat(true);
    QObject::connect(analyze_, &QPushButton::clicked, this, [this] { analyze(); });
    hbox(idle_)->addWidget(analyze_);
    hbox(idle_)->addStretch(1);
    stale_ = label(QStringLiteral("대사 변경됨"), QColor(255, 149, 0), idle_, 11);
    hbox(idle_)->addWidget(stale_);
    trash_ = new QToolButton(idle_);
    trash_->setIcon(symbolIcon("trash"));
    trash_->setAutoRaise(true);
    trash_->setToolTip(QStringLiteral("덕킹 곡선 삭제"));
    trash_->setAccessibleName(QStringLiteral("덕킹 곡선 삭제"));
    QObject::connect(trash_, &QToolButton::clicked, this, [this] {
        if (clip_ && store_->session == session_) removeDuckingCurve(*store_, *clip_);
        refresh();
    });
    hbox(idle_)->addWidget(trash_);
    into->addWidget(idle_);
    error_ = label({}, QColor(255, 59, 48), ducking_);
    error_->setWordWrap(true);
    into->addWidget(error_);
}

void AudioAutomationPanel::rebuildSources() {
    if (!sourceColumn_) return;
    const std::vector<TimelineClip> candidates = dialogueCandidates();
    // Keeps the existing check boxes if ids, order and label texts all match, since this runs on
    // each project change, including the steps of a drag. The size is compared first, which keeps
    // the loop from indexing past toggles_. Tracks count from 0 but are labelled from A1.
    bool same = candidates.size() == toggles_.size();
    for (std::size_t i = 0; same && i < candidates.size(); ++i)
        same = toggles_[i].first == candidates[i].id &&
               toggles_[i].second->text() ==
                   QString::asprintf("A%lld · ", static_cast<long long>(candidates[i].track + 1)) + toQString(candidates[i].name);
    if (same) return;
    // Deletion is deferred to the event loop, so a box that is still handling its own event when
    // the project changes is not destroyed under it.
    for (auto& [id, toggle] : toggles_) toggle->deleteLater();
    toggles_.clear();
    for (const TimelineClip& c : candidates) {
        auto* toggle = new QCheckBox(
            QString::asprintf("A%lld · ", static_cast<long long>(c.track + 1)) + toQString(c.name), sourceList_);
        const Uuid id = c.id;
        QObject::connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) {
            if (refreshing_) return;
            if (on) sources.insert(id);
            else sources.erase(id);
            refresh();
        });
        sourceColumn_->addWidget(toggle);
        toggles_.emplace_back(id, toggle);
    }
}

// Copies the model and panel state into the widgets. Handlers connected to the switch and the
// source boxes check refreshing_, so the values set here neither write to the store nor call
// refresh() again.
void AudioAutomationPanel::refresh() {
    if (!clip_) return;
    refreshing_ = true;
    const ClipAudioAutomation a = automation();
    switch_->setChecked(a.isEnabled);
    graph_->setEnabled(a.isEnabled);
    graph_->update();
    const std::optional<AudioGainPoint> point = pointOf(a, selectedPoint);
    pointRow_->setVisible(point.has_value());
    if (point) {
        timeField_->setValue(point->time);
        gainField_->setValue(displayDecibels(point->gain));
    }
    const bool analysing = *controller_.isAnalyzing;
    for (auto& [id, toggle] : toggles_) toggle->setChecked(sources.contains(id));
    // The first parent is the viewport and the second the scroll area, so the whole source list is
    // locked while an analysis runs.
    sourceList_->parentWidget()->parentWidget()->setEnabled(!analysing);
    empty_->setVisible(toggles_.empty());
    levelRows_->setEnabled(!analysing);
    timing_->setEnabled(!analysing);
    for (auto& [f, number] : settingFields_) number->setValue(settings.*f);
    // The progress row and the action row take turns: one is visible during analysis, the other at
    // all other times.
    running_->setVisible(analysing);
    idle_->setVisible(!analysing);
    bar_->setValue(static_cast<int>(std::lround(std::clamp(*controller_.progress, 0.0, 1.0) * 1000)));
    analyze_->setText(a.ducking ? QStringLiteral("다시 분석") : QStringLiteral("생성"));
    analyze_->setEnabled(!sources.empty() && !*store_->isBusy);
    stale_->setVisible(!analysing && isDuckingStale());
    trash_->setVisible(a.ducking.has_value());
    error_->setVisible(controller_.error->has_value());
    // The text is left alone when there is no error, as the label is hidden then.
    if (*controller_.error) error_->setText(toQString(**controller_.error));
    refreshing_ = false;
}

}  // namespace kavri
