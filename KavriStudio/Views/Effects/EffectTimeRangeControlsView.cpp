/*
 * Shows and edits the time range of one effect, in seconds of the selected clip. Store changes
 * lead to refresh(), which reads everything again and records in shown_ the target now on display.
 * Each edit first compares the current target with that record, then stores a new range and
 * refreshes. The mode buttons and playhead buttons also end text editing and any open gesture
 * before storing, and compare the target once more afterwards, while a committed number goes
 * directly to storeEdge().
 */
#include "EffectTimeRangeControlsView.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr double kFont = 12.5;

// A number of the current locale with at most `digits` decimals, trailing zeros dropped.
QString localNumber(double value, int digits) {
    const QLocale locale;
    // Formats with a fixed number of decimals, then trims. With two digits and a point as
    // separator, 1.5 becomes "1.50" and then "1.5", while 2 becomes "2.00", "2." and finally "2".
    QString text = locale.toString(value, 'f', digits);
    const QString point = locale.decimalPoint();
    // Without this check a text with no decimals, such as "100", would lose the zeros of its whole
    // part.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

// Makes one checkable half of the mode picker; that only one half is checked at a time comes from
// the button group the caller adds it to.
QToolButton* segment(const QString& text, QWidget* parent) {
    auto* option = new QToolButton(parent);
    option->setText(text);
    option->setAccessibleName(text);
    option->setCheckable(true);
    option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    option->setFont(studioFont(kFont));
    option->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid rgba(255,255,255,30); padding: 3px; }"
                                         "QToolButton:checked { background: rgba(255,255,255,40); }"));
    return option;
}

const char* rowTitle(EffectRangeEdge edge) { return edge == EffectRangeEdge::start ? "시작" : "끝"; }

}  // namespace

EffectTimeRangeControlsView::EffectTimeRangeControlsView(std::shared_ptr<StudioStore> store, const Uuid& effectID,
                                                         bool expanded, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), effectID_(effectID), expanded_(expanded) {
    setObjectName(QStringLiteral("effectTimeRange"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* label = new QHBoxLayout();
    label->setSpacing(6);
    disclosure_ = new QToolButton(this);
    disclosure_->setText(QStringLiteral("적용 구간"));
    disclosure_->setAccessibleName(QStringLiteral("적용 구간"));
    disclosure_->setAutoRaise(true);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setFont(studioFont(kFont));
    // Reads expanded_ at the moment of the click, so the button toggles correctly even after
    // setExpanded() was called from outside.
    connect(disclosure_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    label->addWidget(disclosure_);
    label->addStretch(1);
    outsideMark_ = new QLabel(this);
    outsideMark_->setPixmap(symbolIcon("exclamationmark.triangle").pixmap(14, 14));
    outsideMark_->setToolTip(QStringLiteral("현재 클립 밖"));
    outsideMark_->setAccessibleName(QStringLiteral("현재 클립 밖"));
    label->addWidget(outsideMark_);
    summary_ = studioLabel(QString(), kFont, QFont::Normal, StudioPalette::secondaryText(), this);
    label->addWidget(summary_);
    column->addLayout(label);

    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 8, 0, 0);
    stack->setSpacing(8);
    auto* picker = new QWidget(content_);
    picker->setAccessibleName(QStringLiteral("적용 구간"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // A QButtonGroup is exclusive by default, so checking one segment unchecks the other.
    auto* group = new QButtonGroup(picker);
    whole_ = segment(QStringLiteral("전체"), picker);
    range_ = segment(QStringLiteral("구간"), picker);
    group->addButton(whole_);
    group->addButton(range_);
    segments->addWidget(whole_, 1);
    segments->addWidget(range_, 1);
    // Listens to clicked rather than toggled: refresh() calls setChecked(), which emits no
    // clicked, so showing a mode is never taken for choosing one.
    connect(whole_, &QAbstractButton::clicked, this, [this] { chooseMode(false); });
    connect(range_, &QAbstractButton::clicked, this, [this] { chooseMode(true); });
    stack->addWidget(picker);

    rows_ = new QWidget(content_);
    auto* rowStack = new QVBoxLayout(rows_);
    rowStack->setContentsMargins(0, 0, 0, 0);
    rowStack->setSpacing(8);
    // edgeRow() parents its widgets to rows_ and fills in the field and playhead pointers, so both
    // rows must exist before the first refresh().
    rowStack->addWidget(edgeRow(EffectRangeEdge::start));
    rowStack->addWidget(edgeRow(EffectRangeEdge::end));
    stack->addWidget(rows_);
    outsideNote_ = studioLabel(QStringLiteral("현재 클립 밖"), kFont, QFont::Normal, StudioPalette::secondaryText(), content_);
    stack->addWidget(outsideNote_);
    column->addWidget(content_);

    // Generic because the three subscriptions deliver different types. The delivered value is
    // ignored, since refresh() reads all it needs from the store.
    auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    // Sets the initial visibility and values and records shown_, which the edit handlers compare
    // against.
    refresh();
}

// The callbacks use this view, so the subscriptions are released before its members and child
// widgets go.
EffectTimeRangeControlsView::~EffectTimeRangeControlsView() { connections_.clear(); }

// Builds the row of either edge. The edge is copied into the callbacks, so both rows share
// commitEdge() and setEdgeFromPlayhead().
QWidget* EffectTimeRangeControlsView::edgeRow(EffectRangeEdge edge) {
    auto* row = new QWidget(rows_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const QString title = QString::fromUtf8(rowTitle(edge));
    line->addWidget(studioLabel(title, kFont, QFont::Normal, StudioPalette::primaryText(), row));
    line->addStretch(1);
    auto* field = new StudioNumberField(3, row);
    field->setAccessibleName(QStringLiteral("효과 ") + title + QStringLiteral(" 시간"));
    field->setToolTip(field->accessibleName());
    field->setFixedWidth(72);
    field->setFrame(false);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = studioFont(kFont);
    digits.setStyleHint(QFont::Monospace);
    field->setFont(digits);
    field->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.035); padding: 3px 0;"));
    field->onCommit = [this, edge](double v) { commitEdge(edge, v); };
    line->addWidget(field);
    line->addWidget(studioLabel(QStringLiteral("초"), kFont, QFont::Normal, StudioPalette::secondaryText(), row));
    auto* playhead = new QToolButton(row);
    playhead->setIcon(symbolIcon("playhead"));
    playhead->setAutoRaise(true);
    playhead->setFixedSize(22, 22);
    playhead->setToolTip(QStringLiteral("재생바 위치를 효과 ") + title + QStringLiteral("으로 지정"));
    playhead->setAccessibleName(QStringLiteral("재생바로 효과 ") + title + QStringLiteral(" 지정"));
    connect(playhead, &QToolButton::clicked, this, [this, edge] { setEdgeFromPlayhead(edge); });
    line->addWidget(playhead);
    (edge == EffectRangeEdge::start ? startField_ : endField_) = field;
    (edge == EffectRangeEdge::start ? startPlayhead_ : endPlayhead_) = playhead;
    return row;
}

// A change in any of the four parts, session, project, workspace or effect target, makes a pending
// edit count as stale.
EffectPanelTarget EffectTimeRangeControlsView::currentTarget() const {
    return {store_->session, store_->project->id, store_->project->workspace, store_->effectTargetID()};
}

// Returns a copy, so the caller can keep using it after the store's effects change; empty when the
// target no longer has this effect.
std::optional<EditorEffect> EffectTimeRangeControlsView::effect() const {
    for (const EditorEffect& e : store_->targetEffects())
        if (e.id == effectID_) return e;
    return std::nullopt;
}

// Empty without a selected clip. The result relates clip seconds to the clock in which effect
// ranges are stored.
std::optional<EffectClipClock> EffectTimeRangeControlsView::clock() const {
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (!clip) return std::nullopt;
    return effectClipClock(*clip, *store_->project);
}

void EffectTimeRangeControlsView::setExpanded(bool expanded) {
    expanded_ = expanded;
    refresh();
}

void EffectTimeRangeControlsView::refresh() {
    // Recorded before the early return below, so that shown_ follows the store even while the view
    // is hidden.
    shown_ = currentTarget();
    const std::optional<EditorEffect> shownEffect = effect();
    const std::optional<EffectClipClock> clipClock = clock();
    // All of these must hold before the optionals are dereferenced further down; the return on
    // !shows_ is what protects those accesses.
    shows_ = editsVideo(store_->project->workspace) && store_->canEditEffects() && store_->selectedTimelineClip() &&
             clipClock && shownEffect;
    setVisible(shows_);
    if (!shows_) return;
    const std::optional<EffectTimeRange>& range = shownEffect->timeRange;
    const EffectClipLocalRange local = clipLocalRange(range, *clipClock);
    // Only an explicit range can lie outside the clip; an effect without one never shows the
    // warning.
    const bool outside = range && !rangeOverlapsClip(range, *clipClock);
    disclosure_->setAccessibleDescription(expanded_ ? QStringLiteral("펼침") : QStringLiteral("접힘"));
    disclosure_->setArrowType(expanded_ ? Qt::DownArrow : Qt::RightArrow);
    outsideMark_->setVisible(outside);
    // A local range from 1.5 to 4 reads "1.5–4초". The summary keeps at most two decimals, while
    // the fields below receive the unrounded values.
    summary_->setText(range ? localNumber(local.lo, 2) + QStringLiteral("–") + localNumber(local.hi, 2) + QStringLiteral("초")
                            : QStringLiteral("전체"));
    content_->setVisible(expanded_);
    // An exclusive group refuses to uncheck its checked button, so the call that passes true does
    // the switching and the other has no effect of its own.
    whole_->setChecked(!range);
    range_->setChecked(range.has_value());
    rows_->setVisible(range.has_value());
    startField_->setValue(local.lo);
    endField_->setValue(local.hi);
    outsideNote_->setVisible(outside);
    // Only the content is disabled for a switched-off effect; the heading stays active, so its
    // range can still be unfolded and read.
    content_->setEnabled(shownEffect->isEnabled && store_->canEditEffects());
}

// Both steps can run code that changes the store or the selection, so callers compare the target
// again before they write.
void EffectTimeRangeControlsView::endTextEditing() {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    store_->services().interface->endTextEditing();
}

// "구간" stores the whole clip as an explicit range; "전체" removes the range. Choosing the mode
// the effect already has does nothing, so a typed range is never widened back to the clip.
void EffectTimeRangeControlsView::chooseMode(bool range) {
    // A local copy is needed: a store change during the steps below can run refresh(), which
    // overwrites shown_, and the second comparison would then pass even though the target had
    // changed.
    const EffectPanelTarget built = shown_;
    if (currentTarget() != built) return;
    // Choosing "구간" for an effect already limited to 2–5 seconds ends here with that range intact.
    // The refresh puts the segments back in line with the stored mode.
    if (const std::optional<EditorEffect> current = effect(); current && current->timeRange.has_value() == range)
        return refresh();
    endTextEditing();
    store_->endEditing();
    if (currentTarget() != built) return;
    // Read only after editing has ended, because closing a gesture may alter the clip. The new
    // range runs from clockStart to clockEnd() in the effect's clock, not in clip seconds from 0.
    const std::optional<EffectClipClock> clipClock = clock();
    if (!clipClock) return refresh();
    store_->setEffectTimeRange(effectID_, range ? std::optional<EffectTimeRange>(EffectTimeRange{clipClock->clockStart, clipClock->clockEnd()})
                                                : std::nullopt);
    refresh();
}

void EffectTimeRangeControlsView::commitEdge(EffectRangeEdge edge, double clipSeconds) {
    // Compares with shown_ directly, since nothing between this check and storeEdge() can move the
    // target. Infinite and NaN input is dropped.
    if (currentTarget() != shown_ || !std::isfinite(clipSeconds)) return;
    storeEdge(edge, clipSeconds);
}

// Shared by typed values and the playhead. It changes one edge of a range that already exists and
// never creates one; when editedRange() yields nothing, the store is left alone. The refresh runs
// in every case, so the field returns to the stored value if the edit was not taken.
void EffectTimeRangeControlsView::storeEdge(EffectRangeEdge edge, double clipSeconds) {
    const std::optional<EffectClipClock> clipClock = clock();
    const std::optional<EditorEffect> current = effect();
    if (clipClock && current && current->timeRange)
        if (std::optional<EffectTimeRange> edited = editedRange(*current->timeRange, edge, clipSeconds, *clipClock))
            store_->setEffectTimeRange(effectID_, edited);
    refresh();
}

// The playhead in clip seconds: before the clip it is negative, past it beyond the clip's length.
void EffectTimeRangeControlsView::setEdgeFromPlayhead(EffectRangeEdge edge) {
    // Copied for the same reason as in chooseMode(): ending the edit can overwrite shown_.
    const EffectPanelTarget built = shown_;
    if (currentTarget() != built) return;
    endTextEditing();
    store_->endEditing();
    if (currentTarget() != built) return;
    // Fetched after editing has ended, as a pointer taken earlier might no longer be valid. The
    // conditions for showing the view are tested again for the same reason.
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (!editsVideo(store_->project->workspace) || !store_->canEditEffects() || !clip) return refresh();
    // With the clip starting at 10 seconds, a playhead at 12.5 gives 2.5 and one at 8 gives -2.
    // The value is passed on unclamped; editedRange() decides what becomes of it.
    const double v = store_->editorTransport().currentTime() - clip->start;
    if (!std::isfinite(v)) return refresh();
    storeEdge(edge, v);
}

}  // namespace kavri
