/*
 * Builds the retouch inspector's widgets and keeps them in step with StudioStore. A user's change
 * goes from a widget to the store, directly or through an rc helper; store changes come back
 * through the subscriptions made in the constructor, and refresh rewrites the widgets from the
 * store's current values. While it does so it blocks the signals of the check boxes, the mode
 * picker and the preview group, so that a store change is not sent back as user input. The eye
 * count is held by the panel itself: refreshEyeCount loads a thumbnail of the selected layer's
 * asset, counts the eyes in it and refreshes again.
 */
#include "DetailRetouchPanel.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "Views/InspectorRows/StoreContinuousSliderView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

namespace rc = retouch_controls;
using rc::EyeField;

// The order of the entries in the mode picker. Each entry carries its enum value as item data, so
// this list can be reordered without changing which mode an entry selects.
constexpr RetouchBrushMode kModes[] = {RetouchBrushMode::heal,          RetouchBrushMode::clone, RetouchBrushMode::reflection,
                                       RetouchBrushMode::dodge,         RetouchBrushMode::burn,  RetouchBrushMode::frequencyTone,
                                       RetouchBrushMode::frequencyTexture};

// Passes the length along because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QCheckBox* toggle(const QString& title, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setFont(studioFont(12.5));
    return box;
}

// The pattern must hold exactly one conversion for a double, and a literal percent sign is written
// twice: "%.1f%%" with 15.0 gives "15.0%".
QString format(const char* pattern, double value) { return QString::asprintf(pattern, value); }

struct EyeSlider {
    EyeField field;
    const char* label;
    double lower, upper;
};
// Both the constructor and refresh walk this table, so an entry added here gets a row and its
// updates together. The hue range is plus or minus pi, shown with two decimals as -3.14 to 3.14.
constexpr EyeSlider kEyeSliders[] = {{EyeField::eyeRedness, "흰자 핏줄 완화", 0, 1},
                                     {EyeField::eyeWhites, "흰자 밝기", 0, 1},
                                     {EyeField::irisExposure, "홍채 밝기", -1, 1},
                                     {EyeField::irisSaturation, "홍채 채도", 0, 2},
                                     {EyeField::irisHue, "홍채 색상", -std::numbers::pi, std::numbers::pi},
                                     {EyeField::irisSharpness, "홍채 선명도", 0, 1}};

}  // namespace

RetouchSliderRow::RetouchSliderRow(const std::shared_ptr<StudioStore>& store, const QString& label, const QString& accessibleLabel,
                                   double lower, double upper, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->addWidget(studioLabel(label, 12.5, QFont::Normal, StudioPalette::primaryText(), this));
    line->addStretch(1);
    value_ = studioLabel(QString(), 12.5, QFont::Normal, StudioPalette::secondaryText(), this);
    // A minimum width with right alignment keeps the text's right edge in place as values change
    // length, for example from "5%" to "100%".
    value_->setMinimumWidth(54);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = value_->font();
    // Only a hint to font matching: the family set by studioLabel stays, so equal digit widths are
    // not guaranteed.
    digits.setStyleHint(QFont::Monospace);
    value_->setFont(digits);
    line->addWidget(value_);
    column->addLayout(line);
    slider_ = new StoreContinuousSliderView(store, lower, upper, this);
    slider_->setAccessibleName(accessibleLabel);
    column->addWidget(slider_);
}

// The number and its text come separately because they can differ in unit: the separation row's
// slider holds a fraction while its text shows pixels. The caller does the formatting, and both
// must describe the same value.
void RetouchSliderRow::showValue(double value, const QString& text) {
    slider_->setValue(value);
    value_->setText(text);
}

DetailRetouchPanel::DetailRetouchPanel(std::shared_ptr<StudioStore> store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    setFont(studioFont(12.5));

    // The brush group.
    auto* brushGroup = new QVBoxLayout;
    brushGroup->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(studioLabel(QStringLiteral("정밀 브러시"), 13.5, QFont::DemiBold, StudioPalette::primaryText(), this));
    header->addStretch(1);
    scope_ = studioLabel(QString(), 12, QFont::Normal, StudioPalette::secondaryText(), this);
    scope_->setToolTip(QStringLiteral("브러시 획에 현재 선택 범위를 저장합니다. 선택 해제: Ctrl+D"));
    header->addWidget(scope_);
    brushGroup->addLayout(header);

    auto* modeLine = new QHBoxLayout;
    modeLine->addWidget(studioLabel(QStringLiteral("도구"), 12.5, QFont::Normal, StudioPalette::primaryText(), this));
    mode_ = new QComboBox(this);
    // The mode travels as an int in the item data; the activated handler casts it back and refresh
    // looks the entry up by it.
    for (RetouchBrushMode m : kModes) mode_->addItem(q(rc::modeTitle(m)), int(m));
    modeLine->addWidget(mode_, 1);
    brushGroup->addLayout(modeLine);

    brush_ = toggle(QStringLiteral("브러시 사용"), this);
    brushGroup->addWidget(brush_);
    autoSource_ = toggle(QStringLiteral("자동 원본"), this);
    autoSource_->setToolTip(QStringLiteral("주변의 비슷한 질감 자동 선택"));
    brushGroup->addWidget(autoSource_);

    // One container for the source button and its status line, so that refresh shows or hides both
    // with a single call.
    sourceArea_ = new QWidget(this);
    auto* sourceColumn = new QVBoxLayout(sourceArea_);
    sourceColumn->setContentsMargins(0, 0, 0, 0);
    sourceColumn->setSpacing(4);
    source_ = new StudioActionButton(QStringLiteral("원본 영역 지정"), sourceArea_);
    sourceColumn->addWidget(source_);
    sourceStatus_ = studioLabel(QString(), 11.5, QFont::Normal, StudioPalette::secondaryText(), sourceArea_);
    sourceColumn->addWidget(sourceStatus_);
    brushGroup->addWidget(sourceArea_);

    radius_ = new RetouchSliderRow(store_, QStringLiteral("반경"), QStringLiteral("반경"), 0.001, 0.15, this);
    strength_ = new RetouchSliderRow(store_, QStringLiteral("강도"), QStringLiteral("강도"), 0.05, 1.0, this);
    hardness_ = new RetouchSliderRow(store_, QStringLiteral("경도"), QStringLiteral("브러시 경도"), 0, 1, this);
    for (RetouchSliderRow* row : {radius_, strength_, hardness_}) brushGroup->addWidget(row);

    frequency_ = new QWidget(this);
    auto* frequencyColumn = new QVBoxLayout(frequency_);
    frequencyColumn->setContentsMargins(0, 0, 0, 0);
    frequencyColumn->setSpacing(8);
    auto* previewLine = new QHBoxLayout;
    previewLine->setSpacing(0);
    previewLine->addWidget(studioLabel(QStringLiteral("미리보기"), 12.5, QFont::Normal, StudioPalette::primaryText(), frequency_));
    previewLine->addSpacing(8);
    previews_ = new QButtonGroup(this);
    const QString previewTip = QStringLiteral(
        "선택 레이어를 현재 분리 반경으로 확인합니다. 질감의 차이 0은 중간 회색입니다. 톤·질감 보기에서는 칠하기와 색상 선택을 사용할 수 "
        "없습니다.");
    for (auto [mode, title] : {std::pair{FrequencyPreviewMode::composite, "합성"}, std::pair{FrequencyPreviewMode::tone, "톤"},
                               std::pair{FrequencyPreviewMode::texture, "질감"}}) {
        auto* button = new QPushButton(QString::fromUtf8(title), frequency_);
        button->setCheckable(true);
        button->setToolTip(previewTip);
        // The white tints are written as HexArgb because the default colour name leaves out alpha,
        // which would turn a faint tint into solid white. The first three colours style the normal
        // state, the last two the checked one.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 3px 10px; }"
                                             "QPushButton:checked { color: %4; background: %5; }")
                                  .arg(StudioPalette::secondaryText().name(), StudioPalette::white(0.03).name(QColor::HexArgb),
                                       StudioPalette::white(0.12).name(QColor::HexArgb), StudioPalette::primaryText().name(),
                                       StudioPalette::white(0.14).name(QColor::HexArgb)));
        // The enum value is the button's id. idClicked casts it back to the mode, and refresh
        // finds the button to check by the same number.
        previews_->addButton(button, int(mode));
        previewLine->addWidget(button, 1);
    }
    frequencyColumn->addLayout(previewLine);
    // A child of the frequency group, so it disappears together with the preview buttons when the
    // mode does not separate frequencies.
    separation_ = new RetouchSliderRow(store_, QStringLiteral("분리 반경"), QStringLiteral("주파수 분리 반경"), 0.0005, 0.05, frequency_);
    separation_->setToolTip(QStringLiteral("원본 크기 기준으로 톤과 질감을 나누는 반경"));
    frequencyColumn->addWidget(separation_);
    brushGroup->addWidget(frequency_);

    auto* footer = new QHBoxLayout;
    strokeCount_ = studioLabel(QString(), 12, QFont::Normal, StudioPalette::secondaryText(), this);
    footer->addWidget(strokeCount_);
    footer->addStretch(1);
    clear_ = new QPushButton(QStringLiteral("브러시 초기화"), this);
    clear_->setFlat(true);
    clear_->setFont(studioFont(12));
    footer->addWidget(clear_);
    brushGroup->addLayout(footer);
    column->addLayout(brushGroup);

    // The whites and irises.
    disclosure_ = new QToolButton(this);
    disclosure_->setText(QStringLiteral("흰자와 홍채"));
    disclosure_->setCheckable(true);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setAutoRaise(true);
    disclosure_->setFont(studioFont(13, QFont::DemiBold));
    column->addWidget(disclosure_);
    eyeContent_ = new QWidget(this);
    auto* eyeColumn = new QVBoxLayout(eyeContent_);
    eyeColumn->setContentsMargins(0, 0, 0, 0);
    eyeColumn->setSpacing(10);
    eyeStatus_ = studioLabel(QString(), 12, QFont::Normal, StudioPalette::secondaryText(), eyeContent_);
    eyeColumn->addWidget(eyeStatus_);
    for (const EyeSlider& e : kEyeSliders) {
        auto* row = new RetouchSliderRow(store_, QString::fromUtf8(e.label), QString::fromUtf8(e.label), e.lower, e.upper, eyeContent_);
        // refresh reads this map with operator[], which would insert a null row for an unknown
        // field, so every table entry must have its row here before the first refresh.
        eyeRows_[e.field] = row;
        eyeColumn->addWidget(row);
        const EyeField field = e.field;
        row->slider()->onValue = [this, field](double v) { rc::setEyeSetting(*store_, field, v); };
        row->slider()->onEditingChanged = [this](bool editing) { rc::eyeSliderEditingChanged(*store_, editing); };
    }
    // Matches the initial advanced_ value of false and the disclosure's right arrow.
    eyeContent_->setVisible(false);
    column->addWidget(eyeContent_);

    compare_ = toggle(QStringLiteral("원본 비교"), this);
    compare_->setToolTip(QStringLiteral("원본 비교 중에는 브러시 비활성"));
    column->addWidget(compare_);
    column->addStretch(1);

    // activated is emitted only when the user picks an entry, not when code sets the index. The
    // mode comes from the item data, not from the index.
    connect(mode_, &QComboBox::activated, this, [this](int index) {
        store_->selectRetouchMode(RetouchBrushMode(mode_->itemData(index).toInt()));
    });
    // The three check box handlers for brush, automatic source and comparison first compare with
    // the store, so a toggle that only repeats the stored value writes nothing.
    connect(brush_, &QCheckBox::toggled, this, [this](bool on) {
        if (*store_->retouchEnabled != on) rc::setRetouchBrushEnabled(*store_, on);
    });
    connect(autoSource_, &QCheckBox::toggled, this, [this](bool on) {
        if (*store_->autoRetouchSource != on) rc::setAutomaticRetouchSource(*store_, on);
    });
    connect(source_, &QPushButton::clicked, this, [this] { rc::startRetouchSourcePicking(*store_); });
    radius_->slider()->onValue = [this](double v) { store_->brushRadius = v; };
    strength_->slider()->onValue = [this](double v) { store_->brushStrength = v; };
    // The store takes hardness and separation radius in one call, so each of these two sliders
    // passes the other's current stored value along. Reading it at call time, not when connecting,
    // keeps a later change of the other slider from being overwritten.
    hardness_->slider()->onValue = [this](double v) {
        store_->updateRetouchBrushSettings(v, store_->retouchBrushSettings->separationRadius);
    };
    separation_->slider()->onValue = [this](double v) { store_->updateRetouchBrushSettings(store_->retouchBrushSettings->hardness, v); };
    connect(previews_, &QButtonGroup::idClicked, this, [this](int id) { store_->selectFrequencyPreviewMode(FrequencyPreviewMode(id)); });
    connect(clear_, &QPushButton::clicked, this, [this] { rc::clearRetouchStrokes(*store_); });
    connect(disclosure_, &QToolButton::toggled, this, [this](bool on) { setAdvanced(on); });
    connect(compare_, &QCheckBox::toggled, this, [this](bool on) {
        if (*store_->compareOriginal != on) store_->compareOriginal = on;
    });

    // The callback ignores the published value and lets refresh read everything from the store
    // again. A store value newly shown by refresh needs its own line below, or the panel keeps
    // showing the old one until something else changes.
    auto refreshOn = [this](auto& published) { connections_.push_back(published.subscribe([this](const auto&) { refresh(); })); };
    refreshOn(store_->retouchMode);
    refreshOn(store_->retouchEnabled);
    refreshOn(store_->autoRetouchSource);
    refreshOn(store_->pickingRetouchSource);
    refreshOn(store_->retouchSource);
    refreshOn(store_->brushRadius);
    refreshOn(store_->brushStrength);
    refreshOn(store_->retouchBrushSettings);
    refreshOn(store_->frequencyPreviewMode);
    refreshOn(store_->compareOriginal);
    refreshOn(store_->project);
    refreshOn(store_->photoSelection);
    // A new layer needs more than a refresh: the eye count belongs to the layer before it and has
    // to be dropped or computed again.
    connections_.push_back(store_->selectedLayer.subscribe([this](const auto&) {
        refresh();
        refreshEyeCount();
    }));
    // Fills in the initial values, and must come after all widgets and eye rows exist because
    // refresh dereferences them unchecked. No eye count is started here, as the section begins
    // collapsed.
    refresh();
}

// Reached both from a click on the disclosure and from direct calls, so it sets the button's state
// as well as the content's visibility. advanced_ has to be set before refreshEyeCount, which reads
// it to decide whether to count.
void DetailRetouchPanel::setAdvanced(bool expanded) {
    advanced_ = expanded;
    {
        // Without the blocker, a direct call that changes the state would emit toggled and enter
        // this method a second time.
        QSignalBlocker blocker(disclosure_);
        disclosure_->setChecked(expanded);
    }
    disclosure_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    eyeContent_->setVisible(expanded);
    refreshEyeCount();
}

// Runs in two steps, thumbnail then detection, for the selected layer while the section is
// expanded. The identity joins layer and expansion: for a layer A it is "A|true" when open and
// "A|false" when collapsed, so collapsing discards the count and opening again starts a new run.
void DetailRetouchPanel::refreshEyeCount() {
    const ImageLayer* layer = store_->selectedImageLayer();
    const std::string identity = (layer ? layer->id.toString() : std::string()) + "|" + (advanced_ ? "true" : "false");
    // Skips only if this identity already has a running step or a result. After a failed step none
    // of the three is set, so the next call with the same identity tries again.
    if (identity == eyeCountIdentity_ && (thumbnailTask_ || detectionTask_ || eyeCount_)) return;
    eyeCountIdentity_ = identity;
    thumbnailTask_.reset();  // a new run drops the one before
    detectionTask_.reset();
    eyeCount_.reset();
    // Must follow the resets and precede the early returns, so that the previous layer's count
    // leaves the screen even when no new run starts.
    refresh();
    if (!advanced_ || !layer) return;
    const MediaAsset* asset = store_->project->asset(layer->assetID);
    if (!asset) return;
    thumbnailTask_.emplace(ThumbnailService::shared().thumbnail(*asset, 1400, 0, [this](dispatch::Outcome<Thumbnail> outcome) {
        thumbnailTask_.reset();
        if (!outcome.hasValue()) return;
        const Thumbnail thumbnail = outcome.value();
        // The job captures its own copy of the thumbnail and not the panel; the panel's members
        // are touched only in the completion callback.
        detectionTask_.emplace(dispatch::Task<int>::run([thumbnail](const dispatch::CancellationToken&) { return rc::countEyes(thumbnail); },
                                                        [this](dispatch::Outcome<int> found) {
                                                            detectionTask_.reset();
                                                            if (!found.hasValue()) return;
                                                            // Zero eyes is a result too: the optional then holds
                                                            // 0, which counts as finished in the check at the
                                                            // top, unlike an empty optional.
                                                            eyeCount_ = found.value();
                                                            refresh();
                                                        }));
    }));
}

// Rewrites all displayed state from the store and eyeCount_, whichever value changed. It starts no
// detection, which lets refreshEyeCount call it without recursion.
void DetailRetouchPanel::refresh() {
    StudioStore& s = *store_;
    const RetouchBrushMode mode = *s.retouchMode;
    const bool frequencyActive = s.isFrequencyPreviewActive();
    const QString scope = QString::fromStdString(rc::scopeText(s));
    scope_->setText(scope);
    scope_->setAccessibleName(QStringLiteral("브러시 범위: ") + scope);
    {
        QSignalBlocker blocker(mode_);
        // findData gives -1 for a mode missing from kModes, which leaves the picker with no
        // current entry.
        mode_->setCurrentIndex(mode_->findData(int(mode)));
    }
    mode_->setToolTip(q(rc::modeDescription(mode)));
    {
        QSignalBlocker blocker(brush_);
        brush_->setChecked(*s.retouchEnabled);
    }
    // An active frequency preview disables both the brush switch and the source button, and their
    // tool tips then point to the composite view.
    brush_->setEnabled(!frequencyActive);
    brush_->setToolTip(frequencyActive ? QStringLiteral("합성 보기에서 브러시 사용") : QStringLiteral("사진에 정밀 브러시 적용"));
    {
        QSignalBlocker blocker(autoSource_);
        autoSource_->setChecked(*s.autoRetouchSource);
    }
    autoSource_->setVisible(mode == RetouchBrushMode::heal);
    sourceArea_->setVisible(rc::showsRetouchSourceControls(s));
    source_->setText(*s.pickingRetouchSource ? QStringLiteral("원본 영역 선택 중") : QStringLiteral("원본 영역 지정"));
    source_->setEnabled(!frequencyActive);
    source_->setToolTip(frequencyActive ? QStringLiteral("합성 보기에서 원본 영역 지정") : QStringLiteral("캔버스에서 복사할 원본 영역 선택"));
    sourceStatus_->setText(s.retouchSource->has_value() ? QStringLiteral("원본 지정됨") : QStringLiteral("원본 미지정"));
    // Stored fractions are shown as percentages: a radius of 0.001 reads "0.1%" and 0.15 reads
    // "15.0%". Strength and hardness drop the decimal, so 0.05 reads "5%".
    radius_->showValue(*s.brushRadius, format("%.1f%%", *s.brushRadius * 100));
    strength_->showValue(*s.brushStrength, format("%.0f%%", *s.brushStrength * 100));
    hardness_->showValue(s.retouchBrushSettings->hardness, format("%.0f%%", s.retouchBrushSettings->hardness * 100));
    frequency_->setVisible(isFrequencySeparation(mode));
    // A preview mode without a button leaves the checked one as it is. The group is exclusive by
    // default, so checking one button unchecks the others.
    if (QAbstractButton* b = previews_->button(int(*s.frequencyPreviewMode))) {
        QSignalBlocker blocker(previews_);
        b->setChecked(true);
    }
    // The slider keeps the stored fraction and only the text is scaled to pixels: with a scale of
    // 4000, 0.0005 would read "2.0 px". The scale is asked for on each refresh.
    const double separation = s.retouchBrushSettings->separationRadius;
    separation_->showValue(separation, format("%.1f px", separation * rc::frequencySeparationPixelScale(s)));
    strokeCount_->setText(QString::fromStdString(rc::strokeCountText(s)));
    // An absent status hides the label, so its line takes no space in the column.
    const std::optional<std::string> status = rc::eyeStatusText(eyeCount_);
    eyeStatus_->setVisible(status.has_value());
    eyeStatus_->setText(status ? QString::fromStdString(*status) : QString());
    for (const EyeSlider& e : kEyeSliders) {
        const double v = rc::eyeSetting(s, e.field);
        eyeRows_[e.field]->showValue(v, format("%.2f", v));
    }
    {
        QSignalBlocker blocker(compare_);
        compare_->setChecked(*s.compareOriginal);
    }
}

}  // namespace kavri
