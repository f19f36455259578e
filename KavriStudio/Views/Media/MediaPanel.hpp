#pragma once

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Media/MediaFileStatus.hpp"
#include "Media/MediaLibraryListing.hpp"
#include "Media/ThumbnailService.hpp"
#include "Photo/PhotoCullingSession.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Signal.hpp"

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;
class MediaDragSourceView;

// An asset's name as its row shows it in `width` pixels: one line when it fits, else two, broken
// between words and never before the extension; a first word too wide for the line breaks
// between its characters, keeping the extension whole on the second line while it fits there.
// When the rest is still too long, the second line loses its end before the extension.
QStringList mediaNameLines(const QString& name, const QFont& font, int width);
// Whether those lines leave out part of the name.
bool mediaNameIsCut(const QString& name, const QStringList& lines);

// An asset's name in at most two lines, so that a narrow list never pushes the row's mark out of
// view.
class MediaNameLabel final : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The lines as drawn at the label's width.
    QStringList shownLines() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QStringList linesAt(int width) const;
    int lineHeight() const;
    int lineCount(int width) const;
};

// The picture cell of a media row: the file's thumbnail from the shared thumbnail service, or the
// kind's symbol (a waveform for sound, which has no picture) while there is none.
class MediaThumbnailView : public QWidget {
public:
    MediaThumbnailView(const MediaAsset& asset, QWidget* parent = nullptr);
    const QImage& image() const { return image_; }
    // Asks for the picture when none was asked for this path yet; called when the cell is painted.
    void loadThumbnail();
    // Forgets the picture asked for, so that the next paint asks again (the file came back).
    void reloadThumbnail();
    bool isLoading() const { return task_.has_value(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MediaAsset asset_;
    QImage image_;
    std::optional<std::string> requestedPath_;
    std::optional<dispatch::Task<Thumbnail>> task_;
};

// One listed asset: thumbnail, name, size or length, the offline mark, the selection fill, and the
// drag layer over the whole row that turns gestures into the row's actions.
class MediaRowView : public QWidget {
public:
    MediaRowView(const MediaAsset& asset, QWidget* parent = nullptr);
    const MediaAsset& asset() const { return asset_; }
    void setSelected(bool selected);
    void setOffline(bool offline);
    bool isOffline() const { return offline_; }
    MediaDragSourceView* dragLayer() const { return drag_; }
    MediaThumbnailView* thumbnail() const { return thumbnail_; }
    MediaNameLabel* nameLabel() const { return name_; }
    QLabel* detailLabel() const { return detail_; }
    QWidget* offlineMark() const { return offlineMark_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOfflineMark();

    MediaAsset asset_;
    bool selected_ = false;
    bool offline_ = false;
    MediaThumbnailView* thumbnail_;
    MediaNameLabel* name_;
    QLabel* detail_;
    QWidget* offlineMark_;
    // The mark stands right of both texts, or at the end of the detail line where the name needs
    // the texts' whole width.
    QBoxLayout* row_;
    QBoxLayout* detailLine_;
    bool markOnDetailLine_ = false;
    MediaDragSourceView* drag_;
};

// The media library column: import button, search, kind filter, listing order and import order,
// folders, the rows of the listed assets, and the count line. Search, filter, folder and name
// order are the panel's own state while it is on screen; only the import order is stored.
class MediaPanel : public QWidget {
public:
    explicit MediaPanel(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~MediaPanel() override;

    // The assets listed now: the filtered library, sorted by name when asked.
    std::vector<MediaAsset> visibleAssets() const;
    QString countText() const;
    static QString mediaDetailText(const MediaAsset& asset);

    const std::optional<Uuid>& currentBin() const { return currentBin_; }
    void openFolder(const Uuid& binID);
    void openParentFolder();
    void createFolder();
    void renameFolder(const Uuid& binID);
    void releaseFolder(const Uuid& binID);
    void setSearch(const QString& text);
    void setFilter(MediaLibraryFilter filter);
    MediaLibraryFilter filter() const { return filter_; }
    void setSortByName(bool byName);
    bool sortByName() const { return sortByName_; }
    void setImportOrder(const std::string& rawValue);

    // The file-status check: which library files cannot serve their assets (MediaFileStatus);
    // runs off the main thread and again whenever the key (revision, identifiers and paths in
    // order) changes. Marked files found readable again, and files that changed since the last
    // check, are read anew and handed to the store, which takes their new size and duration and
    // prepares the preview again.
    const std::unordered_set<Uuid>& offlineIDs() const { return offlineIDs_; }
    std::vector<std::string> fileCheckKey() const;
    void raiseFileCheckRevision();
    bool isCheckingFiles() const { return fileCheck_.has_value(); }
    // The assets the rows mark and the offline filter lists: those the check found unreadable and
    // those whose files the timeline preview could not use for a clip (damaged, too short).
    std::unordered_set<Uuid> markedOffline() const;
    // Whether the timeline has a clip of the asset that the preview has not left out.
    bool clipsDrawnFrom(const Uuid& asset) const;

    // Photo culling, in the photo workspaces: the button opens the culling window of the project's
    // photos as a sheet over the panel. The culling area supplies that window's view; until one
    // is supplied the button stays disabled.
    using CullingSheetMaker = std::function<QWidget*(std::shared_ptr<StudioStore>, const PhotoCullingSession&, QWidget* parent)>;
    static void setCullingSheetMaker(CullingSheetMaker maker);
    const std::optional<PhotoCullingSession>& photoCullingSession() const { return photoCullingSession_; }
    void openPhotoCulling();
    QPushButton* cullingButton() const { return culling_; }
    QWidget* cullingSheet() const { return cullingSheet_; }

    // Views, for the window and tests.
    QLineEdit* searchField() const { return search_; }
    QToolButton* filterButton() const { return filterButton_; }
    QToolButton* orderButton() const { return orderButton_; }
    QLabel* folderTitle() const { return folderTitle_; }
    QToolButton* backButton() const { return back_; }
    QLabel* countLabel() const { return count_; }
    // The rows built so far: the list builds rows as they come near the visible part, top down.
    const std::vector<MediaRowView*>& rows() const { return rowViews_; }
    QScrollArea* scrollArea() const { return scroll_; }
    const std::vector<QWidget*>& folderRows() const { return folderRowViews_; }

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void buildHeader(QVBoxLayout& column);
    void rebuildList();
    void refreshRowStates();
    void refreshRowState(MediaRowView& row);
    // Builds the rows from the top down to one screen below the visible part.
    void extendRows();
    std::size_t rowsWanted() const;
    void addRowsUpTo(std::size_t count, std::unordered_map<Uuid, MediaRowView*>* reusable);
    void configureDragLayer(MediaRowView& row);
    void projectChanged();
    void restartFileCheckIfNeeded();
    void rebuildFilterMenu();
    void rebuildOrderMenu();
    void refreshCullingButton();
    void showCullingSheet();
    void closeCullingSheet();

    std::shared_ptr<StudioStore> store_;
    std::optional<Uuid> currentBin_;
    QString search_text_;
    bool sortByName_ = false;
    MediaLibraryFilter filter_ = MediaLibraryFilter::all;
    std::unordered_set<Uuid> offlineIDs_;
    int fileCheckRevision_ = 0;
    std::vector<std::string> runningCheckKey_;
    struct FileCheck {
        std::unordered_set<Uuid> offline;
        std::vector<MediaAsset> readAgain;  // marked or changed assets whose files serve, as read now
        std::unordered_map<Uuid, FileVersion> readVersions;  // the versions of the files read again
    };
    // The version of each file at its last reading again: a marked file is read again only once
    // it has changed since.
    std::unordered_map<Uuid, FileVersion> readVersions_;
    std::shared_ptr<MediaFileStatus> fileStatus_;
    std::optional<dispatch::Task<FileCheck>> fileCheck_;
    Uuid lastSession_;
    Workspace lastWorkspace_;
    std::optional<PhotoCullingSession> photoCullingSession_;
    QPointer<QWidget> cullingSheet_;
    QPushButton* culling_ = nullptr;

    QLineEdit* search_ = nullptr;
    QToolButton* filterButton_ = nullptr;
    QToolButton* orderButton_ = nullptr;
    QToolButton* back_ = nullptr;
    QLabel* folderTitle_ = nullptr;
    QLabel* count_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* listHost_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    std::vector<MediaAsset> listed_;  // the assets the rows show, in order; rows exist for a prefix
    std::vector<MediaRowView*> rowViews_;
    int rowItemsStart_ = 0;  // index in the list layout of the first asset row
    std::vector<QWidget*> folderRowViews_;
    std::vector<Connection> connections_;
    QMetaObject::Connection applicationState_;
};

}  // namespace kavri
