#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

#include "Model/ProjectColorSettings.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Interface/DisplayColorProbe.hpp"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class SourceSignalInfoButton;
class StudioStore;

// The colour management sheet: the project's video signal and photo preview profile (each choice
// one undoable change), what the display under the sheet can show, and the fixed colour pipeline
// details. The display status is read when the sheet joins its window and again whenever a screen
// changes or the window moves to another screen.
class ColorManagementView : public QDialog {
public:
    explicit ColorManagementView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~ColorManagementView() override;

    // The pickers' commits: nothing happens when the project already holds the value.
    static void setVideoColorMode(StudioStore& store, VideoColorMode mode);
    static void setImagePreviewProfile(StudioStore& store, ImagePreviewProfile profile);

    // Takes a status read from the screen; an equal one changes nothing.
    void receive(const std::optional<DisplayColorStatus>& status);
    const std::optional<DisplayColorStatus>& display() const { return display_; }
    // The monitor section's rows as (label, value) pairs, or the one waiting line.
    std::vector<std::pair<QString, QString>> displayRows() const;
    static QString formatHeadroom(double value);

    QComboBox* videoPicker() const { return video_; }
    QComboBox* photoPicker() const { return photo_; }
    // The source signal row: present in the workspaces with a timeline.
    QWidget* sourceSignalRow() const { return sourceSignalRow_; }
    SourceSignalInfoButton* sourceSignalButton() const { return sourceSignalButton_; }
    QToolButton* detailsToggle() const { return detailsToggle_; }
    QWidget* details() const { return details_; }

    static constexpr QSize kSize{580, 600};

protected:
    void showEvent(QShowEvent*) override;

private:
    void refreshProject();
    void refreshDisplay();
    void readScreen();
    void watchWindow();

    std::shared_ptr<StudioStore> store_;
    std::optional<DisplayColorStatus> display_;
    QComboBox* video_ = nullptr;
    QComboBox* photo_ = nullptr;
    QWidget* sourceSignalRow_ = nullptr;
    SourceSignalInfoButton* sourceSignalButton_ = nullptr;
    QVBoxLayout* monitorRows_ = nullptr;
    QToolButton* detailsToggle_ = nullptr;
    QWidget* details_ = nullptr;
    bool watching_ = false;
    std::vector<Connection> connections_;
};

}  // namespace kavri
