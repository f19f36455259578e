/*
 * Builds the loudness section once in its constructor; after that refresh() only refills, shows
 * and hides those widgets from the target and from the controller's and store's signals. A
 * committed number or a chosen preset goes through setTarget(), which drops the running analysis
 * and the last result because both belong to the previous target. The match button starts an
 * analysis whose progress, result and error come back as signals and end in refresh() again. The
 * subscriptions capture the panel, so they have to end before its members do.
 */
#include "AudioLoudnessPanel.hpp"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "AudioEffectControlsView.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "Store/AudioLoudnessController.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Each row gets a QHBoxLayout, which the constructor's static_casts rely on when they add a
// stretch; another layout type here would make those casts undefined.
QWidget* row(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    return w;
}

// Plain text is forced because the error label shows message text it does not control: left to
// guess, a QLabel would render anything that looks like markup.
QLabel* text(const QString& s, const QColor& colour, QWidget* parent) {
    QLabel* label = studioLabel(s, 12.5, QFont::Normal, colour, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

StudioNumberField* numberField(const QString& placeholder, QWidget* parent) {
    auto* field = new StudioNumberField(1, parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFixedWidth(55);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFont(studioFont(12.5));
    field->setFrame(false);
    return field;
}

}  // namespace

// The parameter is moved into store_ first, so the later initialisers must read store_ and not
// store. Members are initialised in declaration order, which is why store_ has to stay declared
// ahead of controller_ and session_.
AudioLoudnessPanel::AudioLoudnessPanel(std::shared_ptr<StudioStore> store, AudioLoudnessTarget target, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      controller_(std::make_unique<AudioLoudnessController>(*store_)),
      target_(target),
      session_(store_->session) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    group_ = new AudioDisclosureView(
        QStringLiteral("음량 자동 맞춤"),
        QStringLiteral("선택 클립의 효과·페이드·볼륨 곡선을 포함한 스테레오 음량을 분석해 클립 볼륨만 맞춥니다. ITU BS.1770 "
                       "통합 LUFS, 최대 30분."),
        false, this);
    layout->addWidget(group_);
    QVBoxLayout* content = group_->content();
    content->setSpacing(10);
    content->setContentsMargins(0, 10, 0, 0);

    QWidget* targetRow = row(group_);
    targetRow->layout()->addWidget(text(QStringLiteral("목표"), StudioPalette::primaryText(), targetRow));
    static_cast<QHBoxLayout*>(targetRow->layout())->addStretch(1);
    targetField_ = numberField(QStringLiteral("목표 음량"), targetRow);
    // Changes one value in a copy of the current target, so the ceiling is kept. The field does
    // not write target_ directly, because setTarget() must see the difference to discard the old
    // analysis.
    targetField_->onCommit = [this](double v) {
        AudioLoudnessTarget t = target_;
        t.lufs = v;
        setTarget(t);
    };
    targetRow->layout()->addWidget(targetField_);
    targetRow->layout()->addWidget(text(QStringLiteral("LUFS"), StudioPalette::secondaryText(), targetRow));
    presets_ = new QToolButton(targetRow);
    presets_->setIcon(symbolIcon("chevron.down"));
    presets_->setAutoRaise(true);
    presets_->setFixedWidth(18);
    presets_->setPopupMode(QToolButton::InstantPopup);
    presets_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    presets_->setAccessibleName(QStringLiteral("목표 음량 프리셋"));
    auto* menu = new QMenu(presets_);
    for (int lufs : {-23, -18, -16, -14}) {
        // The preset is captured by value, since the loop variable is gone by the time the action
        // is triggered.
        menu->addAction(QString::asprintf("%d LUFS", lufs), this, [this, lufs] {
            AudioLoudnessTarget t = target_;
            t.lufs = lufs;
            setTarget(t);
        });
    }
    presets_->setMenu(menu);
    targetRow->layout()->addWidget(presets_);
    content->addWidget(targetRow);

    QWidget* ceilingRow = row(group_);
    ceilingRow->setToolTip(QStringLiteral(
        "샘플 피크 기준입니다. 샘플 사이의 True Peak나 다른 트랙을 합친 최종 출력 피크는 측정하지 않습니다."));
    ceilingRow->layout()->addWidget(text(QStringLiteral("샘플 피크 한도"), StudioPalette::primaryText(), ceilingRow));
    static_cast<QHBoxLayout*>(ceilingRow->layout())->addStretch(1);
    ceilingField_ = numberField(QStringLiteral("샘플 피크 한도"), ceilingRow);
    ceilingField_->onCommit = [this](double v) {
        AudioLoudnessTarget t = target_;
        t.samplePeakCeilingDBFS = v;
        setTarget(t);
    };
    ceilingRow->layout()->addWidget(ceilingField_);
    ceilingRow->layout()->addWidget(text(QStringLiteral("dBFS"), StudioPalette::secondaryText(), ceilingRow));
    content->addWidget(ceilingRow);

    running_ = row(group_);
    bar_ = new QProgressBar(running_);
    // A thousand steps for a progress of 0 to 1; refresh() multiplies by the same 1000, so the two
    // must change together.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMaximumWidth(120);
    bar_->setFixedHeight(6);
    running_->layout()->addWidget(bar_);
    status_ = text(QStringLiteral("오디오 준비"), StudioPalette::secondaryText(), running_);
    running_->layout()->addWidget(status_);
    static_cast<QHBoxLayout*>(running_->layout())->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"), running_);
    cancel->setFlat(true);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { controller_->cancelAnalysis(); });
    running_->layout()->addWidget(cancel);
    content->addWidget(running_);

    idle_ = row(group_);
    match_ = new QPushButton(QStringLiteral("자동 맞춤"), idle_);
    match_->setFlat(true);
    QObject::connect(match_, &QPushButton::clicked, this, [this] {
        // Has to come before the analysis starts: losing focus runs the field's onCommit and so
        // setTarget(), and the next line then reads the number just typed instead of the previous
        // one.
        if (QWidget* focus = window()->focusWidget()) focus->clearFocus();  // commits a number being typed
        controller_->analyzeLoudness(target_);
    });
    idle_->layout()->addWidget(match_);
    static_cast<QHBoxLayout*>(idle_->layout())->addStretch(1);
    content->addWidget(idle_);

    resultRow_ = row(group_);
    resultText_ = text({}, StudioPalette::primaryText(), resultRow_);
    resultRow_->layout()->addWidget(resultText_);
    static_cast<QHBoxLayout*>(resultRow_->layout())->addStretch(1);
    gain_ = text({}, StudioPalette::secondaryText(), resultRow_);
    resultRow_->layout()->addWidget(gain_);
    content->addWidget(resultRow_);
    limit_ = text({}, StudioPalette::secondaryText(), group_);
    content->addWidget(limit_);
    error_ = text({}, QColor(255, 149, 0), group_);
    error_->setWordWrap(true);
    content->addWidget(error_);

    // The lambda is generic because the signals carry different types. It ignores the value and
    // lets refresh() read everything again, so the order in which signals arrive does not matter.
    const auto changed = [this](const auto&) { refresh(); };
    connections_.push_back(controller_->isAnalyzing.subscribe(changed));
    connections_.push_back(controller_->progress.subscribe(changed));
    connections_.push_back(controller_->result.subscribe(changed));
    connections_.push_back(controller_->error.subscribe(changed));
    connections_.push_back(store_->isBusy.subscribe(changed));
    connections_.push_back(store_->selectedClip.subscribe(changed));
    // The project signal also arrives for changes within the same document. Only a new session
    // discards the analysis and result; otherwise the controls are just refreshed.
    connections_.push_back(store_->project.subscribe([this](const StudioProject&) {
        if (store_->session != session_) {
            session_ = store_->session;
            controller_->cancelAnalysis();
            controller_->clearResult();
        }
        refresh();
    }));
    refresh();
}

AudioLoudnessPanel::~AudioLoudnessPanel() {
    // Subscriptions go first, so a signal raised by the cancelling below cannot call refresh() on
    // a panel that is being destroyed.
    connections_.clear();
    controller_->cancelAnalysis();
}

void AudioLoudnessPanel::setTarget(const AudioLoudnessTarget& target) {
    // A NaN or infinity is refused, and refresh() puts the last accepted number back into the
    // field.
    if (!std::isfinite(target.lufs) || !std::isfinite(target.samplePeakCeilingDBFS)) {
        refresh();
        return;
    }
    // Committing an unchanged number keeps the running analysis and the last result.
    if (target == target_) return;
    target_ = target;
    // The callback is optional. target_ is already stored, so an owner that asks for target() from
    // inside it gets the new value.
    if (targetChanged) targetChanged(target_);
    controller_->cancelAnalysis();
    controller_->clearResult();
    refresh();
}

// Only the running analysis ends here; clearResult() is not called, so a finished match is not
// discarded by hiding.
void AudioLoudnessPanel::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) controller_->cancelAnalysis();  // not when the window is only minimised
    QWidget::hideEvent(event);
}

void AudioLoudnessPanel::refresh() {
    const AudioLoudnessController& c = *controller_;
    targetField_->setValue(target_.lufs);
    ceilingField_->setValue(target_.samplePeakCeilingDBFS);
    // The running and idle rows are exact opposites, so the cancel and match buttons do not appear
    // together.
    running_->setVisible(*c.isAnalyzing);
    idle_->setVisible(!*c.isAnalyzing);
    // Clamped first, so a progress outside 0 to 1 still fits the bar; 0.4567 becomes 456.7 and is
    // rounded to step 457.
    bar_->setValue(static_cast<int>(std::lround(std::clamp(*c.progress, 0.0, 1.0) * 1000)));
    status_->setText(*c.progress < 0.1 ? QStringLiteral("오디오 준비") : QStringLiteral("분석 중"));
    // Matching needs a target clip and a store that is not busy, which is why both isBusy and
    // selectedClip are subscribed to.
    match_->setEnabled(store_->audioTargetClip().has_value() && !*store_->isBusy);
    const std::optional<AudioLoudnessMatch>& r = *c.result;
    resultRow_->setVisible(r.has_value());
    // The limit line needs a result that also carries a limit; a match that reached neither limit
    // leaves it hidden.
    limit_->setVisible(r && r->limit);
    if (r) {
        resultText_->setText(QString::asprintf("%.1f → 예상 %.1f LUFS", r->measuredLUFS, r->predictedLUFS));
        resultRow_->setAccessibleName(QString::asprintf("분석 %.1f LUFS, 적용 후 예상 %.1f LUFS", r->measuredLUFS, r->predictedLUFS));
        // The plus flag prints the sign in both directions: 3 reads "+3.0 dB" and -2.5 reads "-2.5
        // dB".
        gain_->setText(QString::asprintf("%+.1f dB", r->gainDB));
        if (r->limit)
            limit_->setText(*r->limit == AudioLoudnessMatch::Limit::samplePeak ? QStringLiteral("샘플 피크 한도 도달")
                                                                            : QStringLiteral("클립 음량 한도 도달"));
    }
    // Without an error the label is hidden and keeps its old text, which is replaced before the
    // next error is seen.
    error_->setVisible(c.error->has_value());
    if (*c.error) error_->setText(toQString(**c.error));
}

}  // namespace kavri
