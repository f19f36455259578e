/*
 * Builds the advanced colour controls as a column of sections, each with a header, an on/off eye
 * and a body that can be emptied and refilled by itself. Controls read through current(), change a
 * copy of the settings and hand it to write(), so the widgets own no settings. Two update paths
 * follow a change: refresh() runs stored callbacks on existing widgets, while rebuildBody()
 * replaces a body when its captured choice or its list of points changes. Those callbacks hold raw
 * widget pointers, so a body's callbacks must be dropped together with its widgets.
 */
#include "AdvancedColorPanel.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ColorWheelEditor.hpp"
#include "ToneCurveEditor.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

using S = AdvancedColorSection;

constexpr double kTextPoints = 12.5;
// Opacity of a section body whose switch is off. The body is disabled at the same time, so the
// dimming agrees with what can be clicked.
constexpr double kOffOpacity = 0.45;

// The label points at a UTF-8 string literal, so copies of this struct can share it freely, but it
// must go through QString::fromUtf8 before it is shown.
struct BandLook {
    HSLBand band;
    const char* label;
    QColor colour;
};

// The table order is the order of the swatches in the mixer. The vector is a function static,
// built on first use and kept until exit, so references into it stay valid.
const std::vector<BandLook>& bandLooks() {
    static const std::vector<BandLook> looks{
        {HSLBand::red, "빨강", QColor(255, 59, 48)},      {HSLBand::orange, "주황", QColor(255, 149, 0)},
        {HSLBand::yellow, "노랑", QColor(255, 204, 0)},   {HSLBand::green, "초록", QColor(52, 199, 89)},
        {HSLBand::aqua, "청록", QColor(50, 173, 230)},    {HSLBand::blue, "파랑", QColor(0, 122, 255)},
        {HSLBand::purple, "보라", QColor(175, 82, 222)},  {HSLBand::magenta, "자홍", QColor(255, 45, 85)}};
    return looks;
}

// A band without an entry falls back to the first look, red. The table must therefore stay
// non-empty, as front() on an empty vector is undefined.
const BandLook& lookOf(HSLBand band) {
    for (const BandLook& look : bandLooks())
        if (look.band == band) return look;
    return bandLooks().front();
}

// The curve a channel text edits, and its colour; any text but "R", "G" and "B" is the master.
std::vector<CurvePoint> ColorCurves::*curveOf(const QString& channel) {
    // The result is a pointer to member, not a pointer into one settings object, so it can be kept
    // and applied to each fresh copy: "G" gives &ColorCurves::green, used later as curves.*member.
    if (channel == QStringLiteral("R")) return &ColorCurves::red;
    if (channel == QStringLiteral("G")) return &ColorCurves::green;
    if (channel == QStringLiteral("B")) return &ColorCurves::blue;
    return &ColorCurves::master;
}

// Uses the same channel texts and the same fallback as curveOf(); a new channel has to be added to
// both, or its curve would be drawn in the master's white.
QColor curveColour(const QString& channel) {
    if (channel == QStringLiteral("R")) return QColor(255, 69, 58);
    if (channel == QStringLiteral("G")) return QColor(48, 209, 88);
    if (channel == QStringLiteral("B")) return QColor(10, 132, 255);
    return Qt::white;
}

// The grading wheel a tone text edits; any other text is the midtones.
ColorWheelValue ColorGrading::*wheelOf(const QString& tone) {
    // These texts are also the tab and wheel titles in fillGrading(). A title changed in one place
    // alone would match nothing here and send that wheel's edits to the midtones.
    if (tone == QStringLiteral("어두운 영역")) return &ColorGrading::shadows;
    if (tone == QStringLiteral("밝은 영역")) return &ColorGrading::highlights;
    if (tone == QStringLiteral("전체")) return &ColorGrading::global;
    return &ColorGrading::midtones;
}

bool enableFlag(const AdvancedColorSettings& s, S section) {
    switch (section) {
        case S::mixer: return s.mixerEnabled;
        case S::curves: return s.curvesEnabled;
        case S::grading: return s.gradingEnabled;
        // This switch is optional in the settings; unset counts as on, so settings that lack it
        // show the section as enabled.
        case S::perceptual: return s.perceptualEnabled.value_or(true);
        case S::point: return s.pointColorsEnabled;
    }
    return true;
}

// Counterpart of enableFlag(). For the perceptual section it stores an explicit value, so after
// one toggle the flag is no longer unset.
void setEnableFlag(AdvancedColorSettings& s, S section, bool on) {
    switch (section) {
        case S::mixer: s.mixerEnabled = on; break;
        case S::curves: s.curvesEnabled = on; break;
        case S::grading: s.gradingEnabled = on; break;
        case S::perceptual: s.perceptualEnabled = on; break;
        case S::point: s.pointColorsEnabled = on; break;
    }
}

// The title also ends up in the object names "section:", "body:" and "reset:", so a changed title
// changes what a lookup by name has to use.
QString titleOf(S section) { return toQString(toString(section)); }

QWidget* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.10); border: none;"));
    return line;
}

QLabel* greyText(const QString& text) {
    return studioLabel(text, kTextPoints, QFont::Normal, StudioPalette::secondaryText(), nullptr);
}

// The stretches 1:100:1 give the child nearly the whole row until it reaches maxWidth, and the two
// sides share what is left. In a row 300 px wide with maxWidth 190, about 55 px remain on either
// side.
QWidget* centred(QWidget* child, int maxWidth) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    child->setMaximumWidth(maxWidth);
    line->addStretch(1);
    line->addWidget(child, 100);
    line->addStretch(1);
    return row;
}

// Empties a layout but keeps the layout itself for refilling. Widgets go through deleteLater()
// because a rebuild is often started by a click on one of them, and deleting the sender inside its
// own signal would leave Qt working on a dead object.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old widget would stay on
            // screen beside its replacement until then.
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        // takeAt() passes ownership of the item to the caller. For a nested layout the item is the
        // layout itself, so its contents have to be cleared before this line.
        delete item;
    }
}

// A mixer band: a ring in the band's colour, filled with a white centre dot when chosen.
class BandSwatch : public QAbstractButton {
public:
    // Painting follows chosen_, fixed at construction, not the button's checked state, which a
    // click flips by itself. A new choice shows because selectBand() rebuilds the mixer with new
    // swatches.
    BandSwatch(const BandLook& look, bool chosen, QWidget* parent) : QAbstractButton(parent), look_(look), chosen_(chosen) {
        setFixedSize(24, 26);
        setToolTip(QString::fromUtf8(look.label));
        setAccessibleName(QString::fromUtf8(look.label));
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);  // the chosen band reads as selected
        setChecked(chosen);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() / 2.0, height() / 2.0);
        p.setPen(QPen(look_.colour, 2));
        p.setBrush(chosen_ ? QBrush(look_.colour) : QBrush(Qt::NoBrush));
        // With a pen 2 px wide the ring reaches 8.5 + 1 = 9.5 px from the centre, 19 px across, so
        // it fits the 24 by 26 widget without being cut.
        p.drawEllipse(centre, 8.5, 8.5);
        if (!chosen_) return;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(centre, 2, 2);
    }

private:
    BandLook look_;
    bool chosen_;
};

// A point colour's swatch: its sampled colour, outlined in white when it is the edited point.
class PointSwatch : public QAbstractButton {
public:
    // The number is one-based and used just for the accessible name. showPoint() runs here too, so
    // the colour is set before the first paint.
    PointSwatch(const PointColorAdjustment& point, int number, bool chosen, QWidget* parent)
        : QAbstractButton(parent), chosen_(chosen) {
        setFixedSize(25, 25);
        setAccessibleName(QStringLiteral("선택 색상 %1").arg(number));
        setCheckable(true);
        setChecked(chosen);
        showPoint(point);
    }
    // The point's colour and switch as they are now.
    void showPoint(const PointColorAdjustment& point) {
        // Samples may lie outside 0 to 1, so each component is clamped first: a red of 1.2 is
        // drawn as 1.0 and one of -0.1 as 0.
        colour_ = QColor::fromRgbF(static_cast<float>(std::clamp(point.sample.red, 0.0, 1.0)),
                                   static_cast<float>(std::clamp(point.sample.green, 0.0, 1.0)),
                                   static_cast<float>(std::clamp(point.sample.blue, 0.0, 1.0)));
        setAccessibleDescription(point.isEnabled ? QStringLiteral("사용 중") : QStringLiteral("꺼짐"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour_);
        if (!chosen_) return;
        p.setPen(QPen(Qt::white, 2));
        // The pen is centred on the outline, so the rectangle is inset by half its width. For a 25
        // px swatch the outline runs from 1 to 24 and the stroke covers 0 to 25, just inside the
        // widget.
        p.drawRect(QRectF(1, 1, width() - 2, height() - 2));
    }

private:
    QColor colour_;
    bool chosen_;
};

}  // namespace

AdvancedColorPanel::AdvancedColorPanel(std::shared_ptr<StudioStore> store, AdvancedColorBinding settings,
                                       ColorAdjustmentTarget target, bool prioritizesGrading,
                                       std::optional<AdvancedColorSection> only, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      settings_(std::move(settings)),
      target_(std::move(target)),
      prioritizesGrading_(prioritizesGrading),
      only_(only) {
    setObjectName(QStringLiteral("AdvancedColorPanel"));
    setFont(studioFont(kTextPoints));
    // Every section needs an entry before the first buildSection(), because isOpen() reads with
    // at(), which throws on a missing key. Grading starts open only when it is prioritized.
    open_ = {{S::mixer, true}, {S::curves, false}, {S::grading, prioritizesGrading}, {S::point, false}, {S::perceptual, false}};
    // Remembers the points that exist at the start. Otherwise the first project change would take
    // them for newly added ones and select the last of them.
    for (const PointColorAdjustment& p : current().pointColors) pointIDs_.push_back(p.id);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    for (S section : sections()) column_->addWidget(buildSection(section));
    connections_.push_back(store_->project.subscribe([this](const auto&) { projectChanged(); }));
    // A change of the sampling target adds or removes the cancel button, which a refresher can't
    // do, so the body is rebuilt. The count check covers a panel limited to another section, where
    // this body was never built.
    auto picking = [this](const auto&) {
        if (sections_.count(S::point)) rebuildBody(S::point);
    };
    connections_.push_back(store_->pointColorSampleTarget.subscribe(picking));
    // The range preview changes no more than a check mark in the point editor, so running the
    // refreshers is enough.
    connections_.push_back(store_->pointRangePreview.subscribe([this](const auto&) { refresh(); }));
}

// The subscriptions are let go before the other members are destroyed, because their callbacks
// capture this and use the section and refresher maps.
AdvancedColorPanel::~AdvancedColorPanel() { connections_.clear(); }

// Gives the display order: grading, mixer, curves, perceptual, point when grading is prioritized,
// otherwise mixer, curves, grading, perceptual, point. With only_ set, the list shrinks to that
// one section, and the others are never built.
std::vector<AdvancedColorSection> AdvancedColorPanel::sections() const {
    std::vector<S> order;
    if (prioritizesGrading_) order.push_back(S::grading);
    order.insert(order.end(), {S::mixer, S::curves});
    if (!prioritizesGrading_) order.push_back(S::grading);
    order.insert(order.end(), {S::perceptual, S::point});
    if (only_) std::erase_if(order, [this](S s) { return s != *only_; });
    return order;
}

// Called before a click changes the selection, a switch or the settings, so that an unfinished
// edit doesn't run on into the next one. Text editing ends first, so whatever that triggers
// happens before the store's edit is closed.
void AdvancedColorPanel::closePendingEdit() {
    store_->services().interface->endTextEditing();
    store_->endEditing();
}

// Creates the lasting part of a section, the header and an empty body, and records its pieces in
// sections_. The body and eye pointers must be set before rebuildBody() at the end, since
// showSectionState() dereferences both.
QWidget* AdvancedColorPanel::buildSection(S section) {
    Section& parts = sections_[section];
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("section:") + titleOf(section));
    auto* stack = new QVBoxLayout(frame);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(9);

    auto* header = new QWidget(frame);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // A panel showing a single section can't fold it, so the header gets a plain label and
    // parts.disclosure is left unset, which showSectionState() checks for.
    if (only_) {
        row->addWidget(studioLabel(titleOf(section), 13.5, QFont::DemiBold, StudioPalette::primaryText(), header));
        row->addStretch(1);
    } else {
        auto* disclosure = new QToolButton(header);
        disclosure->setAutoRaise(true);
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setText(titleOf(section));
        QFont semibold = studioFont(13.5);
        semibold.setWeight(QFont::DemiBold);
        disclosure->setFont(semibold);
        disclosure->setIconSize(QSize(10, 10));
        disclosure->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        disclosure->setStyleSheet(QStringLiteral("QToolButton { text-align: left; border: none; }"));
        disclosure->setAccessibleName(titleOf(section));
        // The button is also the context object of the connection, so the handler goes away with
        // it. The same pattern is used for the other controls here.
        QObject::connect(disclosure, &QToolButton::clicked, disclosure, [this, section] {
            closePendingEdit();
            setOpen(section, !isOpen(section));
        });
        row->addWidget(disclosure, 1);
        parts.disclosure = disclosure;
    }
    auto* eye = new QToolButton(header);
    eye->setAutoRaise(true);
    eye->setFixedSize(24, 22);
    eye->setToolTip(titleOf(section) + QStringLiteral(" 켜기/끄기"));
    eye->setAccessibleName(titleOf(section) + QStringLiteral(" 사용"));
    QObject::connect(eye, &QToolButton::clicked, eye, [this, section] {
        closePendingEdit();
        setSectionEnabled(section, !isEnabled(section));
    });
    row->addWidget(eye);
    parts.eye = eye;
    stack->addWidget(header);

    auto* body = new QWidget(frame);
    body->setObjectName(QStringLiteral("body:") + titleOf(section));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Installed once and owned by the body. showSectionState() casts graphicsEffect() without a
    // check, so the body must have this effect from the start.
    body->setGraphicsEffect(new QGraphicsOpacityEffect(body));
    stack->addWidget(body);
    parts.body = body;
    parts.frame = frame;
    if (!only_) stack->addWidget(divider());
    rebuildBody(section);
    return frame;
}

// Replaces the widgets of a body while its header, effect and layout stay. The section must have
// been built already, as parts.body is used unchecked; callers outside buildSection() test
// sections_ first.
void AdvancedColorPanel::rebuildBody(S section) {
    Section& parts = sections_[section];
    auto* layout = static_cast<QVBoxLayout*>(parts.body->layout());
    clearLayout(layout);
    // The old callbacks point at widgets that clearLayout() has just scheduled for deletion. Left
    // in the list, they would be called on freed memory by a later refresh(). This has to come
    // before fillBody(), which adds the new ones.
    bodyRefreshers_[section].clear();
    fillBody(section, layout);
    showSectionState(section);
}

// Brings header and body in line with the settings and the open state without touching the body's
// contents. Being off and being folded are independent: a section that is off but open stays
// visible, dimmed and disabled. The eye sits in the header, outside the disabled body, so it can
// still switch the section back on.
void AdvancedColorPanel::showSectionState(S section) {
    Section& parts = sections_[section];
    const bool on = enableFlag(current(), section);
    const bool open = only_ || isOpen(section);
    parts.body->setVisible(open);
    static_cast<QGraphicsOpacityEffect*>(parts.body->graphicsEffect())->setOpacity(on ? 1.0 : kOffOpacity);
    parts.body->setEnabled(on);
    parts.eye->setIcon(symbolIcon(on ? "eye" : "eye.slash"));
    parts.eye->setAccessibleDescription(on ? QStringLiteral("켜짐") : QStringLiteral("꺼짐"));
    if (parts.disclosure) {
        parts.disclosure->setIcon(symbolIcon(open ? "chevron.down" : "chevron.right"));
        parts.disclosure->setAccessibleDescription(open ? QStringLiteral("펼침") : QStringLiteral("접힘"));
    }
}

void AdvancedColorPanel::fillBody(S section, QVBoxLayout* layout) {
    switch (section) {
        case S::mixer: fillMixer(layout); break;
        case S::curves: fillCurves(layout); break;
        case S::grading: fillGrading(layout); break;
        case S::perceptual: fillPerceptual(layout); break;
        case S::point: fillPoint(layout); break;
    }
}

// The row becomes part of the section body, so the button is disabled along with the other
// controls while the section is off.
QWidget* AdvancedColorPanel::resetRow(S section) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("초기화"), row);
    reset->setObjectName(QStringLiteral("reset:") + titleOf(section));
    reset->setFlat(true);
    reset->setFont(studioFont(kTextPoints));
    reset->setStyleSheet(QStringLiteral("QPushButton { color: rgb(179,179,179); border: none; padding: 2px 4px; }"));
    QObject::connect(reset, &QPushButton::clicked, reset, [this, section] {
        closePendingEdit();
        resetSection(section);
    });
    line->addWidget(reset);
    return row;
}

// Marks the tab equal to selected and leaves the rest unchecked. There is no exclusive group: a
// click toggles its own tab, and the choose callbacks passed in here rebuild the body, which
// brings a new strip with the right tab checked.
QWidget* AdvancedColorPanel::tabStrip(const std::vector<QString>& items, const QString& selected,
                                      std::function<void(const QString&)> choose) {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("tabStrip"));
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    for (const QString& item : items) {
        auto* tab = new QToolButton(strip);
        tab->setText(item);
        tab->setAccessibleName(item);
        tab->setCheckable(true);
        tab->setChecked(item == selected);
        tab->setFont(studioFont(kTextPoints));
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tab->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 5px; padding: 3px 6px; color: rgb(179,179,179); }"
                                          "QToolButton:checked { background: rgba(255,255,255,0.12); color: rgb(230,230,230); }"));
        // Item and callback are captured by value because the handler outlives both parameters.
        // The rebuild inside choose() may schedule this tab for deletion, but the tab and its
        // captures last until the event loop runs again.
        QObject::connect(tab, &QToolButton::clicked, tab, [this, item, choose] {
            closePendingEdit();
            choose(item);
        });
        line->addWidget(tab);
    }
    return strip;
}

void AdvancedColorPanel::fillMixer(QVBoxLayout* layout) {
    auto* strip = new QWidget;
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(0, 5, 0, 5);
    line->setSpacing(6);
    line->addStretch(1);
    for (const BandLook& look : bandLooks()) {
        auto* swatch = new BandSwatch(look, look.band == band_, strip);
        QObject::connect(swatch, &QAbstractButton::clicked, swatch, [this, band = look.band] {
            closePendingEdit();
            selectBand(band);
        });
        line->addWidget(swatch);
    }
    line->addStretch(1);
    layout->addWidget(strip);
    const QString label = QString::fromUtf8(lookOf(band_).label);
    layout->addWidget(greyText(label + QStringLiteral(" 조정")));

    // Makes one binding for hue, saturation or luminance, picked by the pointer to member. Both
    // closures look the band up by band_ at the time of the call, and a band without an entry in
    // the settings reads as 0.
    auto field = [this](double HSLBandAdjustment::*member) {
        return ColorValueBinding{
            [this, member] {
                for (const HSLBandAdjustment& entry : current().mixer)
                    if (entry.band == band_) return entry.*member;
                return 0.0;
            },
            [this, member](double v) {
                // NaN and infinity are dropped before the settings are copied, so such an input
                // leaves the stored value as it was.
                if (!std::isfinite(v)) return;
                AdvancedColorSettings s = current();
                auto entry = std::find_if(s.mixer.begin(), s.mixer.end(),
                                          [this](const HSLBandAdjustment& e) { return e.band == band_; });
                // A missing band is not added; the edit is simply ignored. Otherwise the changed
                // copy is written only if the settings as a whole pass isValid().
                if (entry == s.mixer.end()) return;
                (*entry).*member = v;
                if (s.isValid()) write(s);
            }};
    };
    // Captures by reference are fine here, as the lambda runs only within this function. The
    // refresher it stores outlives the function and so takes the slider pointer by value.
    auto add = [&](const QString& title, ColorValueBinding value, double lower, double upper, const QString& unit) {
        auto* slider = new ColorNumericSlider(store_, title, std::move(value), lower, upper, unit, false, label);
        bodyRefreshers_[S::mixer].push_back([slider] { slider->refresh(); });
        layout->addWidget(slider);
    };
    // Hue is bound directly in degrees. The next two sliders work in percent, so percentBinding
    // stands between the slider and the stored field.
    add(QStringLiteral("색조"), field(&HSLBandAdjustment::hue), -180, 180, QStringLiteral("°"));
    add(QStringLiteral("채도"), percentBinding(field(&HSLBandAdjustment::saturation)), -100, 100, QStringLiteral("%"));
    add(QStringLiteral("명도"), percentBinding(field(&HSLBandAdjustment::luminance)), -100, 100, QStringLiteral("%"));
    layout->addWidget(resetRow(S::mixer));
}

void AdvancedColorPanel::fillCurves(QVBoxLayout* layout) {
    layout->addWidget(tabStrip({QStringLiteral("RGB"), QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")},
                               curveChannel_, [this](const QString& channel) { selectCurveChannel(channel); }));
    // The curve is fixed when the editor is built, and both closures below keep it. Changing
    // curveChannel_ alone would leave the editor on the old curve, hence the rebuild in
    // selectCurveChannel().
    auto member = curveOf(curveChannel_);
    auto* editor = new ToneCurveEditor(
        store_, [this, member] { return current().curves.*member; },
        [this, member](const std::vector<CurvePoint>& points) {
            // Starts from the current settings, not from those at build time, so replacing one
            // curve keeps changes made meanwhile to the other curves and sections.
            AdvancedColorSettings s = current();
            s.curves.*member = points;
            write(s);
        },
        curveColour(curveChannel_));
    editor->setObjectName(QStringLiteral("curve:") + curveChannel_);
    bodyRefreshers_[S::curves].push_back([editor] { editor->refresh(); });
    layout->addWidget(editor);
    layout->addWidget(resetRow(S::curves));
}

// The tone is turned into a pointer to member once, here, so the returned closure doesn't depend
// on the text afterwards. It captures this and must not outlive the panel.
std::function<ColorWheelValue()> AdvancedColorPanel::wheelGetter(const QString& tone) const {
    return [this, wheel = wheelOf(tone)] { return current().grading.*wheel; };
}

std::function<void(const ColorWheelValue&)> AdvancedColorPanel::wheelSetter(const QString& tone) {
    return [this, wheel = wheelOf(tone)](const ColorWheelValue& value) {
        AdvancedColorSettings s = current();
        s.grading.*wheel = value;
        write(s);
    };
}

// Has two arrangements. When grading is prioritized, tabs choose one large wheel of the four
// tones; otherwise shadows, midtones and highlights stand side by side and the global wheel is
// folded away below the sliders. Both share the wheel bindings, the two sliders and the reset.
void AdvancedColorPanel::fillGrading(QVBoxLayout* layout) {
    // Creating a wheel also registers its refresher, so a wheel made by this lambda follows
    // outside changes such as an undo, even while it is hidden.
    auto wheel = [this](const QString& tone) {
        auto* editor = new ColorWheelEditor(store_, tone, wheelGetter(tone), wheelSetter(tone));
        bodyRefreshers_[S::grading].push_back([editor] { editor->refresh(); });
        return editor;
    };
    if (prioritizesGrading_) {
        layout->addWidget(tabStrip({QStringLiteral("어두운 영역"), QStringLiteral("중간 톤"), QStringLiteral("밝은 영역"),
                                    QStringLiteral("전체")},
                                   gradingTone_, [this](const QString& tone) { selectGradingTone(tone); }));
        layout->addWidget(centred(wheel(gradingTone_), 190));
    } else {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        for (const char* tone : {"어두운 영역", "중간 톤", "밝은 영역"}) line->addWidget(wheel(QString::fromUtf8(tone)), 1, Qt::AlignTop);
        layout->addWidget(row);
    }
    auto grading = [this](double ColorGrading::*member) {
        return percentBinding({[this, member] { return current().grading.*member; },
                               [this, member](double v) {
                                   AdvancedColorSettings s = current();
                                   s.grading.*member = v;
                                   write(s);
                               }});
    };
    // Both sliders end at 100, but blending starts at 0 while balance starts at -100, as it can
    // lean to either side.
    for (auto [title, member, lower] : {std::tuple{"혼합", &ColorGrading::blending, 0.0},
                                        std::tuple{"균형", &ColorGrading::balance, -100.0}}) {
        auto* slider = new ColorNumericSlider(store_, QString::fromUtf8(title), grading(member), lower, 100,
                                              QStringLiteral("%"), false, QString());
        bodyRefreshers_[S::grading].push_back([slider] { slider->refresh(); });
        layout->addWidget(slider);
    }
    if (!prioritizesGrading_) {
        // The global wheel, folded away under its own disclosure (its open state is the group's).
        auto* group = new QWidget;
        auto* stack = new QVBoxLayout(group);
        stack->setContentsMargins(0, 0, 0, 0);
        auto* toggle = new QToolButton(group);
        toggle->setText(QStringLiteral("전체 색상"));
        toggle->setAccessibleName(QStringLiteral("전체 색상"));
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setIcon(symbolIcon("chevron.right"));
        toggle->setIconSize(QSize(10, 10));
        toggle->setAutoRaise(true);
        // The checked state is the sole record of whether the wheel is unfolded. refresh() leaves
        // it alone, while a rebuilt body starts folded again.
        toggle->setCheckable(true);
        stack->addWidget(toggle);
        QWidget* global = centred(wheel(QStringLiteral("전체")), 160);
        global->setVisible(false);
        stack->addWidget(global);
        QObject::connect(toggle, &QToolButton::toggled, global, [toggle, global](bool open) {
            toggle->setIcon(symbolIcon(open ? "chevron.down" : "chevron.right"));
            global->setVisible(open);
        });
        layout->addWidget(group);
    }
    layout->addWidget(resetRow(S::grading));
}

void AdvancedColorPanel::fillPerceptual(QVBoxLayout* layout) {
    auto field = [this](double PerceptualColorSettings::*member) {
        return percentBinding({[this, member] { return current().perceptual.value_or(PerceptualColorSettings{}).*member; },
                               [this, member](double v) {
                                   AdvancedColorSettings s = current();
                                   // The perceptual settings are optional. Reading without them
                                   // shows the defaults, and the first change creates them from
                                   // those defaults, so moving one slider leaves the other field
                                   // at its default value.
                                   PerceptualColorSettings perceptual = s.perceptual.value_or(PerceptualColorSettings{});
                                   perceptual.*member = v;
                                   s.perceptual = perceptual;
                                   write(s);
                               }});
    };
    auto* saturation = new ColorNumericSlider(store_, QStringLiteral("지각 채도"), field(&PerceptualColorSettings::saturation),
                                              0, 200, QStringLiteral("%"), false, QString());
    saturation->setToolTip(QStringLiteral("OKLab 명도와 색조를 유지하며 색도를 조절합니다. 100%가 원본입니다."));
    auto* compression = new ColorNumericSlider(store_, QStringLiteral("SDR 색역 압축"),
                                               field(&PerceptualColorSettings::gamutCompression), 0, 100,
                                               QStringLiteral("%"), false, QString());
    compression->setToolTip(QStringLiteral("Rec.709 색역 경계의 강한 색을 부드럽게 압축합니다. SDR 명도 범위에 적용되며 HDR "
                                           "톤 매핑이나 출력 색관리의 대체 기능은 아닙니다."));
    for (ColorNumericSlider* slider : {saturation, compression}) {
        bodyRefreshers_[S::perceptual].push_back([slider] { slider->refresh(); });
        layout->addWidget(slider);
    }
    layout->addWidget(resetRow(S::perceptual));
}

void AdvancedColorPanel::fillPoint(QVBoxLayout* layout) {
    auto* eyedropper = new QPushButton(symbolIcon("eyedropper"), QStringLiteral("사진에서 색상 선택"));
    eyedropper->setObjectName(QStringLiteral("eyedropper"));
    eyedropper->setFont(studioFont(kTextPoints));
    eyedropper->setEnabled(!usesTimeline(store_->project->workspace));
    QObject::connect(eyedropper, &QPushButton::clicked, eyedropper,
                     [this] { store_->beginPointColorSampling(target_); });
    layout->addWidget(eyedropper);
    // The cancel button exists only while sampling is active. Ending the sampling may rebuild this
    // body from within the button's own click, which deleteLater() in clearLayout() allows for.
    if (store_->isColorSamplingActive()) {
        auto* cancel = new StudioActionButton(QStringLiteral("색상 선택 취소"));
        cancel->setFontPoints(kTextPoints);
        QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { store_->endColorSampling(); });
        layout->addWidget(cancel);
    }
    // One snapshot serves the whole loop, and the chosen point is compared by id. When nothing has
    // been picked, selectedPoint() gives the first point, so a non-empty list has an outlined
    // swatch.
    const AdvancedColorSettings s = current();
    const std::optional<PointColorAdjustment> chosen = selectedPoint();
    if (!s.pointColors.empty()) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("pointSwatches"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        auto* row = new QWidget;
        row->setAutoFillBackground(false);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(2, 2, 2, 2);
        line->setSpacing(8);
        for (std::size_t i = 0; i < s.pointColors.size(); ++i) {
            const PointColorAdjustment& p = s.pointColors[i];
            auto* swatch = new PointSwatch(p, static_cast<int>(i) + 1, chosen && chosen->id == p.id, row);
            // The handler keeps the point's id, not its index, so it still means the same point if
            // others are inserted or removed.
            QObject::connect(swatch, &QAbstractButton::clicked, swatch, [this, id = p.id] { selectPoint(id); });
            // Looks the point up again by id on each refresh. If it is gone, the swatch keeps its
            // last colour until projectChanged() notices the new id list and rebuilds the row.
            bodyRefreshers_[S::point].push_back([this, swatch, id = p.id] {
                for (const PointColorAdjustment& now : current().pointColors)
                    if (now.id == id) swatch->showPoint(now);
            });
            line->addWidget(swatch);
        }
        line->addStretch(1);
        scroll->setWidget(row);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        // The extra 12 px leave space for the horizontal scroll bar, as vertical scrolling is off.
        // With swatches of 25 px and margins of 2 px above and below, the row asks for 29 px and
        // the area gets 41.
        scroll->setFixedHeight(row->sizeHint().height() + 12);
        layout->addWidget(scroll);
    }
    if (chosen) layout->addWidget(pointEditor(*chosen));
}

QWidget* AdvancedColorPanel::pointEditor(const PointColorAdjustment& point) {
    auto* editor = new QWidget;
    editor->setObjectName(QStringLiteral("pointEditor"));
    auto* stack = new QVBoxLayout(editor);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    // The handlers below outlive the reference passed in, so they keep the id and fetch the point
    // anew. The reference itself serves only while the editor is being built.
    const Uuid id = point.id;
    // Reads the point by id (a missing point shows `fallback`); writes only valid settings.
    auto edit = [this, id](const std::function<void(PointColorAdjustment&)>& change) {
        AdvancedColorSettings s = current();
        auto found = std::find_if(s.pointColors.begin(), s.pointColors.end(),
                                  [&](const PointColorAdjustment& p) { return p.id == id; });
        if (found == s.pointColors.end()) return;
        change(*found);
        if (s.isValid()) write(s);
    };
    auto find = [this, id]() -> std::optional<PointColorAdjustment> {
        for (const PointColorAdjustment& p : current().pointColors)
            if (p.id == id) return p;
        return std::nullopt;
    };
    // Copies edit and find into the binding, since sliders call it long after this function has
    // returned. The fallback is in the field's stored unit, because percentBinding is wrapped
    // around the result.
    auto field = [edit, find](double PointColorAdjustment::*member, double fallback) {
        return ColorValueBinding{[find, member, fallback] {
                                     std::optional<PointColorAdjustment> p = find();
                                     return p ? (*p).*member : fallback;
                                 },
                                 [edit, member](double v) { edit([&](PointColorAdjustment& p) { p.*member = v; }); }};
    };

    auto* top = new QHBoxLayout;
    auto* use = new QCheckBox(QStringLiteral("사용"));
    use->setChecked(point.isEnabled);
    // Listens to clicked, which setChecked() doesn't emit, so the refresher below can update the
    // box without writing the value back to the settings.
    QObject::connect(use, &QCheckBox::clicked, use, [edit](bool on) { edit([&](PointColorAdjustment& p) { p.isEnabled = on; }); });
    bodyRefreshers_[S::point].push_back([use, find] {
        std::optional<PointColorAdjustment> p = find();
        use->setChecked(p ? p->isEnabled : true);
    });
    top->addWidget(use);
    top->addStretch(1);
    auto* remove = new StudioActionButton(QStringLiteral("삭제"));
    remove->setFontPoints(kTextPoints);
    QObject::connect(remove, &QPushButton::clicked, remove, [this, id] { deletePoint(id); });
    top->addWidget(remove);
    stack->addLayout(top);

    // Describes one slider. The limits are in the unit the slider shows, the fallback in the unit
    // the field stores: the range rows run to 100 % while their fallback is 0.3.
    struct Row {
        const char* title;
        double PointColorAdjustment::*member;
        double lower;
        double upper;
        const char* unit;
        bool percent;
        double fallback;
    };
    auto add = [&](const Row& r) {
        ColorValueBinding value = field(r.member, r.fallback);
        auto* slider = new ColorNumericSlider(store_, QString::fromUtf8(r.title), r.percent ? percentBinding(value) : value,
                                              r.lower, r.upper, QString::fromUtf8(r.unit), false, QString());
        bodyRefreshers_[S::point].push_back([slider] { slider->refresh(); });
        stack->addWidget(slider);
    };
    using P = PointColorAdjustment;
    for (const Row& r : {Row{"색조", &P::hue, -180, 180, "°", false, 0}, Row{"채도", &P::saturation, -100, 100, "%", true, 0},
                         Row{"명도", &P::luminance, -100, 100, "%", true, 0}})
        add(r);
    stack->addWidget(divider());
    // Unlike the adjustments above, these four describe how far the effect reaches from the
    // sampled colour, so their limits start at 0 and their fallbacks are not 0.
    for (const Row& r : {Row{"유사 색상 범위", &P::hueRange, 0, 180, "±°", false, 30},
                         Row{"채도 범위", &P::saturationRange, 0, 100, "±%", true, 0.3},
                         Row{"명도 범위", &P::luminanceRange, 0, 100, "±%", true, 0.3},
                         Row{"부드러움", &P::softness, 0, 100, "%", true, 0.5}})
        add(r);

    auto* range = new QCheckBox(QStringLiteral("범위 시각화"));
    range->setObjectName(QStringLiteral("rangePreview"));
    // Combines the panel's target with the point's id. The box is checked only when the store
    // previews exactly this pair, so a preview of another point or another target leaves it
    // unchecked.
    const PointRangePreview preview{target_, id};
    auto shown = [this, preview] { return *store_->pointRangePreview == std::optional(preview); };
    range->setChecked(shown());
    QObject::connect(range, &QCheckBox::clicked, range, [this, preview](bool on) {
        // Its observer refreshes the preview.
        store_->pointRangePreview = on ? std::optional(preview) : std::nullopt;
    });
    bodyRefreshers_[S::point].push_back([range, shown] { range->setChecked(shown()); });
    stack->addWidget(range);
    return editor;
}

// Returns a copy of the picked point, or of the first one if nothing is picked or the picked id no
// longer exists. The result is empty only when there are no points.
std::optional<PointColorAdjustment> AdvancedColorPanel::selectedPoint() const {
    const AdvancedColorSettings s = current();
    if (s.pointColors.empty()) return std::nullopt;
    for (const PointColorAdjustment& p : s.pointColors)
        if (pointID_ && p.id == *pointID_) return p;
    return s.pointColors.front();
}

// The editor's controls are tied to one point's id, so a new selection needs a rebuild. The range
// preview is cleared first, as it belonged to the point being left.
void AdvancedColorPanel::selectPoint(const Uuid& id) {
    closePendingEdit();
    pointID_ = id;
    store_->pointRangePreview = std::nullopt;  // its observer refreshes the preview
    if (sections_.count(S::point)) rebuildBody(S::point);
}

// Removes the point by id and leaves the first remaining one selected: deleting the second of
// three points shows the first.
void AdvancedColorPanel::deletePoint(const Uuid& id) {
    closePendingEdit();
    AdvancedColorSettings s = current();
    std::erase_if(s.pointColors, [&](const PointColorAdjustment& p) { return p.id == id; });
    write(s);
    store_->pointRangePreview = std::nullopt;
    // Comes after write(), because a project notification during the write may already have picked
    // a replacement. With the id cleared, selectedPoint() falls back to the first point either
    // way.
    pointID_.reset();
    // Brings pointIDs_ up to date even if write() caused no notification. If one did come, the ids
    // already match and this only refreshes, which is why the rebuild below is still needed.
    projectChanged();
    if (sections_.count(S::point)) rebuildBody(S::point);
}

// Decides the selection after the list changed. The search runs from the end, so the last new id
// wins: from A, B to A, B, C, D the selection becomes D. With nothing new, a vanished selection
// moves to the first point, or to none if the list is empty, and a mere reordering keeps it.
void AdvancedColorPanel::pointIDsChanged(const std::vector<Uuid>& before, const std::vector<Uuid>& after) {
    for (auto it = after.rbegin(); it != after.rend(); ++it)
        if (std::find(before.begin(), before.end(), *it) == before.end()) {
            pointID_ = *it;
            return;
        }
    if (pointID_ && std::find(after.begin(), after.end(), *pointID_) == after.end())
        pointID_ = after.empty() ? std::nullopt : std::optional<Uuid>(after.front());
}

// Rebuilds the point body only if the ids or their order changed. A slider drag changes values but
// not ids, so it ends in a plain refresh and the slider being dragged isn't replaced under the
// pointer.
void AdvancedColorPanel::projectChanged() {
    std::vector<Uuid> ids;
    for (const PointColorAdjustment& p : current().pointColors) ids.push_back(p.id);
    if (ids != pointIDs_) {
        pointIDsChanged(pointIDs_, ids);
        pointIDs_ = ids;
        if (sections_.count(S::point)) rebuildBody(S::point);
    }
    refresh();
}

// Runs over folded sections too, so they are already correct when opened. The callbacks must not
// rebuild a body, since that would change the lists this loop is walking through.
void AdvancedColorPanel::refresh() {
    for (auto& [section, refreshers] : bodyRefreshers_)
        for (const auto& refresher : refreshers) refresher();
    for (auto& [section, parts] : sections_) showSectionState(section);
}

bool AdvancedColorPanel::isOpen(S section) const { return open_.at(section); }

// Folding just shows or hides the body, so its widgets keep their state. The choice is stored even
// for a section this panel hasn't built.
void AdvancedColorPanel::setOpen(S section, bool open) {
    open_[section] = open;
    if (sections_.count(section)) showSectionState(section);
}

bool AdvancedColorPanel::isEnabled(S section) const { return enableFlag(current(), section); }

void AdvancedColorPanel::setSectionEnabled(S section, bool enabled) {
    AdvancedColorSettings s = current();
    setEnableFlag(s, section, enabled);
    write(s);
    // Updates the eye and the dimming at once, without relying on write() to cause a project
    // notification.
    refresh();
}

void AdvancedColorPanel::selectBand(HSLBand band) {
    band_ = band;
    // The chosen swatch, the label and the slider captions are fixed when the body is built, so
    // refreshing the values alone would leave them on the old band.
    if (sections_.count(S::mixer)) rebuildBody(S::mixer);
}

void AdvancedColorPanel::selectCurveChannel(const QString& channel) {
    curveChannel_ = channel;
    if (sections_.count(S::curves)) rebuildBody(S::curves);
}

void AdvancedColorPanel::selectGradingTone(const QString& tone) {
    gradingTone_ = tone;
    // The wheel's getter and setter are tied to one tone, so showing another needs a new wheel.
    if (sections_.count(S::grading)) rebuildBody(S::grading);
}

// Resets the values of one section and leaves its on/off switch alone. The perceptual settings
// become unset, which fillPerceptual() reads as the defaults.
void AdvancedColorPanel::resetSection(S section) {
    AdvancedColorSettings s = current();
    const AdvancedColorSettings neutral = AdvancedColorSettings::defaultSettings();
    switch (section) {
        case S::mixer: s.mixer = neutral.mixer; break;
        case S::curves: s.curves = neutral.curves; break;
        case S::grading: s.grading = neutral.grading; break;
        case S::perceptual: s.perceptual.reset(); break;
        case S::point: return;  // the point colours have no reset
    }
    write(s);
    refresh();
}

// Gives null for a section this panel never built, which happens when it is limited to a single
// one. Looking up with find() avoids creating an empty entry, which the count checks elsewhere
// would take for a built section.
QWidget* AdvancedColorPanel::body(S section) const {
    auto found = sections_.find(section);
    return found == sections_.end() ? nullptr : found->second.body;
}

}  // namespace kavri
