/*
 * Edits the settings of one zoom transition and shows them again from the store. The phase
 * buttons, value rows, curve menus and fade box all change settings through write, which reads the
 * stored ones afresh, applies one change, normalizes the durations and stores the result. refresh
 * carries values back, and the number rows convert between stored and shown values using the
 * clip's playback rate. A slider drag is framed by beginEditing and finishSliderEditing. If the
 * watch cancels it, invalidated_ blocks writes until the slider reports its end or a new drag
 * begins.
 */
#include "ZoomTransitionControlsView.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "EffectValueRowView.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/ClipAttributesClipboard.hpp"

namespace kavri {

namespace {

using Field = ZoomTransitionField;
using Values = ZoomTransitionControlValues;

// Phases, titles and the phases_ buttons share one index, so a change of order has to be made in
// both arrays.
constexpr ZoomTransitionPhase kPhases[] = {ZoomTransitionPhase::entrance, ZoomTransitionPhase::exit,
                                           ZoomTransitionPhase::both};
constexpr const char* kPhaseTitles[] = {"들어오기", "나가기", "둘 다"};
constexpr MotionCurvePreset kPresets[] = {MotionCurvePreset::linear,     MotionCurvePreset::smooth,
                                          MotionCurvePreset::accelerate, MotionCurvePreset::decelerate,
                                          MotionCurvePreset::snap,       MotionCurvePreset::delayed};
constexpr const char* kFitHelp = "잘라낸 클립의 현재 시작과 끝으로 효과를 옮깁니다. 시간은 유지하며 짧은 클립에서는 줄입니다.";
// Takes the place of a preset's name in the menu's item data. It must not parse as a preset,
// because the menu's handler relies on that to ignore the item.
const QString kCustomTag = QStringLiteral("custom");

QLabel* plain(const QString& text, QWidget* parent) {
    return studioLabel(text, 12.5, QFont::Normal, StudioPalette::primaryText(), parent);
}

}  // namespace

ZoomTransitionControlsView::ZoomTransitionControlsView(std::shared_ptr<StudioStore> store, const Uuid& effectID,
                                                       bool* centreOpen, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), effectID_(effectID), centreOpen_(centreOpen) {
    setObjectName(QStringLiteral("zoomTransitionControls"));
    // Captured once and not renewed; write refuses everything after the target or session has
    // changed.
    builtTarget_ = store_->effectTargetID();
    builtSession_ = store_->session;

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("zoomPhasePicker"));
    picker->setAccessibleName(QStringLiteral("구간"));
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(0);
    auto* group = new QButtonGroup(picker);
    for (std::size_t i = 0; i < 3; ++i) {
        auto* option = new QToolButton(picker);
        option->setText(QString::fromUtf8(kPhaseTitles[i]));
        option->setAccessibleName(option->text());
        option->setCheckable(true);
        option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        option->setFont(studioFont(12.5));
        option->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid rgba(255,255,255,30); padding: 3px; }"
                                             "QToolButton:checked { background: rgba(255,255,255,40); }"));
        group->addButton(option);
        const ZoomTransitionPhase phase = kPhases[i];
        // clicked fires for user clicks only, so refresh can check buttons without writing. The
        // refresh after the write returns the buttons to the stored phase if the write was
        // refused.
        connect(option, &QToolButton::clicked, this, [this, phase] {
            write([phase](ZoomTransitionSettings& s) { s.phase = phase; });
            refresh();
        });
        pickerRow->addWidget(option, 1);
        phases_[i] = option;
    }
    stack->addWidget(picker);

    QWidget* entrance = valueRow(Field::entranceDuration, QStringLiteral("등장 시간"), QStringLiteral("초"), this);
    QWidget* entranceCurve = curvePicker(QStringLiteral("등장 곡선"), true, this);
    QWidget* exit = valueRow(Field::exitDuration, QStringLiteral("퇴장 시간"), QStringLiteral("초"), this);
    QWidget* exitCurve = curvePicker(QStringLiteral("퇴장 곡선"), false, this);
    // Kept as groups so that refresh can hide the rows that do not apply to the chosen phase.
    entranceOnly_ = {entrance, entranceCurve};
    exitOnly_ = {exit, exitCurve};
    for (QWidget* w : {entrance, entranceCurve, exit, exitCurve}) stack->addWidget(w);
    stack->addWidget(valueRow(Field::blur, QStringLiteral("흐림"), QString(), this));
    stack->addWidget(valueRow(Field::zoom, QStringLiteral("확대"), QStringLiteral("%"), this));

    auto* centre = new QWidget;
    auto* centreRows = new QVBoxLayout(centre);
    centreRows->setContentsMargins(0, 10, 0, 0);
    centreRows->setSpacing(10);
    centreRows->addWidget(valueRow(Field::centerX, QStringLiteral("가로"), QStringLiteral("%"), centre));
    centreRows->addWidget(valueRow(Field::centerY, QStringLiteral("세로"), QStringLiteral("%"), centre));
    stack->addWidget(makeEffectDisclosureGroup(QStringLiteral("중심"), centreOpen_, centre, this));

    auto* last = new QHBoxLayout;
    fades_ = new QCheckBox(QStringLiteral("페이드 함께"), this);
    fades_->setAccessibleName(fades_->text());
    fades_->setFont(studioFont(12.5));
    connect(fades_, &QCheckBox::clicked, this, [this](bool on) {
        write([on](ZoomTransitionSettings& s) { s.fades = on; });
        refresh();
    });
    last->addWidget(fades_);
    last->addStretch(1);
    auto* fit = new QPushButton(QStringLiteral("경계에 맞춤"), this);
    fit->setObjectName(QStringLiteral("zoomFitToClip"));
    fit->setAccessibleName(fit->text());
    fit->setFont(studioFont(12.5));
    fit->setToolTip(QString::fromUtf8(kFitHelp));
    connect(fit, &QPushButton::clicked, this, [this] { fitToClip(); });
    last->addWidget(fit);
    stack->addLayout(last);

    // Started after the controls exist, and followed by refresh, which needs the phase buttons,
    // both curve menus and the fade box to be in place.
    watch_.start(*store_, [this] { abandonEditing(); });
    refresh();
}

ZoomTransitionControlsView::~ZoomTransitionControlsView() {
    // The watch stops before the open drag is closed, so the closing cannot lead back into
    // abandonEditing during destruction.
    watch_.stop();
    finishEditing();
}

// Falls back to default settings when the effect or its zoom settings are missing, so the controls
// have something to show. write does its own search and stops in that case, so the defaults do not
// reach the store.
ZoomTransitionSettings ZoomTransitionControlsView::currentSettings() const {
    for (const EditorEffect& e : store_->targetEffects())
        if (e.id == effectID_ && e.zoomTransition) return *e.zoomTransition;
    return {};
}

// Taken from the selected clip at the time of the call, and 1 when none is selected. Shown values
// and ranges can therefore change without any change to the settings.
double ZoomTransitionControlsView::clipPlaybackRate() const {
    const TimelineClip* clip = store_->selectedTimelineClip();
    return clip ? effectPlaybackRate(*clip, *store_->project) : 1;
}

void ZoomTransitionControlsView::refresh() {
    const ZoomTransitionSettings s = currentSettings();
    // The button group is exclusive, so unchecking its current button has no effect; checking the
    // match switches the old one off. Going from entrance to both, the first call does nothing and
    // the third changes both buttons.
    for (std::size_t i = 0; i < 3; ++i) phases_[i]->setChecked(kPhases[i] == s.phase);
    // Each pair hides only for the opposite phase, so with both phases all four rows are visible.
    for (QWidget* w : entranceOnly_) w->setVisible(s.phase != ZoomTransitionPhase::exit);
    for (QWidget* w : exitOnly_) w->setVisible(s.phase != ZoomTransitionPhase::entrance);
    fillCurvePicker(entranceCurve_, s.entranceCurve);
    fillCurvePicker(exitCurve_, s.exitCurve);
    fades_->setChecked(s.fades);
    for (const auto& refresher : refreshers_) refresher();
}

void ZoomTransitionControlsView::writeShown(Field field, double shownValue) {
    // The value arrives as shown in the row and is converted with the same settings and rate that
    // refresh uses to show it. No result means nothing is written.
    const std::optional<double> value = Values::storedFor(field, shownValue, currentSettings(), clipPlaybackRate());
    if (!value) return;
    write([field, v = *value](ZoomTransitionSettings& s) { s = Values::withStored(s, field, v); });
}

void ZoomTransitionControlsView::write(const std::function<void(ZoomTransitionSettings&)>& change) {
    // Applies to every control that goes through here, not just the slider whose drag was
    // cancelled.
    if (invalidated_) return;
    if (builtTarget_ != store_->effectTargetID() || builtSession_ != store_->session) return;
    // A drag also has to have begun in the context the controls were built for.
    if (editing_ && (editingTarget_ != builtTarget_ || editingSession_ != builtSession_)) return;
    // Reading the stored settings here means a change replaces only the part it touches, not
    // values changed elsewhere since the last refresh.
    std::optional<ZoomTransitionSettings> settings;
    for (const EditorEffect& e : store_->targetEffects())
        if (e.id == effectID_) settings = e.zoomTransition;
    if (!settings) return;
    change(*settings);
    // Comes after the change, so the durations are normalized whichever control was used,
    // including the phase and the curves.
    settings->normalizeDurations();
    store_->setZoomTransition(effectID_, *settings);
}

void ZoomTransitionControlsView::editingChanged(bool began) {
    // The end report always lifts the block, even when abandonEditing has already closed the edit
    // and finishEditing has nothing to do.
    if (!began) {
        finishEditing();
        invalidated_ = false;
        return;
    }
    // A repeated begin must not open a second edit, since only one finish follows.
    if (editing_) return;
    // Clears a block left by a cancelled drag whose end was never reported.
    invalidated_ = false;
    editing_ = true;
    editingTarget_ = store_->effectTargetID();
    editingSession_ = store_->session;
    store_->beginEditing();
}

void ZoomTransitionControlsView::finishEditing() {
    if (!editing_) return;
    // Cleared before the store is told, so a nested or later call returns at the check above and
    // the edit is finished once.
    editing_ = false;
    editingTarget_.reset();
    editingSession_.reset();
    store_->finishSliderEditing();
}

void ZoomTransitionControlsView::abandonEditing() {
    // Read before finishEditing clears editing_. With no drag open the flag becomes false, and the
    // controls go on working after a context signal that interrupted nothing.
    invalidated_ = editing_;
    finishEditing();
}

void ZoomTransitionControlsView::fitToClip() {
    // An open drag is closed first, so the change of timing does not fall inside that drag's edit.
    finishEditing();
    store_->resyncZoomTransitionClock(effectID_);
    refresh();
}

QWidget* ZoomTransitionControlsView::valueRow(Field field, const QString& label, const QString& unit, QWidget* parent) {
    const ZoomTransitionSettings s = currentSettings();
    // Only the starting range; the refresher below recomputes it, because it depends on the
    // settings and the playback rate.
    const Values::Range range = Values::range(field, s, clipPlaybackRate());
    EffectValueRow row = EffectValueRow::make(store_, label, unit, range.lower, range.upper, parent);
    row.field->onCommit = [this, field](double v) {
        writeShown(field, v);
        refresh();
    };
    // Slider values are written as they come, without a refresh here; the typed value above is
    // written once and then read back from the store.
    row.slider->onValue = [this, field](double v) { writeShown(field, v); };
    row.slider->onEditingChanged = [this](bool began) { editingChanged(began); };
    refreshers_.push_back([this, field, numberField = row.field, slider = row.slider] {
        const ZoomTransitionSettings now = currentSettings();
        const double rate = clipPlaybackRate();
        const Values::Range r = Values::range(field, now, rate);
        // The range stays fixed during a drag, as a new one would make the same pointer position
        // mean another value. A change held back this way is picked up by the first refresh after
        // the drag.
        if (!slider->isDragActive() && (slider->lower() != r.lower || slider->upper() != r.upper))
            slider->setRange(r.lower, r.upper);
        const double shownValue = Values::shown(field, now, rate);
        numberField->setValue(shownValue);
        slider->setValue(shownValue);
    });
    return row.box;
}

QWidget* ZoomTransitionControlsView::curvePicker(const QString& label, bool entrance, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(plain(label, box));
    line->addStretch(1);
    auto* picker = new QComboBox(box);
    picker->setAccessibleName(label);
    picker->setFont(studioFont(12.5));
    line->addWidget(picker);
    (entrance ? entranceCurve_ : exitCurve_) = picker;
    // activated reports choices made by the user, not selections set by fillCurvePicker, so
    // filling the menu writes nothing.
    connect(picker, &QComboBox::activated, this, [this, picker, entrance](int index) {
        const std::optional<MotionCurvePreset> preset = fromString<MotionCurvePreset>(picker->itemData(index).toString().toStdString());
        if (!preset) return;  // the custom curve's own item writes nothing
        // What gets stored is the preset's curve, not its name, which is why fillCurvePicker has
        // to find the preset again from the shape.
        const MotionTimingCurve chosen = curve(*preset);
        write([chosen, entrance](ZoomTransitionSettings& s) { (entrance ? s.entranceCurve : s.exitCurve) = chosen; });
        refresh();
    });
    return box;
}

// The presets in menu order, led by "사용자 곡선" while the curve matches none of them.
void ZoomTransitionControlsView::fillCurvePicker(QComboBox* picker, const MotionTimingCurve& shape) {
    const std::optional<MotionCurvePreset> match = matchingPreset(shape);
    const QString selection = match ? toQString(toString(*match)) : kCustomTag;
    const bool hasCustom = picker->count() > 0 && picker->itemData(0).toString() == kCustomTag;
    // Rebuilt only when empty or when the custom item has to appear or go. From a custom curve to
    // a preset, hasCustom is true and !match is false, so the seven items become six; between two
    // presets the menu stays and only the selection moves.
    if (picker->count() == 0 || hasCustom != !match) {
        const QSignalBlocker quiet(picker);
        picker->clear();
        if (!match) picker->addItem(toQString(kCustomCurveName), kCustomTag);
        for (MotionCurvePreset preset : kPresets) picker->addItem(toQString(displayName(preset)), toQString(toString(preset)));
    }
    // Selection goes by item data, not by position, because the custom item shifts every preset
    // down by one.
    const QSignalBlocker quiet(picker);
    picker->setCurrentIndex(picker->findData(selection));
}

}  // namespace kavri
