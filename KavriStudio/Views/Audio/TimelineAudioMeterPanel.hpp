#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Store/TimelineAudioMeterController.hpp"

class QTimer;
class QToolButton;
class QLabel;

namespace kavri {

class StudioStore;

// The narrow level meter beside the timeline's lanes: two bars (left and right, or channels 1 and
// 2 of multi-channel sound) of one audio lane on a dBFS scale with peak-hold lines, RMS marks,
// clip lights and the peak-hold readout; a menu picks the lane or follows the selection. It owns
// its meter controller and ticks it about 30 times a second while it is shown and the transport
// plays (and until the bars have fallen to rest); otherwise it does no work.
class TimelineAudioMeterPanel : public QWidget {
public:
    static constexpr const char* kVisibleKey = "timeline.audio-meter.v1";
    static constexpr int kWidth = 80;
    static constexpr int kTickMilliseconds = 33;

    explicit TimelineAudioMeterPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr,
                                     TimelineAudioMeterController::Uptime uptime = {});
    ~TimelineAudioMeterPanel() override;

    // Whether the timeline shows the meter (the stored setting, on when absent).
    static bool isVisibleSetting(const StudioStore& store);

    // Hides the meter: stores false under the setting; the timeline takes it from there.
    std::function<void()> closed;

    TimelineAudioMeterController& meter() { return meter_; }
    std::optional<int> selectedLane() const { return selectedLane_; }
    void selectLane(std::optional<int> lane);
    // One update of the controller, as the timer runs it.
    void tick();
    bool isTicking() const;

    QToolButton* laneMenuButton() const { return laneMenu_; }
    QToolButton* closeButton() const { return close_; }
    QToolButton* leftClipButton() const { return leftClip_; }
    QToolButton* rightClipButton() const { return rightClip_; }
    QToolButton* readoutButton() const { return readout_; }
    QLabel* leftChannelLabel() const { return leftLabel_; }
    QLabel* rightChannelLabel() const { return rightLabel_; }
    QWidget* bars() const { return bars_; }

    // The readout's text for the larger hold: "−∞" at or below the floor, else one decimal.
    static QString readoutText(const AudioMeterDisplay& display);
    // The filled fraction of a bar for a level in dBFS.
    static double barFraction(double decibels);
    // The top of a scale label in a meter area `height` points high.
    static double scaleLabelTop(double mark, double height);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void fillLaneMenu();
    void refresh();
    void updateTimer();

    std::shared_ptr<StudioStore> store_;
    TimelineAudioMeterController meter_;
    std::optional<int> selectedLane_;
    std::optional<Uuid> projectID_;
    QTimer* timer_ = nullptr;
    QToolButton* laneMenu_ = nullptr;
    QToolButton* close_ = nullptr;
    QToolButton* leftClip_ = nullptr;
    QToolButton* rightClip_ = nullptr;
    QToolButton* readout_ = nullptr;
    QLabel* leftLabel_ = nullptr;
    QLabel* rightLabel_ = nullptr;
    QWidget* bars_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
