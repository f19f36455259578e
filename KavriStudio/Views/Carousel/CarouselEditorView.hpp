#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Carousel/CarouselRenderingWorker.hpp"
#include "Model/CowList.hpp"
#include "Model/MediaAsset.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Signal.hpp"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kavri {

class CarouselInspectorPanel;
class CarouselPreviewCanvas;
class SheetHistoryView;
class StudioStore;

// The sheet in which the user edits the project's card-news carousel: the page strip on the
// left, the live preview of the selected card in the middle, its inspector on the right. The
// sheet belongs to the store's session at its opening and holds no copy of the carousel: every
// change goes through the store's carousel operations (validated, one undo step each, typing and
// colour drags grouped by the store's editing gesture), and refusals show in its bottom bar.
class CarouselEditorView : public QDialog {
public:
    CarouselEditorView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~CarouselEditorView() override;

    StudioStore& store() const { return *store_; }
    const Uuid& sessionID() const { return sessionID_; }

    // The selected card: the one named by the selection, else the first card; none without a carousel.
    std::optional<CarouselPage> selectedPage() const;
    std::optional<std::size_t> selectedIndex() const;
    // The session is still the store's, the store is not busy and no export runs.
    bool canEdit() const;
    // The project's photos a card may use, filtered to picks while `picksOnly`.
    std::vector<MediaAsset> photoCandidates() const;
    bool picksOnly = false;

    // Closes pending typing or colour dragging so that the next change is a new undo step.
    void finishEditing();
    // Every change of the sheet: interactive changes join the open gesture, others first finish
    // pending edits. A refusal's message moves from the store to the sheet's bottom bar.
    void performChange(bool interactive, const std::function<bool(StudioStore&, const Uuid&)>& operation);
    // Applies `change` to the selected card through the store's carousel update.
    void updateSelectedPage(bool interactive, const std::function<void(CarouselPage&)>& change);
    // Restarts the delay after which a colour drag's gesture ends.
    void restartColorCommit();

    void setSize(CarouselSizePreset size);
    void selectPage(const Uuid& pageID);
    void addPage();
    void movePage(int offset);
    void duplicatePage();
    void deletePage();
    void stepHistory(bool redo);
    // Asks for a folder and exports every card there as PNG pictures in a task of its own.
    void exportPNG();
    void cancelExport();
    bool isExporting() const { return exporting_; }
    std::optional<std::string> exportError() const { return exportError_; }
    std::optional<std::filesystem::path> outputFolder() const { return outputFolder_; }
    // A text field of the inspector gained or lost the keyboard focus.
    void textFocusChanged(const std::optional<std::string>& key);

    std::optional<std::string> editingError() const { return editingError_; }
    std::optional<std::string> previewError() const { return previewError_; }
    const QImage& preview() const { return preview_; }
    // The preview request as text: what the picture depends on (the card, the size, its photos).
    std::string previewRequestData() const;

    // Parts, for tests and the screenshot scenes.
    QComboBox* sizePicker() const { return sizePicker_; }
    QListWidget* pageList() const { return pageList_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* moveForwardButton() const { return moveForward_; }
    QToolButton* moveBackButton() const { return moveBack_; }
    QToolButton* duplicateButton() const { return duplicate_; }
    QToolButton* deleteButton() const { return delete_; }
    QToolButton* undoButton() const { return undo_; }
    QToolButton* redoButton() const { return redo_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* cancelExportButton() const { return cancelExport_; }
    QPushButton* outputFolderButton() const { return openFolder_; }
    QLabel* messageLabel() const { return message_; }
    CarouselInspectorPanel* inspector() const { return inspector_; }

    static constexpr double kPreviewPause = 0.18;   // seconds of quiet before a preview renders
    static constexpr int kPreviewMaxPixelSize = 800;
    static constexpr double kColorCommitDelay = 0.5;  // seconds after the last colour of a drag

    // Closes the sheet, ending an open gesture and dropping pending previews.
    void reject() override;

protected:
    void hideEvent(QHideEvent*) override;

private:
    QWidget* makeHeader();
    QWidget* makePageStrip();
    QWidget* makePreviewArea();
    QWidget* makeBottomBar();
    void refresh();
    void refreshPageList();
    void refreshPreviewArea();
    void schedulePreview();
    void runPreview();
    void closeForLostContext();

    std::shared_ptr<StudioStore> store_;
    Uuid sessionID_;
    Workspace workspace_;
    std::optional<Uuid> selectedID_;
    QImage preview_;
    std::optional<std::string> previewError_;
    std::optional<std::string> editingError_;
    int retryRevision_ = 0;
    std::optional<std::string> previewIdentity_;
    std::optional<dispatch::Timer> previewPause_;
    std::optional<dispatch::Task<text::Picture>> previewTask_;
    std::optional<dispatch::Timer> colorCommit_;
    std::optional<std::string> textFocus_;
    bool closing_ = false;
    bool exporting_ = false;
    std::optional<dispatch::Task<std::filesystem::path>> exportTask_;
    std::optional<std::string> exportError_;
    std::optional<std::filesystem::path> outputFolder_;

    QComboBox* sizePicker_ = nullptr;
    QLabel* canvasSize_ = nullptr;
    QToolButton* undo_ = nullptr;
    QToolButton* redo_ = nullptr;
    QPushButton* close_ = nullptr;
    QToolButton* add_ = nullptr;
    QListWidget* pageList_ = nullptr;
    QToolButton* moveForward_ = nullptr;
    QToolButton* moveBack_ = nullptr;
    QToolButton* duplicate_ = nullptr;
    QToolButton* delete_ = nullptr;
    QStackedWidget* previewStack_ = nullptr;
    CarouselPreviewCanvas* previewCanvas_ = nullptr;
    QLabel* previewMessage_ = nullptr;
    QLabel* pageCounter_ = nullptr;
    CarouselInspectorPanel* inspector_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* exportMessage_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QWidget* exportProgress_ = nullptr;
    QPushButton* cancelExport_ = nullptr;
    SheetHistoryView* history_ = nullptr;
    std::vector<Connection> connections_;
    std::shared_ptr<CarouselEditorView*> life_ = std::make_shared<CarouselEditorView*>(this);
};

// The picture of the selected card, fitted into the area with its aspect ratio and a soft shadow.
class CarouselPreviewCanvas : public QWidget {
public:
    using QWidget::QWidget;
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

// The carousel's photo assets as the renderer reads them.
std::vector<CarouselPhotoAsset> carouselPhotoAssets(const CowList<MediaAsset>& assets);

}  // namespace kavri
