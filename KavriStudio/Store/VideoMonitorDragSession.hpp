#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Platform/Foundation/CanvasPointerEvent.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Values/Rect.hpp"

namespace kavri {

class StudioStore;

struct ViewportSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const ViewportSize&, const ViewportSize&) = default;
};

// Where a clip's picture lies on the monitor at timeline time t, in the viewport's coordinates
// (origin top left, y downward); none for sound, disabled clips or tracks, clips not at t, clips
// fully transparent there, and missing or empty media. The asset's size is its display size (a
// turned phone clip counts upright), so a rotated source is hit and outlined as it shows.
std::optional<Rect> monitorClipRect(const TimelineClip& clip, const StudioProject& project, double t,
                                    ViewportSize viewport);

// A drag of one clip on the monitor, as it began: every step moves the clip as it was then by the
// whole translation since the press.
struct VideoMonitorDragSession {
    Uuid projectID;
    TimelineClip clip;
    double time = 0;
    double canvasWidth = 0;
    double canvasHeight = 0;
    ViewportSize viewport;
    std::int64_t frameRate = 30;
    Uuid keyframeID;  // given to the keyframe the drag inserts, so it keeps one identity

    static constexpr const char* kInvalidPositionMessage = "클립 위치가 잘못되었습니다.";
    // The clip moved by a translation in viewport points; throws StudioError for non-finite or
    // empty sizes, times or results.
    TimelineClip movedClip(double dx, double dy) const;
};

// Moves picture clips on the program monitor by dragging them: a press picks the topmost visible
// clip under it, selects it and pauses playback; the drag writes the clip's position (or that of
// its keyframe at the playhead) and the whole drag becomes one undo step. Main thread only.
class VideoMonitorTransformDrag {
public:
    explicit VideoMonitorTransformDrag(StudioStore& store);
    ~VideoMonitorTransformDrag();
    VideoMonitorTransformDrag(const VideoMonitorTransformDrag&) = delete;
    VideoMonitorTransformDrag& operator=(const VideoMonitorTransformDrag&) = delete;

    // Whether the overlay may act: the store idle, an editor (not the home screen) with a timeline,
    // not comparing with the original and not editing masks on the monitor.
    bool isActive() const;
    // The selected clip's rectangle for the outline, while active.
    std::optional<Rect> outlineRect(ViewportSize viewport) const;

    void handlePointer(const CanvasPointerEvent& event, ViewportSize viewport);
    void begin(Point location, ViewportSize viewport);
    void drag(double dx, double dy);
    // Commits what the drag changed as one undo step and returns to idle.
    void finish();
    // Commits what was changed and ignores the rest of the gesture.
    void cancel();

    bool hasSession() const { return session_.has_value(); }
    bool isIgnoringGesture() const { return ignored_; }
    // Raised when the outline may have moved (the project, selection or playhead changed).
    Signal<> changed;

private:
    void watchStore();

    StudioStore& store_;
    std::optional<VideoMonitorDragSession> session_;
    std::optional<TimelineClip> lastClip_;
    bool didEdit_ = false;
    bool ignored_ = false;
    std::vector<Connection> connections_;
};

}  // namespace kavri
