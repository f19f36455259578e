#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace kavri {

class StudioStore;

// The "속도 / 지속 시간" sheet of one clip: the speed in percent and the duration it gives are two
// views of one value; "적용" changes the clip's link group through the store. Window-modal.
class SpeedDurationEditor : public QDialog {
public:
    // What the sheet saw when it opened; applying refuses once any of it changed.
    struct Snapshot {
        Uuid session;
        std::vector<TimelineClip> clips;  // the clip's link group
        double sourceSpan = 0;            // seconds of source the clip plays; speed does not change it
    };

    SpeedDurationEditor(std::shared_ptr<StudioStore> store, const Uuid& clipID, QWidget* parent = nullptr);

    double percent() const { return percent_; }
    void setPercent(double percent);
    // A typed duration in seconds: finite and above 0 sets the percent, anything else is ignored.
    void setDuration(double seconds);
    bool keepsPitch() const;
    double shownDuration() const;
    bool canApply() const;
    const std::optional<std::string>& error() const { return error_; }
    // Applies the speed; closes on success, shows the message and stays open otherwise.
    void apply();

private:
    void refresh();

    std::shared_ptr<StudioStore> store_;
    Uuid clipID_;
    Snapshot snapshot_;
    double percent_ = 100;
    std::optional<std::string> error_;
    QDoubleSpinBox* percentField_ = nullptr;
    QDoubleSpinBox* durationField_ = nullptr;
    QCheckBox* pitch_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* apply_ = nullptr;
    bool refreshing_ = false;
};

inline constexpr const char* kSpeedSheetStaleMessage = "선택한 클립이 변경되었습니다. 다시 열어 주세요.";

}  // namespace kavri
