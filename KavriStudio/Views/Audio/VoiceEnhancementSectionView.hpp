#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "AudioEffectControlsView.hpp"
#include "Audio/ClipAudioSettings.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QCheckBox;

namespace kavri {

class StudioStore;

// The voice enhancement block of the audio effects panel: the switch, the strength and, under
// "상세 설정", clarity, levelling and the low-rumble filter of the audio target clip. Every change
// is checked against the project session and clip it was built for; a slider drag is one undo step.
class VoiceEnhancementSection : public QWidget {
public:
    struct Context {
        Uuid session;
        Uuid clip;
        friend bool operator==(const Context&, const Context&) = default;
    };

    explicit VoiceEnhancementSection(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~VoiceEnhancementSection() override;

    // Shows the target's current values; call after the store changed.
    void refresh();
    // Ends an open slider gesture (committing it while the session still matches).
    void finishGesture();
    // The store's session changed: the gesture is dropped without a commit.
    void sessionChanged();

    const std::optional<Context>& editingContext() const { return editingContext_; }

    AudioSwitchView* enableSwitch() const { return switch_; }
    const AudioValueRow& strength() const { return strength_; }
    const AudioValueRow& clarity() const { return clarity_; }
    const AudioValueRow& leveling() const { return leveling_; }
    QCheckBox* highPass() const { return highPass_; }
    AudioDisclosureView* details() const { return details_; }

private:
    std::optional<Context> liveContext() const;
    void applyEnabled(bool on);
    void applyValue(double VoiceEnhancementSettings::*field, double value);
    void applyHighPass(bool on);
    void gestureChanged(bool editing);

    std::shared_ptr<StudioStore> store_;
    std::optional<Context> built_;  // the context the bindings captured
    std::optional<Context> editingContext_;
    AudioSwitchView* switch_ = nullptr;
    AudioValueRow strength_;
    AudioDisclosureView* details_ = nullptr;
    AudioValueRow clarity_;
    AudioValueRow leveling_;
    QCheckBox* highPass_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace kavri
