#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "Effects/EffectDragPayload.hpp"
#include "Media/MediaTimelinePayload.hpp"
#include "Store/StoreMenuItem.hpp"

class QLabel;
class QMenu;

namespace kavri {

// Drags of media rows, source ranges and effects stay inside the application: no clipboard or
// drag-and-drop data is made; the source follows the pointer itself and asks the drop targets
// directly, by screen position.

// True exactly while such a drag is under way; drop targets let the pointer through otherwise.
bool& isNativeDragActive();

// The drop targets of other panels, installed by the panels that own them; each may be empty.
struct NativeDropTargets {
    // Timeline lanes: shows the placement mark for the payload at the screen point; true when a
    // lane accepts it.
    std::function<bool(const MediaTimelinePayload&, const QPoint& screen)> updateNativeHover;
    // Places the payload on the lane under the point; true when it was placed.
    std::function<bool(const MediaTimelinePayload&, const QPoint& screen)> performNativeDrop;
    // Removes every lane's placement mark.
    std::function<void()> clearPlacements;
    // A timeline clip under the point that accepts the effect, and dropping it there.
    std::function<bool(const EffectDragPayload&, const QPoint& screen)> acceptsEffectOnTimeline;
    std::function<bool(const EffectDragPayload&, const QPoint& screen)> dropEffectOnTimeline;
    // Effect workspace shot tiles: highlights the tile under the point that accepts the effect
    // (true when one does), drops on it, and clears every highlight.
    std::function<bool(const EffectDragPayload&, const QPoint& screen)> highlightEffectTile;
    std::function<bool(const EffectDragPayload&, const QPoint& screen)> dropEffectOnTile;
    std::function<void()> clearEffectTileHighlights;
};
NativeDropTargets& nativeDropTargets();

// The label that follows the pointer during a drag: the dragged item's name, in the accent colour
// while the place under the pointer accepts it.
class MediaDragGhost {
public:
    explicit MediaDragGhost(const QString& title);
    ~MediaDragGhost();
    MediaDragGhost(const MediaDragGhost&) = delete;
    MediaDragGhost& operator=(const MediaDragGhost&) = delete;
    void follow(const QPoint& screen, bool accepted);
    QWidget* panel() const { return panel_; }
    QLabel* label() const { return label_; }

private:
    QPointer<QWidget> panel_;
    QLabel* label_ = nullptr;
};

// The transparent layer over a media row (and the source monitor's range handle) that turns
// pointer gestures into the row's actions: a click selects, a double click opens the source, a
// drag of 5 points or more either reorders the list (dropped on another row) or places the
// payload on the timeline, and the context menu offers the row's commands.
class MediaDragSourceView : public QWidget {
public:
    struct Configuration {
        std::optional<MediaTimelinePayload> payload;
        QString title;
        bool enabled = true;
        std::function<void()> select;
        std::function<void()> addToTimeline;
        std::function<void()> showInFileManager;
        std::function<void()> relink;
        std::function<void()> openSource;  // empty: the row offers no source monitor
        std::function<std::vector<StoreMenuItem>()> additionalMenu;
        // Moves the dragged asset before (false) or after (true) this row; empty: no reordering.
        std::function<void(const MediaTimelinePayload&, bool after)> reorder;
    };

    explicit MediaDragSourceView(QWidget* parent = nullptr);
    ~MediaDragSourceView() override;

    // Takes the row's current state; the insertion mark stays as it is.
    void configure(Configuration configuration);
    const Configuration& configuration() const { return c_; }

    // absent: no mark; false: a bar along the top edge; true: along the bottom edge.
    std::optional<bool> reorderHoverAfter() const { return reorderHoverAfter_; }
    void setReorderHoverAfter(std::optional<bool> after);
    bool isDragging() const { return dragging_.has_value(); }
    const MediaDragGhost* ghost() const { return ghost_.get(); }

    // The menu of the row, built anew: 소스 열기 (when offered), 타임라인에 추가, 파일 관리자에서 보기,
    // 파일 다시 연결…, then the additional items after a separator.
    QMenu* buildMenu(QWidget* parent);

    // The row under the screen point that takes the payload for reordering, and whether the drop
    // goes after it (lower half). Only a whole asset reorders, never onto its own row.
    struct ReorderTarget {
        MediaDragSourceView* view;
        bool after;
    };
    static std::optional<ReorderTarget> reorderTarget(const MediaTimelinePayload& payload, const QPoint& screen);
    static void clearInsertionMarks();

    static constexpr double kDragDistance = 5;
    static inline const char* const kToolTip = "미디어 순서 변경 · 타임라인으로 끌어 놓기";
    static inline const char* const kAccessibleHelp = "선택하거나 미디어 순서를 바꾸고 타임라인으로 끌어 놓기";

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beginGesture(const QPoint& screen);
    void track(const QPoint& screen, bool released);
    void endGesture();

    Configuration c_;
    std::optional<bool> reorderHoverAfter_;
    struct Gesture {
        QPoint origin;
        std::optional<MediaTimelinePayload> payload;  // absent once the drag began, or when disabled
    };
    std::optional<Gesture> gesture_;
    std::optional<MediaTimelinePayload> dragging_;
    std::unique_ptr<MediaDragGhost> ghost_;
    QMetaObject::Connection applicationState_;
};

// Adds the store's menu entries (with their submenus) to a menu.
void addStoreMenuItems(QMenu& menu, const std::vector<StoreMenuItem>& items);

}  // namespace kavri
