#pragma once

#include <QWidget>

#include <set>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Workspace/MonitorViewScale.hpp"

class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace kavri {

class ColorSamplingStripView;
class NativePlayerView;
class StudioActionButton;
class SequenceCanvasBoundaryOverlay;
class VideoPreviewCoverView;
class TimelinePreviewScheduler;
class VideoMonitorTransformOverlay;
class VideoMaskCanvasOverlay;
class StudioStore;
class MonitorTitleControl;
class StudioToolbarButton;
class TitleTypeOverlay;

// The program monitor of the timeline workspaces: the timeline's picture as the window's player
// plays it, at the chosen view scale, under a header with the title that chooses the scale and,
// in the video and motion workspaces, the view toggles ("원본 비교", "마스크", "컨트롤"; the last
// two need a selected picture clip), in one row or two when one does not fit. The colour
// sampling strip stands under the header while it applies. In the video and motion workspaces
// the transport row stands under the picture (previous frame, play or pause, next frame, the
// playhead against the sequence's end); while the timeline has no clips the picture gives way to
// an invitation to import media, or to a spinner while the store renders. In the audio workspace
// the playhead's timecode and the sequence format stand beneath instead.
class VideoProgramMonitorView : public QWidget {
public:
    explicit VideoProgramMonitorView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~VideoProgramMonitorView() override;

    NativePlayerView* playerView() const { return player_; }
    // The paused frame over the player, shown while the window's paused frame belongs to the
    // player's item and lies under the stopped playhead (or is a transition frame).
    VideoPreviewCoverView* coverView() const { return cover_; }
    bool showsCover() const;
    VideoMonitorTransformOverlay* transformOverlay() const { return overlay_; }
    // The video-mask target's shapes and handles, above the transform overlay.
    VideoMaskCanvasOverlay* maskOverlay() const { return masks_; }
    // Over everything while the type tool is chosen in a workspace that edits video.
    TitleTypeOverlay* titleOverlay() const { return titles_; }
    // The sequence canvas's outline over the whole picture area, shown while the timeline has clips.
    SequenceCanvasBoundaryOverlay* canvasBoundary() const { return boundary_; }
    MonitorTitleControl* titleControl() const { return title_; }
    QWidget* header() const { return header_; }
    bool headerHasTwoRows() const { return headerTwoRows_; }
    QPushButton* compareButton() const;
    QPushButton* maskEditingButton() const;
    QPushButton* effectControlsButton() const;
    ColorSamplingStripView* samplingStrip() const { return samplingStrip_; }
    QWidget* canvas() const { return canvas_; }
    // The picture's rectangle and its visible part, in the canvas's and the picture's coordinates.
    Rect pictureRect() const;
    // The height of the rows around the picture (header, sampling strip, transport, margins).
    int chromeHeight() const;
    Rect visibleRect() const;
    QString caption() const;
    QWidget* transportRow() const { return transport_; }
    StudioToolbarButton* previousFrameButton() const { return previousFrame_; }
    StudioToolbarButton* playPauseButton() const { return playPause_; }
    StudioToolbarButton* nextFrameButton() const { return nextFrame_; }
    // The symbol the play button shows: "play.fill" at rest, "pause.fill" while the transport moves.
    const char* playPauseSymbol() const;
    QLabel* timeLabel() const { return time_; }
    // "1.25 / 3.00 s": the playhead and the sequence's end, in seconds.
    QString timeText() const;
    QWidget* importPlaceholder() const { return placeholder_; }
    QPushButton* importButton() const { return import_; }
    QWidget* renderingIndicator() const { return rendering_; }
    // Over the picture while a clip at the playhead names a file that is not there or that the
    // preview could not read for it: "⚠ 오프라인" and each such clip's reason, topmost first.
    QLabel* offlineNotice() const { return offline_; }

    // The menu of view scales, with the stored one checked; choosing one stores it.
    static QMenu* makeScaleMenu(QWidget* parent);
    // Every monitor view shows a scale chosen in any of them at once.
    static void chooseScale(MonitorViewScale scale);
    // The monitor's own menu: the scales, then "최대화 / 복원".
    static QMenu* makeContextMenu(QWidget* parent, const std::shared_ptr<StudioStore>& store);
    // Where the monitor is shown: the scales, then maximise, detach, portrait, landscape and dock.
    static QMenu* makeDockingMenu(QWidget* parent, const std::shared_ptr<StudioStore>& store);
    // Rebuilds the docking menu's items (the scale check marks follow the stored choice).
    static void fillDockingMenu(QMenu* menu, const std::shared_ptr<StudioStore>& store);
    static void addScaleItems(QMenu* menu);

protected:
    void contextMenuEvent(QContextMenuEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void buildHeader();
    void arrangeHeader(bool twoRows);
    int oneRowHeaderWidth() const;
    void refreshHeader();
    void layoutPicture();
    void refreshCover();
    void buildTransportRow();
    void buildPlaceholder();
    // Picture and transport, or the placeholder, or the audio workspace's caption.
    void showProgramArea();
    void refreshTransport();
    // Looks at the clips' files again (on every change of the project).
    void checkFiles();
    void refreshOffline();
    void refreshTitleOverlay();

    std::shared_ptr<StudioStore> store_;
    QWidget* header_ = nullptr;
    QGridLayout* headerGrid_ = nullptr;
    bool headerTwoRows_ = false;
    MonitorTitleControl* title_ = nullptr;
    QWidget* toggles_ = nullptr;
    StudioActionButton* compare_ = nullptr;
    StudioActionButton* maskEditing_ = nullptr;
    StudioActionButton* effectControls_ = nullptr;
    ColorSamplingStripView* samplingStrip_ = nullptr;
    QWidget* canvas_ = nullptr;
    NativePlayerView* player_ = nullptr;
    SequenceCanvasBoundaryOverlay* boundary_ = nullptr;
    VideoPreviewCoverView* cover_ = nullptr;
    TimelinePreviewScheduler* preview_ = nullptr;  // the store's, when it is the window's timeline preview
    VideoMonitorTransformOverlay* overlay_ = nullptr;
    VideoMaskCanvasOverlay* masks_ = nullptr;
    TitleTypeOverlay* titles_ = nullptr;
    QLabel* caption_ = nullptr;
    QWidget* transport_ = nullptr;
    StudioToolbarButton* previousFrame_ = nullptr;
    StudioToolbarButton* playPause_ = nullptr;
    StudioToolbarButton* nextFrame_ = nullptr;
    QLabel* time_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* importPrompt_ = nullptr;
    QPushButton* import_ = nullptr;
    QWidget* rendering_ = nullptr;
    QLabel* offline_ = nullptr;
    std::set<Uuid> missingFiles_;  // assets of the project's clips whose files are not there
    std::vector<Connection> connections_;
};

// "프로그램 모니터 · <scale>" with a chevron: a click opens the scale and placement choices once
// no second click can follow; a double click maximises or restores the monitor window.
class MonitorTitleControl : public QWidget {
public:
    explicit MonitorTitleControl(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    QString text() const;
    void refresh();
    // Opens the choices under the control (what a click and the Return key do).
    void openChoices();
    QMenu* choices() const { return choices_; }
    bool isClickPending() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    std::shared_ptr<StudioStore> store_;
    QMenu* choices_ = nullptr;
    QTimer* click_ = nullptr;
    bool afterDoubleClick_ = false;  // the release that ends a double click opens nothing
};

}  // namespace kavri
