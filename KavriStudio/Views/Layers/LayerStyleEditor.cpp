/*
 * Edits the styles of one layer in a window-modal sheet: a list of sections with on/off switches
 * on the left, the controls of the selected section on the right. The widgets only display values;
 * the stored styles are the truth. A control's change goes through updateStyles to the store, and
 * refresh then reads the styles back into the widgets. buildPane remakes the right side for
 * section_, records the styles it used in builtFrom_ and fills refreshers_ with one callback per
 * control that shows a value. refresh runs those callbacks, or calls buildPane again when
 * builtFrom_ no longer fits the stored styles.
 */
#include "LayerStyleEditor.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Views/Color/ColorWheelEditor.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/ListLookup.hpp"
#include "Store/PhotoLayerEdits.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

using Section = LayerStyleEditor::Section;

QFrame* divider(QWidget* parent, bool vertical = false) {
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,28);"));
    return line;
}

// Maps any stored number to a displayable component: values are clamped to 0..1 and a NaN or
// infinite one counts as 0, so 1.4 gives 1 and infinity gives 0.
QColor qColorOf(const RGBColor& c) {
    auto unit = [](double v) { return float(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(c.red), unit(c.green), unit(c.blue));
}

// Prepares a picked component for storing. NaN needs its own test because std::clamp would hand it
// back unchanged. Unlike in qColorOf, positive infinity becomes 1 here.
double unitComponent(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// The Bool field of the style that a section's switch shows.
bool* switchOf(ImageLayerStyles& s, Section section) {
    switch (section) {
    // Blending has no switch. The constructor makes no check box for it and refresh skips its
    // empty entry, so neither dereferences this null. The other results point into the styles
    // passed in and are valid only as long as that object is.
    case Section::blending: return nullptr;
    case Section::stroke: return &s.stroke.isEnabled;
    case Section::dropShadow: return &s.dropShadow.isEnabled;
    case Section::innerShadow: return &s.innerShadow.isEnabled;
    case Section::outerGlow: return &s.outerGlow.isEnabled;
    case Section::innerGlow: return &s.innerGlow.isEnabled;
    case Section::color: return &s.colorOverlay.isEnabled;
    case Section::gradient: return &s.gradientOverlay.isEnabled;
    }
    return nullptr;
}

}  // namespace

// The text is both the visible label and the key sectionNamed searches by, so two sections must
// not share a title. The literals are read as UTF-8, which is why callers convert them with
// QString::fromUtf8.
const char* LayerStyleEditor::title(Section section) {
    switch (section) {
    case Section::blending: return "혼합";
    case Section::stroke: return "획";
    case Section::dropShadow: return "그림자";
    case Section::innerShadow: return "내부 그림자";
    case Section::outerGlow: return "외부 광선";
    case Section::innerGlow: return "내부 광선";
    case Section::color: return "색상 오버레이";
    case Section::gradient: return "그레이디언트 오버레이";
    }
    return "";
}

// Compares the whole title exactly, so a part of one or a different spelling gives nullopt.
std::optional<Section> LayerStyleEditor::sectionNamed(std::string_view name) {
    for (Section s : kSections)
        if (name == title(s)) return s;
    return std::nullopt;
}

// Opens the sheet without blocking and returns it, or null when there is no window or a
// window-modal dialog is already visible under it.
LayerStyleEditor* LayerStyleEditor::present(std::shared_ptr<StudioStore> store, const Uuid& layerID, QWidget* window) {
    if (!window) return nullptr;
    // findChildren searches recursively, so a sheet owned by a nested widget of the window counts
    // too. Hidden dialogs and those that are not window-modal don't stand in the way.
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return nullptr;
    // Read before the call below because that call moves the store pointer away, and the order in
    // which arguments are evaluated is not fixed.
    const Uuid session = store->session;
    auto* sheet = new LayerStyleEditor(std::move(store), layerID, session, window);
    // The sheet deletes itself once closed, so a caller must not keep the returned pointer beyond
    // that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

// The session is fixed when the sheet opens and goes along with each later update and reset. The
// order at the end matters: buildPane needs scroll_ and sets builtFrom_, which refresh then
// compares with.
LayerStyleEditor::LayerStyleEditor(std::shared_ptr<StudioStore> store, const Uuid& layerID, const Uuid& session, QWidget* parent)
    : QDialog(parent), store_(std::move(store)), layerID_(layerID), session_(session) {
    setWindowTitle(QStringLiteral("레이어 스타일"));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("layerStyleEditor"));
    resize(640, 520);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, StudioPalette::background());
    dark.setColor(QPalette::WindowText, StudioPalette::primaryText());
    dark.setColor(QPalette::Text, StudioPalette::primaryText());
    dark.setColor(QPalette::ButtonText, StudioPalette::primaryText());
    setPalette(dark);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(10);
    header->addWidget(studioLabel(QStringLiteral("레이어 스타일"), 14, QFont::DemiBold, StudioPalette::primaryText(), this));
    layerName_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    layerName_->setObjectName(QStringLiteral("layerName"));
    header->addWidget(layerName_);
    header->addStretch(1);
    preview_ = new QCheckBox(QStringLiteral("미리보기"), this);
    preview_->setObjectName(QStringLiteral("preview"));
    // clicked fires on user action only, not on the setChecked in refresh, so showing a value
    // never writes it back. The preview box changes isEnabled in the layer's styles themselves; it
    // is not a view setting of this sheet.
    connect(preview_, &QCheckBox::clicked, this, [this](bool on) { updateStyles([on](ImageLayerStyles& s) { s.isEnabled = on; }); });
    header->addWidget(preview_);
    column->addLayout(header);
    column->addWidget(divider(this));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* list = new QVBoxLayout;
    list->setContentsMargins(8, 8, 8, 8);
    list->setSpacing(2);
    // Each pass adds one entry to switches_, buttons_ and sectionRows_, so an index into kSections
    // is valid in all three. refresh and sectionSwitch rely on that.
    for (Section s : kSections) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("sectionRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 2, 6, 2);
        line->setSpacing(6);
        QCheckBox* check = nullptr;
        if (s == Section::blending) {
            // Blank space takes the place of the check box, and check stays null.
            line->addSpacing(18);
        } else {
            check = new QCheckBox(row);
            check->setAccessibleName(QString::fromUtf8(title(s)));
            connect(check, &QCheckBox::clicked, this, [this, s](bool on) {
                // The dereference holds because this branch runs for sections other than blending,
                // the one case where switchOf gives null.
                updateStyles([s, on](ImageLayerStyles& st) { *switchOf(st, s) = on; });
            });
            line->addWidget(check);
        }
        auto* button = new QPushButton(QString::fromUtf8(title(s)), row);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 4px 2px; }"));
        connect(button, &QPushButton::clicked, this, [this, s] { selectSection(s); });
        line->addWidget(button, 1);
        list->addWidget(row);
        // The null for blending is pushed as well; leaving it out would shift the switches after
        // it by one.
        switches_.push_back(check);
        buttons_.push_back(button);
        sectionRows_.push_back(row);
    }
    list->addStretch(1);
    auto* listHost = new QWidget(this);
    listHost->setLayout(list);
    listHost->setFixedWidth(200);
    body->addWidget(listHost);
    body->addWidget(divider(this, true));
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->addWidget(scroll_, 1);
    column->addLayout(body, 1);
    column->addWidget(divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 12);
    reset_ = new QPushButton(QStringLiteral("초기화"), this);
    // Push buttons in a dialog are auto-default, so Enter would press this one while it has the
    // focus. With that off, Enter goes to the default button below instead of resetting the
    // styles.
    reset_->setAutoDefault(false);
    connect(reset_, &QPushButton::clicked, this, [this] { resetStyles(); });
    footer->addWidget(reset_);
    footer->addStretch(1);
    done_ = new QPushButton(QStringLiteral("완료"), this);
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, [this] {
        store_->endEditing();
        accept();
    });
    footer->addWidget(done_);
    column->addLayout(footer);

    // Changes made elsewhere, such as a rename of the layer, reach the sheet this way. The
    // callback captures this, so the connection must not outlive the sheet.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) { refresh(); }));
    buildPane();
    refresh();
}

// Lets go of the project subscription before the other members and the child widgets are
// destroyed, as its callback uses both.
LayerStyleEditor::~LayerStyleEditor() { connections_.clear(); }

// Done, Escape and closing the window all hide the dialog, so an edit still open in the store is
// ended on each of these ways out.
void LayerStyleEditor::hideEvent(QHideEvent* event) {
    store_->endEditing();
    QDialog::hideEvent(event);
}

ImageLayerStyles LayerStyleEditor::currentStyles() const { return currentLayerStyles(*store_, layerID_); }

// The one path by which the controls change styles; only the reset goes to the store by another
// function. refresh runs whatever the store did with the change.
void LayerStyleEditor::updateStyles(const std::function<void(ImageLayerStyles&)>& mutation) {
    updateLayerStyles(*store_, layerID_, session_, mutation);
    refresh();  // a refused change shows the stored value again
}

// Turns a displayed number back into the stored one: with scale 100 a slider value of 50 is stored
// as 0.5, with scale 1 pixels and degrees pass unchanged. field returns a reference into the
// styles, so the same function serves reading and writing. scale must not be 0.
void LayerStyleEditor::setStyleValue(double value, const Field& field, double scale) {
    updateStyles([&](ImageLayerStyles& s) { field(s) = value / scale; });
}

void LayerStyleEditor::resetStyles() {
    resetLayerStyles(*store_, layerID_, session_);
    refresh();
}

// The edit is ended first because buildPane replaces the control it may have come from. refresh is
// still needed after buildPane, which does not touch the list: it moves the highlight to the new
// section's row.
void LayerStyleEditor::selectSection(Section section) {
    store_->endEditing();
    section_ = section;
    buildPane();
    refresh();
}

// Finds the switch by the section's position in kSections, so the section must be listed there.
// The result is null for blending.
QCheckBox* LayerStyleEditor::sectionSwitch(Section section) const {
    return switches_[std::size_t(std::find(std::begin(kSections), std::end(kSections), section) - std::begin(kSections))];
}

// Brings all widgets in line with the store. A layer that is no longer found leaves the name
// empty.
void LayerStyleEditor::refresh() {
    const ImageLayerStyles s = currentStyles();
    const ImageLayer* layer = findByID(store_->project->layers, std::optional<Uuid>(layerID_));
    layerName_->setText(layer ? toQString(layer->name) : QString());
    const QSignalBlocker blockPreview(preview_);
    preview_->setChecked(s.isEnabled);
    // switchOf needs styles it may hand out a mutable pointer into, and s is const.
    ImageLayerStyles copy = s;
    for (std::size_t i = 0; i < std::size(kSections); ++i) {
        if (QCheckBox* check = switches_[i]) {
            const QSignalBlocker block(check);
            check->setChecked(*switchOf(copy, kSections[i]));
        }
        sectionRows_[i]->setStyleSheet(kSections[i] == section_ ? QStringLiteral("QWidget#sectionRow { background: rgba(255,255,255,20); }")
                                                                 : QStringLiteral("QWidget#sectionRow { background: transparent; }"));
    }
    // The blend-if ranges and the stop rows are made from the stored values: rebuild when those
    // changed, but never under a drag.
    const bool rangesChanged = !(s.sourceLuminance == builtFrom_.sourceLuminance && s.destinationLuminance == builtFrom_.destinationLuminance);
    // Only the visible section matters for a rebuild: selecting another one calls buildPane, which
    // takes a new snapshot anyway.
    const bool stopsChanged = s.gradientOverlay.stops != builtFrom_.gradientOverlay.stops;
    // While an edit is open the pane stays, so slider limits and stop rows keep the state they
    // were built with until a refresh finds no edit open. buildPane runs the refreshers itself,
    // hence the return. It does not call refresh, so the two cannot loop.
    if (!store_->editing && ((section_ == Section::blending && rangesChanged) || (section_ == Section::gradient && stopsChanged)))
        return buildPane();
    for (const auto& refresher : refreshers_) refresher();
}

// Makes a labelled button that shows a colour and opens a picker. get and set say where in the
// styles the colour lives. The callback added to refreshers_ holds a raw pointer to the button, so
// call this only while buildPane is filling a pane, as it clears the list when the pane is
// replaced.
QWidget* LayerStyleEditor::colourWell(const std::function<RGBColor(const ImageLayerStyles&)>& get,
                                      const std::function<void(ImageLayerStyles&, const RGBColor&)>& set, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(studioLabel(QStringLiteral("색상"), 12.5, QFont::Normal, StudioPalette::primaryText(), row));
    line->addStretch(1);
    auto* well = new QPushButton(row);
    well->setObjectName(QStringLiteral("colourWell"));
    well->setAccessibleName(QStringLiteral("색상"));
    well->setFixedSize(44, 22);
    auto show = [this, well, get] {
        // Reads the store anew on each run, so the same function gives the first display and the
        // later refreshes. name() yields the colour as #rrggbb, without alpha.
        const QColor c = qColorOf(get(currentStyles()));
        well->setStyleSheet(QStringLiteral("QPushButton#colourWell { background: %1; border: 1px solid rgba(255,255,255,60); border-radius: 4px; }")
                                .arg(c.name()));
    };
    show();
    refreshers_.push_back(show);
    connect(well, &QPushButton::clicked, this, [this, get, set] {
        // The parent is the sheet, not the well. Picking a gradient stop's colour can make refresh
        // rebuild the pane and delete the well, and the picker has to survive that. For the same
        // reason get and set are captured by value.
        auto* dialog = new QColorDialog(qColorOf(get(currentStyles())), this);
        dialog->setWindowTitle(QStringLiteral("색상"));
        dialog->setOption(QColorDialog::ShowAlphaChannel, false);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Every colour tried in the picker is written straight away, so the layer follows before
        // the picker is confirmed.
        connect(dialog, &QColorDialog::currentColorChanged, this, [this, set](const QColor& picked) {
            const QColor srgb = picked.toRgb();
            if (!srgb.isValid()) return;
            const RGBColor c{unitComponent(srgb.redF()), unitComponent(srgb.greenF()), unitComponent(srgb.blueF())};
            updateStyles([&](ImageLayerStyles& s) { set(s, c); });
        });
        dialog->open();
    });
    line->addWidget(well);
    return row;
}

// Builds the controls of section_ in a new widget, swaps it into the scroll area and lets the
// refreshers fill in the values.
void LayerStyleEditor::buildPane() {
    // These callbacks point at controls of the pane about to go, so they must be dropped before
    // anything could run them again.
    refreshers_.clear();
    builtFrom_ = currentStyles();
    pane_ = new QWidget;
    auto* column = new QVBoxLayout(pane_);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    const QString context = QString::fromUtf8(title(section_));
    column->addWidget(studioLabel(context, 13.5, QFont::DemiBold, StudioPalette::primaryText(), pane_));

    // Adds a slider for one number of the styles. The getter multiplies by scale and setStyleValue
    // divides by it: a stored 0.25 with scale 100 shows as 25, and moving to 40 stores 0.4. field
    // and scale are captured by value because the binding is used long after buildPane has
    // returned.
    auto slider = [&](const QString& label, Field field, double scale, double lower, double upper, const QString& unit) {
        ColorValueBinding binding{[this, field, scale] {
                                      // field returns a mutable reference, so it is applied to a
                                      // local copy even for reading.
                                      ImageLayerStyles s = currentStyles();
                                      return field(s) * scale;
                                  },
                                  [this, field, scale](double v) { setStyleValue(v, field, scale); }};
        auto* control = new ColorNumericSlider(store_, label, std::move(binding), lower, upper, unit, false, context, pane_);
        refreshers_.push_back([control] { control->refresh(); });
        column->addWidget(control);
    };
    auto percent = QStringLiteral("%");
    auto px = QStringLiteral("px");
    // The pointer to member picks the drop or the inner shadow, so both share one set of controls.
    // Opacity is stored as a fraction and shown in percent; offsets, blur and spread are stored as
    // shown.
    auto shadow = [&](LayerShadowStyle ImageLayerStyles::*member) {
        column->addWidget(colourWell([member](const ImageLayerStyles& s) { return (s.*member).color; },
                                     [member](ImageLayerStyles& s, const RGBColor& c) { (s.*member).color = c; }, pane_));
        slider(QStringLiteral("불투명도"), [member](ImageLayerStyles& s) -> double& { return (s.*member).opacity; }, 100, 0, 100, percent);
        slider(QStringLiteral("가로 이동"), [member](ImageLayerStyles& s) -> double& { return (s.*member).x; }, 1, -500, 500, px);
        slider(QStringLiteral("세로 이동"), [member](ImageLayerStyles& s) -> double& { return (s.*member).y; }, 1, -500, 500, px);
        slider(QStringLiteral("흐림"), [member](ImageLayerStyles& s) -> double& { return (s.*member).blur; }, 1, 0, 250, px);
        slider(QStringLiteral("확산"), [member](ImageLayerStyles& s) -> double& { return (s.*member).spread; }, 1, 0, 250, px);
    };
    // The same scheme as for shadows, without the two offsets.
    auto glow = [&](LayerGlowStyle ImageLayerStyles::*member) {
        column->addWidget(colourWell([member](const ImageLayerStyles& s) { return (s.*member).color; },
                                     [member](ImageLayerStyles& s, const RGBColor& c) { (s.*member).color = c; }, pane_));
        slider(QStringLiteral("불투명도"), [member](ImageLayerStyles& s) -> double& { return (s.*member).opacity; }, 100, 0, 100, percent);
        slider(QStringLiteral("흐림"), [member](ImageLayerStyles& s) -> double& { return (s.*member).blur; }, 1, 0, 250, px);
        slider(QStringLiteral("확산"), [member](ImageLayerStyles& s) -> double& { return (s.*member).spread; }, 1, 0, 250, px);
    };
    // Adds four sliders for one luminance range. Each is limited by its neighbours' values, which
    // keeps black <= blackFeather <= whiteFeather <= white for a range that starts in that order.
    auto blendIf = [&](const QString& heading, LayerLuminanceRange ImageLayerStyles::*member) {
        auto* group = new QWidget(pane_);
        group->setToolTip(QStringLiteral("선형 밝기 범위에 따라 레이어를 혼합합니다. 전환 범위 안에서는 부드럽게 투명해집니다."));
        auto* stack = new QVBoxLayout(group);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(studioLabel(heading, 12, QFont::DemiBold, StudioPalette::secondaryText(), group));
        const LayerLuminanceRange r = builtFrom_.*member;
        // The limits are read once, from builtFrom_. With 0.1, 0.2, 0.8 and 0.9 stored, the
        // sliders run 0..20, 10..80, 20..90 and 80..100 percent. Moving one value changes the
        // limits of the sliders next to it, which is why refresh rebuilds the pane when a range
        // differs.
        const struct {
            const char* label;
            double LayerLuminanceRange::*field;
            double lower, upper;
        } rows[] = {{"어두운 영역", &LayerLuminanceRange::black, 0, r.blackFeather},
                    {"어두운 영역 전환", &LayerLuminanceRange::blackFeather, r.black, r.whiteFeather},
                    {"밝은 영역 전환", &LayerLuminanceRange::whiteFeather, r.blackFeather, r.white},
                    {"밝은 영역", &LayerLuminanceRange::white, r.whiteFeather, 1}};
        for (const auto& row : rows) {
            // Copied out because rows is local to this call, while the functions made below live
            // on in the control.
            auto field = row.field;
            Field f = [member, field](ImageLayerStyles& s) -> double& { return (s.*member).*field; };
            ColorValueBinding binding{[this, f] {
                                          ImageLayerStyles s = currentStyles();
                                          return f(s) * 100;
                                      },
                                      [this, f](double v) { setStyleValue(v, f, 100); }};
            auto* control = new ColorNumericSlider(store_, QString::fromUtf8(row.label), std::move(binding), row.lower * 100,
                                                   row.upper * 100, percent, false, context, group);
            refreshers_.push_back([control] { control->refresh(); });
            stack->addWidget(control);
        }
        column->addWidget(group);
    };

    switch (section_) {
    case Section::blending:
        slider(QStringLiteral("칠 불투명도"), [](ImageLayerStyles& s) -> double& { return s.fillOpacity; }, 100, 0, 100, percent);
        column->addWidget(divider(pane_));
        column->addWidget(studioLabel(QStringLiteral("조건부 혼합"), 13, QFont::DemiBold, StudioPalette::primaryText(), pane_));
        blendIf(QStringLiteral("현재 레이어"), &ImageLayerStyles::sourceLuminance);
        column->addWidget(divider(pane_));
        blendIf(QStringLiteral("아래 레이어"), &ImageLayerStyles::destinationLuminance);
        break;
    case Section::stroke: {
        column->addWidget(colourWell([](const ImageLayerStyles& s) { return s.stroke.color; },
                                     [](ImageLayerStyles& s, const RGBColor& c) { s.stroke.color = c; }, pane_));
        slider(QStringLiteral("불투명도"), [](ImageLayerStyles& s) -> double& { return s.stroke.opacity; }, 100, 0, 100, percent);
        slider(QStringLiteral("크기"), [](ImageLayerStyles& s) -> double& { return s.stroke.width; }, 1, 0, 250, px);
        auto* row = new QWidget(pane_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(studioLabel(QStringLiteral("위치"), 12.5, QFont::Normal, StudioPalette::primaryText(), row));
        line->addStretch(1);
        auto* position = new QComboBox(row);
        position->setObjectName(QStringLiteral("strokePosition"));
        position->setAccessibleName(QStringLiteral("위치"));
        // The index of an item is cast to LayerStrokePosition and back, so the order of these
        // items must match the numeric values of that enum.
        position->addItem(QStringLiteral("안쪽"));
        position->addItem(QStringLiteral("중앙"));
        position->addItem(QStringLiteral("바깥쪽"));
        // activated reports the user's choice only, so the setCurrentIndex in the refresher below
        // does not write to the store.
        connect(position, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
            updateStyles([index](ImageLayerStyles& s) { s.stroke.position = LayerStrokePosition(index); });
        });
        refreshers_.push_back([this, position] {
            const QSignalBlocker block(position);
            position->setCurrentIndex(int(currentStyles().stroke.position));
        });
        line->addWidget(position);
        column->addWidget(row);
        break;
    }
    case Section::dropShadow: shadow(&ImageLayerStyles::dropShadow); break;
    case Section::innerShadow: shadow(&ImageLayerStyles::innerShadow); break;
    case Section::outerGlow: glow(&ImageLayerStyles::outerGlow); break;
    case Section::innerGlow: glow(&ImageLayerStyles::innerGlow); break;
    case Section::color:
        column->addWidget(colourWell([](const ImageLayerStyles& s) { return s.colorOverlay.color; },
                                     [](ImageLayerStyles& s, const RGBColor& c) { s.colorOverlay.color = c; }, pane_));
        slider(QStringLiteral("불투명도"), [](ImageLayerStyles& s) -> double& { return s.colorOverlay.opacity; }, 100, 0, 100, percent);
        break;
    case Section::gradient: {
        slider(QStringLiteral("불투명도"), [](ImageLayerStyles& s) -> double& { return s.gradientOverlay.opacity; }, 100, 0, 100, percent);
        slider(QStringLiteral("각도"), [](ImageLayerStyles& s) -> double& { return s.gradientOverlay.angle; }, 1, -180, 180, QStringLiteral("°"));
        // Refers to the snapshot, which stays unchanged for the rest of this build. The rows,
        // their order and the button limits all come from the same list of stops.
        const std::vector<LayerGradientStop>& stored = builtFrom_.gradientOverlay.stops;
        for (const LayerGradientStop& stop : LayerGradientStops::sorted(stored)) {
            const Uuid id = stop.id;
            // Finds the stop by its identifier, since its index may change when stops are added,
            // removed or moved. If the stop is gone while this row still exists, the copy from
            // build time is shown.
            auto stopOf = [this, id, stop]() -> LayerGradientStop {
                const ImageLayerStyles styles = currentStyles();
                for (const LayerGradientStop& s : styles.gradientOverlay.stops)
                    if (s.id == id) return s;
                return stop;
            };
            auto* row = new QWidget(pane_);
            row->setObjectName(QStringLiteral("gradientStop"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            // The getter ignores the styles passed to it because stopOf reads the current ones
            // itself.
            line->addWidget(colourWell([stopOf](const ImageLayerStyles&) { return stopOf().color; },
                                       [id](ImageLayerStyles& s, const RGBColor& c) { LayerGradientStops::setColor(s.gradientOverlay, id, c); },
                                       row),
                            1);
            line->addWidget(studioLabel(QStringLiteral("위치"), 12.5, QFont::Normal, StudioPalette::primaryText(), row));
            auto* location = new StudioNumberField(1, row);
            location->setObjectName(QStringLiteral("stopLocation"));
            location->setAccessibleName(QStringLiteral("위치"));
            location->setFixedWidth(56);
            location->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Inside this function percent is the number entered, not the unit text of the same
            // name outside. It goes to setLocation as entered, without the division the sliders
            // do, although the field is filled with location * 100: a stored 0.25 shows as 25.
            location->onCommit = [this, id](double percent) {
                updateStyles([&](ImageLayerStyles& s) { LayerGradientStops::setLocation(s.gradientOverlay, id, percent); });
            };
            refreshers_.push_back([location, stopOf] { location->setValue(stopOf().location * 100); });
            line->addWidget(location);
            line->addWidget(studioLabel(percent, 12.5, QFont::Normal, StudioPalette::secondaryText(), row));
            auto* remove = new QPushButton(symbolIcon("minus"), QString(), row);
            remove->setObjectName(QStringLiteral("removeStop"));
            remove->setToolTip(QStringLiteral("색상점 삭제"));
            remove->setAccessibleName(QStringLiteral("색상점 삭제"));
            remove->setFixedSize(24, 22);
            // Two stops always remain: with three the button works, with two it is disabled. A
            // changed number of stops rebuilds the pane, which sets this state anew.
            remove->setEnabled(stored.size() >= 3);
            connect(remove, &QPushButton::clicked, this, [this, id] {
                updateStyles([&](ImageLayerStyles& s) { LayerGradientStops::remove(s.gradientOverlay, id); });
            });
            line->addWidget(remove);
            column->addWidget(row);
        }
        auto* add = new QPushButton(QStringLiteral("색상점 추가"), pane_);
        add->setObjectName(QStringLiteral("addStop"));
        // Allows up to eight stops: at seven one more can be added, at eight the button is
        // disabled.
        add->setEnabled(stored.size() < 8);
        connect(add, &QPushButton::clicked, this, [this] { updateStyles([](ImageLayerStyles& s) { LayerGradientStops::add(s.gradientOverlay); }); });
        column->addWidget(add, 0, Qt::AlignLeft);
        break;
    }
    }
    // Takes up the spare height so that the controls stay together at the top.
    column->addStretch(1);
    // The old pane may hold the button whose click got here: it goes once the click is over.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    // The scroll area takes ownership of the new pane. setWidget deletes a widget it still holds
    // at once, so the old pane has to be taken out beforehand.
    scroll_->setWidget(pane_);
    // The first fill is needed: the stop locations and the stroke position get their values from
    // their refreshers alone.
    for (const auto& refresher : refreshers_) refresher();
}

}  // namespace kavri
