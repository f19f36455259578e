#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "Audio/AudioLoudnessMeter.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kavri {

class AudioDisclosureView;
class AudioLoudnessController;
class StudioNumberField;
class StudioStore;

// The "음량 자동 맞춤" section: a target loudness with presets, a sample-peak ceiling, the
// analysis with its progress and cancel, and the last match. Owns its controller; changing the
// target, another document, or hiding the panel ends a running analysis.
class AudioLoudnessPanel : public QWidget {
public:
    AudioLoudnessPanel(std::shared_ptr<StudioStore> store, AudioLoudnessTarget target, QWidget* parent = nullptr);
    ~AudioLoudnessPanel() override;

    AudioLoudnessController& controller() const { return *controller_; }
    const AudioLoudnessTarget& target() const { return target_; }
    void setTarget(const AudioLoudnessTarget& target);
    void refresh();
    std::function<void(const AudioLoudnessTarget&)> targetChanged;  // tells the owner the new target

    // For checks and the screenshots.
    AudioDisclosureView* group() const { return group_; }
    StudioNumberField* targetField() const { return targetField_; }
    StudioNumberField* ceilingField() const { return ceilingField_; }
    QPushButton* matchButton() const { return match_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* resultLabel() const { return resultText_; }
    QLabel* limitLabel() const { return limit_; }
    QLabel* errorLabel() const { return error_; }

protected:
    void hideEvent(QHideEvent*) override;

private:
    std::shared_ptr<StudioStore> store_;
    std::unique_ptr<AudioLoudnessController> controller_;
    AudioLoudnessTarget target_;
    Uuid session_;
    std::vector<Connection> connections_;
    AudioDisclosureView* group_ = nullptr;
    StudioNumberField* targetField_ = nullptr;
    StudioNumberField* ceilingField_ = nullptr;
    QToolButton* presets_ = nullptr;
    QWidget* running_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* idle_ = nullptr;
    QPushButton* match_ = nullptr;
    QWidget* resultRow_ = nullptr;
    QLabel* resultText_ = nullptr;
    QLabel* gain_ = nullptr;
    QLabel* limit_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace kavri
