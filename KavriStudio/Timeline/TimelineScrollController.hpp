#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace kavri {

// What the controller needs of the scrolling view that shows the lanes. Positions are points of
// the document measured from its top left.
class TimelineScrollSurface {
public:
    virtual ~TimelineScrollSurface() = default;
    virtual double documentWidth() const = 0;
    virtual double documentHeight() const = 0;
    virtual double viewportWidth() const = 0;
    virtual double viewportHeight() const = 0;
    virtual double originX() const = 0;
    virtual double originY() const = 0;
    virtual void setOrigin(double x, double y) = 0;
    // Brings the document's size up to date with what the view will show.
    virtual void layoutNow() {}
};

struct TimelineScrollPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const TimelineScrollPoint&, const TimelineScrollPoint&) = default;
};

// The one way the panel reads and sets its scroll position. A request made together with a zoom
// change waits (a few turns of the main queue) until the document is as wide as it needs, so it
// is not clamped to the old, narrower content; a newer request or a detach makes older attempts
// harmless through the generation count. Main thread only.
class TimelineScrollController : public std::enable_shared_from_this<TimelineScrollController> {
public:
    // (controller, magnification, pointer x within the visible area)
    using MagnifyHandler = std::function<void(TimelineScrollController&, double, double)>;

    static constexpr int kMaximumAttempts = 8;
    static constexpr double kAttemptDelay = 0.02;  // seconds

    void attach(TimelineScrollSurface* surface);
    void detach(TimelineScrollSurface* surface);
    TimelineScrollSurface* surface() const { return surface_; }

    // The visible origin; (0, 0) while unbound.
    TimelineScrollPoint visibleOrigin() const;
    // The pending request's target when there is one, otherwise the visible origin.
    TimelineScrollPoint currentPosition() const;
    double visibleWidth() const;
    // Scrolls to the point once the document is at least `contentWidth` wide; non-finite values are ignored.
    void scroll(TimelineScrollPoint to, double contentWidth);
    // Scrolls at once, clamped to the document.
    void applyScroll(double x, double y);

    int requestGeneration() const { return generation_; }
    const std::optional<TimelineScrollPoint>& pendingPosition() const { return pending_; }

    MagnifyHandler magnify;
    // Called when the vertical position may have changed, so that the header column follows.
    std::function<void(double y)> verticalPositionChanged;
    void syncHeader();

private:
    void performAttempt(int generation, int attempt, double width, TimelineScrollPoint to);

    TimelineScrollSurface* surface_ = nullptr;
    int generation_ = 0;
    std::optional<TimelineScrollPoint> pending_;
};

}  // namespace kavri
