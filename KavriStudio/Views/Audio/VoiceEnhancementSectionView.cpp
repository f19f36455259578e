/*
 * Builds the voice enhancement controls and turns their signals into edits of the audio target
 * clip in the store. The constructor records the session and clip in built_, and the apply methods
 * compare it with the live pair before writing, so controls made for one clip cannot change
 * another. A write ends in refresh(), which reads the store back into the controls while
 * refreshing_ keeps the switch and checkbox handlers quiet. Slider drags run from gestureChanged()
 * to finishGesture(), which open and close one editing span in the store.
 */
#include "VoiceEnhancementSectionView.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// What the controls show and start from when the clip has no voice enhancement.
VoiceEnhancementSettings fallbackVoice() { return VoiceEnhancementSettings{}; }

}  // namespace

VoiceEnhancementSection::VoiceEnhancementSection(std::shared_ptr<StudioStore> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
    // Captured once; refresh() does not renew it. After the target or session changes, the
    // controls still show current values but no longer write, and with no target here they never
    // do.
    built_ = liveContext();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* top = new QWidget(this);
    auto* h = new QHBoxLayout(top);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(studioLabel(QStringLiteral("음성 강화"), 13.5, QFont::Medium, StudioPalette::primaryText(), top));
    h->addStretch(1);
    switch_ = new AudioSwitchView(QStringLiteral("음성 강화"), top);
    switch_->setToolTip(QStringLiteral("끄면 음성 강화 전 소리와 비교할 수 있습니다. 이퀄라이저 등 다른 효과는 유지됩니다."));
    // toggled also fires when refresh() calls setChecked(), so the guard keeps a display update
    // from becoming an edit.
    QObject::connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (!refreshing_) applyEnabled(on);
    });
    h->addWidget(switch_);
    layout->addWidget(top);

    const auto editing = [this](bool on) { gestureChanged(on); };
    strength_ = makeAudioValueRow(store_,
                                  {QStringLiteral("강도"), QStringLiteral("음성 강화 강도"), QStringLiteral("%"), 100, 1, 60,
                                   true, 0, 1, QStringLiteral("음성 강화 강도")},
                                  [this](double v) { applyValue(&VoiceEnhancementSettings::amount, v); }, editing);
    strength_.widget->setToolTip(
        QStringLiteral("기기에서 처리한 소리를 미리 듣기와 내보내기에 적용합니다. 강도를 낮추면 원음을 더 유지합니다."));
    layout->addWidget(strength_.widget);

    details_ = new AudioDisclosureView(QStringLiteral("상세 설정"), QString(), false, this);
    details_->setAccessibleName(QStringLiteral("음성 강화 상세 설정"));
    clarity_ = makeAudioValueRow(store_,
                                 {QStringLiteral("선명도"), QStringLiteral("음성 선명도"), QStringLiteral("%"), 100, 1, 60, true,
                                  0, 1, QStringLiteral("음성 선명도")},
                                 [this](double v) { applyValue(&VoiceEnhancementSettings::clarity, v); }, editing);
    details_->content()->addWidget(clarity_.widget);
    leveling_ = makeAudioValueRow(store_,
                                  {QStringLiteral("음량 균일화"), QStringLiteral("음성 음량 균일화"), QStringLiteral("%"), 100, 1,
                                   60, true, 0, 1, QStringLiteral("음성 음량 균일화")},
                                  [this](double v) { applyValue(&VoiceEnhancementSettings::leveling, v); }, editing);
    details_->content()->addWidget(leveling_.widget);
    highPass_ = new QCheckBox(QStringLiteral("저역 잡음 줄이기"), details_);
    highPass_->setToolTip(QStringLiteral("낮은 울림과 진동음을 줄입니다."));
    highPass_->setFont(studioFont(13.5));
    QObject::connect(highPass_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) applyHighPass(on);
    });
    details_->content()->addWidget(highPass_);
    layout->addWidget(details_);
    refresh();
}

// Closes a drag still open, so beginEditing() is not left without its endEditing() in the same
// session.
VoiceEnhancementSection::~VoiceEnhancementSection() { finishGesture(); }

std::optional<VoiceEnhancementSection::Context> VoiceEnhancementSection::liveContext() const {
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    if (!target) return std::nullopt;
    return Context{store_->session, target->id};
}

void VoiceEnhancementSection::refresh() {
    refreshing_ = true;
    const std::optional<TimelineClip> target = store_->audioTargetClip();
    // Empty when there is no target, no audio effects or no enhancement; the sliders then take the
    // default settings and the switch shows off.
    const std::optional<VoiceEnhancementSettings> voice =
        target && target->audioEffects ? target->audioEffects->voiceEnhancement : std::nullopt;
    const VoiceEnhancementSettings shown = voice.value_or(fallbackVoice());
    switch_->setChecked(voice && voice->isEnabled);
    strength_.show(shown.amount);
    clarity_.show(shown.clarity);
    leveling_.show(shown.leveling);
    highPass_->setChecked(shown.highPass);
    const bool active = voice && voice->isEnabled;
    strength_.widget->setVisible(active);
    details_->setVisible(active);
    refreshing_ = false;
}

void VoiceEnhancementSection::applyEnabled(bool on) {
    // The button has already flipped by now, so a refused change needs a refresh() to put it back
    // to the stored state.
    if (!built_ || liveContext() != built_) {
        refresh();
        return;
    }
    // An open drag ends first, which keeps the switch change out of that drag's editing span.
    finishGesture();
    store_->setVoiceEnhancementEnabled(on);
    refresh();
}

// The member pointer lets the three sliders share one path: strength passes amount, the others
// clarity and leveling.
void VoiceEnhancementSection::applyValue(double VoiceEnhancementSettings::*field, double value) {
    if (!built_ || liveContext() != built_ || !std::isfinite(value)) return;
    // A value may arrive without a drag, when editingContext_ is empty. If a drag is open, it must
    // have begun on the clip these controls were built for.
    if (editingContext_ && editingContext_ != built_) return;
    store_->updateAudioEffects([&](ClipAudioSettings& s) {
        // A clip without enhancement starts from the defaults: setting clarity to 0.4 stores 0.4
        // there and the default for the other fields.
        VoiceEnhancementSettings voice = s.voiceEnhancement.value_or(fallbackVoice());
        voice.*field = value;
        s.voiceEnhancement = voice;
    });
    refresh();
}

void VoiceEnhancementSection::applyHighPass(bool on) {
    if (!built_ || liveContext() != built_) return;
    if (editingContext_ && editingContext_ != built_) return;
    store_->updateAudioEffects([&](ClipAudioSettings& s) {
        VoiceEnhancementSettings voice = s.voiceEnhancement.value_or(fallbackVoice());
        voice.highPass = on;
        s.voiceEnhancement = voice;
    });
    refresh();
}

void VoiceEnhancementSection::gestureChanged(bool editing) {
    if (!editing) {
        finishGesture();
        return;
    }
    const std::optional<Context> live = liveContext();
    // A repeated start is ignored, so beginEditing() runs once per span. Without a target no span
    // opens, and the later finishGesture() does nothing.
    if (!live || editingContext_) return;
    editingContext_ = live;
    store_->beginEditing();
}

void VoiceEnhancementSection::finishGesture() {
    if (!editingContext_) return;
    const Context context = *editingContext_;
    // Cleared before endEditing(), so a nested call finds no gesture open. If the session has
    // changed, the span belonged to the old one and is not ended on the new.
    editingContext_.reset();
    if (context.session == store_->session) store_->endEditing();
}

void VoiceEnhancementSection::sessionChanged() { editingContext_.reset(); }

}  // namespace kavri
