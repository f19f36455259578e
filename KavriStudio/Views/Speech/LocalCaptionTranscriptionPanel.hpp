#pragma once

// The "자동 자막" sheet: the user picks a clip, the spoken language and the maximum span, chooses
// and confirms the Python environment and the Whisper model folder, starts the transcription and
// follows or cancels it. Every operation goes to its controller, whose published state it shows.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Speech/LocalCaptionTranscriptionController.hpp"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace kavri {

class StudioStore;

class LocalCaptionTranscriptionPanel : public QDialog {
public:
    enum class PathRow { python, model };

    LocalCaptionTranscriptionPanel(std::shared_ptr<StudioStore> store, const CaptionStyle& style,
                                   LocalCaptionTranscriptionController::Options options = {}, QWidget* parent = nullptr);
    ~LocalCaptionTranscriptionPanel() override;

    LocalCaptionTranscriptionController& controller() { return *controller_; }
    const LocalCaptionASROptions& options() const { return options_; }
    const std::string& pythonPath() const { return pythonPath_; }
    const std::string& modelPath() const { return modelPath_; }
    bool settingsExpanded() const { return settingsExpanded_; }
    // The confirmed configuration matches the fields.
    bool isConfirmed() const;

    // What "선택…" does once an item was picked.
    void pickPython(const std::string& path, bool isFolder);
    void pickModel(const std::string& path);
    void confirmSettings();
    void startTranscription();

protected:
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void build();
    void refresh();
    void refillClips();
    void choose(PathRow row);
    QWidget* pathRow(const QString& label, PathRow row, QLabel*& value);

    std::shared_ptr<StudioStore> store_;
    CaptionStyle style_;
    std::unique_ptr<LocalCaptionTranscriptionController> controller_;
    LocalCaptionASROptions options_;
    std::string pythonPath_;
    std::string modelPath_;
    bool settingsExpanded_ = false;
    std::optional<std::string> selectionError_;
    std::vector<Connection> connections_;
    Uuid session_;
    bool filling_ = false;

    QPointer<QComboBox> clipPicker_;
    QPointer<QComboBox> languagePicker_;
    QPointer<QComboBox> spanPicker_;
    QPointer<QToolButton> settingsToggle_;
    QPointer<QWidget> settingsBody_;
    QPointer<QLabel> pythonValue_;
    QPointer<QLabel> modelValue_;
    QPointer<QPushButton> confirmButton_;
    QPointer<QProgressBar> checkingIndicator_;
    QPointer<QLabel> usableLabel_;
    QPointer<QLabel> messageLabel_;
    QPointer<QProgressBar> runningIndicator_;
    QPointer<QLabel> stageLabel_;
    QPointer<QPushButton> cancelButton_;
    QPointer<QPushButton> startButton_;
    QPointer<QWidget> clipRow_;
    QPointer<QWidget> optionsRow_;
};

// Shows the sheet over the window of `anchor` (window-modal); it deletes itself when closed.
// The caption editor's "자동 자막…" entry and the captions inspector call it.
LocalCaptionTranscriptionPanel* openLocalCaptionTranscriptionPanel(QWidget* anchor, std::shared_ptr<StudioStore> store,
                                                                   const CaptionStyle& style);

}  // namespace kavri
