#pragma once

// The local AI panel of an editor window: the form of one image generation, inpainting, video
// inpainting or adapter training job, the window's current job with its progress and result
// actions, and the settings popover. The job itself belongs to the window's LocalAIJobStore.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LocalAI/LocalAIRecords.hpp"
#include "LocalAIJobs/LocalAIJobStore.hpp"
#include "Platform/Foundation/Signal.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;
class StudioNumberField;

// The label of an operation and of an adapter kind.
std::string localAIOperationLabel(LocalAIOperation operation);
std::string localAIAdapterKindLabel(LocalAIAdapterKind kind);

// The settings popover: the worker's interpreter, base model and job folder, importing trained
// adapters and taking them off the list.
class LocalAISettingsPopover : public QDialog {
public:
    LocalAISettingsPopover(std::shared_ptr<StudioStore> store, std::shared_ptr<LocalAIJobStore> jobs,
                           QWidget* parent = nullptr);

    QLineEdit* pathField(int row) const { return paths_[row]; }
    QPushButton* saveButton() const { return save_; }
    QLabel* errorLine() const { return error_; }
    void saveConfiguration();

    QPushButton* importButton() const { return import_; }
    // "모델 목록에서 제거": one entry per registered adapter, hidden while none is.
    QToolButton* removeMenuButton() const { return remove_; }

private:
    void chooseFolder(int row);
    void rebuildAdapters();
    // The message under the controls; none hides it.
    void showError(const std::exception_ptr& error);
    // Paths, import and saving are off while the store runs a job.
    void refreshEnabled();
    // The store's configuration changed while open: fields the user has not edited follow it.
    void followStore(const LocalAIConfiguration& changed);

    std::shared_ptr<StudioStore> store_;
    std::shared_ptr<LocalAIJobStore> jobs_;
    LocalAIConfiguration draftBase_;
    std::optional<std::vector<LocalAIVolumeIdentity>> storageVolumes_;
    QWidget* pathRows_[3] = {};
    QPushButton* import_ = nullptr;
    QLineEdit* paths_[3] = {};
    QToolButton* remove_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
    std::vector<Connection> connections_;
};

class LocalAIPanel : public QWidget {
public:
    // Starts preparing the source and mask of the editor's current selection into a folder and
    // calls `done` once, on the main queue or at once, with the input, an error or a cancellation;
    // cancelling the returned task stops it. Absent while the editor offers no selection export.
    using SelectionCompletion = std::function<void(dispatch::Outcome<LocalAISelectionInput>)>;
    using SelectionMaker = std::function<dispatch::Task<LocalAISelectionInput>(
        const std::filesystem::path& folder, StudioStore&, LocalAIOperation, SelectionCompletion done)>;
    // The editor's own export: the video selection for video inpainting, the photo selection
    // otherwise.
    static SelectionMaker editorSelectionMaker();

    LocalAIPanel(std::shared_ptr<StudioStore> store, std::shared_ptr<LocalAIJobStore> jobs, QWidget* parent = nullptr);
    ~LocalAIPanel() override;

    // Form state.
    LocalAIOperation operation() const { return operation_; }
    void setOperation(LocalAIOperation operation);
    void setPrompt(const std::string& text);
    void setName(const std::string& text);
    void setTriggerWord(const std::string& text);
    void setInputPath(std::optional<std::string> path);
    void setMaskPath(std::optional<std::string> path);
    void setDatasetPath(std::optional<std::string> path);
    void setSelection(std::optional<LocalAISelectionInput> selection) { selection_ = std::move(selection); }
    void setSteps(int steps) { steps_ = steps; }
    void setSeed(std::int64_t seed) { seed_ = seed; }
    void setTrainSteps(int steps) { trainSteps_ = steps; }
    void setStyleID(std::optional<Uuid> id) { styleID_ = id; }
    void setSubjectID(std::optional<Uuid> id) { subjectID_ = id; }
    void setSelectionMaker(SelectionMaker maker);
    std::int64_t seed() const { return seed_; }
    const std::optional<std::string>& message() const { return message_; }
    bool isLaunching() const { return launch_ != nullptr; }

    // The request the main button hands to the job store.
    LocalAIJobRequest assembleRequest() const;
    // The size a prepared picture gives the form: the longer side 512, the shorter a multiple of 8.
    static std::pair<int, int> fittedSize(int width, int height);

    // Actions behind the buttons.
    void startMain();
    void resumeTraining();
    void importResult();
    void retryPreparation();
    void useCurrentSelection();
    void stop();
    void drawNewSeed();

    // Widgets, for the window and its tests.
    QComboBox* operationPicker() const { return operationPicker_; }
    QPlainTextEdit* promptField() const { return prompt_; }
    QComboBox* stylePicker() const { return stylePicker_; }
    QComboBox* subjectPicker() const { return subjectPicker_; }
    QPushButton* mainButton() const { return main_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* useSelectionButton() const { return useSelection_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* resumeButton() const { return resume_; }
    QToolButton* folderButton() const { return folder_; }
    QToolButton* settingsButton() const { return settings_; }
    QLabel* errorLine() const { return error_; }
    QWidget* statusBlock() const { return statusBlock_; }
    QLabel* statusStateLabel() const { return statusState_; }
    QLabel* statusErrorLine() const { return statusError_; }
    QWidget* trainingForm() const { return trainingForm_; }
    QWidget* generationForm() const { return generationForm_; }
    QProgressBar* preparingIndicator() const { return preparingIndicator_; }
    LocalAISettingsPopover* settingsPopover() const { return popover_; }

    // Redraws every enabling rule and text from the current state.
    void refresh();

private:
    struct Task;
    void buildForms(QVBoxLayout* content);
    QWidget* fileRow(const QString& title, std::function<std::optional<std::string>()> path,
                     std::function<void()> choose, QWidget* parent, std::vector<QLabel*>& names);
    void chooseFile(int row);
    void rebuildPickers();
    void documentChanged();
    void showSettings();
    void finishLaunch(std::exception_ptr error, const Uuid& session);

    std::shared_ptr<StudioStore> store_;
    std::shared_ptr<LocalAIJobStore> jobs_;
    SelectionMaker selectionMaker_;

    LocalAIOperation operation_ = LocalAIOperation::image;
    std::string prompt_text_;
    std::optional<std::string> inputPath_;
    std::optional<std::string> maskPath_;
    std::optional<LocalAISelectionInput> selection_;
    std::optional<std::string> datasetPath_;
    std::string name_;
    std::string triggerWord_;
    LocalAIAdapterKind adapterKind_ = LocalAIAdapterKind::style;
    std::optional<Uuid> styleID_;
    std::optional<Uuid> subjectID_;
    int width_ = 512;
    int height_ = 512;
    int steps_ = 20;
    std::int64_t seed_ = 42;
    int trainSteps_ = 100;
    bool preparing_ = false;
    std::shared_ptr<dispatch::CancellationSource> preparation_;
    dispatch::Task<LocalAISelectionInput> preparationTask_;
    void finishPreparation(dispatch::Outcome<LocalAISelectionInput> outcome, const Uuid& session);
    std::shared_ptr<dispatch::CancellationSource> launch_;
    std::optional<std::string> message_;
    Uuid shownSession_;

    QComboBox* operationPicker_ = nullptr;
    QWidget* generationForm_ = nullptr;
    QWidget* trainingForm_ = nullptr;
    QPlainTextEdit* prompt_ = nullptr;
    QComboBox* stylePicker_ = nullptr;
    QComboBox* subjectPicker_ = nullptr;
    QWidget* selectionRows_ = nullptr;
    QPushButton* useSelection_ = nullptr;
    QWidget* inputRow_ = nullptr;
    QWidget* maskRow_ = nullptr;
    QWidget* datasetRow_ = nullptr;
    std::vector<QLabel*> fileNames_;
    QToolButton* settingsDisclosure_ = nullptr;
    QWidget* settingsBox_ = nullptr;
    StudioNumberField* widthField_ = nullptr;
    StudioNumberField* heightField_ = nullptr;
    StudioNumberField* stepsField_ = nullptr;
    StudioNumberField* seedField_ = nullptr;
    StudioNumberField* trainStepsField_ = nullptr;
    QComboBox* kindPicker_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLineEdit* triggerField_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* statusBlock_ = nullptr;
    QLabel* statusOperation_ = nullptr;
    QLabel* statusState_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* stage_ = nullptr;
    QLabel* statusError_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* resume_ = nullptr;
    QProgressBar* preparingIndicator_ = nullptr;
    QProgressBar* busyIndicator_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* main_ = nullptr;
    QToolButton* folder_ = nullptr;
    QToolButton* settings_ = nullptr;
    QPointer<LocalAISettingsPopover> popover_;
    std::vector<Connection> connections_;
    bool refreshing_ = false;
};

}  // namespace kavri
