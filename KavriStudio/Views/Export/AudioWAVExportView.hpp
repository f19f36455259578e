#pragma once

#include <QDialog>

#include <memory>
#include <optional>

#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kavri {

class StudioStore;

// The small sheet that writes the timeline's sound mix to a stereo WAV file: sample rate and bit
// depth (remembered), a save panel, progress while it renders in the background, and a cancel.
// The file is never written over; a project change in the window turns the export into a
// cancellation and leaves that project's state alone.
class AudioWAVExportView : public QDialog {
public:
    static constexpr const char* kBitDepthKey = "KAVRI.audioWAV.bitDepth";
    static constexpr const char* kSampleRateKey = "KAVRI.audioWAV.sampleRate";

    explicit AudioWAVExportView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~AudioWAVExportView() override;

    void startExport();
    bool isExporting() const { return task_.has_value(); }
    QComboBox* sampleRatePicker() const { return sampleRate_; }
    QComboBox* bitDepthPicker() const { return bitDepth_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* closeButton() const { return close_; }
    QLabel* messageLabel() const { return message_; }
    QProgressBar* progressBar() const { return progress_; }

protected:
    void reject() override;

private:
    void finish(const Uuid& session, const std::string& fileName, const std::string& destination, dispatch::Outcome<void> outcome);
    void showMessage(const std::string& text);
    void refresh();

    std::shared_ptr<StudioStore> store_;
    std::optional<dispatch::Task<void>> task_;
    std::shared_ptr<AudioWAVExportView*> life_ = std::make_shared<AudioWAVExportView*>(this);
    QComboBox* sampleRate_ = nullptr;
    QComboBox* bitDepth_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* export_ = nullptr;
};

}  // namespace kavri
