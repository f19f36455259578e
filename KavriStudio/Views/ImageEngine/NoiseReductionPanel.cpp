/*
 * Edits the noise reduction of the store's active target through one switch, three percent sliders
 * and a reset. The panel holds no settings of its own: a control reads the current ones through
 * shownSettings, changes one member and hands the whole value to write, which checks it before it
 * reaches the store. In the other direction, subscriptions to the store call refresh, which puts
 * the store's state back into the widgets. The target noted in the constructor is compared again
 * on each write.
 */
#include "NoiseReductionPanel.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "Views/Color/ColorWheelEditor.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreColorGraph.hpp"

namespace kavri {

namespace {

constexpr const char* kTitle = "노이즈 감소";
constexpr const char* kToggleHelp = "설정값을 보존한 채 노이즈 감소를 적용하거나 우회합니다.";
constexpr const char* kResetName = "노이즈 감소 초기화";
constexpr const char* kLegacyHelp = "이전 단일 노이즈 설정을 재현 중입니다. 조절하면 밝기·색상 분리 방식으로 전환합니다.";
constexpr const char* kVideoHelp = "현재 프레임의 공간 노이즈 감소입니다. 시간축·AI 노이즈 감소는 포함하지 않습니다.";
constexpr const char* kPhotoHelp = "RAW 현상 후에도 적용되는 공간 노이즈 감소입니다. 원본 100% 배율에서 확인하세요.";

// The pointer to member lets one loop build the sliders, each tied to its own setting.
struct SliderRow {
    const char* title;
    double NoiseReductionSettings::*setting;
    const char* help;
};

constexpr SliderRow kRows[] = {
    {"밝기", &NoiseReductionSettings::luminance, "밝기 입자를 줄입니다. 원본 100% 배율에서 확인하세요."},
    {"색상", &NoiseReductionSettings::color, "밝기와 별도로 색상 얼룩을 줄입니다."},
    {"디테일", &NoiseReductionSettings::detail, "높일수록 경계와 미세 변화가 보존되고 노이즈 감소가 약해집니다."},
};

// Both ends are allowed; NaN and infinity are not.
bool inUnitRange(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

}  // namespace

NoiseReductionSettings NoiseReductionPanel::shownSettings(const StudioStore& store) {
    const Adjustments active = store.activeAdjustments();
    if (active.noiseReductionSettings) return *active.noiseReductionSettings;
    // The old strength decides only the switch, its amount is not carried over: a strength of 0.8
    // shows as on with 0.35, 0.35 and 0.5, the same as a strength of 0.1.
    return NoiseReductionSettings{active.noiseReduction > 0, kDefaultLuminance, kDefaultColor, kDefaultDetail};
}

QString NoiseReductionPanel::helpText(const StudioStore& store) {
    const Adjustments active = store.activeAdjustments();
    // The legacy text goes before the choice between video and photo, so it shows in either
    // workspace until detailed settings are stored.
    if (!active.noiseReductionSettings && active.noiseReduction > 0) return QString::fromUtf8(kLegacyHelp);
    return QString::fromUtf8(usesTimeline(store.project->workspace) ? kVideoHelp : kPhotoHelp);
}

// Outside the timeline workspaces nodeID stays empty, so there a change of colour node does not
// count as a new target.
NoiseReductionPanel::Target NoiseReductionPanel::targetOf(const StudioStore& store) {
    Target t;
    t.projectID = store.project->id;
    t.workspace = store.project->workspace;
    if (usesTimeline(t.workspace)) {
        t.targetID = *store.selectedClip;
        if (const VideoColorNode* node = store.selectedVideoColorNode()) t.nodeID = node->id;
    } else {
        t.targetID = *store.selectedLayer;
    }
    return t;
}

// store_ is declared before noted_ and so is set first; targetOf must read the member, because the
// parameter has been moved from by then.
NoiseReductionPanel::NoiseReductionPanel(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), noted_(targetOf(*store_)) {
    setObjectName(QStringLiteral("NoiseReductionPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(studioLabel(QString::fromUtf8(kTitle), 13.5, QFont::DemiBold, StudioPalette::primaryText(), this),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addSpacing(4);
    enabled_ = new QCheckBox(QStringLiteral("사용"), this);
    enabled_->setFont(studioFont(12.5));
    enabled_->setToolTip(QString::fromUtf8(kToggleHelp));
    enabled_->setAccessibleName(QStringLiteral("사용"));
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        // refresh also sets this box, and without the flag that would come back here as a user's
        // change.
        if (refreshing_) return;
        store_->endEditing();
        NoiseReductionSettings settings = shownSettings(*store_);
        settings.isEnabled = on;
        write(settings);
        // When write turned the change down, this sets the box back to what the store holds.
        refresh();
    });
    header->addWidget(enabled_, 0, Qt::AlignVCenter);
    header->addSpacing(6);
    reset_ = new QToolButton(this);
    reset_->setIcon(symbolIcon("arrow.counterclockwise"));
    reset_->setAutoRaise(true);
    reset_->setToolTip(QString::fromUtf8(kResetName));
    reset_->setAccessibleName(QString::fromUtf8(kResetName));
    connect(reset_, &QToolButton::clicked, this, [this] { reset(); });
    header->addWidget(reset_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    for (const SliderRow& row : kRows) {
        double NoiseReductionSettings::*setting = row.setting;
        // The lambdas outlive the loop, so they hold the member pointer by value.
        ColorValueBinding fraction{[this, setting] { return shownSettings(*store_).*setting; },
                                   [this, setting](double v) {
                                       // The settings are read afresh for each change, so the
                                       // switch and the other two values are kept. On a target
                                       // without detailed settings, moving the first slider to 60%
                                       // stores luminance 0.6 with the default colour 0.35 and
                                       // detail 0.5.
                                       NoiseReductionSettings settings = shownSettings(*store_);
                                       settings.*setting = v;
                                       write(settings);
                                   }};
        auto* slider = new ColorNumericSlider(store_, QString::fromUtf8(row.title), percentBinding(std::move(fraction)), 0,
                                              100, QStringLiteral("%"), false, QString::fromUtf8(kTitle), this);
        slider->setToolTip(QString::fromUtf8(row.help));
        sliders_.push_back(slider);
        column->addWidget(slider);
    }

    // The target stays the one noted above: the inspector builds a new panel for a new one.
    auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(store_->project.subscribe(changed));
    connections_.push_back(store_->selectedLayer.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    connections_.push_back(store_->selectedColorNode.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    refresh();
}

// The callbacks use this panel, so the subscriptions go before anything else of it does.
NoiseReductionPanel::~NoiseReductionPanel() { connections_.clear(); }

void NoiseReductionPanel::refresh() {
    const NoiseReductionSettings shown = shownSettings(*store_);
    refreshing_ = true;
    enabled_->setChecked(shown.isEnabled);
    refreshing_ = false;
    for (ColorNumericSlider* slider : sliders_) {
        slider->refresh();
        // With the switch off the sliders are locked but still show their values.
        slider->setEnabled(shown.isEnabled);
    }
    setEnabled(!*store_->isBusy);
    setToolTip(helpText(*store_));
}

void NoiseReductionPanel::write(const NoiseReductionSettings& settings) {
    if (!(targetOf(*store_) == noted_)) return;
    if (*store_->isBusy) return;
    // Nothing is clamped: one value out of range drops the whole write.
    if (!inUnitRange(settings.luminance) || !inUnitRange(settings.color) || !inUnitRange(settings.detail)) return;
    const Adjustments active = store_->activeAdjustments();
    // An empty optional equals no settings, so for a target without detailed ones even the shown
    // defaults are written.
    if (active.noiseReductionSettings == settings) return;
    setColorTargetNoiseReduction(*store_, settings.isEnabled, settings.luminance, settings.color, settings.detail);
}

void NoiseReductionPanel::reset() {
    if (*store_->isBusy) return;
    store_->endEditing();
    resetColorTargetNoiseReduction(*store_);
    refresh();
}

}  // namespace kavri
