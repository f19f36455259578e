/*
 * Edits the motion keyframes of the selected clip: a time strip with its keys, value fields for
 * the chosen key and a curve graph for the stretch up to the next one. The store holds the data,
 * and edits go to it with the context the widgets were built for. Its signals come back to
 * storeChanged(), which compares shapeKey() with the last one and either rebuilds the whole body
 * or only runs the refreshers. A curve drag is bracketed by beginCurveEditing() and
 * finishEditing(), and the other edits close an open one first.
 */
#include "EffectKeyframeEditor.hpp"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "EffectKeyframeValueFieldView.hpp"
#include "Motion/MotionValue.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/EffectKeyframeEdits.hpp"
#include "Views/Motion/MotionCurveGraphView.hpp"
#include "Views/Photo/PhotoBackdropView.hpp"

namespace kavri {

namespace {

// Half the width of a diamond, so the key at time 0, centred at 10, starts at the strip's left
// edge and is not cut off.
constexpr double kStripInset = 10;
// The centre line of the strip's upper part: the playhead runs from 0 to 36 and a diamond, 32
// high, from 2 to 34. The time labels begin below them at 38.
constexpr double kTrackY = 18;

// A key's diamond on the strip: filled in the accent colour while selected, an outline otherwise.
class KeyframeDiamond : public QAbstractButton {
public:
    // A fixed end (the shot's start or end key, which every keyed shot has) is drawn as a bar, so
    // that the keys the user added are the diamonds.
    KeyframeDiamond(bool selected, bool fixedEnd, QWidget* parent)
        : QAbstractButton(parent), selected_(selected), fixedEnd_(fixedEnd) {
        // Larger than the figure painted in it, which is 11 across, so that a key is easy to hit.
        setFixedSize(20, 32);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    bool isSelectedKey() const { return selected_; }
    bool isFixedEnd() const { return fixedEnd_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() / 2.0, height() / 2.0);
        const double r = 5.5;
        QPainterPath diamond;
        diamond.moveTo(c.x(), c.y() - r);
        diamond.lineTo(c.x() + r, c.y());
        diamond.lineTo(c.x(), c.y() + r);
        diamond.lineTo(c.x() - r, c.y());
        diamond.closeSubpath();
        if (fixedEnd_) {
            // The bar is 4 wide and 2 * 5.5 + 2 = 13 high, slightly taller than a diamond.
            p.fillRect(QRectF(c.x() - 2, c.y() - r - 1, 4, 2 * r + 2), selected_ ? StudioPalette::accent() : StudioPalette::secondaryText());
        } else if (selected_) {
            p.fillPath(diamond, StudioPalette::accent());
        } else {
            // The dark filling hides the track line, which the strip paints beneath, inside the
            // outline.
            p.fillPath(diamond, StudioPalette::grey(0.105));
            p.setPen(QPen(StudioPalette::primaryText(), 1.2));
            p.drawPath(diamond);
        }
        if (hasFocus()) {
            p.setPen(QPen(StudioPalette::accent(0.7), 1));
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 6.5, -1.5, -6.5), 3, 3);
        }
    }

private:
    bool selected_;
    bool fixedEnd_;
};

// The strip of the clip's length: a hairline track, the playhead in the accent colour, one
// diamond per key, "0초" and the duration beneath. Times beyond the clip sit at its nearest end.
class KeyframeTimeStrip : public QWidget {
public:
    // Keeps the clip's ID and looks the clip up again at each use, because a pointer into the
    // project's clips would not outlast an edit of the list.
    KeyframeTimeStrip(std::shared_ptr<StudioStore> store, Uuid clipID, QWidget* parent)
        : QWidget(parent), store_(std::move(store)), clipID_(clipID) {
        setFixedHeight(54);
        setAccessibleName(QStringLiteral("선택 샷 모션 시간축"));
    }

    void addDiamond(double time, QAbstractButton* diamond) {
        diamond->setParent(this);
        diamonds_.push_back({time, diamond});
        placeDiamonds();
    }
    // Gives the x of a time counted from the clip's start. On a strip 340 wide, a key at 1 s of a
    // 4 s clip lies at 320 * 0.25 + 10 = 90. The lower limits keep the division and the width
    // usable for a missing clip, a zero duration or a strip not laid out yet.
    double position(double time) const {
        const double w = std::max(width() - 2 * kStripInset, 1.0);
        const double d = std::max(clipDuration(), 0.001);
        double q = time / d;
        // std::clamp() would hand a NaN through, and rounding it to a pixel has no defined result.
        if (std::isnan(q)) q = 0;
        return w * std::clamp(q, 0.0, 1.0) + kStripInset;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeDiamonds();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(0, kTrackY, width(), 1), StudioPalette::white(0.12));
        const TimelineClip* clip = findClip();
        if (!clip) return;
        // The playhead counts in timeline time, so the clip's start is taken off; while it is
        // outside the clip the line rests at the nearer end.
        p.fillRect(QRectF(position(*store_->playheadTime - clip->start), 0, 1, 36), StudioPalette::accent());
        QFont digits = studioFont(10);
        digits.setStyleHint(QFont::Monospace);
        p.setFont(digits);
        p.setPen(StudioPalette::secondaryText());
        const QRectF scale(0, 38, width(), 14);
        p.drawText(scale, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0초"));
        p.drawText(scale, Qt::AlignRight | Qt::AlignVCenter, QString::number(clip->duration, 'f', 2) + QStringLiteral("초"));
    }

private:
    const TimelineClip* findClip() const {
        for (const TimelineClip& clip : store_->project->clips)
            if (clip.id == clipID_) return &clip;
        return nullptr;
    }
    double clipDuration() const {
        const TimelineClip* clip = findClip();
        return clip ? clip->duration : 0;
    }
    // The places depend on the strip's width, so this runs on each resize as well as for each new
    // key. Rounding happens after the centring, once for each coordinate.
    void placeDiamonds() {
        for (const auto& [time, diamond] : diamonds_)
            if (diamond) diamond->move(static_cast<int>(std::lround(position(time) - diamond->width() / 2.0)),
                                       static_cast<int>(std::lround(kTrackY - diamond->height() / 2.0)));
    }

    std::shared_ptr<StudioStore> store_;
    Uuid clipID_;
    std::vector<std::pair<double, QPointer<QAbstractButton>>> diamonds_;
};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
    return line;
}

// From 0.5 to 1.25 this reads "0.50–1.25 초".
QString segmentTimes(double from, double to) {
    return QString::number(from, 'f', 2) + QStringLiteral("–") + QString::number(to, 'f', 2) + QStringLiteral(" 초");
}

}  // namespace

EffectKeyframeEditor::EffectKeyframeEditor(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("EffectKeyframeEditor"));
    setFont(studioFont(12.5));
    setMinimumHeight(kMinimumHeight);
    setAutoFillBackground(true);
    fillBackground(*this, panelSurfaceColor(*store_->photoBackdrop, false));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    // Known before the first signal can arrive, so storeChanged() does not take the context
    // already in place for a new one.
    shownContext_ = store_->effectKeyframeContext();
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    // The graph that is showing hears of the cancellation first, because storeChanged() then
    // replaces it: the revision is part of the shape.
    connections_.push_back(store_->editingCancellationRevision.subscribe([this](int revision) {
        if (graph_) graph_->setCancellationRevision(revision);
        storeChanged();
    }));
    // Playback moves the playhead constantly, and only the strip shows it, so this repaints the
    // strip and leaves the rest alone.
    connections_.push_back(store_->playheadTime.subscribe([this](double) {
        if (strip_) strip_->update();
    }));
    connections_.push_back(store_->photoBackdrop->settings.subscribe([this](const PhotoBackdropSettings&) {
        fillBackground(*this, panelSurfaceColor(*store_->photoBackdrop, false));
    }));
    rebuild();
}

EffectKeyframeEditor::~EffectKeyframeEditor() {
    // Dropped first, because finishEditing() commits to the store, and the signals of that commit
    // would otherwise call into an editor that is being destroyed.
    connections_.clear();
    finishEditing();
}

void EffectKeyframeEditor::hideEvent(QHideEvent* event) {
    // A spontaneous hide comes from the window system, as when the window is minimised, and leaves
    // the edit open. A hide made by the program ends it.
    if (!event->spontaneous()) finishEditing();
    QWidget::hideEvent(event);
}

// Reads the store on each call and returns copies, so the result stays usable while an edit
// changes the clip. Without a selected clip it is empty.
std::vector<MotionKeyframe> EffectKeyframeEditor::sortedKeyframes() const {
    const TimelineClip* clip = store_->selectedTimelineClip();
    return clip ? keyframesOrderedByTime(clip->keyframes) : std::vector<MotionKeyframe>{};
}

// Falls back to the first key when none is chosen or the chosen one is gone. The result is
// therefore empty only when there are no keys, and leftColumn() depends on this.
std::optional<MotionKeyframe> EffectKeyframeEditor::selectedKeyframe() const {
    const std::vector<MotionKeyframe> keys = sortedKeyframes();
    if (keys.empty()) return std::nullopt;
    if (selectedKeyID_)
        for (const MotionKeyframe& key : keys)
            if (key.id == *selectedKeyID_) return key;
    return keys.front();
}

// Closes the curve edit that beginCurveEditing() opened and does nothing when there is none, so
// other methods call it without asking.
void EffectKeyframeEditor::finishEditing() {
    if (!editingContext_) return;
    // Reset before the commit, whose signals may lead through storeChanged() back to this method;
    // the second call then returns at once instead of committing again.
    editingContext_.reset();
    store_->editing = false;
    store_->carouselEditSession.reset();
    store_->commitDocumentChange({.touchModified = false, .requestPreview = true});
    store_->updateLiquifyPreparation();
}

void EffectKeyframeEditor::beginCurveEditing(const EffectKeyframeContext& context) {
    // One edit at a time, so that each beginning has one end, and none for a context that the
    // store has left behind.
    if (editingContext_ || !store_->isEffectKeyframeContextCurrent(context)) return;
    store_->editorTransport().pause();
    store_->beginEditing();
    // Set last, once the store has begun the edit. A call of finishEditing() that arrives during
    // the two steps above finds nothing to close.
    editingContext_ = context;
}

void EffectKeyframeEditor::stepKeyframe(int step, const EffectKeyframeContext& context) {
    const std::vector<MotionKeyframe> keys = sortedKeyframes();
    // Needed for the clamp below, whose upper limit would be -1 without keys.
    if (keys.empty()) return;
    finishEditing();
    std::ptrdiff_t index = 0;
    if (const std::optional<MotionKeyframe> selected = selectedKeyframe()) {
        const auto at = std::ranges::find(keys, selected->id, &MotionKeyframe::id);
        if (at != keys.end()) index = at - keys.begin();
    }
    // The ends stop the step and do not wrap: with four keys, +1 from index 3 gives 4, limited to
    // 3. The arithmetic is signed because -1 from index 0 passes through -1, which an unsigned
    // index would turn into a huge number.
    const auto target = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(index + step, 0, std::ssize(keys) - 1));
    selectedKeyID_ = keys[target].id;
    store_->seekToEffectKeyframe(context, keys[target].id);
    // The choice of a key lives in this editor alone and changes nothing in the project, so no
    // project signal would update the view.
    storeChanged();
}

// Runs in the click handler of a diamond that the rebuild then replaces, which works because
// rebuild() leaves the old widgets to deleteLater().
void EffectKeyframeEditor::selectKeyframe(const Uuid& keyframeID, const EffectKeyframeContext& context) {
    finishEditing();
    selectedKeyID_ = keyframeID;
    store_->seekToEffectKeyframe(context, keyframeID);
    storeChanged();
}

void EffectKeyframeEditor::addKeyframe(const EffectKeyframeContext& context) {
    finishEditing();
    // The project's signals may run storeChanged() while this call is at work, still with the old
    // choice. The new ID is known only on return, hence the explicit call below.
    selectedKeyID_ = store_->addEffectKeyframe(context);
    storeChanged();
}

void EffectKeyframeEditor::deleteSelectedKeyframe(const EffectKeyframeContext& context) {
    finishEditing();
    const std::optional<MotionKeyframe> selected = selectedKeyframe();
    // A refused deletion keeps the choice. After a successful one selectedKeyframe() falls back to
    // the first key.
    if (selected && store_->deleteEffectKeyframe(context, selected->id)) selectedKeyID_.reset();
    storeChanged();
}

// The key comes from the menu entry that was built for it, not from the choice at the time of the
// call.
void EffectKeyframeEditor::applyCurvePreset(MotionCurvePreset preset, const EffectKeyframeContext& context,
                                            const Uuid& keyframeID) {
    finishEditing();
    const MotionTimingCurve c = curve(preset);
    store_->setEffectKeyframeCurve(context, keyframeID, c.x1, c.y1, c.x2, c.y2);
}

// Returns the value the store holds after the edit, read back from the key, so that the field can
// show it even where it differs from the one entered. Empty means the edit was refused or the key
// can no longer be found.
std::optional<double> EffectKeyframeEditor::commitValue(const Uuid& keyframeID, EffectKeyframeProperty property,
                                                        const EffectKeyframeContext& context, double value) {
    finishEditing();
    if (!store_->setEffectKeyframeValue(context, keyframeID, property, value)) return std::nullopt;
    // Fetched after the edit, since a pointer taken before it could refer to replaced data. The
    // key is found by ID because a new time may change its place among the keys.
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (!clip) return std::nullopt;
    const auto key = std::ranges::find(clip->keyframes, keyframeID, &MotionKeyframe::id);
    if (key == clip->keyframes.end()) return std::nullopt;
    return keyframeValue(*key, property);
}

EffectKeyframeValueField* EffectKeyframeEditor::valueField(EffectKeyframeProperty property) const {
    // Only the fields of the present body are listed, so the answer is null while there is no clip
    // or no key.
    for (const auto& field : fields_)
        if (field && field->property() == property) return field;
    return nullptr;
}

QAbstractButton* EffectKeyframeEditor::button(const QString& accessibleName) const {
    // Searches the present body only; one that rebuild() has retired but not yet deleted is still
    // a child of the editor and must not answer.
    if (!body_) return nullptr;
    for (QAbstractButton* b : body_->findChildren<QAbstractButton*>())
        if (b->accessibleName() == accessibleName) return b;
    return nullptr;
}

// Describes what decides which widgets exist and how they are arranged: the context, the busy
// state, the IDs and times of the keys, the chosen key and the duration. Other key values and the
// curves are left out on purpose, so a curve drag does not replace the graph it is being made in.
std::string EffectKeyframeEditor::shapeKey() const {
    const std::optional<EffectKeyframeContext> context = store_->effectKeyframeContext();
    if (!context) return "none";
    std::string key = context->sessionID.toString() + "|" + context->clipID.toString() + "|" +
                      std::to_string(context->cancellationRevision) + (*store_->isBusy ? "|busy" : "|idle");
    const std::vector<MotionKeyframe> keys = sortedKeyframes();
    // std::to_string() writes six decimals, so 1.5 becomes "@1.500000", and times that agree that
    // far count as the same shape.
    for (const MotionKeyframe& k : keys) key += "|" + k.id.toString() + "@" + std::to_string(k.time);
    if (const std::optional<MotionKeyframe> selected = selectedKeyframe()) key += "|selected " + selected->id.toString();
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (clip) key += "|" + std::to_string(clip->duration);
    return key;
}

void EffectKeyframeEditor::storeChanged() {
    const std::optional<EffectKeyframeContext> context = store_->effectKeyframeContext();
    if (context != shownContext_) {
        // Stored before finishEditing(), because its commit may call this method again, and that
        // call must see the context as already handled.
        shownContext_ = context;
        finishEditing();
        selectedKeyID_.reset();
    }
    if (selectedKeyID_) {
        const std::vector<MotionKeyframe> keys = sortedKeyframes();
        // Undo or an edit elsewhere may have removed the key; a kept ID would choose nothing and
        // hide the fallback to the first key from later steps.
        if (std::ranges::find(keys, *selectedKeyID_, &MotionKeyframe::id) == keys.end()) selectedKeyID_.reset();
    }
    // Compared last, after the choice has been put right, since the chosen key is part of the
    // shape.
    if (shapeKey() != shape_) {
        rebuild();
        return;
    }
    // Same widgets, other numbers: each refresher brings one widget up to date in place, and focus
    // stays where it is.
    for (const auto& refresh : refreshers_) refresh();
}

void EffectKeyframeEditor::rebuild() {
    // Recorded at the start, so a store signal during the building compares with the new shape and
    // does not start another rebuild.
    shape_ = shapeKey();
    // These refer to widgets of the old body and are emptied before the new columns fill them
    // again.
    refreshers_.clear();
    fields_.clear();
    graph_ = nullptr;
    strip_ = nullptr;
    if (body_) {
        column_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();  // a field of it may be committing right now
    }
    body_ = new QWidget(this);
    column_->addWidget(body_);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->setAlignment(Qt::AlignTop);

    const std::optional<EffectKeyframeContext> context = store_->effectKeyframeContext();
    if (!context) {
        QLabel* none = studioLabel(QStringLiteral("영상 클립 선택"), 12.5, QFont::Normal, StudioPalette::secondaryText(), body_);
        none->setContentsMargins(14, 14, 14, 14);
        stack->addWidget(none);
        stack->addStretch(1);
        body_->show();
        return;
    }
    stack->addWidget(header(body_, *context));
    stack->addWidget(divider(body_));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(16);
    row->addWidget(leftColumn(body_, *context), 0, Qt::AlignTop);
    row->addWidget(curveColumn(body_, *context), 0, Qt::AlignTop);
    row->addStretch(1);
    stack->addLayout(row);
    stack->addStretch(1);
    // One switch for the whole body. The busy state is part of the shape, so its change rebuilds
    // the body and sets this anew.
    body_->setEnabled(!*store_->isBusy);
    body_->show();
}

// The handlers keep a copy of the context the header was built for, so the store can tell a click
// that belongs to an earlier clip or session.
QWidget* EffectKeyframeEditor::header(QWidget* parent, const EffectKeyframeContext& context) {
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(32);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(studioLabel(QStringLiteral("모션 키프레임"), 12.5, QFont::Medium, StudioPalette::primaryText(), bar));
    row->addStretch(1);

    const std::vector<MotionKeyframe> keys = sortedKeyframes();
    const std::optional<MotionKeyframe> selected = selectedKeyframe();
    const TimelineClip* clip = store_->selectedTimelineClip();
    auto* previous = new StudioToolbarButton("backward.end", QStringLiteral("이전 모션 키프레임"), QStringLiteral("이전 키프레임"), bar);
    // Enabled at the first and last key too; a step beyond them stays on that key and seeks to it
    // again.
    previous->setEnabled(!keys.empty());
    connect(previous, &QAbstractButton::clicked, this, [this, context] { stepKeyframe(-1, context); });
    row->addWidget(previous);
    auto* next = new StudioToolbarButton("forward.end", QStringLiteral("다음 모션 키프레임"), QStringLiteral("다음 키프레임"), bar);
    next->setEnabled(!keys.empty());
    connect(next, &QAbstractButton::clicked, this, [this, context] { stepKeyframe(+1, context); });
    row->addWidget(next);

    auto* add = new QToolButton(bar);
    add->setText(QStringLiteral("추가"));
    add->setIcon(symbolIcon("plus.diamond"));
    add->setIconSize(QSize(14, 14));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setAutoRaise(true);
    add->setFont(studioFont(12.5));
    add->setCursor(Qt::PointingHandCursor);
    add->setAccessibleName(QStringLiteral("현재 위치에 모션 키프레임 추가"));
    connect(add, &QAbstractButton::clicked, this, [this, context] { addKeyframe(context); });
    row->addWidget(add);

    auto* remove = new StudioToolbarButton("trash", QStringLiteral("선택 모션 키프레임 삭제"), QStringLiteral("키프레임 삭제"), bar);
    // The start and end keys belong to the shot and cannot be deleted here. Telling them apart
    // takes the clip's duration, so without a clip the button is off.
    remove->setEnabled(selected && clip && !isStartOrEndKeyframe(*selected, clip->duration));
    connect(remove, &QAbstractButton::clicked, this, [this, context] { deleteSelectedKeyframe(context); });
    row->addWidget(remove);
    return bar;
}

// Builds the strip with one button for each key and, under it, either the button for a first key
// or the grid of fields for the chosen key.
QWidget* EffectKeyframeEditor::leftColumn(QWidget* parent, const EffectKeyframeContext& context) {
    auto* left = new QWidget(parent);
    left->setFixedWidth(kLeftColumnWidth);
    auto* items = new QVBoxLayout(left);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(12);

    const std::vector<MotionKeyframe> keys = sortedKeyframes();
    const std::optional<MotionKeyframe> selected = selectedKeyframe();
    auto* strip = new KeyframeTimeStrip(store_, context.clipID, left);
    strip_ = strip;
    const TimelineClip* keyed = store_->selectedTimelineClip();
    for (const MotionKeyframe& key : keys) {
        const bool isSelected = selected && selected->id == key.id;
        const bool fixedEnd = keyed && isStartOrEndKeyframe(key, keyed->duration);
        auto* diamond = new KeyframeDiamond(isSelected, fixedEnd, strip);
        const QString at = toQString(keyframeValueDisplayText(key.time, EffectKeyframeProperty::time)) + QStringLiteral("초");
        if (fixedEnd) {
            // A fixed key lies at one of the two ends, so half the duration separates them: in a 4
            // s clip a key at 0 is below 2 and is the start, a key at 4 is the end.
            const bool start = key.time < keyed->duration / 2;
            diamond->setAccessibleName((start ? QStringLiteral("시작 키프레임 ") : QStringLiteral("끝 키프레임 ")) + at);
            diamond->setToolTip(start ? QStringLiteral("샷의 시작 키프레임 · 시간 고정") : QStringLiteral("샷의 끝 키프레임 · 시간 고정"));
        } else {
            diamond->setAccessibleName(QStringLiteral("모션 키프레임 ") + at);
        }
        // The ID is copied into the handler, because key refers to a local list that is gone by
        // the time of the click.
        connect(diamond, &QAbstractButton::clicked, this, [this, id = key.id, context] { selectKeyframe(id, context); });
        strip->addDiamond(key.time, diamond);
    }
    items->addWidget(strip);

    if (keys.empty()) {
        auto* add = new StudioActionButton(QStringLiteral("키프레임 추가"), left);
        add->setObjectName(QStringLiteral("addFirstKeyframe"));
        add->setAccessibleName(QStringLiteral("키프레임 추가"));
        connect(add, &QAbstractButton::clicked, this, [this, context] {
            selectedKeyID_ = store_->addEffectKeyframe(context);
            storeChanged();
        });
        items->addWidget(add, 0, Qt::AlignLeft);
    } else {
        const TimelineClip* clip = store_->selectedTimelineClip();
        // There are keys in this branch, so selected holds one and can be dereferenced. For a
        // start or end key the flag marks the time field as fixed.
        const bool ends = clip && isStartOrEndKeyframe(*selected, clip->duration);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(10);
        int index = 0;
        for (EffectKeyframeProperty property : kEffectKeyframeProperties) {
            const Uuid keyID = selected->id;
            // The field writes to the key it was built for. A commit that comes after another key
            // was chosen, as when the field loses focus, still reaches its own key.
            auto* field = new EffectKeyframeValueField(
                property, keyframeValue(*selected, property), property == EffectKeyframeProperty::time && ends,
                [this, keyID, property, context](double value) { return commitValue(keyID, property, context, value); }, left);
            fields_.emplace_back(field);
            // Looks the key up by ID at each run and leaves the field as it is when the key is
            // gone. The guarded pointer covers a field deleted before its refresher.
            refreshers_.push_back([this, field = QPointer<EffectKeyframeValueField>(field), keyID, property] {
                if (!field) return;
                for (const MotionKeyframe& k : sortedKeyframes())
                    if (k.id == keyID) field->setValue(keyframeValue(k, property));
            });
            // Fills two columns row by row: the field with index 3 goes to row 1, column 1.
            grid->addWidget(field, index / 2, index % 2);
            ++index;
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        items->addLayout(grid);
    }
    items->addStretch(1);
    return left;
}

// A curve belongs to the stretch between the chosen key and the next later one, and is stored as
// the outgoing curve of the earlier key.
QWidget* EffectKeyframeEditor::curveColumn(QWidget* parent, const EffectKeyframeContext& context) {
    auto* area = new QWidget(parent);
    area->setFixedWidth(kCurveColumnWidth);
    const std::vector<MotionKeyframe> keys = sortedKeyframes();
    const std::optional<MotionKeyframe> selected = selectedKeyframe();
    std::optional<MotionKeyframe> later;
    // The keys are in time order, so the first later one is the neighbour. Keys at the same time
    // are passed over: with keys at 0, 1, 1 and 4 and one at 1 chosen, the stretch ends at 4.
    if (selected)
        for (const MotionKeyframe& k : keys)
            if (k.time > selected->time) {
                later = k;
                break;
            }
    // The last key has no stretch after it. The empty area keeps the column's width and the
    // graph's height.
    if (!selected || !later) {
        area->setFixedHeight(MotionCurveGraph::kHeight);
        return area;
    }
    area->setToolTip(QStringLiteral("가로축은 구간 시간, 세로축은 두 키프레임 사이의 진행률입니다."));
    auto* items = new QVBoxLayout(area);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(studioLabel(QStringLiteral("진행 곡선"), 12.5, QFont::Normal, StudioPalette::primaryText(), area));
    row->addStretch(1);
    QLabel* times = studioLabel(segmentTimes(selected->time, later->time), 11, QFont::Normal, StudioPalette::secondaryText(), area);
    QFont digits = times->font();
    digits.setStyleHint(QFont::Monospace);
    times->setFont(digits);
    row->addWidget(times);

    const Uuid keyID = selected->id;
    auto* presets = new QToolButton(area);
    presets->setIcon(symbolIcon("chevron.down"));
    presets->setIconSize(QSize(12, 12));
    presets->setAutoRaise(true);
    presets->setPopupMode(QToolButton::InstantPopup);
    presets->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    presets->setAccessibleName(QStringLiteral("진행 곡선 프리셋"));
    auto* menu = new QMenu(presets);
    menu->setFont(studioFont(13));
    for (const auto& [preset, raw] : kMotionCurvePresetRawValues) {
        QAction* item = menu->addAction(toQString(displayName(preset)));
        // Each entry carries its own copies of the preset, the context and the key, because the
        // menu outlives this function.
        connect(item, &QAction::triggered, this, [this, preset = preset, context, keyID] { applyCurvePreset(preset, context, keyID); });
    }
    presets->setMenu(menu);
    row->addWidget(presets);
    items->addLayout(row);

    // The graph's two functions hold the store weakly, so they do not prolong its life.
    std::weak_ptr<StudioStore> weak = store_;
    // Reads the curve from the store at each call, so the graph needs no copy to keep in step. A
    // missing store, clip, key or curve gives the straight line.
    auto read = [weak, keyID]() -> MotionTimingCurve {
        auto store = weak.lock();
        const TimelineClip* clip = store ? store->selectedTimelineClip() : nullptr;
        if (!clip) return MotionTimingCurve::linear;
        for (const MotionKeyframe& k : clip->keyframes)
            if (k.id == keyID) return k.outgoingCurve.value_or(MotionTimingCurve::linear);
        return MotionTimingCurve::linear;
    };
    // Puts each change into the store under the key's ID. The edit callback passed to the graph
    // below opens and closes the session around a drag.
    auto write = [weak, keyID, context](const MotionTimingCurve& c) {
        if (auto store = weak.lock()) store->setEffectKeyframeCurve(context, keyID, c.x1, c.y1, c.x2, c.y2);
    };
    // Starts with the present revision, so that cancellations from before its creation are not
    // news to it; later ones arrive through the subscription made in the constructor.
    auto* graph = new MotionCurveGraph(read, write, *store_->editingCancellationRevision,
                                       [this, context](bool editing) {
                                           if (editing) beginCurveEditing(context);
                                           else finishEditing();
                                       },
                                       area);
    graph->setFixedWidth(kCurveColumnWidth);
    graph_ = graph;
    // A repaint is enough here, because the graph fetches its curve through read.
    refreshers_.push_back([graph = QPointer<MotionCurveGraph>(graph)] {
        if (graph) graph->update();
    });
    items->addWidget(graph);
    return area;
}

}  // namespace kavri
