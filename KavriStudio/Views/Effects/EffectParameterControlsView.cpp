#include "EffectParameterControlsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ChromaKeyColorPickerView.hpp"
#include "EffectTimeRangeControlsView.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

using P = EffectParameterID;

constexpr P kMatteParameters[] = {P::keyDensity, P::keyFill, P::keyBlackCleanup, P::keyContrast, P::keyChoke, P::keyFeather};

constexpr P kFineAdjustmentParameters[] = {
    P::seed,           P::complexity,     P::edgePinning,      P::keyChoke,         P::keyFeather,
    P::grainShadows,   P::grainMidtones,  P::grainHighlights,  P::shakeTranslation, P::shakeRotation,
    P::shakeFrequency, P::shakeSeed,      P::shakeEdgeFill,    P::glitchSplit,      P::glitchDisplacement,
    P::glitchFrequency, P::glitchSeed,    P::glitchBandHeight, P::neonStartX,       P::neonStartY,
    P::neonEndX,       P::neonEndY,       P::neonSaturation,   P::neonFlicker,      P::neonSpeed,
    P::neonPhase,      P::neonPreserveAlpha,
};

template <std::size_t N>
bool among(const P (&list)[N], P id) {
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

constexpr const char* kCropHelp = "원본 크기를 유지하고 해당 방향을 투명하게 자릅니다. 이후 효과의 순서에 따라 경계가 달라집니다.";

}  // namespace

bool isMatteParameter(EffectParameterID id) { return among(kMatteParameters, id); }
bool isFineAdjustmentParameter(EffectParameterID id) { return among(kFineAdjustmentParameters, id); }

EffectParameterControlsView::EffectParameterControlsView(std::shared_ptr<StudioStore> store, const EditorEffect& effect,
                                                         bool* groupOpen, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), effect_(effect), groupOpen_(groupOpen) {
    setObjectName(QStringLiteral("effectControls"));
    built_ = currentContext();
    setAccessibleName(QStringLiteral("선택한 효과: ") + toQString(title(effect.kind)));
    setEnabled(effect.isEnabled && store_->canEditEffects());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(38, 12, 12, 12);
    stack->setSpacing(12);

    const std::vector<EffectParameter>& list = parameters(effect.kind);
    if (effect.kind == EffectKind::chromaKey) stack->addWidget(keyColorRow());
    if (effect.kind == EffectKind::cornerPin) {
        stack->addWidget(group(QStringLiteral("좌표"), list));
    } else {
        std::vector<EffectParameter> fine;
        for (const EffectParameter& parameter : list) {
            if (effect.kind == EffectKind::chromaKey && isMatteParameter(parameter.id)) continue;
            if (isFineAdjustmentParameter(parameter.id)) fine.push_back(parameter);
            else stack->addWidget(control(parameter));
        }
        if (!fine.empty()) stack->addWidget(group(QStringLiteral("세부 조절"), fine));
    }
    stack->addWidget(new EffectTimeRangeControlsView(store_, effect.id, false, this));
    refresh();
}

EffectParameterControlsView::~EffectParameterControlsView() { finishDrag(); }

EffectParameterControlsView::EditContext EffectParameterControlsView::currentContext() const {
    return {store_->project->id, store_->project->workspace, store_->session, store_->effectTargetID()};
}

void EffectParameterControlsView::refresh() { rows_.refresh(); }

double EffectParameterControlsView::currentValue(EffectParameterID id) const {
    for (const EditorEffect& e : store_->targetEffects())
        if (e.id == effect_.id) return e.value(id);
    return effect_.value(id);
}

void EffectParameterControlsView::write(EffectParameterID id, double value) {
    if (currentContext() != built_) return;
    store_->setEffectParameter(id, effect_.id, value);
    refresh();
}

void EffectParameterControlsView::sliderEditingChanged(bool dragging) {
    if (!dragging) {
        finishDrag();
        return;
    }
    if (currentContext() != built_) return;
    dragging_ = true;
    store_->beginEditing();
}

void EffectParameterControlsView::finishDrag() {
    if (!dragging_) return;
    dragging_ = false;
    if (store_->editing) store_->finishSliderEditing();
}

QWidget* EffectParameterControlsView::control(const EffectParameter& parameter) {
    auto* box = new QWidget;
    box->setObjectName(toQString(toString(parameter.id)));
    box->setToolTip(effect_.kind == EffectKind::crop ? QString::fromUtf8(kCropHelp) : QString());
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    const QString name = toQString(parameter.title);
    header->addWidget(studioLabel(name, 12.5, QFont::Normal, StudioPalette::primaryText(), box));
    header->addStretch(1);
    auto* field = new StudioNumberField(3, box);
    field->setAccessibleName(name);
    field->setFixedWidth(64);
    field->setFrame(false);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = studioFont(12.5);
    digits.setStyleHint(QFont::Monospace);
    field->setFont(digits);
    field->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.035); padding: 2px 0;"));
    header->addWidget(field);
    if (!parameter.unit.empty()) {
        QLabel* unit = studioLabel(toQString(parameter.unit), 12.5, QFont::Normal, StudioPalette::secondaryText(), box);
        unit->setObjectName(QStringLiteral("unit"));
        unit->setMinimumWidth(12);
        unit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        header->addWidget(unit);
    }
    column->addLayout(header);

    const EffectParameterID id = parameter.id;
    auto* slider = new StoreContinuousSliderView(store_, parameter.range.lowerBound, parameter.range.upperBound, box);
    slider->setAccessibleName(name);
    slider->onValue = [this, id](double v) { write(id, v); };
    slider->onEditingChanged = [this](bool dragging) { sliderEditingChanged(dragging); };
    column->addWidget(slider);
    field->onCommit = [this, id](double v) { write(id, v); };
    rows_.add([this, id, field, slider] {
        const double v = currentValue(id);
        field->setValue(v);
        slider->setValue(v);
    });
    return box;
}

// The key colour as a swatch with its sRGB values, and the eyedropper that picks it from the
// picture entering the effect.
QWidget* EffectParameterControlsView::keyColorRow() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("keyColor"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(studioLabel(QStringLiteral("키 색상"), 12.5, QFont::Normal, StudioPalette::primaryText(), box));
    row->addStretch(1);
    auto* swatch = new QLabel(box);
    swatch->setObjectName(QStringLiteral("keyColorSwatch"));
    swatch->setFixedSize(18, 18);
    row->addWidget(swatch);
    row->addWidget(new ChromaKeyColorPicker(store_, effect_.id, box));
    rows_.add([this, swatch] {
        RGBColor colour = ChromaKeySettings{}.color;
        for (const EditorEffect& e : store_->targetEffects())
            if (e.id == effect_.id && e.chromaKey) colour = e.chromaKey->color;
        const QColor c = QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue));
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(c.name()));
        swatch->setToolTip(QStringLiteral("R %1  G %2  B %3")
                               .arg(colour.red, 0, 'f', 3)
                               .arg(colour.green, 0, 'f', 3)
                               .arg(colour.blue, 0, 'f', 3));
    });
    return box;
}

QWidget* EffectParameterControlsView::group(const QString& title, const std::vector<EffectParameter>& list) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* disclosure = new QToolButton(box);
    disclosure->setObjectName(QStringLiteral("groupDisclosure"));
    disclosure->setText(title);
    disclosure->setAccessibleName(title);
    disclosure->setCheckable(true);
    disclosure->setChecked(*groupOpen_);
    disclosure->setAutoRaise(true);
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setArrowType(*groupOpen_ ? Qt::DownArrow : Qt::RightArrow);
    disclosure->setFont(studioFont(12.5));
    column->addWidget(disclosure);
    auto* content = new QWidget(box);
    content->setObjectName(QStringLiteral("groupContent"));
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 10, 0, 0);
    rows->setSpacing(12);
    for (const EffectParameter& parameter : list) rows->addWidget(control(parameter));
    content->setVisible(*groupOpen_);
    column->addWidget(content);
    QObject::connect(disclosure, &QToolButton::toggled, box, [this, disclosure, content](bool open) {
        *groupOpen_ = open;
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(open);
    });
    return box;
}

}  // namespace kavri
