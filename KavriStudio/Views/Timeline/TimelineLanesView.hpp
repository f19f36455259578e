#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointF>
#include <QStaticText>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Audio/AudioWaveform.hpp"
#include "Audio/AudioWaveformService.hpp"
#include "Effects/EffectDragPayload.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Store/TimelineDragRouter.hpp"
#include "Media/MediaTimelinePayload.hpp"
#include "Timeline/TimelineGapSelection.hpp"
#include "Timeline/TimelineGeometry.hpp"
#include "Timeline/TimelineMediaPlacement.hpp"
#include "Timeline/TimelineScrollController.hpp"

class QMenu;
class QMimeData;

namespace kavri {

class StudioStore;

// The timeline's lanes: one scroll area that paints only the stretch of time in view (the ruler,
// lane rows, clip boxes with their waveforms, the marks over them and the playhead), however wide
// the sequence is at the current zoom, and routes every press, drag and click through the drag
// router. Ctrl+wheel and the platform's zoom gesture go to the scroll controller's pinch handler.
class TimelineLanesView : public QAbstractScrollArea, public TimelineScrollSurface {
public:
    static constexpr double kInset = 16;         // before time 0 and after the content
    static constexpr double kBottomInset = 12;

    TimelineLanesView(std::shared_ptr<StudioStore> store, std::shared_ptr<TimelineScrollController> scroll,
                      QWidget* parent = nullptr, AudioWaveformService* waveforms = nullptr);
    ~TimelineLanesView() override;

    TimelineDragRouter& router() { return router_; }
    const std::shared_ptr<StudioStore>& store() const { return store_; }
    // The geometry drawn now: the one frozen at the press while a clip is dragged.
    const TimelineGeometry& geometry() const;
    // The width of the lanes content: at least the visible width and two seconds past the end.
    double contentWidth() const;
    double contentHeight() const;
    // Viewport points to timeline points and back.
    QPointF timelinePoint(QPointF viewportPoint) const;
    QPointF viewportPoint(QPointF timelinePoint) const;

    // The preview of a drop under way, drawn over the lanes.
    const std::optional<TimelineMediaPlacement>& dropPlacement() const { return dropPlacement_; }
    void setDropPlacement(std::optional<TimelineMediaPlacement> placement);

    // Files dragged from the file manager: where they would land at a viewport point, or none
    // (busy store, photo workspace, no copy offered, not 1–64 local files, no lane there).
    std::optional<TimelineMediaPlacement> filePlacement(const QMimeData& data, QPointF viewportPoint,
                                                        Qt::DropActions actions) const;
    // Starts the import of the dropped files at their placement; false, with the reason in the
    // store's error when there is one, when the drop cannot be taken now.
    bool dropFiles(const QMimeData& data, QPointF viewportPoint, Qt::DropActions actions);
    // A media library drag inside the application: shows where the payload would land (with the
    // sound's lane of a video) and answers whether it can; drops it.
    bool updateMediaDrag(const MediaTimelinePayload& payload, QPointF viewportPoint);
    bool performMediaDrop(const MediaTimelinePayload& payload, QPointF viewportPoint);
    // An effect dragged over the lanes: the clip under a viewport point that takes it, or none.
    std::optional<Uuid> effectClip(const EffectDragPayload& payload, QPointF viewportPoint) const;
    // A platform drag of an effect, which may come from another process: the payload and the clip
    // it would land on, or none (no copy offered, no readable payload, no clip there that takes it).
    std::optional<std::pair<EffectDragPayload, Uuid>> effectTarget(const QMimeData& data, QPointF viewportPoint,
                                                                   Qt::DropActions actions) const;
    // The lanes under a screen point: only the front-most window there is examined, and only
    // lanes that are not covered by another view.
    static TimelineLanesView* lanesAt(const QPoint& screen);
    static const std::vector<TimelineLanesView*>& liveLanes();
    // The context menu of a clip box, filled by the panel.
    std::function<void(QMenu&, const TimelineClip&)> fillClipMenu;
    // Called when the lanes drawn change (a track comes or goes with a project change or at the end
    // of a drag, a drag's frozen lanes are given up), so that the track headers follow them.
    std::function<void()> lanesChanged;

    // TimelineScrollSurface
    double documentWidth() const override;
    double documentHeight() const override;
    double viewportWidth() const override;
    double viewportHeight() const override;
    double originX() const override;
    double originY() const override;
    void setOrigin(double x, double y) override;
    void layoutNow() override;

    // The playhead's timecode, which screen readers read as the lanes' value.
    QString playheadTimecode() const;
    // The screen reader's adjustment: one frame forward (direction > 0) or back, pausing first.
    void adjustPlayhead(int direction);

    // The clips whose boxes are in view, in drawing order, and a box's place on the screen; what
    // screen readers list as the lanes' buttons.
    std::vector<Uuid> clipsInView() const;
    QRect clipBoxOnScreen(const Uuid& clipID) const;
    // A box's press for a screen reader: selects the clip and its media and moves the playhead to
    // the clip's start, pausing first.
    void activateClip(const Uuid& clipID);
    // The selected gap while it is current and its lane is shown (what the highlight marks), and
    // the highlight's place on the screen; screen readers read it among the lanes' children.
    std::optional<TimelineGap> shownGap() const;
    QRect gapOnScreen() const;

    // Paints the visible lanes into `painter` as the view does (also used by the benchmark).
    void paintLanes(QPainter& painter, const QRectF& viewportRect);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool viewportEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    struct WaveformState {
        std::shared_ptr<const AudioWaveform> waveform;
        bool loading = false;
        std::optional<std::string> failure;
        AudioWaveformService::Request request;  // given up when the state is dropped
    };
    void rebuildGeometry();
    void followDrawnLanes();
    void updateScrollBars();
    TimelineDragEvent dragEvent(QMouseEvent* event) const;
    QPointF gesturePoint(QPointF viewportPoint) const;
    void updateHoverCursor(bool inside);
    void forwardMagnify(double magnification, double anchorX);
    const WaveformState* waveformFor(const MediaAsset& asset);
    std::string waveformStateKey(const MediaAsset& asset);
    void dropWaveformState(std::map<std::string, WaveformState>::iterator state);
    const QStaticText& clipNameText(const std::string& name, int width);
    void paintClip(QPainter& p, const TimelineClip& clip, const QRectF& box, double visibleMinX, double visibleMaxX,
                   const std::optional<Uuid>& selectedLink);

    std::shared_ptr<StudioStore> store_;
    std::shared_ptr<TimelineScrollController> scroll_;
    AudioWaveformService* waveforms_;
    TimelineDragRouter router_;
    TimelineGeometry geometry_;
    std::vector<TimelineLane> announcedLanes_;  // as `lanesChanged` last told them
    std::optional<TimelineMediaPlacement> dropPlacement_;
    QPointF pressPoint_;
    double pressOriginX_ = 0;
    double pressOriginY_ = 0;
    bool pressed_ = false;
    // Waveforms by document session, asset and the file's identity as the waveform service knows
    // it (path, modification time, size, device and inode): a file recorded again under the same
    // name is a new key, and the state of the old one is dropped with its request.
    std::map<std::string, WaveformState> waveformStates_;
    std::map<std::string, std::string> waveformKeyOfAsset_;  // asset id → its current state's key
    // The files' identities looked up in the current drawing, one look-up per file.
    std::map<std::string, std::optional<std::string>> fileIdentities_;
    std::uint64_t fileIdentitiesRevision_ = 0;
    // The waveform state found last in the current drawing (the project, and so the asset, cannot
    // change while one drawing runs).
    struct LastWaveform {
        const MediaAsset* asset = nullptr;
        std::uint64_t revision = 0;
        const WaveformState* state = nullptr;
    };
    LastWaveform lastWaveform_;
    std::uint64_t paintRevision_ = 0;
    QFont nameFont_;
    std::map<std::pair<std::string, int>, QStaticText> nameTexts_;
    std::vector<Connection> connections_;
    std::shared_ptr<TimelineLanesView*> life_ = std::make_shared<TimelineLanesView*>(this);
};

}  // namespace kavri
