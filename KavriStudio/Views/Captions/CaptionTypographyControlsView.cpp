#include "CaptionTypographyControlsView.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Captions/CaptionRenderer.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Text/TextLines.hpp"

namespace kavri {

namespace {
constexpr const char* kSystemFontTitle = "시스템 글꼴";

QLabel* rowLabel(const QString& text, QWidget* parent) {
    return studioLabel(text, 13.5, QFont::Normal, StudioPalette::primaryText(), parent);
}

QColor qColor(const RGBColor& c) {
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
                            float(std::clamp(c.blue, 0.0, 1.0)));
}

void paintSwatch(QPushButton* button, const RGBColor& colour) {
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(255,255,255,0.35); "
                                         "border-radius: 4px; }")
                              .arg(qColor(colour).name()));
}
}  // namespace

CaptionTypography typographyOf(const CaptionStyle& style) { return style.typography.value_or(CaptionTypography{}); }

namespace {

// Reads and writes one field of a style's typography (a style without one reads the defaults).
template <class T>
std::function<T(const CaptionStyle&)> readTypography(T CaptionTypography::*field) {
    return [field](const CaptionStyle& style) { return typographyOf(style).*field; };
}

template <class T>
std::function<void(CaptionStyle&, T)> writeTypography(T CaptionTypography::*field) {
    return [field](CaptionStyle& style, T value) {
        CaptionTypography t = typographyOf(style);
        t.*field = value;
        style.typography = t;
    };
}

}  // namespace

CaptionTypographyControlsView::CaptionTypographyControlsView(std::shared_ptr<StudioStore> store, Getter get, Setter set,
                                                             bool forTextLayer, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), get_(std::move(get)), set_(std::move(set)), forTextLayer_(forTextLayer) {
    setObjectName(QStringLiteral("CaptionTypographyControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(section(QStringLiteral("글꼴"), true, [this](QWidget* box) {
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        auto* familyRow = new QHBoxLayout;
        familyRow->addWidget(rowLabel(QStringLiteral("서체"), box));
        auto* family = new QComboBox(box);
        family->setObjectName(QStringLiteral("fontFamily"));
        family->setAccessibleName(QStringLiteral("서체"));
        family->addItem(QString::fromUtf8(kSystemFontTitle), QString());
        for (const std::string& name : text::fontFamilies()) family->addItem(toQString(name), toQString(name));
        familyRow->addWidget(family, 1);
        layout->addLayout(familyRow);
        connect(family, &QComboBox::currentIndexChanged, this, [this, family](int index) {
            if (refreshing_ || index < 0) return;
            const std::string name = family->itemData(index).toString().toStdString();
            edit([&](CaptionStyle& s) {
                CaptionTypography t = typographyOf(s);
                t.fontFamily = Text(name);
                s.typography = t;
            }, false);
        });
        rows_.add([this, family] {
            const std::string name = typographyOf(get_()).fontFamily.str();
            int index = family->findData(toQString(name));
            if (index < 0 && !name.empty()) {
                family->addItem(toQString(name), toQString(name));
                index = family->count() - 1;
            }
            family->setCurrentIndex(std::max(index, 0));
        });

        auto* weightRow = new QHBoxLayout;
        weightRow->addWidget(rowLabel(QStringLiteral("굵기"), box));
        auto* weight = new QComboBox(box);
        weight->setObjectName(QStringLiteral("fontWeight"));
        weight->setAccessibleName(QStringLiteral("굵기"));
        const std::pair<const char*, CaptionTypographyWeight> weights[] = {
            {"보통", CaptionTypographyWeight::regular}, {"중간", CaptionTypographyWeight::medium},
            {"약간 굵게", CaptionTypographyWeight::semibold}, {"굵게", CaptionTypographyWeight::bold},
            {"아주 굵게", CaptionTypographyWeight::heavy}};
        for (const auto& [title, value] : weights) weight->addItem(QString::fromUtf8(title), int(value));
        weightRow->addWidget(weight, 1);
        auto* italic = new QCheckBox(QStringLiteral("기울임"), box);
        italic->setObjectName(QStringLiteral("italic"));
        weightRow->addWidget(italic);
        layout->addLayout(weightRow);
        connect(weight, &QComboBox::currentIndexChanged, this, [this, weight](int index) {
            if (refreshing_ || index < 0) return;
            const auto value = CaptionTypographyWeight(weight->itemData(index).toInt());
            edit([&](CaptionStyle& s) {
                CaptionTypography t = typographyOf(s);
                t.weight = value;
                s.typography = t;
            }, false);
        });
        connect(italic, &QCheckBox::toggled, this, [this](bool on) {
            if (refreshing_) return;
            edit([&](CaptionStyle& s) {
                CaptionTypography t = typographyOf(s);
                t.italic = on;
                s.typography = t;
            }, false);
        });
        rows_.add([this, weight, italic] {
            const CaptionTypography t = typographyOf(get_());
            weight->setCurrentIndex(std::max(weight->findData(int(t.weight)), 0));
            italic->setChecked(t.italic);
        });

        layout->addWidget(sliderRow(QStringLiteral("크기"), 12, forTextLayer_ ? 720 : 180, QStringLiteral("pt"),
                                    [](const CaptionStyle& s) { return s.size; },
                                    [](CaptionStyle& s, double v) { s.size = v; }));
        layout->addWidget(sliderRow(QStringLiteral("자간"), -20, 100, QString(),
                                    readTypography(&CaptionTypography::tracking),
                                    writeTypography(&CaptionTypography::tracking)));
        layout->addWidget(sliderRow(QStringLiteral("줄 간격"), 0.8, 3, QStringLiteral("배"),
                                    readTypography(&CaptionTypography::lineSpacing),
                                    writeTypography(&CaptionTypography::lineSpacing)));
        layout->addWidget(colourRow(QStringLiteral("글자 색"), [](const CaptionTypography& t) { return t.fill; },
                                    [](CaptionTypography& t, RGBColor c) { t.fill = c; }));
        layout->addWidget(sliderRow(QStringLiteral("글자 불투명도"), 0, 1, QString(),
                                    readTypography(&CaptionTypography::fillOpacity),
                                    writeTypography(&CaptionTypography::fillOpacity)));
    }));

    column->addWidget(section(QStringLiteral("외곽선"), false, [this](QWidget* box) {
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        layout->addWidget(checkRow(QStringLiteral("외곽선 사용"), readTypography(&CaptionTypography::strokeEnabled),
                                    writeTypography(&CaptionTypography::strokeEnabled)));
        layout->addWidget(sliderRow(QStringLiteral("두께"), 0, 20, QStringLiteral("%"),
                                    readTypography(&CaptionTypography::strokeWidth),
                                    writeTypography(&CaptionTypography::strokeWidth)));
        layout->addWidget(colourRow(QStringLiteral("외곽선 색"), [](const CaptionTypography& t) { return t.stroke; },
                                    [](CaptionTypography& t, RGBColor c) { t.stroke = c; }));
        layout->addWidget(sliderRow(QStringLiteral("외곽선 불투명도"), 0, 1, QString(),
                                    readTypography(&CaptionTypography::strokeOpacity),
                                    writeTypography(&CaptionTypography::strokeOpacity)));
    }));

    column->addWidget(section(QStringLiteral("그림자"), false, [this](QWidget* box) {
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        layout->addWidget(checkRow(QStringLiteral("그림자 사용"), readTypography(&CaptionTypography::shadowEnabled),
                                    writeTypography(&CaptionTypography::shadowEnabled)));
        layout->addWidget(colourRow(QStringLiteral("그림자 색"), [](const CaptionTypography& t) { return t.shadow; },
                                    [](CaptionTypography& t, RGBColor c) { t.shadow = c; }));
        const struct {
            const char* label;
            double lower, upper;
            double CaptionTypography::*field;
        } sliders[] = {{"그림자 불투명도", 0, 1, &CaptionTypography::shadowOpacity},
                       {"가로 거리", -100, 100, &CaptionTypography::shadowX},
                       {"세로 거리", -100, 100, &CaptionTypography::shadowY},
                       {"흐림", 0, 100, &CaptionTypography::shadowBlur}};
        for (const auto& s : sliders) {
            layout->addWidget(sliderRow(QString::fromUtf8(s.label), s.lower, s.upper, QString(),
                                        readTypography(s.field), writeTypography(s.field)));
        }
    }));

    column->addWidget(section(QStringLiteral("배경"), false, [this](QWidget* box) {
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        layout->addWidget(checkRow(QStringLiteral("줄 배경 상자"), [](const CaptionStyle& s) { return s.background; },
                                   [](CaptionStyle& s, bool on) { s.background = on; }));
        layout->addWidget(colourRow(QStringLiteral("배경 색"), [](const CaptionTypography& t) { return t.backgroundColor; },
                                    [](CaptionTypography& t, RGBColor c) { t.backgroundColor = c; }));
        const struct {
            const char* label;
            double lower, upper;
            double CaptionTypography::*field;
        } sliders[] = {{"배경 불투명도", 0, 1, &CaptionTypography::backgroundOpacity},
                       {"여백", 0, 100, &CaptionTypography::backgroundPadding},
                       {"모서리", 0, 100, &CaptionTypography::backgroundRadius}};
        for (const auto& s : sliders) {
            layout->addWidget(sliderRow(QString::fromUtf8(s.label), s.lower, s.upper, QString(),
                                        readTypography(s.field), writeTypography(s.field)));
        }
    }));

    column->addWidget(section(QStringLiteral("위치"), true, [this](QWidget* box) {
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        auto* alignRow = new QHBoxLayout;
        alignRow->setSpacing(4);
        alignRow->addWidget(rowLabel(QStringLiteral("정렬"), box));
        alignRow->addStretch(1);
        auto* group = new QButtonGroup(box);
        group->setExclusive(true);
        const std::pair<const char*, const char*> alignments[] = {{"왼쪽", "left"}, {"가운데", "center"}, {"오른쪽", "right"}};
        for (const auto& [title, value] : alignments) {
            auto* button = new QToolButton(box);
            button->setText(QString::fromUtf8(title));
            button->setObjectName(QStringLiteral("align-") + QString::fromUtf8(value));
            button->setAccessibleName(QStringLiteral("정렬 ") + QString::fromUtf8(title));
            button->setCheckable(true);
            button->setFont(studioFont(12.5));
            group->addButton(button);
            alignRow->addWidget(button);
            const std::string v = value;
            connect(button, &QToolButton::clicked, this, [this, v] {
                if (refreshing_) return;
                edit([&](CaptionStyle& s) { s.alignment = Text(v); }, false);
            });
            rows_.add([this, button, v] { button->setChecked(get_().alignment.str() == v); });
        }
        layout->addLayout(alignRow);
        layout->addWidget(checkRow(QStringLiteral("가로 위치 지정"), [](const CaptionStyle& s) { return s.positionX.has_value(); },
                                   [](CaptionStyle& s, bool on) {
                                       if (on && !s.positionX) s.positionX = 0.5;
                                       if (!on) s.positionX.reset();
                                   }));
        layout->addWidget(sliderRow(QStringLiteral("가로 위치"), 0, 1, QString(),
                                    [](const CaptionStyle& s) { return s.positionX.value_or(0.5); },
                                    [](CaptionStyle& s, double v) { s.positionX = v; }));
        layout->addWidget(sliderRow(QStringLiteral("높이"), 0, forTextLayer_ ? 1.0 : 0.8, QString(),
                                    [](const CaptionStyle& s) { return s.bottom; },
                                    [](CaptionStyle& s, double v) { s.bottom = v; }));
    }));
    refresh();
}

void CaptionTypographyControlsView::refresh() {
    refreshing_ = true;
    rows_.refresh();
    refreshing_ = false;
}

void CaptionTypographyControlsView::edit(const std::function<void(CaptionStyle&)>& change, bool fromSlider) {
    CaptionStyle style = get_();
    change(style);
    set_(style, fromSlider);
    refresh();
}

QWidget* CaptionTypographyControlsView::section(const QString& title, bool open, const std::function<void(QWidget*)>& fill) {
    auto* box = new QWidget(this);
    box->setObjectName(title);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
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
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    fill(body);
    body->setVisible(open);
    column->addWidget(body);
    connect(header, &QToolButton::toggled, body, [header, body](bool shown) {
        body->setVisible(shown);
        header->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    });
    return box;
}

QWidget* CaptionTypographyControlsView::sliderRow(const QString& label, double lower, double upper, const QString& unit,
                                                  std::function<double(const CaptionStyle&)> read,
                                                  std::function<void(CaptionStyle&, double)> write) {
    return rows_.sliderBlock(
        store_, label, lower, upper, unit, [this, read] { return read(get_()); },
        [this, write](double v) { edit([&](CaptionStyle& s) { write(s, v); }, true); }, {});
}

QWidget* CaptionTypographyControlsView::colourRow(const QString& label, std::function<RGBColor(const CaptionTypography&)> read,
                                                  std::function<void(CaptionTypography&, RGBColor)> write) {
    auto* row = new QWidget;
    row->setObjectName(label);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(rowLabel(label, row));
    line->addStretch(1);
    auto* swatch = new QPushButton(row);
    swatch->setAccessibleName(label);
    swatch->setFixedSize(44, 20);
    line->addWidget(swatch);
    connect(swatch, &QPushButton::clicked, this, [this, read, write, label] {
        const QColor chosen = QColorDialog::getColor(qColor(read(typographyOf(get_()))), this, label);
        if (!chosen.isValid()) return;
        const RGBColor colour{chosen.redF(), chosen.greenF(), chosen.blueF()};
        edit([&](CaptionStyle& s) {
            CaptionTypography t = typographyOf(s);
            write(t, colour);
            s.typography = t;
        }, false);
    });
    rows_.add([this, swatch, read] { paintSwatch(swatch, read(typographyOf(get_()))); });
    return row;
}

QWidget* CaptionTypographyControlsView::checkRow(const QString& label, std::function<bool(const CaptionStyle&)> read,
                                                 std::function<void(CaptionStyle&, bool)> write) {
    auto* check = new QCheckBox(label);
    check->setObjectName(label);
    check->setFont(studioFont(13.5));
    connect(check, &QCheckBox::toggled, this, [this, write](bool on) {
        if (refreshing_) return;
        edit([&](CaptionStyle& s) { write(s, on); }, false);
    });
    rows_.add([this, check, read] { check->setChecked(read(get_())); });
    return check;
}

}  // namespace kavri
