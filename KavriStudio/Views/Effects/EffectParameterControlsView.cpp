/*
 * Lays out the value rows of one effect and carries edits between them and the store. The
 * constructor records the editing context in built_ and creates the rows once; from then on
 * refresh() pulls stored values into the widgets, while write() pushes one value out and refreshes
 * again. Slider drags are bracketed by beginEditing and finishSliderEditing, with dragging_
 * remembering that this view opened the bracket. Writing a value or opening a drag needs an
 * unchanged context, but closing a drag does not.
 */
#include "EffectParameterControlsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "EffectValueRowView.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

using P = EffectParameterID;

// Left out of the rows for a chroma key only. keyChoke and keyFeather are also in the fine list
// below, so another kind that lists them gets them in the folded group.
constexpr P kMatteParameters[] = {P::keyDensity, P::keyFill, P::keyBlackCleanup, P::keyContrast, P::keyChoke, P::keyFeather};

// Only membership counts here; the rows in the group keep the order of the kind's own parameter
// table.
constexpr P kFineAdjustmentParameters[] = {
    P::seed,           P::complexity,     P::edgePinning,      P::keyChoke,         P::keyFeather,
    P::grainShadows,   P::grainMidtones,  P::grainHighlights,  P::shakeTranslation, P::shakeRotation,
    P::shakeFrequency, P::shakeSeed,      P::shakeEdgeFill,    P::glitchSplit,      P::glitchDisplacement,
    P::glitchFrequency, P::glitchSeed,    P::glitchBandHeight, P::neonStartX,       P::neonStartY,
    P::neonEndX,       P::neonEndY,       P::neonSaturation,   P::neonFlicker,      P::neonSpeed,
    P::neonPhase,      P::neonPreserveAlpha,
};

// Takes the array by reference so that N is deduced and std::end works; a pointer parameter would
// lose the length.
template <std::size_t N>
bool among(const P (&list)[N], P id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

constexpr const char* kCropHelp = "원본 크기를 유지하고 해당 방향을 투명하게 자릅니다. 이후 효과의 순서에 따라 경계가 달라집니다.";

}  // namespace

bool isMatteParameter(EffectParameterID id) { return among(kMatteParameters, id); }
bool isFineAdjustmentParameter(EffectParameterID id) { return among(kFineAdjustmentParameters, id); }

EffectParameterControlsView::EffectParameterControlsView(std::shared_ptr<StudioStore> store, const EditorEffect& effect,
                                                         EffectControlFolds* folds, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), effect_(effect), folds_(folds) {
    setObjectName(QStringLiteral("effectControls"));
    // Must be recorded before any edit arrives, since write() and sliderEditingChanged() compare
    // against it.
    built_ = currentContext();
    setAccessibleName(QStringLiteral("선택한 효과: ") + toQString(title(effect.kind)));
    // Evaluated once: refresh() updates values but not this enabled state.
    setEnabled(effect.isEnabled && store_->canEditEffects());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(38, 12, 12, 12);
    stack->setSpacing(12);

    const std::vector<EffectParameter>& list = parameters(effect.kind);
    if (VFXEffectControlsView::servesKind(effect.kind)) {
        // The block writes its folds through this pointer, so folds_ must be non-null and outlive
        // the view.
        vfx_ = new VFXEffectControlsView(store_, effect.id, &folds_->vfx, this);
        stack->addWidget(vfx_);
    }
    if (effect.kind == EffectKind::cornerPin) {
        stack->addWidget(group(QStringLiteral("좌표"), list));
    } else {
        std::vector<EffectParameter> fine;
        // The matte test comes first because keyChoke and keyFeather match both lists and would
        // otherwise land in a chroma key's group. The rest is split in table order: seed, a plain
        // parameter, complexity gives the plain row directly in the stack, then a group holding
        // seed and complexity.
        for (const EffectParameter& parameter : list) {
            if (effect.kind == EffectKind::chromaKey && isMatteParameter(parameter.id)) continue;
            if (isFineAdjustmentParameter(parameter.id)) fine.push_back(parameter);
            else stack->addWidget(control(parameter));
        }
        if (!fine.empty()) stack->addWidget(group(QStringLiteral("세부 조절"), fine));
    }
    // control() only registers how a row is filled, so this call puts the first values into the
    // rows.
    refresh();
}

// The VFX block is a child widget, deleted later by the QWidget destructor, so finishDrag() can
// still use it here.
EffectParameterControlsView::~EffectParameterControlsView() { finishDrag(); }

EffectParameterControlsView::EditContext EffectParameterControlsView::currentContext() const {
    return {store_->project->id, store_->project->workspace, store_->session, store_->effectTargetID()};
}

void EffectParameterControlsView::refresh() {
    rows_.refresh();
    if (vfx_) vfx_->refresh();
}

// Looks the effect up by id on every call, so changes made elsewhere in the store show up. If the
// effect is no longer among the target's effects, the copy taken at construction answers instead.
double EffectParameterControlsView::currentValue(EffectParameterID id) const {
    for (const EditorEffect& e : store_->targetEffects())
        if (e.id == effect_.id) return e.value(id);
    return effect_.value(id);
}

// The refresh afterwards makes field and slider agree on what the store now holds, whichever of
// the two was edited.
void EffectParameterControlsView::write(EffectParameterID id, double value) {
    if (currentContext() != built_) return;
    store_->setEffectParameter(id, effect_.id, value);
    refresh();
}

void EffectParameterControlsView::sliderEditingChanged(bool dragging) {
    // Handled before the context check, so a release still closes the gesture after the selection
    // has moved on.
    if (!dragging) {
        finishDrag();
        return;
    }
    if (currentContext() != built_) return;
    // Set before beginEditing() so that code run by that call already sees isDragging() as true.
    dragging_ = true;
    store_->beginEditing();
}

// Can be called repeatedly: without an open slider drag it only interrupts the VFX block. The flag
// is cleared before the store is called, so a nested call stops at the check, and a gesture the
// store has already ended is not finished twice.
void EffectParameterControlsView::finishDrag() {
    if (vfx_) vfx_->interruptGestures();
    if (!dragging_) return;
    dragging_ = false;
    if (store_->editing) store_->finishSliderEditing();
}

QWidget* EffectParameterControlsView::control(const EffectParameter& parameter) {
    const QString name = toQString(parameter.title);
    EffectValueRow row = EffectValueRow::make(store_, name, toQString(parameter.unit), parameter.range.lowerBound,
                                              parameter.range.upperBound, nullptr);
    row.box->setObjectName(toQString(toString(parameter.id)));
    row.box->setToolTip(effect_.kind == EffectKind::crop ? QString::fromUtf8(kCropHelp) : QString());
    // Copied for the callbacks because the parameter may sit in the constructor's local list,
    // which is gone by the time they run.
    const EffectParameterID id = parameter.id;
    row.slider->onValue = [this, id](double v) { write(id, v); };
    row.slider->onEditingChanged = [this](bool dragging) { sliderEditingChanged(dragging); };
    row.field->onCommit = [this, id](double v) { write(id, v); };
    // Holds raw pointers to the row's widgets, so a row must not be deleted while rows_ can still
    // refresh it.
    rows_.add([this, id, field = row.field, slider = row.slider] {
        const double v = currentValue(id);
        field->setValue(v);
        slider->setValue(v);
    });
    return row.box;
}

QWidget* EffectParameterControlsView::group(const QString& title, const std::vector<EffectParameter>& list) {
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 10, 0, 0);
    rows->setSpacing(12);
    for (const EffectParameter& parameter : list) rows->addWidget(control(parameter));
    // The corner pin's group and the fine group share this one flag; a view builds at most one of
    // them.
    return makeEffectDisclosureGroup(title, &folds_->group, content, nullptr);
}

}  // namespace kavri
