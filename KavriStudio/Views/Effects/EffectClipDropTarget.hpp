#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Effects/EffectDragPayload.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

class QDragMoveEvent;
class QDropEvent;
class QMimeData;

namespace kavri {

class StudioStore;

// The drop overlay of one shot tile of the effect clip strip: an effect dragged from the effect
// library onto the tile is added to the tile's clip. It lies over its host (the tile) and lets the
// pointer through, so clicks reach the tile; drags reach it through its host, which it registers
// for the effect drag type: a drag of the system carries the payload as data of that type, and the
// library's own drags ask the registry by screen point. Both end in StudioStore::dropEffect.
// The binding (store, clip, and the project, session and workspace it was made for) refuses every
// payload once the window has moved on, until the strip binds the target again.
class EffectClipDropTarget : public QWidget {
public:
    explicit EffectClipDropTarget(QWidget* host);
    ~EffectClipDropTarget() override;

    void configure(const std::shared_ptr<StudioStore>& store, const Uuid& clipID);
    // The binding still holds, the home screen is hidden and the store takes the payload on the clip.
    bool accepts(const EffectDragPayload& payload) const;
    // The payload a drag of the system carries, when it may land here: copying allowed, data of the
    // drag type within 4,096 bytes that decodes, and accepted.
    std::optional<EffectDragPayload> payloadOf(const QMimeData& data, Qt::DropActions actions) const;

    const std::optional<Uuid>& clipID() const { return clipID_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isNativeDragActive() const { return nativeDragActive_; }

    // Every live target, oldest first.
    static std::vector<EffectClipDropTarget*> registry();
    // The target under the screen point that accepts the payload: only the front-most window of
    // the application at that point is searched, and only where its tile is what the pointer is on.
    static EffectClipDropTarget* target(const EffectDragPayload& payload, const QPoint& screen);
    // Drops on that target; clears every highlight. True when an effect was added.
    static bool performDrop(const EffectDragPayload& payload, const QPoint& screen);
    static void clearHighlights();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dragEntered(QDragMoveEvent& event, bool entering);
    bool dropped(QDropEvent& event);
    void endNativeDrag();

    QPointer<QWidget> host_;
    std::weak_ptr<StudioStore> store_;
    std::optional<Uuid> clipID_;
    std::optional<Uuid> projectID_;
    std::optional<Uuid> sessionID_;
    std::optional<Workspace> workspace_;
    bool nativeDragActive_ = false;
    // Each drag of the system that enters counts as one session; a session drops at most once.
    std::uint64_t dragSequence_ = 0;
    std::optional<std::uint64_t> completedSequence_;
    bool highlighted_ = false;
};

}  // namespace kavri
