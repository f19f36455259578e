#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Captions/CaptionInspectorTarget.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

class StudioStore;

// Turns the caption inspector's stream of style changes into project edits: every change is
// committed at once inside one editing gesture of the store, the gesture becomes one undo step
// 0.3 s after the last change (or when the inspector settles), and the target's picture is drawn
// again 0.24 s after the last change (or at once on settling) without an undo step of its own.
// An undo, a redo or another document ties the next change to a new gesture. Main thread only;
// the store must outlive the session.
class CaptionInspectorSession {
public:
    static constexpr double kFinishDelay = 0.3;   // seconds
    static constexpr double kRefreshDelay = 0.24;  // seconds

    CaptionInspectorSession() = default;
    ~CaptionInspectorSession();
    CaptionInspectorSession(const CaptionInspectorSession&) = delete;
    CaptionInspectorSession& operator=(const CaptionInspectorSession&) = delete;

    // The text of the last error, shown by the inspector.
    Published<std::optional<std::string>> failure;

    // One change of the edited style.
    void update(const CaptionStyle& style, const CaptionInspectorTarget& target, StudioStore& store);
    // Ends the gesture and draws the picture now (before the editor opens, a caption is added, the
    // target changes, the inspector closes).
    void settle();
    // Forgets the edit without running a waiting refresh (after an undo, a redo, another document).
    void reset();
    void endEdit();
    void refreshMedia(bool force);
    void scheduleFinish();
    // While a slider is dragged no timed end happens; the end of the drag ends the gesture and
    // draws the picture at once.
    void beginDrag();
    void endDrag();
    // Runs `then` once no picture refresh of this session is waiting or being drawn: at once when
    // none is, else on the main queue after the refresh has landed or been dropped.
    void whenRefreshed(std::function<void()> then);

    const std::optional<CaptionInspectorTarget>& target() const { return target_; }
    bool ownsEdit() const { return ownsEdit_; }
    bool needsMediaRefresh() const { return needsMediaRefresh_; }
    bool isDragging() const { return dragging_; }
    // A picture refresh is waiting or being drawn.
    bool isRefreshing() const { return mediaCancel_ != nullptr; }

private:
    void notifyRefreshed();

    StudioStore* store_ = nullptr;
    std::optional<CaptionInspectorTarget> target_;
    std::optional<Uuid> documentSession_;
    int cancellation_ = 0;
    bool ownsEdit_ = false;
    bool dragging_ = false;
    bool needsMediaRefresh_ = false;
    std::optional<dispatch::Timer> finishTimer_;
    std::optional<dispatch::Timer> mediaTimer_;
    std::shared_ptr<dispatch::CancellationSource> mediaCancel_;
    std::vector<std::function<void()>> refreshWaiters_;
    std::shared_ptr<CaptionInspectorSession*> life_ = std::make_shared<CaptionInspectorSession*>(this);
};

}  // namespace kavri
