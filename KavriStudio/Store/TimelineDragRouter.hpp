#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Model/StudioProject.hpp"
#include "Timeline/TimelineEditSession.hpp"
#include "Timeline/TimelineGeometry.hpp"
#include "Timeline/TimelineScrollController.hpp"
#include "Workspace/TimelineTool.hpp"

namespace kavri {

class StudioStore;

struct TimelineModifiers {
    bool shift = false;
    bool control = false;
    bool option = false;   // Alt
    bool command = false;  // Ctrl
    friend bool operator==(const TimelineModifiers&, const TimelineModifiers&) = default;
};

// One event of a pointer gesture in the lanes: where it was pressed and where it is now, in
// timeline points (x = 0 is time 0, y = 0 the top of the ruler); viewport points for the hand tool.
struct TimelineDragEvent {
    double startX = 0;
    double startY = 0;
    double x = 0;
    double y = 0;
    TimelineModifiers modifiers;
};

// The gesture state machine of the timeline's lanes: every press, drag and click, whatever the
// tool, is classified at the press into one route (scrub, clip, pan, zoom) and then driven by
// the pointer's total travel from that press, against the project and geometry frozen then.
// A drag that changes the project opens the store's editing gesture at its first change and
// records one undo step at its end; a drag back to the start records none. Main thread only.
class TimelineDragRouter {
public:
    enum class DragRoute : std::uint8_t { idle, ignored, scrub, clip, pan, zoom };

    static constexpr double kClickThreshold = 5;  // points

    TimelineDragRouter(StudioStore& store, std::shared_ptr<TimelineScrollController> scroll);

    // Settings and hooks supplied by the hosting view.
    bool snappingEnabled = true;
    // The width of the visible lanes (for the zoom tool's marquee).
    std::function<double()> visibleWidth;
    // Seconds within which a second click on a caption clip counts as a double click.
    double doubleClickInterval = 0.4;
    // Called on a double click of a caption clip with the clip's identifier.
    std::function<void(const Uuid&)> openCaption;

    void beginDrag(double x, double y, const TimelineGeometry& geometry, TimelineModifiers modifiers);
    void updateDrag(const TimelineDragEvent& event);
    void endDrag(const TimelineDragEvent& event);
    // A change of the zoom or the tool stops the running gesture; the rest of it does nothing.
    void cancelDrag();
    // A gesture whose release never came (a modal window, a window switch or a popup took it)
    // ends where its last accepted step left the project: what it changed is one undo step, as at
    // an ordinary end, and nothing is read from where the pointer is now. Idle afterwards, so the
    // next press starts a gesture of its own.
    void endInterruptedDrag();
    void resetDragState();

    DragRoute route() const { return route_; }
    TimelineTool dragTool() const { return dragTool_; }
    const std::optional<TimelineGeometry>& dragGeometry() const { return dragGeometry_; }
    const std::optional<double>& snapGuide() const { return snapGuide_; }
    const std::optional<double>& zoomStart() const { return zoomStart_; }
    const std::optional<double>& zoomEnd() const { return zoomEnd_; }
    bool movingClip() const { return movingClip_; }
    const std::optional<Uuid>& duplicateClipID() const { return duplicateClipID_; }

    // The frame count the edit readout shows for a horizontal travel of `dx` points.
    static long long travelFrames(double dx, const TimelineGeometry& geometry);

private:
    void seek(double time);
    void pressClip(const TimelineClip& clip, double x, TimelineModifiers modifiers);
    void moveStep(const TimelineDragEvent& event);
    void editStep(const TimelineDragEvent& event);
    // Puts a step's clips into the project after the store's clip check; a refusal goes to
    // `status` and leaves the project at the last accepted step.
    bool applyStep(CowList<TimelineClip> clips);
    bool projectChangedUnderDrag(const Uuid& projectID) const;
    void cancelClipDrag();
    void endZoom();
    void clickClip(const TimelineDragEvent& event);

    StudioStore& store_;
    std::shared_ptr<TimelineScrollController> scroll_;
    DragRoute route_ = DragRoute::idle;
    std::optional<TimelineClip> draggedClip_;
    std::optional<Uuid> dragProjectID_;
    std::optional<TimelineGeometry> dragGeometry_;
    TimelineTool dragTool_ = TimelineTool::selection;
    bool movingClip_ = false;
    bool exceededClickThreshold_ = false;
    std::optional<double> lastSeekTime_;
    std::optional<TimelineEditSession> editSession_;
    std::optional<CowList<TimelineClip>> lastDragClips_;
    std::optional<StudioProject> dragBaseProject_;
    std::optional<Uuid> duplicateClipID_;
    TimelineScrollPoint scrollOrigin_;
    std::optional<double> zoomStart_;
    std::optional<double> zoomEnd_;
    bool zoomOutClick_ = false;
    std::optional<double> snapGuide_;
    std::optional<Uuid> captionClickID_;
    double captionClickTime_ = 0;
    double captionClickX_ = 0;
    double captionClickY_ = 0;
};

inline constexpr const char* kEdgeNeededSuffix = ": 클립 가장자리를 드래그하세요";

}  // namespace kavri
