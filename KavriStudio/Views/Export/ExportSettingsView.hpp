#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

#include "Export/ExportSheetModel.hpp"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class UserDefaults;
class ExportPreviewController;
class ExportPreviewFrames;
class ExportPreviewView;

// The sheet in which the user picks what to export (the current sequence or photo, or
// everything), edits the settings with their presets and starts the export. It exports nothing
// itself: on confirmation it remembers the settings, closes, and hands them to its callback.
class ExportSettingsView : public QDialog {
public:
    using ExportCallback = std::function<void(const ExportSettings&)>;
    using ExportAllCallback = std::function<void(const ExportSettings&, ExportAllGrouping)>;

    ~ExportSettingsView() override;
    ExportSettingsView(ExportSheetState state, UserDefaults& defaults, ExportCallback onExport,
                       ExportAllCallback onExportAll = {}, QWidget* parent = nullptr);

    const ExportSheetState& state() const { return state_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* cancelButton() const { return cancel_; }
    QToolButton* presetsButton() const { return presets_; }
    QLabel* statusLabel() const { return status_; }
    QWidget* form() const { return form_; }
    ExportPreviewController& preview() const { return *preview_; }
    ExportPreviewView* previewPane() const { return previewPane_; }
    // Replaces the settings as an edit of the form would (presets, tests).
    void setSettings(const ExportSettings& settings);
    void setExportAll(bool exportAll, ExportAllGrouping grouping = ExportAllGrouping::sequence);
    void startExport();

private:
    void edit(const std::function<void(ExportSheetState&)>& change);
    void rebuild();
    void rebuildForm();
    void fillPresetsMenu();
    void reloadPresets();
    void saveCurrentAsPreset();
    void deleteSavedPreset(const Uuid& id);
    void showPresetError(const QString& message);
    void refreshPreview();

    ExportSheetState state_;
    UserDefaults& defaults_;
    ExportCallback onExport_;
    ExportAllCallback onExportAll_;
    std::vector<SavedExportPreset> savedPresets_;
    bool exporting_ = false;
    bool rebuildQueued_ = false;

    std::shared_ptr<ExportPreviewFrames> frames_;
    std::unique_ptr<ExportPreviewController> preview_;
    std::optional<std::pair<VideoExportSettings, bool>> previewedInput_;  // what the preview was last asked with
    ExportPreviewView* previewPane_ = nullptr;
    QWidget* previewDivider_ = nullptr;
    QToolButton* presets_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* form_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* export_ = nullptr;
};

}  // namespace kavri
