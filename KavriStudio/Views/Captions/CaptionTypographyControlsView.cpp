/*
 * Builds the inspector controls for a caption style and keeps them in step with it. The style
 * itself is not stored here: get_ reads it and set_ writes it. A user's change goes through
 * edit(), which reads the style, alters it, hands it back and refreshes. While the rows are built,
 * each adds a function to rows_ that copies the style into its widgets, and refresh() runs them
 * all with refreshing_ set, so signals caused by that copying are not taken for edits.
 */
#include "CaptionTypographyControlsView.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "Captions/CaptionTypographyFields.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"
#include "Views/InspectorRows/StoreContinuousSliderView.hpp"

namespace kavri {

namespace {
constexpr const char* kSystemFontTitle = "시스템";
constexpr const char* kUnavailableFontNotice = "사용할 수 없는 글꼴 · 시스템 대체";

QLabel* rowLabel(const QString& text, QWidget* parent) {
    return studioLabel(text, 13, QFont::Normal, StudioPalette::primaryText(), parent);
}

// QColor::fromRgbF() gives an invalid colour for parts outside 0 to 1, so each part is clamped
// first.
QColor qColor(const RGBColor& c, double opacity) {
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
                            float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(opacity, 0.0, 1.0)));
}

QFont digitFont() {
    QFont font = studioFont(12.5);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// Rounds to whole percent, so 0.456 reads 46%.
QString percentText(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", fraction * 100);
    return QString::fromUtf8(text);
}

// Writes one typography field through a member pointer. The whole block is copied, changed and
// stored back, so the first edit of a style without typography also stores the defaults of the
// other fields. T is deduced from the pointer and from the value, so both must have exactly the
// same type; callers convert, as with Text(name).
template <class T>
void setTypography(CaptionStyle& style, T CaptionTypography::*field, T value) {
    CaptionTypography t = typographyOf(style);
    t.*field = value;
    style.typography = t;
}
}  // namespace

// Returns a copy, with default values when the style has no typography. Changing the copy does not
// touch the style; it has to be assigned back.
CaptionTypography typographyOf(const CaptionStyle& style) { return style.typography.value_or(CaptionTypography{}); }

CaptionTypographyControlsView::CaptionTypographyControlsView(std::shared_ptr<StudioStore> store, Getter get, Setter set,
                                                             bool forTextLayer, std::function<void(bool)> editingChanged,
                                                             QWidget* parent)
    : QWidget(parent), store_(std::move(store)), get_(std::move(get)), set_(std::move(set)), forTextLayer_(forTextLayer),
      editingChanged_(std::move(editingChanged)) {
    setObjectName(QStringLiteral("CaptionTypographyControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    using T = CaptionTypography;

    column->addWidget(section(QStringLiteral("글꼴"), true, [this](QWidget* box) {
        // The cast relies on section() giving the body a QVBoxLayout before it calls this
        // function.
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        auto* search = new QLineEdit(box);
        search->setObjectName(QStringLiteral("글꼴 검색"));
        search->setPlaceholderText(QStringLiteral("글꼴 검색"));
        search->setAccessibleName(QStringLiteral("글꼴 검색"));
        search->setClearButtonEnabled(true);
        search->setFont(studioFont(12.5));
        fontSearch_ = search;
        layout->addWidget(search);
        // A search changes the list and not the style, so it calls fillFontFamilies() directly
        // instead of edit().
        connect(search, &QLineEdit::textChanged, this, [this] { fillFontFamilies(); });

        auto* familyRow = new QHBoxLayout;
        familyRow->setSpacing(8);
        QLabel* familyLabel = rowLabel(QStringLiteral("글꼴"), box);
        familyLabel->setFixedWidth(60);
        familyRow->addWidget(familyLabel);
        auto* family = new QComboBox(box);
        family->setObjectName(QStringLiteral("글꼴"));
        family->setAccessibleName(QStringLiteral("글꼴"));
        family->setFont(studioFont(12.5));
        family->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        family->setMinimumContentsLength(8);
        family_ = family;
        familyRow->addWidget(family, 1);
        layout->addLayout(familyRow);
        connect(family, &QComboBox::activated, this, [this, family](int index) {
            if (refreshing_ || index < 0) return;
            // The name comes from the item's data, since the visible title of the first entry is a
            // label and not a family name.
            const std::string name = family->itemData(index).toString().toStdString();
            // Capturing by reference is fine because edit() runs the function before it returns.
            edit([&](CaptionStyle& s) { setTypography(s, &CaptionTypography::fontFamily, Text(name)); }, false);
        });
        QLabel* notice = studioLabel(QString::fromUtf8(kUnavailableFontNotice), 11.5, QFont::Normal,
                                     StudioPalette::secondaryText(), box);
        notice->setObjectName(QStringLiteral("unavailableFont"));
        unavailable_ = notice;
        layout->addWidget(notice);
        rows_.add([this] { fillFontFamilies(); });

        auto* weightRow = new QHBoxLayout;
        weightRow->setSpacing(8);
        QLabel* weightLabel = rowLabel(QStringLiteral("굵기"), box);
        weightLabel->setFixedWidth(60);
        weightRow->addWidget(weightLabel);
        auto* weight = new QComboBox(box);
        weight->setObjectName(QStringLiteral("굵기"));
        weight->setAccessibleName(QStringLiteral("굵기"));
        weight->setFont(studioFont(12.5));
        const std::pair<const char*, CaptionTypographyWeight> weights[] = {
            {"보통", CaptionTypographyWeight::regular}, {"중간", CaptionTypographyWeight::medium},
            {"약간 굵게", CaptionTypographyWeight::semibold}, {"굵게", CaptionTypographyWeight::bold},
            {"아주 굵게", CaptionTypographyWeight::heavy}};
        // The enum value travels as an int in the item data, and both the handler and the refresh
        // go by it, so the order of the entries can change freely.
        for (const auto& [title, value] : weights) weight->addItem(QString::fromUtf8(title), int(value));
        weightRow->addWidget(weight, 1);
        auto* italic = new QCheckBox(QStringLiteral("기울임"), box);
        italic->setObjectName(QStringLiteral("기울임"));
        italic->setFont(studioFont(12.5));
        weightRow->addWidget(italic);
        layout->addLayout(weightRow);
        connect(weight, &QComboBox::activated, this, [this, weight](int index) {
            if (refreshing_ || index < 0) return;
            const auto value = CaptionTypographyWeight(weight->itemData(index).toInt());
            edit([&](CaptionStyle& s) { setTypography(s, &CaptionTypography::weight, value); }, false);
        });
        connect(italic, &QCheckBox::toggled, this, [this](bool on) {
            // toggled also fires when refresh() sets the box from code; without this test, showing
            // a style would write it back.
            if (refreshing_) return;
            edit([&](CaptionStyle& s) { setTypography(s, &CaptionTypography::italic, on); }, false);
        });
        rows_.add([this, weight, italic] {
            const CaptionTypography t = typographyOf(get_());
            // A weight that is not in the list shows the first entry; the style keeps its value
            // until the user picks one.
            weight->setCurrentIndex(std::max(weight->findData(int(t.weight)), 0));
            italic->setChecked(t.italic);
        });
        // The Korean labels are also the keys by which sliderRow() finds the fields, so changing
        // one here means changing it in the field table too.
        for (const char* label : {"크기", "자간", "행간"}) layout->addWidget(sliderRow(QString::fromUtf8(label)));
        layout->addWidget(colourRow(&T::fill, &T::fillOpacity));
    }));

    column->addWidget(section(QStringLiteral("외곽선"), false, [this](QWidget* box) {
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        layout->addWidget(toggle(QStringLiteral("외곽선"), [](const CaptionStyle& s) { return typographyOf(s).strokeEnabled; },
                                 [](CaptionStyle& s, bool on) { setTypography(s, &CaptionTypography::strokeEnabled, on); }));
        layout->addWidget(colourRow(&T::stroke, &T::strokeOpacity));
        layout->addWidget(sliderRow(QStringLiteral("두께")));
    }));

    column->addWidget(section(QStringLiteral("그림자"), false, [this](QWidget* box) {
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        layout->addWidget(toggle(QStringLiteral("그림자"), [](const CaptionStyle& s) { return typographyOf(s).shadowEnabled; },
                                 [](CaptionStyle& s, bool on) { setTypography(s, &CaptionTypography::shadowEnabled, on); }));
        layout->addWidget(colourRow(&T::shadow, &T::shadowOpacity));
        for (const char* label : {"가로", "세로", "흐림"}) layout->addWidget(sliderRow(QString::fromUtf8(label)));
    }));

    column->addWidget(section(QStringLiteral("배경"), false, [this](QWidget* box) {
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        // The background switch is a field of the style itself, so unlike the outline and shadow
        // switches it is written without setTypography().
        layout->addWidget(toggle(QStringLiteral("배경"), [](const CaptionStyle& s) { return s.background; },
                                 [](CaptionStyle& s, bool on) { s.background = on; }));
        layout->addWidget(colourRow(&T::backgroundColor, &T::backgroundOpacity));
        for (const char* label : {"불투명도", "여백", "모서리"}) layout->addWidget(sliderRow(QString::fromUtf8(label)));
    }));

    column->addWidget(InspectorRows::divider());

    auto* alignRow = new QHBoxLayout;
    alignRow->setSpacing(0);
    QLabel* alignLabel = rowLabel(QStringLiteral("정렬"), this);
    alignLabel->setFixedWidth(60);
    alignRow->addWidget(alignLabel);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const std::pair<const char*, const char*> alignments[] = {{"왼쪽", "left"}, {"가운데", "center"}, {"오른쪽", "right"}};
    for (const auto& [title, value] : alignments) {
        auto* button = new QToolButton(this);
        button->setText(QString::fromUtf8(title));
        button->setObjectName(QStringLiteral("align-") + QString::fromUtf8(value));
        button->setAccessibleName(QStringLiteral("정렬 ") + QString::fromUtf8(title));
        button->setCheckable(true);
        button->setFont(studioFont(12.5));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setStyleSheet(QStringLiteral("QToolButton:checked { background: rgba(122, 163, 204, 0.38); "
                                             "border: 1px solid rgba(122, 163, 204, 0.8); border-radius: 4px; }"));
        group->addButton(button);
        alignRow->addWidget(button, 1);
        // Each handler keeps its own copy of the value, because the buttons outlive this loop.
        const std::string v = value;
        connect(button, &QToolButton::clicked, this, [this, v] {
            if (refreshing_) return;
            edit([&](CaptionStyle& s) { s.alignment = Text(v); }, false);
        });
        // In an exclusive group Qt ignores unchecking the button that is checked. The mark moves
        // when the matching button is checked, which releases the old one, so the order of these
        // refreshes does not matter.
        rows_.add([this, button, v] { button->setChecked(get_().alignment.str() == v); });
    }
    column->addLayout(alignRow);
    column->addWidget(sliderRow(QStringLiteral("가로 위치")));
    column->addWidget(sliderRow(QStringLiteral("높이")));
    // The rows have only been registered so far; this first pass gives them the style's values.
    refresh();
}

// Splits a picked colour into the two fields the style keeps: red at alpha 128 becomes colour {1,
// 0, 0} and opacity 128/255, about 0.5. An invalid colour returns the style as it was. Being free
// of widgets, it needs no dialog to be used.
CaptionStyle CaptionTypographyControlsView::withPickedColour(const CaptionStyle& style, RGBColor CaptionTypography::*colour,
                                                             double CaptionTypography::*opacity, const QColor& picked) {
    if (!picked.isValid()) return style;
    // The dialog may hand back a colour in another model, such as HSV; it is converted before its
    // red, green and blue are read.
    const QColor srgb = picked.toRgb();
    CaptionStyle changed = style;
    CaptionTypography t = typographyOf(style);
    t.*colour = {srgb.redF(), srgb.greenF(), srgb.blueF()};
    t.*opacity = srgb.alphaF();
    changed.typography = t;
    return changed;
}

void CaptionTypographyControlsView::fillFontFamilies() {
    if (!family_) return;
    // Runs both inside refresh(), with the flag already set, and directly from a search, with it
    // clear. Putting the former value back keeps refresh() protected for the rows that follow.
    const bool wasRefreshing = refreshing_;
    refreshing_ = true;
    const std::string current = typographyOf(get_()).fontFamily.str();
    const std::string search = fontSearch_ ? fontSearch_->text().toStdString() : std::string();
    // Set before the early return below, so the notice is brought up to date even when the list is
    // left alone.
    if (unavailable_) unavailable_->setVisible(isFontFamilyUnavailable(current));
    // Refilling on every redraw would close an open list; only a new search or family changes it.
    if (listedFamilies_ && *listedFamilies_ == std::pair(search, current)) {
        refreshing_ = wasRefreshing;
        return;
    }
    // Search text and family together form the key of the list now shown; it is unset before the
    // first fill, so that one is done in full.
    listedFamilies_ = std::pair(search, current);
    family_->clear();
    family_->addItem(QString::fromUtf8(kSystemFontTitle), QString());
    for (const std::string& name : filteredFontFamilies(sortedFontFamilies(), search, current))
        family_->addItem(toQString(name), toQString(name));
    // A family that is not in the list selects entry 0, the system font; the style itself is not
    // changed by this.
    family_->setCurrentIndex(std::max(family_->findData(toQString(current)), 0));
    refreshing_ = wasRefreshing;
}

// Copies the style into every registered row. The flag is cleared at the end without regard to its
// former value, so a row must not call refresh() itself.
void CaptionTypographyControlsView::refresh() {
    refreshing_ = true;
    rows_.refresh();
    refreshing_ = false;
}

// The one way from a control to the style. It starts from a fresh get_(), so a change made
// elsewhere since the last refresh is kept, and it tells the owner whether a slider is the source.
void CaptionTypographyControlsView::edit(const std::function<void(CaptionStyle&)>& change, bool fromSlider) {
    CaptionStyle style = get_();
    change(style);
    set_(style, fromSlider);
    // Reads the style back after the owner has taken it, so the controls show what was actually
    // stored, and related rows follow.
    refresh();
}

// Makes a collapsible group. The body and its layout exist before fill runs, and a closed section
// is filled too, so its rows are registered and refreshed while hidden.
QWidget* CaptionTypographyControlsView::section(const QString& title, bool open, const std::function<void(QWidget*)>& fill) {
    auto* box = new QWidget(this);
    box->setObjectName(title);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QToolButton(box);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setText(title);
    header->setAccessibleName(title);
    header->setCheckable(true);
    header->setChecked(open);
    header->setAutoRaise(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    header->setFont(studioFont(13.5, QFont::DemiBold));
    column->addWidget(header);
    auto* body = new QWidget(box);
    body->setObjectName(QStringLiteral("sectionBody"));
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 8, 0, 0);
    inner->setSpacing(10);
    fill(body);
    body->setVisible(open);
    column->addWidget(body);
    // Connected after the header got its first state, so setting that state does not run it; body
    // as context ends the connection when the body is destroyed.
    connect(header, &QToolButton::toggled, body, [header, body](bool shown) {
        body->setVisible(shown);
        header->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    });
    return box;
}

// Builds a slider and a number box for one field. The label picks the field out of the table for
// captions or text layers, and the field supplies range, unit, reading and writing.
QWidget* CaptionTypographyControlsView::sliderRow(const QString& label) {
    const CaptionStyleField field = captionStyleField(captionStyleFields(forTextLayer_), label.toStdString());
    auto* row = new QWidget(this);
    row->setObjectName(label);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel* title = rowLabel(label, row);
    title->setFixedWidth(60);
    line->addWidget(title);
    auto* slider = new StoreContinuousSliderView(store_, field.lower, field.upper, row);
    slider->setAccessibleName(label);
    line->addWidget(slider, 1);
    auto* number = new StudioNumberField(2, row);
    number->setObjectName(label);
    number->setAccessibleName(label);
    number->setFixedWidth(56);
    number->setAlignment(Qt::AlignCenter);
    number->setFont(digitFont());
    line->addWidget(number);
    if (!field.unit.empty()) {
        QLabel* unit = studioLabel(toQString(field.unit), 12, QFont::Normal, StudioPalette::secondaryText(), row);
        unit->setFixedWidth(14);
        line->addWidget(unit);
    } else {
        // Stands in for the missing unit, 8 of spacing plus 14 of width, so sliders with and
        // without a unit line up.
        line->addSpacing(22);
    }
    // The field is captured by value because the handlers outlive this call. The slider passes
    // true and the number box false, which lets the owner tell a drag from a single typed change.
    slider->onValue = [this, field](double v) { edit([&](CaptionStyle& s) { field.write(s, v); }, true); };
    // Forwards the start and end of a drag; the style values themselves travel through onValue.
    slider->onEditingChanged = [this](bool dragging) {
        if (editingChanged_) editingChanged_(dragging);
    };
    number->onCommit = [this, field](double v) { edit([&](CaptionStyle& s) { field.write(s, v); }, false); };
    rows_.add([this, field, slider, number] {
        // Both widgets get the same value from the field, so a change made in one shows in the
        // other after edit() refreshes.
        const double shown = field.shown(get_());
        slider->setValue(shown);
        number->setValue(shown);
    });
    return row;
}

// Builds a swatch and a percentage for one pair of colour and opacity fields; the member pointers
// let fill, outline, shadow and background share this code.
QWidget* CaptionTypographyControlsView::colourRow(RGBColor CaptionTypography::*colour, double CaptionTypography::*opacity) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("색상"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel* title = rowLabel(QStringLiteral("색상"), row);
    title->setFixedWidth(60);
    line->addWidget(title);
    auto* swatch = new QPushButton(row);
    swatch->setObjectName(QStringLiteral("색상"));
    swatch->setAccessibleName(QStringLiteral("색상"));
    swatch->setFixedSize(44, 20);
    line->addWidget(swatch);
    line->addStretch(1);
    QLabel* percent = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), row);
    percent->setObjectName(QStringLiteral("opacity"));
    percent->setFont(digitFont());
    line->addWidget(percent);
    connect(swatch, &QPushButton::clicked, this, [this, colour, opacity] {
        const CaptionTypography t = typographyOf(get_());
        const QColor chosen = QColorDialog::getColor(qColor(t.*colour, t.*opacity), this, QStringLiteral("색상"),
                                                     QColorDialog::ShowAlphaChannel);
        // A cancelled dialog gives an invalid colour, and then not even an unchanged style is
        // written.
        if (!chosen.isValid()) return;
        // edit() reads the style again after the dialog closes, so it changes just this colour and
        // its opacity, whatever else was altered while the dialog was open.
        edit([&](CaptionStyle& s) { s = withPickedColour(s, colour, opacity, chosen); }, false);
    });
    rows_.add([this, swatch, percent, colour, opacity] {
        const CaptionTypography t = typographyOf(get_());
        // The swatch is painted fully opaque so that a faint colour stays recognisable; the
        // opacity is given by the number beside it.
        swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(255,255,255,0.35); "
                                             "border-radius: 4px; }")
                                  .arg(qColor(t.*colour, 1).name()));
        percent->setText(percentText(t.*opacity));
    });
    return row;
}

// Builds a check box from a pair of functions, so it serves fields of the typography and of the
// style alike. Both functions are copied into the handlers, which live as long as the box.
QWidget* CaptionTypographyControlsView::toggle(const QString& label, std::function<bool(const CaptionStyle&)> read,
                                               std::function<void(CaptionStyle&, bool)> write) {
    auto* check = new QCheckBox(label, this);
    check->setObjectName(label);
    check->setFont(studioFont(13));
    connect(check, &QCheckBox::toggled, this, [this, write](bool on) {
        if (refreshing_) return;
        edit([&](CaptionStyle& s) { write(s, on); }, false);
    });
    rows_.add([this, check, read] { check->setChecked(read(get_())); });
    return check;
}

}  // namespace kavri
