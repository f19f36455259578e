#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "AudioEffectControlsView.hpp"
#include "Audio/AudioLoudnessMeter.hpp"
#include "Audio/ClipAudioSettings.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class AudioAutomationController;
class AudioAutomationPanel;
class AudioClipTimingSection;
class AudioLoudnessPanel;
class StudioStore;
class VoiceEnhancementSection;
class AudioEffectsPanel;

// The equaliser's response drawn from its filter sections on a 20 Hz – 20 kHz log axis and a
// ±18 dB axis, with a handle per band; a drag moves the band nearest to where it began.
class AudioEqualizerCurveView : public QWidget {
public:
    explicit AudioEqualizerCurveView(AudioEffectsPanel& panel, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {260, 170}; }

    QRectF plotRect() const;
    double xOfFrequency(double frequency) const;
    double yOfGain(double gain) const;
    // The band whose handle is horizontally nearest to x (low wins ties, then mid).
    int nearestBand(double x) const;

    void pointerChanged(QPointF start, QPointF location);
    void pointerReleased();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    AudioEffectsPanel& panel_;
    QPointF start_;
};

// The inspector's audio panel: the audio target's name, its effects switch and reset, voice
// enhancement, a three-band equaliser with its curve, reverb, stereo width and balance, and output
// gain. Writes go through the store's audio edits and are dropped once the target clip or the
// document session changed; a slider or curve drag is one undo step.
class AudioEffectsPanel : public QWidget {
public:
    explicit AudioEffectsPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~AudioEffectsPanel() override;

    StudioStore& store() const { return *store_; }
    ClipAudioSettings shownSettings() const;

    // Writes a value of the target's settings unless the session or target changed since the build.
    void writeSetting(double ClipAudioSettings::*field, double value);
    void sliderEditingChanged(bool editing);
    void finishCurveDrag();

    // Curve drag state.
    std::optional<int> draggingBand;
    std::optional<Uuid> dragTarget;
    std::optional<Uuid> dragSession;
    bool dragInvalidated = false;

    // For checks and the screenshots.
    QLabel* title() const { return title_; }
    AudioSwitchView* effectsSwitch() const { return switch_; }
    AudioEqualizerCurveView* curve() const { return curve_; }
    QWidget* sections() const { return sections_; }
    VoiceEnhancementSection* voiceSection() const { return voice_; }
    AudioLoudnessPanel* loudnessPanel() const { return loudness_; }
    AudioAutomationPanel* automationPanel() const { return automation_; }
    AudioClipTimingSection* timingSection() const { return timing_; }
    // The ducking analyses of this window's audio target, made on first use.
    AudioAutomationController& automationController();
    QComboBox* reverbPicker() const { return reverbPicker_; }
    const AudioValueRow* row(double ClipAudioSettings::*field) const;
    void openDisclosures();

protected:
    void hideEvent(QHideEvent*) override;

private:
    void storeChanged();
    void rebuild();
    void refresh();

    std::shared_ptr<StudioStore> store_;
    std::vector<Connection> connections_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* title_ = nullptr;
    AudioSwitchView* switch_ = nullptr;
    QToolButton* reset_ = nullptr;
    QWidget* sections_ = nullptr;
    VoiceEnhancementSection* voice_ = nullptr;
    AudioEqualizerCurveView* curve_ = nullptr;
    QComboBox* reverbPicker_ = nullptr;
    std::vector<std::pair<double ClipAudioSettings::*, AudioValueRow>> rows_;
    std::vector<AudioDisclosureView*> disclosures_;
    std::array<bool, 2> disclosureOpen_{false, false};
    AudioLoudnessPanel* loudness_ = nullptr;
    AudioAutomationPanel* automation_ = nullptr;
    AudioClipTimingSection* timing_ = nullptr;
    std::unique_ptr<AudioAutomationController> automationController_;
    AudioLoudnessTarget loudnessTarget_;  // kept across rebuilds
    // Whether the loudness, clip, ducking and ducking-times groups are open, across rebuilds.
    std::array<bool, 4> sectionOpen_{false, false, false, false};
    std::vector<AudioDisclosureView*> sectionGroups_;

    // What the controls were built for.
    Uuid builtSession_;
    std::optional<Uuid> builtTarget_;
    bool built_ = false;
    bool refreshing_ = false;
};

}  // namespace kavri
