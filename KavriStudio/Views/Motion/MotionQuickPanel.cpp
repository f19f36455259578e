/*
 * Shows and edits the entrance and exit motion of the selected non-audio clip, and can host the
 * keyframe editor in the same place. Store signals arrive in storeChanged, which compares shapeKey
 * with the key of the widgets on screen and either rebuilds them or runs the refreshers that
 * rebuild collected. Edits travel the other way, through applyQuickMotion into the store. Drags
 * are bracketed by editingChanged so that their writes form one gesture, while clicks on cards,
 * tiles and menus first call beforeDiscreteAction to close whatever is open. Callbacks remember
 * the clip they were built for and do nothing once another one is selected.
 */
#include "MotionQuickPanel.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "MotionAccelerationComparisonView.hpp"
#include "MotionCurveGraphView.hpp"
#include "MotionCurvePresetMenuView.hpp"
#include "MotionEditorPanel.hpp"
#include "Motion/QuickMotionPresets.hpp"
#include "Platform/Interface/ScrollColumn.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/MotionEditing.hpp"
#include "Store/MotionEditorOpening.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// These are the strings held in the store's motionEditorPage and are compared as such, so changing
// one changes which page opens.
constexpr const char* kPresetsPage = "프리셋";
constexpr const char* kKeyframesPage = "키프레임";
constexpr MotionPresetPhase kPhases[] = {MotionPresetPhase::entrance, MotionPresetPhase::exit};

// The label lets mouse events through, so a click on the text inside a phase card reaches the
// card's button underneath.
QLabel* text(const QString& value, double points, const QColor& colour, QWidget* parent,
             QFont::Weight weight = QFont::Normal) {
    QLabel* label = studioLabel(value, points, weight, colour, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget* plainButtonLabelled(QPushButton* button) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(studioFont(13));
    return button;
}

// Returns a reference into motion, so it must be used or copied before the clip that owns it
// changes.
const std::optional<QuickMotionEffect>& effectOf(const ClipQuickMotion& motion, MotionPresetPhase phase) {
    return phase == MotionPresetPhase::entrance ? motion.entrance : motion.exit;
}

}  // namespace

// An empty onOpenKeyframes makes the panel show the keyframe page itself; a callback hands that
// page to the host, and showsKeyframePage then stays false.
MotionQuickPanel::MotionQuickPanel(std::shared_ptr<StudioStore> store, std::function<void()> onOpenKeyframes,
                                   QWidget* parent)
    : QWidget(parent), store_(std::move(store)), onOpenKeyframes_(std::move(onOpenKeyframes)) {
    setObjectName(QStringLiteral("MotionQuickPanel"));
    setFont(studioFont(13.5));
    column_ = makeScrollColumn(*this, QStringLiteral("motionQuickScroll"));

    // Recorded before subscribing, so that the first signal is compared with the state the panel
    // was built from and isn't taken for a change of clip or a cancelled edit.
    shownClip_ = *store_->selectedClip;
    shownSession_ = store_->session;
    shownRevision_ = *store_->editingCancellationRevision;
    // The signals carry different value types, hence the generic parameter. The value is ignored
    // because storeChanged reads the store afresh.
    auto changed = [this](const auto&) { storeChanged(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->motionEditorPage.subscribe(changed));
    connections_.push_back(store_->quickMotionComparisonClipID.subscribe(changed));
    connections_.push_back(store_->editingCancellationRevision.subscribe(changed));
    rebuild();
}

// The handlers capture this, so the connections go before the members they reach.
MotionQuickPanel::~MotionQuickPanel() { connections_.clear(); }

// Takes 40% of what remains after 44, which equals the body's two 12 margins plus the 20 gap
// between the columns, and stops at 280. A width of 600 gives 556 * 0.4 = 222.4; from 744 upwards
// the result stays 280.
double MotionQuickPanel::leftColumnWidth(double width) { return std::min((width - 44) * 0.4, 280.0); }

// Returns null for no selection and for a clip in the audio role; rebuild then shows the "클립 선택"
// text. The pointer leads into the store's project, so callers copy the clip before they change
// anything.
const TimelineClip* MotionQuickPanel::currentClip() const {
    const TimelineClip* clip = store_->selectedTimelineClip();
    if (!clip || store_->project->mediaRole(*clip) == TimelineMediaRole::audio) return nullptr;
    return clip;
}

// Returns a copy for the phase in phase_, so the same call answers differently after choosePhase.
// Empty means this phase has no motion, even if the other one has.
std::optional<QuickMotionEffect> MotionQuickPanel::currentEffect(const TimelineClip& clip) const {
    if (!clip.quickMotion) return std::nullopt;
    return effectOf(*clip.quickMotion, phase_);
}

// Identifies what an edit would land on. Widgets keep the value from when they were built and
// compare it with a new one before writing, which drops edits meant for an earlier session,
// project, workspace or target.
EffectPanelTarget MotionQuickPanel::liveTarget() const {
    return {store_->session, store_->project->id, store_->project->workspace, store_->effectTargetID()};
}

bool MotionQuickPanel::showsKeyframePage() const {
    return !onOpenKeyframes_ && *store_->motionEditorPage == kKeyframesPage;
}

// The focus widget is looked up across the whole application, so the window check keeps a field in
// another window from losing its focus. A field outside this panel but in the same window does
// lose it.
void MotionQuickPanel::endTextEditing() {
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == window()) focused->clearFocus();
}

// Closes open edits so that the click that follows isn't merged into them. Text focus goes first,
// so a value committed on focus loss still lands before the gesture ends. The store's endEditing
// is called even if this panel opened nothing, since another view may have; it can therefore run
// twice in a row.
void MotionQuickPanel::beforeDiscreteAction() {
    endTextEditing();
    finishEditing();
    store_->endEditing();
}

// A repeated true is ignored, so one gesture calls beginEditing once, however often a control
// reports that it is being edited.
void MotionQuickPanel::editingChanged(bool editing) {
    if (editing) {
        if (editing_) return;
        editing_ = true;
        store_->beginEditing();
        return;
    }
    finishEditing();
}

void MotionQuickPanel::finishEditing() {
    if (!editing_) return;
    // Cleared before the store is called: if endEditing signals back into storeChanged, the nested
    // finishEditing returns at once.
    editing_ = false;
    store_->endEditing();
}

// Makes the read and write pair behind a slider or field for one number of the effect. Read
// follows the live selection and gives 0 where there is no effect. Write is tied to the target,
// phase and cancellation revision seen now, so a control left over from an earlier state can't
// change the new one.
MotionQuickPanel::ValueBinding MotionQuickPanel::effectValueBinding(double QuickMotionEffect::*field,
                                                                    const TimelineClip& clip) {
    const EffectPanelTarget captured = liveTarget();
    const MotionPresetPhase phase = phase_;
    const int revision = *store_->editingCancellationRevision;
    const TimelineClip builtFor = clip;
    QPointer<MotionQuickPanel> guard(this);
    ValueBinding binding;
    binding.read = [guard, field, builtFor]() -> double {
        if (!guard) return 0;
        const TimelineClip* selected = guard->store_->selectedTimelineClip();
        const TimelineClip& clip = selected ? *selected : builtFor;
        const auto effect = guard->currentEffect(clip);
        return effect ? (*effect).*field : 0;
    };
    // The revision check matters in mid-drag: once the store has cancelled the gesture, further
    // values from the same drag are dropped instead of bringing the edit back. NaN and infinity
    // are refused before clamping.
    binding.write = [guard, field, captured, phase, revision, clipID = clip.id, duration = clip.duration](double v) {
        if (!guard || guard->liveTarget() != captured || !std::isfinite(v) || guard->phase_ != phase ||
            *guard->store_->editingCancellationRevision != revision)
            return;
        // The length limit depends on the clip's duration, captured here. That duration is part of
        // shapeKey, so trimming the clip rebuilds the controls with a new limit.
        const bool isDuration = field == &QuickMotionEffect::duration;
        const double value = isDuration ? clampedQuickMotionDuration(v, duration) : clampedQuickMotionDistance(v);
        guard->updateCurrentEffect(clipID, [field, value](QuickMotionEffect& e) { e.*field = value; });
    };
    return binding;
}

// Reads the effect of the current phase, changes a copy and applies it whole, so the fields that
// change doesn't touch keep their values. It never creates a motion: with no effect in this phase
// it returns, and a new one comes from applyPreset.
void MotionQuickPanel::updateCurrentEffect(const Uuid& clipID, const std::function<void(QuickMotionEffect&)>& change) {
    if (*store_->selectedClip != std::optional<Uuid>(clipID)) return;
    const TimelineClip* selected = store_->selectedTimelineClip();
    if (!selected) return;
    std::optional<QuickMotionEffect> effect = currentEffect(*selected);
    if (!effect) return;
    change(*effect);
    applyQuickMotion(*store_, effect, phase_, clipID);
}

void MotionQuickPanel::choosePhase(MotionPresetPhase phase, bool fromCard) {
    // Must come before phase_ changes. A length committed as its field loses focus is checked
    // against the phase it was built for and would be dropped if phase_ had already moved on.
    beforeDiscreteAction();
    phase_ = phase;
    // A card is also shown above the keyframe editor, where a click has to lead back to the
    // presets. With a host callback this panel has no keyframe page to leave.
    if (fromCard && !onOpenKeyframes_) store_->motionEditorPage = std::string(kPresetsPage);
    // phase_ isn't a store value and sends no signal, so the update is started by hand; the phase
    // is in shapeKey, which leads to a rebuild.
    storeChanged();
}

// Applies a tile's preset to the current phase, then moves the playhead to the middle of the
// resulting motion. A tile built for another target does nothing.
void MotionQuickPanel::applyPreset(MotionPresetKind kind, const Uuid& clipID, const EffectPanelTarget& builtFor) {
    if (liveTarget() != builtFor) return;
    beforeDiscreteAction();
    // Looked up after beforeDiscreteAction, since closing an edit can change the project or the
    // selection.
    const TimelineClip* clip = currentClip();
    if (!clip || clip->id != clipID) return;
    // A copy, because applying the motion changes the project that the pointer leads into, while
    // start and duration are still needed for the seek.
    const TimelineClip tile = *clip;
    const QuickMotionEffect effect =
        quickMotionPresetEffect(kind, phase_, currentEffect(tile), tile.duration,
                                double(store_->project->canvasWidth), double(store_->project->canvasHeight));
    applyQuickMotion(*store_, effect, phase_, clipID);
    // The clip is fetched again so that the applied length is measured from the stored motion,
    // which can be shorter than the length asked for. The earlier copy stands in if nothing is
    // selected any more.
    const TimelineClip* now = store_->selectedTimelineClip();
    const TimelineClip& measured = now ? *now : tile;
    const double applied = quickMotionActiveDuration(measured.quickMotion, phase_, measured.duration);
    // An entrance counts from the clip's start and an exit back from its end. With start 10,
    // duration 4 and an applied length of 1, the entrance seeks to 10.5 and the exit to 10 + 4 -
    // 0.5 = 13.5.
    const double middle = phase_ == MotionPresetPhase::entrance ? tile.start + applied * 0.5
                                                                : tile.start + tile.duration - applied * 0.5;
    store_->editorTransport().seek(middle, true);
}

// Passes an empty effect for the phase on show; the other phase isn't named in the call.
void MotionQuickPanel::removeMotion(const Uuid& clipID) {
    beforeDiscreteAction();
    applyQuickMotion(*store_, std::nullopt, phase_, clipID);
}

// A menu choice closes any open gesture first and so stands apart from it. The graph's drag calls
// updateCurrentEffect directly instead, because it has to stay inside its gesture.
void MotionQuickPanel::chooseCurve(const Uuid& clipID, const MotionTimingCurve& curve) {
    beforeDiscreteAction();
    updateCurrentEffect(clipID, [curve](QuickMotionEffect& e) { e.curve = curve; });
}

void MotionQuickPanel::openKeyframes() {
    beforeDiscreteAction();
    if (onOpenKeyframes_) onOpenKeyframes_();
    else openMotionEditor(*store_, std::nullopt, true);
}

// A spontaneous hide, such as minimising the window, keeps the gesture and the comparison. A hide
// from within the program ends both, so the clip isn't left showing without its motion when the
// button that turns this off is out of sight.
void MotionQuickPanel::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        finishEditing();
        store_->quickMotionComparisonClipID = std::nullopt;
    }
    QWidget::hideEvent(event);
}

void MotionQuickPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The key holds the width only as far as it affects the layout, so resizing within the narrow
    // layout rebuilds nothing.
    if (shapeKey() != shape_) rebuild();
}

// Describes which widgets exist and much of what they captured when built. A value that is fixed
// at build time, such as a range, a style or a captured phase, belongs in here; one that a
// refresher updates should stay out, or changing it by dragging would destroy the control in use.
std::string MotionQuickPanel::shapeKey() const {
    std::string key = store_->session.toString() + (*store_->isBusy ? "|busy" : "|idle");
    const TimelineClip* clip = currentClip();
    if (!clip) return key + "|none";
    key += "|" + clip->id.toString() + "|" + std::to_string(*store_->editingCancellationRevision);
    key += "|" + std::to_string(clip->duration);  // the length slider's range
    key += std::string("|") + std::string(toString(phase_));
    // Leaves out the effect, the width and the details state, so that changes to these don't
    // rebuild the keyframe editor and lose its state.
    if (showsKeyframePage()) return key + "|keyframes";
    const double w = width();
    // The column width enters in tenths, so 222.4 gives "wide 2224". Once the column reaches its
    // cap of 280, widening the panel further leaves the key as it is.
    key += w >= kWideLayoutWidth ? "|wide " + std::to_string(std::lround(leftColumnWidth(w) * 10)) : "|narrow";
    const auto effect = currentEffect(*clip);
    // The kind decides which tile is drawn as selected, and its presence decides whether the
    // settings block exists. Length, distance, curve and fade are left to the refreshers.
    if (effect) key += std::string("|") + std::string(toString(effect->kind));
    key += advanced_ ? "|advanced" : "";
    return key;
}

// Handles a change of clip or session first, then a cancelled gesture, and only then decides
// between rebuild and refresh, as the earlier steps alter state that the key and the widgets
// depend on.
void MotionQuickPanel::storeChanged() {
    if (*store_->selectedClip != shownClip_ || store_->session != shownSession_) {
        // The shown values are updated before finishEditing, so a signal sent from there doesn't
        // enter this branch a second time.
        shownClip_ = *store_->selectedClip;
        shownSession_ = store_->session;
        finishEditing();
        advanced_ = false;
    }
    if (*store_->editingCancellationRevision != shownRevision_) {
        shownRevision_ = *store_->editingCancellationRevision;
        editing_ = false;  // the store gave the gesture up
        if (graph_) graph_->setCancellationRevision(shownRevision_);
    }
    if (shapeKey() != shape_) {
        rebuild();
        return;
    }
    // With an unchanged shape the widgets stay and just take new values. This is what keeps a
    // slider alive while it is dragged: its own writes change the project but not the key.
    refresh();
}

// A refresher must not cause a rebuild, since that clears the list being walked here. Those that
// set a checkable button block its signals for this reason too.
void MotionQuickPanel::refresh() {
    for (const auto& refresher : refreshers_) refresher();
}

// Replaces the whole body and collects new refreshers along the way. The key is stored first, so a
// nested storeChanged compares against the shape being built.
void MotionQuickPanel::rebuild() {
    shape_ = shapeKey();
    // The refreshers hold plain pointers to widgets of the old body, so they are dropped before
    // that body is replaced.
    refreshers_.clear();
    graph_ = nullptr;
    body_ = replaceColumnBody(*column_, body_);
    body_->setObjectName(QStringLiteral("motionQuickBody"));
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(12);
    // Needs no refresher, because the busy state is in shapeKey and a change of it comes back
    // here.
    body_->setEnabled(!*store_->isBusy);

    const TimelineClip* found = currentClip();
    if (!found) {
        stack->addWidget(text(QStringLiteral("클립 선택"), 13, StudioPalette::secondaryText(), body_));
        stack->addStretch(1);
        return;
    }
    // A copy, so that the clip stays valid through the whole build whatever happens to the
    // project.
    const TimelineClip clip = *found;
    if (showsKeyframePage()) {
        stack->addWidget(phaseHeader(body_, clip));
        auto* back = new QPushButton(QStringLiteral("시작·끝 모션"), body_);
        back->setObjectName(QStringLiteral("backToQuickMotion"));
        plainButtonLabelled(back);
        // Writing the page is enough: the subscription to motionEditorPage leads to storeChanged,
        // and the changed key to a rebuild.
        connect(back, &QPushButton::clicked, this, [this] { store_->motionEditorPage = std::string(kPresetsPage); });
        auto* backRow = new QHBoxLayout;
        backRow->addWidget(back);
        backRow->addStretch(1);
        stack->addLayout(backRow);
        auto* editor = new MotionEditorPanel(store_, body_);
        editor->setMinimumHeight(330);
        stack->addWidget(editor, 1);
        // The card summaries are created empty and get their text from this first refresh, as do
        // the labels at the end of the quick page.
        refresh();
        return;
    }

    const std::optional<QuickMotionEffect> effect = currentEffect(clip);
    const double w = width();
    if (w >= kWideLayoutWidth) {
        auto* row = new QHBoxLayout;
        row->setSpacing(20);
        auto* left = new QWidget(body_);
        left->setObjectName(QStringLiteral("motionQuickLeftColumn"));
        // Layouts work in whole pixels, so 222.4 becomes 222.
        left->setFixedWidth(static_cast<int>(std::lround(leftColumnWidth(w))));
        auto* leftStack = new QVBoxLayout(left);
        leftStack->setContentsMargins(0, 0, 0, 0);
        leftStack->setSpacing(12);
        leftStack->addWidget(phaseHeader(left, clip));
        leftStack->addWidget(phasePicker(left));
        leftStack->addWidget(presetBlock(left, clip));
        leftStack->addWidget(openKeyframesButton(left), 0, Qt::AlignLeft);
        leftStack->addStretch(1);
        auto* right = new QWidget(body_);
        auto* rightStack = new QVBoxLayout(right);
        rightStack->setContentsMargins(0, 0, 0, 0);
        rightStack->setSpacing(10);
        // Without a motion in this phase there is nothing to set, so the tiles and the control row
        // stand alone until a preset is applied.
        if (effect) rightStack->addWidget(settingsBlock(right, clip, *effect, 8));
        rightStack->addWidget(controlRow(right, clip));
        rightStack->addStretch(1);
        row->addWidget(left, 0, Qt::AlignTop);
        row->addWidget(right, 1);
        stack->addLayout(row);
    } else {
        stack->addWidget(phaseHeader(body_, clip));
        stack->addWidget(phasePicker(body_));
        stack->addWidget(presetBlock(body_, clip));
        if (effect) stack->addWidget(settingsBlock(body_, clip, *effect, 10));
        stack->addWidget(controlRow(body_, clip));
        auto* rule = new QFrame(body_);
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 20);"));
        stack->addWidget(rule);
        stack->addWidget(openKeyframesButton(body_), 0, Qt::AlignLeft);
    }
    stack->addStretch(1);
    refresh();
}

// Shows both phases side by side, so its refreshers use the phase of their card and not phase_,
// which the rest of the panel follows.
QWidget* MotionQuickPanel::phaseHeader(QWidget* parent, const TimelineClip& clip) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("motionPhaseHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const Uuid clipID = clip.id;
    for (MotionPresetPhase phase : kPhases) {
        auto* card = new QPushButton(header);
        card->setObjectName(phase == MotionPresetPhase::entrance ? QStringLiteral("entranceCard")
                                                                  : QStringLiteral("exitCard"));
        card->setFlat(true);
        card->setMinimumHeight(44);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(6, 4, 6, 4);
        lines->setSpacing(4);
        lines->addWidget(text(toQString(quickMotionPhaseLabel(phase)), 12, StudioPalette::secondaryText(), card));
        QLabel* summary = text(QString(), 13.5, StudioPalette::primaryText(), card, QFont::Medium);
        lines->addWidget(summary);
        connect(card, &QPushButton::clicked, this, [this, phase] { choosePhase(phase, true); });
        refreshers_.push_back([this, card, summary, phase, clipID] {
            const TimelineClip* live = store_->selectedTimelineClip();
            std::optional<QuickMotionEffect> effect;
            double applied = 0;
            // If another clip is selected, the effect stays empty and the length 0, and the card
            // reads as having no motion instead of showing the other clip's.
            if (live && live->id == clipID && live->quickMotion) {
                effect = effectOf(*live->quickMotion, phase);
                applied = quickMotionActiveDuration(live->quickMotion, phase, live->duration);
            }
            summary->setText(toQString(quickMotionPhaseSummary(effect, applied)));
            // The button has no text of its own, as the visible words are in child labels, so its
            // accessible name is put together here.
            card->setAccessibleName(toQString(quickMotionPhaseLabel(phase)) + QStringLiteral(" 모션 ") +
                                    (effect ? toQString(quickMotionKindLabel(effect->kind)) : QStringLiteral("없음")));
        });
        row->addWidget(card, 1);
    }
    return header;
}

QWidget* MotionQuickPanel::phasePicker(QWidget* parent) {
    auto* picker = new QWidget(parent);
    picker->setObjectName(QStringLiteral("motionPhasePicker"));
    picker->setAccessibleName(QStringLiteral("모션 구간"));
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A button group is exclusive by default, which keeps one of the two options checked.
    auto* group = new QButtonGroup(picker);
    for (MotionPresetPhase phase : kPhases) {
        auto* option = new QToolButton(picker);
        option->setObjectName(phase == MotionPresetPhase::entrance ? QStringLiteral("pickEntrance")
                                                                    : QStringLiteral("pickExit"));
        option->setText(toQString(quickMotionPhaseLabel(phase)));
        option->setCheckable(true);
        option->setChecked(phase == phase_);
        option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        option->setFont(studioFont(12.5));
        option->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid rgba(255,255,255,30); padding: 3px; }"
                                             "QToolButton:checked { background: rgba(255,255,255,40); }"));
        group->addButton(option);
        connect(option, &QToolButton::clicked, this, [this, phase] {
            // Clicking the option already chosen neither closes an open edit nor rebuilds. The
            // cards skip this test because they must also work as the way back from the keyframe
            // page.
            if (phase != phase_) choosePhase(phase, false);
        });
        row->addWidget(option, 1);
    }
    return picker;
}

QWidget* MotionQuickPanel::presetBlock(QWidget* parent, const TimelineClip& clip) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("motionPresetBlock"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    const std::optional<QuickMotionEffect> effect = currentEffect(clip);
    const Uuid clipID = clip.id;

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(text(toQString(quickMotionPresetBlockTitle(phase_)), 13, StudioPalette::primaryText(), block,
                             QFont::DemiBold));
    titleRow->addStretch(1);
    auto* none = new QPushButton(QStringLiteral("없음"), block);
    none->setObjectName(QStringLiteral("removeMotion"));
    plainButtonLabelled(none);
    // Set once at build time: a motion appearing or going changes shapeKey, so the block is made
    // anew with the right state.
    none->setEnabled(effect.has_value());
    connect(none, &QPushButton::clicked, this, [this, clipID] { removeMotion(clipID); });
    titleRow->addWidget(none);
    stack->addLayout(titleRow);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    const EffectPanelTarget builtFor = liveTarget();
    int index = 0;
    for (const auto& [kind, raw] : kMotionPresetKindRawValues) {
        const bool selected = effect && effect->kind == kind;
        auto* tile = new QToolButton(block);
        tile->setObjectName(QStringLiteral("tile-") + toQString(raw));
        tile->setText(toQString(quickMotionKindLabel(kind)));
        tile->setIcon(symbolIcon(quickMotionKindSymbol(kind, phase_)));
        tile->setIconSize(QSize(15, 15));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setFixedHeight(47);
        // An explicit minimum outranks the one Qt takes from the text and icon, so three tiles
        // still fit side by side in a narrow column.
        tile->setMinimumWidth(10);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setFont(studioFont(12));
        tile->setAccessibleName(toQString(quickMotionPhaseLabel(phase_)) + QStringLiteral(" ") +
                                toQString(quickMotionKindLabel(kind)) + QStringLiteral(" 적용"));
        tile->setStyleSheet(selected ? QStringLiteral("QToolButton { background: rgba(255,255,255,28); border: none;"
                                                      " border-bottom: 2px solid rgb(122,163,204); }")
                                     : QStringLiteral("QToolButton { background: rgba(255,255,255,6); border: none; }"));
        // kind comes from a structured binding, so it is copied into the lambda by an init
        // capture. builtFor lets applyPreset notice that the target has changed since the tiles
        // were made.
        connect(tile, &QToolButton::clicked, this,
                [this, kind = kind, clipID, builtFor] { applyPreset(kind, clipID, builtFor); });
        // Three tiles to a row: index 4 lands in row 4 / 3 = 1, column 4 % 3 = 1.
        grid->addWidget(tile, index / 3, index % 3);
        ++index;
    }
    stack->addLayout(grid);
    return block;
}

// The effect passed in supplies starting and fallback values; later values are read from the live
// clip. Callbacks given to the child controls hold the panel through a QPointer and return once it
// is gone.
QWidget* MotionQuickPanel::settingsBlock(QWidget* parent, const TimelineClip& clip, const QuickMotionEffect& effect,
                                         int spacing) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("motionSettingsBlock"));
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    const Uuid clipID = clip.id;
    const MotionPresetPhase phase = phase_;
    QPointer<MotionQuickPanel> guard(this);
    // The length the motion really takes up on the clip, as opposed to the length asked for, which
    // the field and slider show. It gives 0 once another clip is selected.
    auto appliedLength = [guard, clipID, phase]() -> double {
        if (!guard) return 0;
        const TimelineClip* live = guard->store_->selectedTimelineClip();
        if (!live || live->id != clipID) return 0;
        return quickMotionActiveDuration(live->quickMotion, phase, live->duration);
    };

    // Length: typed and dragged.
    const ValueBinding length = effectValueBinding(&QuickMotionEffect::duration, clip);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(text(QStringLiteral("길이"), 13, StudioPalette::primaryText(), block));
    lengthRow->addStretch(1);
    auto* lengthField = new StudioNumberField(2, block);
    lengthField->setObjectName(QStringLiteral("motionLengthField"));
    lengthField->setAccessibleName(QStringLiteral("모션 길이"));
    lengthField->setAlignment(Qt::AlignRight);
    lengthField->setFixedWidth(60);
    // Reading back after the write makes the field show what was kept: the clamped number, or the
    // old one if the write was refused.
    lengthField->onCommit = [length, lengthField](double v) {
        length.write(v);
        lengthField->setValue(length.read());
    };
    refreshers_.push_back([length, lengthField] { lengthField->setValue(length.read()); });
    lengthRow->addWidget(lengthField);
    lengthRow->addWidget(text(QStringLiteral("초"), 13, StudioPalette::secondaryText(), block));
    stack->addLayout(lengthRow);

    const auto [lower, upper] = quickMotionLengthRange(clip.duration);
    auto* lengthSlider = new StoreContinuousSliderView(store_, lower, upper, block);
    lengthSlider->setObjectName(QStringLiteral("motionLengthSlider"));
    lengthSlider->setAccessibleName(QStringLiteral("모션 길이"));
    // Each slider value is applied at once, and onEditingChanged opens and closes the gesture
    // around the drag so that its values belong together.
    lengthSlider->onValue = length.write;
    lengthSlider->onEditingChanged = [guard](bool editing) {
        if (guard) guard->editingChanged(editing);
    };
    refreshers_.push_back([length, lengthSlider] { lengthSlider->setValue(length.read()); });
    stack->addWidget(lengthSlider);

    // Acceleration.
    auto readCurve = [guard, clipID, phase, fallback = effect.curve]() -> MotionTimingCurve {
        if (!guard) return fallback;
        const TimelineClip* live = guard->store_->selectedTimelineClip();
        if (!live || live->id != clipID || !live->quickMotion) return fallback;
        const auto& e = effectOf(*live->quickMotion, phase);
        return e ? e->curve : fallback;
    };
    auto* curveMenu = new MotionCurvePresetMenu(
        QStringLiteral("빠른 모션 가속도"), readCurve,
        [guard, clipID](const MotionTimingCurve& curve) {
            if (guard) guard->chooseCurve(clipID, curve);
        },
        block);
    refreshers_.push_back([curveMenu] { curveMenu->refresh(); });
    stack->addWidget(curveMenu, 0, Qt::AlignLeft);

    auto* appliedRow = new QWidget(block);
    appliedRow->setObjectName(QStringLiteral("appliedLengthRow"));
    auto* appliedLayout = new QHBoxLayout(appliedRow);
    appliedLayout->setContentsMargins(0, 0, 0, 0);
    appliedLayout->addWidget(text(QStringLiteral("적용 길이"), 12.5, StudioPalette::secondaryText(), appliedRow));
    appliedLayout->addStretch(1);
    QLabel* appliedValue = text(QString(), 12.5, StudioPalette::secondaryText(), appliedRow);
    appliedValue->setObjectName(QStringLiteral("appliedLength"));
    appliedLayout->addWidget(appliedValue);
    refreshers_.push_back([appliedRow, appliedValue, length, appliedLength] {
        const double applied = appliedLength();
        appliedValue->setText(toQString(quickMotionSecondsText(applied)) + QStringLiteral("초"));
        // The row appears only when the applied length differs from the one asked for: 1.2 against
        // 1.0 shows it, while a difference of up to 0.001 counts as rounding and hides it.
        appliedRow->setVisible(std::abs(length.read() - applied) > 0.001);
    });
    stack->addWidget(appliedRow);

    auto* comparison = new MotionAccelerationComparison(effect.curve, appliedLength(), block);
    refreshers_.push_back([comparison, readCurve, appliedLength] {
        comparison->setCurve(readCurve());
        comparison->setDuration(appliedLength());
    });
    stack->addWidget(comparison);

    // Details.
    auto* disclosure = new QToolButton(block);
    disclosure->setObjectName(QStringLiteral("advancedDisclosure"));
    disclosure->setText(QStringLiteral("세부 설정"));
    disclosure->setCheckable(true);
    // Checked before the toggled signal is connected, so building an open section doesn't set off
    // another rebuild.
    disclosure->setChecked(advanced_);
    disclosure->setAutoRaise(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(advanced_ ? Qt::DownArrow : Qt::RightArrow);
    connect(disclosure, &QToolButton::toggled, this, [this](bool open) {
        advanced_ = open;
        // advanced_ isn't in the store, so the update is started by hand; the key now differs and
        // the details are built or left out.
        storeChanged();
    });
    stack->addWidget(disclosure, 0, Qt::AlignLeft);
    // With the details closed no graph is made, and graph_ stays null as rebuild left it;
    // storeChanged checks for that.
    if (!advanced_) return block;

    auto* details = new QWidget(block);
    details->setObjectName(QStringLiteral("advancedDetails"));
    auto* detailStack = new QVBoxLayout(details);
    detailStack->setContentsMargins(0, 9, 0, 0);
    detailStack->setSpacing(10);
    const ValueBinding distance = effectValueBinding(&QuickMotionEffect::distance, clip);
    auto* distanceRow = new QHBoxLayout;
    distanceRow->addWidget(text(QStringLiteral("거리 · 크기"), 13, StudioPalette::primaryText(), details));
    distanceRow->addStretch(1);
    QLabel* percent = text(QString(), 13, StudioPalette::primaryText(), details);
    percent->setObjectName(QStringLiteral("distancePercent"));
    refreshers_.push_back([percent, distance] {
        // Distance is stored as a factor and shown as a percentage: 0.75 reads as 75%, and the
        // slider's range of 0 to 2 runs from 0% to 200%.
        percent->setText(QLocale().toString(std::lround(distance.read() * 100)) + QStringLiteral("%"));
    });
    distanceRow->addWidget(percent);
    detailStack->addLayout(distanceRow);
    auto* distanceSlider = new StoreContinuousSliderView(store_, 0, 2, details);
    distanceSlider->setObjectName(QStringLiteral("motionDistanceSlider"));
    distanceSlider->setAccessibleName(QStringLiteral("시작 끝 모션 거리"));
    distanceSlider->onValue = distance.write;
    distanceSlider->onEditingChanged = [guard](bool editing) {
        if (guard) guard->editingChanged(editing);
    };
    refreshers_.push_back([distance, distanceSlider] { distanceSlider->setValue(distance.read()); });
    detailStack->addWidget(distanceSlider);

    auto* fade = new QCheckBox(QStringLiteral("함께 페이드"), details);
    fade->setObjectName(QStringLiteral("fadeToggle"));
    refreshers_.push_back([guard, fade, clipID, phase] {
        if (!guard) return;
        const TimelineClip* live = guard->store_->selectedTimelineClip();
        std::optional<QuickMotionEffect> e;
        if (live && live->id == clipID && live->quickMotion) e = effectOf(*live->quickMotion, phase);
        // Without the blocker, setting the box from the store would fire toggled and write the
        // value straight back as a new edit.
        const QSignalBlocker quiet(fade);
        fade->setChecked(e ? e->fade : true);
    });
    connect(fade, &QCheckBox::toggled, this, [this, clipID](bool on) {
        updateCurrentEffect(clipID, [on](QuickMotionEffect& e) { e.fade = on; });
    });
    detailStack->addWidget(fade);

    // The curve is written on the way through a drag, inside the gesture opened by the editing
    // callback. The revision tells the graph which cancellation state it was built under, and
    // storeChanged passes on a newer one through graph_.
    auto* graph = new MotionCurveGraph(
        readCurve,
        [guard, clipID](const MotionTimingCurve& curve) {
            if (guard) guard->updateCurrentEffect(clipID, [curve](QuickMotionEffect& e) { e.curve = curve; });
        },
        *store_->editingCancellationRevision,
        [guard](bool editing) {
            if (guard) guard->editingChanged(editing);
        },
        details);
    graph_ = graph;
    // The graph was given readCurve instead of a fixed curve, so a refresh asks for a repaint and
    // hands over no value.
    refreshers_.push_back([graph] { graph->update(); });
    detailStack->addWidget(graph);
    stack->addWidget(details);
    return block;
}

// Also present when the current phase has no motion; the refreshers then decide which of its two
// buttons can be used.
QWidget* MotionQuickPanel::controlRow(QWidget* parent, const TimelineClip& clip) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("motionControlRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const Uuid clipID = clip.id;
    const MotionPresetPhase phase = phase_;

    auto* play = new QPushButton(symbolIcon("play.fill"), QStringLiteral("모션 재생"), row);
    play->setObjectName(QStringLiteral("playMotion"));
    plainButtonLabelled(play);
    connect(play, &QPushButton::clicked, this, [this, clipID] {
        beforeDiscreteAction();
        playQuickMotion(*store_, phase_, clipID);
    });
    // Play follows the applied length of the phase on show, so a missing motion or one with no
    // length left disables it.
    refreshers_.push_back([this, play, clipID, phase] {
        const TimelineClip* live = store_->selectedTimelineClip();
        const bool playable = live && live->id == clipID &&
                              quickMotionActiveDuration(live->quickMotion, phase, live->duration) > 0;
        play->setEnabled(playable);
    });
    layout->addWidget(play);
    layout->addStretch(1);

    auto* before = new QPushButton(QStringLiteral("모션 전"), row);
    before->setObjectName(QStringLiteral("compareWithoutMotion"));
    before->setCheckable(true);
    before->setFont(studioFont(12.5));
    before->setToolTip(QStringLiteral("현재 클립의 시작·끝 모션을 잠시 제외합니다. 수동 키프레임과 다른 효과는 유지합니다."));
    refreshers_.push_back([this, before, clipID] {
        const TimelineClip* live = store_->selectedTimelineClip();
        // Depends on the clip having quick motion at all, not on the phase on show: a clip with
        // just an exit motion can still be compared while the entrance is open.
        before->setEnabled(live && live->id == clipID && live->quickMotion.has_value());
        // The state is taken from the store here, so the signal is blocked to keep toggled from
        // writing it back.
        const QSignalBlocker quiet(before);
        before->setChecked(*store_->quickMotionComparisonClipID == std::optional<Uuid>(clipID));
    });
    connect(before, &QPushButton::toggled, this, [this, clipID](bool on) {
        store_->quickMotionComparisonClipID = on ? std::optional<Uuid>(clipID) : std::nullopt;
    });
    layout->addWidget(before);
    return row;
}

// Appears on the quick page only, as rebuild returns from the keyframe page before reaching it.
QWidget* MotionQuickPanel::openKeyframesButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("키프레임 상세…"), parent);
    button->setObjectName(QStringLiteral("openKeyframes"));
    plainButtonLabelled(button);
    connect(button, &QPushButton::clicked, this, [this] { openKeyframes(); });
    return button;
}

}  // namespace kavri
