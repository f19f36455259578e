#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Media/ThumbnailService.hpp"
#include "Model/MediaAsset.hpp"
#include "Photo/PhotoCulling.hpp"
#include "Photo/PhotoCullingSession.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Signal.hpp"

class QComboBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QAction;

namespace kavri {

class StudioStore;
class SheetHistoryView;

// The picture of one photo from the shared thumbnail service, fitted into the widget: the image,
// else a failure mark (with `showsErrors` also a message and "다시 시도"), else a loading mark.
// The picture is asked for when the widget is first painted, and again when the asset's path
// changes or the retry button is pressed.
class PhotoCullingThumbnailView : public QWidget {
public:
    PhotoCullingThumbnailView(const MediaAsset& asset, int maximum, bool showsErrors, QWidget* parent = nullptr);
    void setAsset(const MediaAsset& asset);
    bool hasImage() const { return !image_.isNull(); }
    bool failed() const { return failed_; }
    void retry();
    // The text that names one load: id, path and the retry count.
    std::string loadKey() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void load();

    MediaAsset asset_;
    int maximum_;
    bool showsErrors_;
    int retry_ = 0;
    QImage image_;
    bool failed_ = false;
    std::optional<std::string> loadedKey_;
    std::optional<dispatch::Task<Thumbnail>> task_;
    QPushButton* retryButton_ = nullptr;
};

// The culling sheet over an editor window: a large preview of the selected photo, undo and redo
// of culling steps, filters, the navigation row, stars and flags for the selected photo, a strip
// of every visible photo and a failure line. Works through the store's culling operations only.
class PhotoCullingView : public QWidget {
public:
    static constexpr const char* kSynchronizePairsKey = "photoCulling.synchronizePairs.v1";
    static constexpr const char* kAutoAdvanceKey = "photoCulling.autoAdvance.v1";

    PhotoCullingView(std::shared_ptr<StudioStore> store, const PhotoCullingSession& session, QWidget* parent = nullptr);
    ~PhotoCullingView() override;

    // Window state.
    std::optional<Uuid> selectedID() const { return selectedID_; }
    void setSelectedID(const std::optional<Uuid>& id);
    void setFilter(PhotoCullingFilter filter);
    void setMinimumRating(int rating);
    void setSearch(const QString& text);
    std::optional<QString> failure() const { return failure_; }
    bool synchronizePairs() const;
    void setSynchronizePairs(bool on);
    bool autoAdvance() const;
    void setAutoAdvance(bool on);

    std::vector<MediaAsset> visibleAssets() const;
    std::vector<Uuid> visibleIDs() const;
    std::optional<MediaAsset> selectedAsset() const;
    std::optional<std::size_t> selectedIndex() const;
    bool isEnabledForEditing() const;

    // Operations of the window.
    void handle(const PhotoCullingKeyCommand& command);
    void step(int offset);
    void focusKeyboardInput();
    bool canStepHistory(bool redo) const;
    void runHistoryStep(bool redo);
    void applyCullingChange(const PhotoCullingChange& change);
    void openSelectedInAdjustments();
    void takeFailure(const std::optional<QString>& fallback);
    void selectThumbnail(const Uuid& id);

    // The command of a key press for this window, when the window should take it: none while
    // text is typed, a menu or another modal window is open, a mouse button is held, the window
    // is not the active one or is disabled, or the key gives no command.
    std::optional<PhotoCullingKeyCommand> keyCommandFor(QKeyEvent* event) const;
    // Turns a key press into its culling command; true when the press was taken.
    bool takeKey(QKeyEvent* event);

    QWidget* keyTarget() const { return keyTarget_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void storeChanged();
    void refresh();
    void rebuildStrip(const std::vector<MediaAsset>& visible);
    void centreStripOnSelection();
    void refreshSelectionDependents();
    QWidget* makeCell(const MediaAsset& asset);

    std::shared_ptr<StudioStore> store_;
    PhotoCullingSession session_;
    std::optional<Uuid> selectedID_;
    PhotoCullingFilter filter_ = PhotoCullingFilter::all;
    int minimumRating_ = 0;
    std::string search_;
    std::optional<QString> failure_;
    std::vector<Uuid> shownIDs_;
    std::vector<std::optional<PhotoCullingMetadata>> shownStates_;
    std::vector<std::string> shownNames_;
    bool closing_ = false;

    QLabel* count_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QComboBox* filterPicker_ = nullptr;
    QComboBox* ratingPicker_ = nullptr;
    QToolButton* options_ = nullptr;
    QAction* synchronizeAction_ = nullptr;
    QAction* advanceAction_ = nullptr;
    QWidget* previewArea_ = nullptr;
    QLabel* emptyPreview_ = nullptr;
    PhotoCullingThumbnailView* preview_ = nullptr;
    std::optional<Uuid> previewID_;
    QLabel* name_ = nullptr;
    QLabel* kind_ = nullptr;
    QLabel* pixels_ = nullptr;
    QPushButton* previous_ = nullptr;
    QLabel* position_ = nullptr;
    QPushButton* next_ = nullptr;
    QWidget* ratingGroup_ = nullptr;
    std::vector<QPushButton*> stars_;
    QWidget* flagGroup_ = nullptr;
    std::vector<QPushButton*> flags_;
    QPushButton* adjust_ = nullptr;
    QScrollArea* strip_ = nullptr;
    QWidget* stripContent_ = nullptr;
    QHBoxLayout* stripRow_ = nullptr;
    std::vector<std::pair<Uuid, QWidget*>> cells_;
    QLabel* failureLine_ = nullptr;
    QWidget* keyTarget_ = nullptr;
    SheetHistoryView* history_ = nullptr;
    Uuid shownSession_;
    Uuid shownProjectID_;
    Workspace shownWorkspace_;
    std::vector<Connection> connections_;
};

// Maps a key press to the keyboard position the culling keys use: the X11/evdev key code when
// the platform gives one, else Qt's key (with the keypad flag for the number pad).
PhotoCullingKey photoCullingKeyOf(const QKeyEvent& event);
PhotoCullingModifiers photoCullingModifiersOf(const QKeyEvent& event);

}  // namespace kavri
