/*
 * Edits the colour or luminance range of the store's current mask component. The widgets hold no
 * values of their own: getters and setters go to the store, and a change of the project, the
 * selected component or the selected mask leads back to refresh(). That either runs the stored
 * refreshers to update the fields and sliders in place or, when the layout key differs, replaces
 * the whole body through rebuild(). The title row stays outside the body, so it survives a
 * rebuild.
 */
#include "RangeMaskControlsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "MaskContextMenuView.hpp"
#include "Masks/RangeMaskRenderer.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"
#include "Platform/Interface/WidgetLookup.hpp"

namespace kavri {

namespace {

// The picked colour: a 20 × 16 swatch outlined in translucent white.
class SampleSwatch : public QWidget {
public:
    SampleSwatch(const RGBColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(20, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // QColor::fromRgbF expects components from 0 to 1, so a sample outside that range is
        // clamped for display only; colour_ keeps its value.
        p.fillRect(rect(), QColor::fromRgbF(static_cast<float>(std::clamp(colour_.red, 0.0, 1.0)),
                                            static_cast<float>(std::clamp(colour_.green, 0.0, 1.0)),
                                            static_cast<float>(std::clamp(colour_.blue, 0.0, 1.0))));
        p.setPen(QPen(StudioPalette::white(0.3), 0.5));
        // The inset is half the 0.5 pen width, which keeps the whole outline inside the widget.
        p.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    }

private:
    RGBColor colour_;
};

QLabel* text(const QString& s, double points, const QColor& colour, QWidget* parent) {
    return studioLabel(s, points, QFont::Normal, colour, parent);
}

}  // namespace

RangeMaskControls::RangeMaskControls(std::shared_ptr<StudioStore> store, bool showsTitle, bool expanded, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), showsTitle_(showsTitle), expanded_(expanded) {
    setFont(studioFont(12.5));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (showsTitle_) {
        disclosure_ = new QToolButton(this);
        disclosure_->setAutoRaise(true);
        disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure_->setCheckable(true);
        disclosure_->setChecked(expanded_);
        // Connected after setChecked, so the initial state does not run this handler. The text and
        // the first arrow are set by refresh().
        connect(disclosure_, &QToolButton::toggled, this, [this](bool on) {
            expanded_ = on;
            if (body_) body_->setVisible(on);
            disclosure_->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        });
        column->addWidget(disclosure_);
    }
    auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedMaskComponent.subscribe(changed));
    connections_.push_back(store_->selectedMask.subscribe(changed));
    rebuild();
}

RangeMaskControls::~RangeMaskControls() = default;

// The colour range is tested first, so a component that carries both ranges gets the colour
// controls. No component, or one with neither range, gives Kind::none.
RangeMaskControls::Kind RangeMaskControls::currentKind() const {
    const std::optional<MaskComponent> c = store_->currentMaskComponent();
    if (c && c->colorRange) return Kind::color;
    if (c && c->luminanceRange) return Kind::luminance;
    return Kind::none;
}

// Describes what the body's structure depends on: the kind, the sampled colour and whether
// sampling is running. A sample of 0.25, 0.5, 1 adds ":0.250000,0.500000,1.000000" after the
// kind's number. Widths, limits and softness are left out on purpose: with them in the key,
// dragging a slider would replace that slider in the middle of the drag.
std::string RangeMaskControls::layoutKey() const {
    const std::optional<MaskComponent> c = store_->currentMaskComponent();
    std::string key = std::to_string(static_cast<int>(currentKind()));
    if (c && c->colorRange && c->colorRange->sample) {
        const RGBColor& s = *c->colorRange->sample;
        key += ":" + std::to_string(s.red) + "," + std::to_string(s.green) + "," + std::to_string(s.blue);
    }
    const MaskSelectionServices& services = MaskSelectionServices::shared();
    if (services.isColorSampling && services.isColorSampling(*store_)) key += ":sampling";
    return key;
}

// Which names can be found depends on the kind of range the body was built for; a name without a
// field gives null.
StudioNumberField* RangeMaskControls::field(const QString& accessibleName) const {
    for (StudioNumberField* f : descendantsOfType<StudioNumberField>(this))
        if (f->accessibleName() == accessibleName) return f;
    return nullptr;
}

// lower and upper are in the store's units, and scale converts between those and the number shown.
// body_ must already exist, since it is the field's parent.
QWidget* RangeMaskControls::numberField(std::function<double()> get, std::function<void(double)> set, double lower,
                                        double upper, double scale, const QString& name) {
    auto* f = new StudioNumberField(2, body_);
    f->setFixedWidth(52);
    f->setAlignment(Qt::AlignRight);
    f->setFont(studioFont(12.5));
    f->setToolTip(QStringLiteral("값"));
    f->setAccessibleName(name);
    f->onCommit = [set, lower, upper, scale](double entered) {
        // An entry that yields no value is not written to the store.
        if (const std::optional<double> v = scaledFieldEntry(entered, scale, lower, upper)) set(*v);
    };
    // The refresher holds a bare pointer to the field, so it must not outlive the body; rebuild()
    // therefore empties the list before it replaces the body.
    refreshers_.push_back([f, get, scale] { f->setValue(scaledFieldValue(get(), scale)); });
    return f;
}

// The field and the slider share one getter and one setter, so after an edit in either, a refresh
// brings both to the stored value. The slider runs directly from lower to upper in store units;
// only the field applies the scale. Softness, for instance, has a slider from 0 to 1 and a field
// with scale 100 beside its "%".
QWidget* RangeMaskControls::valueBlock(const QString& label, const QString& unit, std::function<double()> get,
                                       std::function<void(double)> set, double lower, double upper, double scale) {
    auto* block = new QWidget(body_);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(text(label, 12.5, StudioPalette::primaryText(), block));
    line->addStretch(1);
    line->addSpacing(4);
    line->addWidget(numberField(get, set, lower, upper, scale, label));
    line->addWidget(text(unit, 12.5, StudioPalette::secondaryText(), block));
    column->addLayout(line);
    auto* slider = new StoreContinuousSliderView(store_, lower, upper, block);
    slider->setAccessibleName(label);
    slider->onValue = set;
    // Tells the store code when a drag begins and ends. The callback owns a share of the store,
    // whereas the getters and setters built in rebuild() use a bare pointer that relies on store_.
    slider->onEditingChanged = [store = store_](bool editing) { maskSliderEditingChanged(*store, editing, true); };
    refreshers_.push_back([slider, get] { slider->setValue(get()); });
    column->addWidget(slider);
    return block;
}

// The suffixes give the two fields distinct accessible names, so field() can tell them apart: "채도"
// becomes "채도 최솟값" and "채도 최댓값".
QWidget* RangeMaskControls::rangeRow(const QString& label, std::function<double()> getMin,
                                     std::function<void(double)> setMin, std::function<double()> getMax,
                                     std::function<void(double)> setMax) {
    auto* row = new QWidget(body_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    line->addWidget(text(label, 12.5, StudioPalette::primaryText(), row));
    line->addStretch(1);
    line->addSpacing(4);
    line->addWidget(numberField(getMin, setMin, 0, 1, 100, label + QStringLiteral(" 최솟값")));
    line->addWidget(text(QStringLiteral("–"), 12.5, StudioPalette::secondaryText(), row));
    line->addWidget(numberField(getMax, setMax, 0, 1, 100, label + QStringLiteral(" 최댓값")));
    return row;
}

void RangeMaskControls::rebuild() {
    refreshers_.clear();
    sampling_ = nullptr;
    // Deletion is deferred because rebuild() can run from a click on the sampling button, a child
    // of this body. Deleting it at once would destroy the button while it is still emitting its
    // signal.
    if (body_) body_->deleteLater();
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, showsTitle_ ? 8 : 0, 0, 0);
    column->setSpacing(8);
    built_ = currentKind();
    // Must be recorded before the refresh() at the end, which compares it with the current key.
    // With the old key still in place, that call would start another rebuild without end.
    builtKey_ = layoutKey();
    StudioStore* s = store_.get();
    // These helpers bind a range field to the store, not to a component. The component is looked
    // up at each call, so the same widgets go on working when the selection moves to another
    // component with an equal layout key.
    auto colorGet = [s](ColorRangeField f) { return [s, f] { return colorRangeValue(*s, f); }; };
    auto colorSet = [s](ColorRangeField f) { return [s, f](double v) { writeColorRange(*s, f, v); }; };
    auto lumGet = [s](LuminanceRangeField f) { return [s, f] { return luminanceRangeValue(*s, f); }; };
    auto lumSet = [s](LuminanceRangeField f) { return [s, f](double v) { writeLuminanceRange(*s, f, v); }; };

    if (built_ == Kind::color) {
        const std::optional<MaskComponent> c = store_->currentMaskComponent();
        auto* sample = new QHBoxLayout;
        sample->setSpacing(7);
        if (c && c->colorRange && c->colorRange->sample) {
            const RGBColor colour = *c->colorRange->sample;
            sample->addWidget(new SampleSwatch(colour, body_));
            QLabel* hue = text(QString::asprintf("색상 %.1f°", maskSampleHueDegrees(colour)), 12.5,
                               StudioPalette::primaryText(), body_);
            sample->addWidget(hue);
        } else {
            sample->addWidget(text(QStringLiteral("사진에서 색상을 선택하세요"), 12.5, StudioPalette::primaryText(), body_));
        }
        sample->addStretch(1);
        const MaskSelectionServices& services = MaskSelectionServices::shared();
        const bool sampling = services.isColorSampling && services.isColorSampling(*store_);
        sampling_ = new QPushButton(sampling ? QStringLiteral("취소") : QStringLiteral("색상 선택"), body_);
        sampling_->setFlat(true);
        sampling_->setFont(studioFont(12.5));
        // Sampling needs both hooks, one to begin and one to end it. Without the pair the button
        // is disabled and its tooltip gives the reason. A missing isColorSampling hook merely
        // counts as not sampling.
        const bool available = services.beginColorSampling && services.clearColorSampling;
        sampling_->setEnabled(available);
        if (!available) sampling_->setToolTip(QString::fromUtf8(kColorSamplingUnavailable));
        connect(sampling_, &QPushButton::clicked, this, [this] {
            resignKeyFocus();
            const MaskSelectionServices& hooks = MaskSelectionServices::shared();
            // The hooks are looked up again at the click instead of relying on what was set when
            // the button was built.
            if (!hooks.beginColorSampling || !hooks.clearColorSampling) return;
            if (hooks.isColorSampling && hooks.isColorSampling(*store_)) hooks.clearColorSampling(*store_);
            else hooks.beginColorSampling(*store_);
            // Sampling state is not among the three subscribed values, so the button's caption is
            // brought up to date here.
            rebuild();
        });
        sample->addWidget(sampling_);
        column->addLayout(sample);
        // The width is stored in degrees, hence scale 1. Being a ± distance, 180 already reaches
        // around the whole hue circle.
        column->addWidget(valueBlock(QStringLiteral("색상 폭 ±"), QStringLiteral("°"), colorGet(ColorRangeField::hueWidth),
                                     colorSet(ColorRangeField::hueWidth), 0, 180, 1));
        column->addWidget(rangeRow(QStringLiteral("채도"), colorGet(ColorRangeField::saturationMin),
                                   colorSet(ColorRangeField::saturationMin), colorGet(ColorRangeField::saturationMax),
                                   colorSet(ColorRangeField::saturationMax)));
        column->addWidget(rangeRow(QStringLiteral("밝기"), colorGet(ColorRangeField::luminanceMin),
                                   colorSet(ColorRangeField::luminanceMin), colorGet(ColorRangeField::luminanceMax),
                                   colorSet(ColorRangeField::luminanceMax)));
        column->addWidget(valueBlock(QStringLiteral("부드러움"), QStringLiteral("%"), colorGet(ColorRangeField::softness),
                                     colorSet(ColorRangeField::softness), 0, 1, 100));
    } else if (built_ == Kind::luminance) {
        column->addWidget(rangeRow(QStringLiteral("밝기 범위"), lumGet(LuminanceRangeField::minimum),
                                   lumSet(LuminanceRangeField::minimum), lumGet(LuminanceRangeField::maximum),
                                   lumSet(LuminanceRangeField::maximum)));
        column->addWidget(valueBlock(QStringLiteral("부드러움"), QStringLiteral("%"), lumGet(LuminanceRangeField::softness),
                                     lumSet(LuminanceRangeField::softness), 0, 1, 100));
    }
    // Added for each kind; with Kind::none this note is the only content of the body.
    column->addWidget(text(QStringLiteral("밝기 0–100 · sRGB Y′ 기준"), 11, StudioPalette::secondaryText(), body_));
    layout()->addWidget(body_);
    // A new body takes over the folded state, so a rebuild does not open a closed section. Without
    // a title there is no way to unfold it, so expanded_ is ignored and the body is shown.
    body_->setVisible(!showsTitle_ || expanded_);
    refresh();
}

void RangeMaskControls::refresh() {
    // Selecting a component of another kind changes the key and ends here, because rebuild() calls
    // refresh() itself. Moving between two luminance components keeps the key, provided sampling
    // has not started or stopped, so only the title and values below are updated.
    if (layoutKey() != builtKey_) {
        rebuild();
        return;
    }
    if (disclosure_) {
        const std::optional<MaskComponent> c = store_->currentMaskComponent();
        disclosure_->setText(c ? toQString(c->displayName()) : QStringLiteral("선택 범위"));
        disclosure_->setArrowType(expanded_ ? Qt::DownArrow : Qt::RightArrow);
    }
    for (const auto& r : refreshers_) r();
}

}  // namespace kavri
