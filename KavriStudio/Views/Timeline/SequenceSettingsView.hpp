#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

#include "Store/SequenceSettings.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kavri {

class StudioStore;

// The "시퀀스 설정" sheet: canvas size (presets, the current video, or typed), frame rate and
// output colour signal, applied to the project it was opened for. Window-modal.
class SequenceSettingsView : public QDialog {
public:
    SequenceSettingsView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);

    const SequenceSettingsDraft& draft() const { return draft_; }
    const std::optional<std::string>& error() const { return error_; }
    QString presetTitle() const;
    void choosePreset(std::size_t index);
    bool canMatchCurrentVideo() const;
    void matchCurrentVideo();
    // Takes what the fields hold; a field that does not hold a whole number keeps the draft's value.
    void readFields();
    bool canApply() const;
    void apply();

private:
    void refresh();

    std::shared_ptr<StudioStore> store_;
    Uuid projectID_;
    SequenceSettingsDraft draft_;
    std::optional<std::string> error_;
    QComboBox* presets_ = nullptr;
    QPushButton* matchVideo_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* frameRate_ = nullptr;
    QComboBox* colour_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* apply_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace kavri
