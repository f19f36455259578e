#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Media/MediaTimelinePayload.hpp"
#include "Media/SourceFrameResolver.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Workspace/EditorShortcuts.hpp"

namespace kavri {

class StudioStore;

// What the source monitor opened: the document session, project, workspace and file of the moment.
struct SourceMonitorContext {
    Uuid session;
    Uuid projectID;
    Workspace workspace{};
    Uuid assetID;
    std::string path;
    friend bool operator==(const SourceMonitorContext&, const SourceMonitorContext&) = default;
};

// The source monitor of one editor window: plays one video or audio file of the project on its own
// player, marks In and Out on exact source frames and hands the range to the timeline. Every result
// of asynchronous work (loading, marks, frame steps, seeks) is applied only while the counters it
// captured are unchanged and the project, session, workspace and file it was opened for are still
// the store's. One In/Out selection per asset is remembered while the store lives. Main thread only.
class SourceMonitorController {
public:
    using SourceContext = SourceMonitorContext;
    struct Options {
        std::shared_ptr<av::SoundOutput> soundOutput;  // the player's default output when absent
        // Resolves the exact video frame under a time (seconds); empty: resolveSourceFrame.
        std::function<dispatch::Task<SourceFrameBounds>(std::string path, double duration, double time,
                                                        std::function<void(dispatch::Outcome<SourceFrameBounds>)>)>
            resolveFrame;
    };

    explicit SourceMonitorController(StudioStore& store, Options options = {});
    ~SourceMonitorController();
    SourceMonitorController(const SourceMonitorController&) = delete;
    SourceMonitorController& operator=(const SourceMonitorController&) = delete;

    av::Player& player() { return *player_; }

    Published<std::optional<MediaAsset>> asset;
    Published<std::optional<SourceSelection>> selection;
    Published<double> cursor{0.0};
    Published<bool> loading{false};
    Published<bool> marking{false};
    Published<double> rate{0.0};
    Published<std::optional<std::string>> error;
    // Whether the source window is on screen; the window view follows it.
    Published<bool> windowShown{false};
    // Whether the source window has the keyboard; the window view keeps it, and the editor's
    // shortcuts then go to this monitor.
    Published<bool> windowKey{false};
    // Asks the window view to give the editor window back the keyboard.
    std::function<void()> focusEditor;

    // Opens a video or audio asset of a timeline workspace's project; silent refusal otherwise.
    void open(const MediaAsset& asset);
    void close(bool clearMarks, bool focusEditor);
    bool isReady() const;
    bool hasCurrentContext() const;
    const std::optional<SourceContext>& context() const { return context_; }

    // Transport.
    void stopShuttle();
    // Forward (direction >= 0) or reverse: 1, 2, 4, 8 on repeated presses; rate 1 plays natively,
    // every other rate steps by exact seeks ten times a second.
    void shuttle(int direction);
    void stepFrames(int count);
    void seek(double seconds);
    void markIn() { markFrame(true); }
    void markOut() { markFrame(false); }
    void clearRange();
    // The drag of the current selection onto the timeline; none while not ready.
    std::optional<MediaTimelinePayload> timelinePayload() const;
    // Places the selection after the clips of its lane's first track.
    void appendToTimeline();
    // The transport shortcuts while the source window has the keyboard; other actions do nothing.
    void perform(EditorShortcutAction action);

    // The next rate of a shuttle press from the current one.
    static double nextShuttleRate(double current, int direction);
    static constexpr double kShuttleInterval = 0.1;

private:
    void rememberMarks();
    void resetPlayback();
    void applyLoad(const MediaAsset& opened, const SourceContext& context, std::int64_t generation,
                   dispatch::Outcome<MediaAsset> outcome);
    void installTimeObserver();
    void markFrame(bool in);
    void shuttleTick();
    dispatch::Task<SourceFrameBounds> resolve(double time, std::function<void(dispatch::Outcome<SourceFrameBounds>)> done);
    void finishStep(double position, int remaining, std::int64_t generation, std::int64_t markGeneration);
    bool stillCurrent(std::int64_t generation, std::int64_t markGeneration) const;
    void failMark(const dispatch::Outcome<SourceFrameBounds>& outcome);

    StudioStore& store_;
    Options options_;
    std::unique_ptr<av::Player> player_;
    std::optional<SourceContext> context_;
    std::optional<double> fileStart_;  // seconds on the file's clock where source times start
    struct RememberedMarks {
        std::string path;
        SourceSelection selection;
    };
    std::map<Uuid, RememberedMarks> marks_;
    std::optional<dispatch::Task<MediaAsset>> loadTask_;
    std::optional<dispatch::Task<SourceFrameBounds>> markTask_;
    struct Shuttle {
        dispatch::Timer timer;
        double startPosition = 0;
        double startTime = 0;
        double rate = 0;
        bool seekInFlight = false;
    };
    std::unique_ptr<Shuttle> shuttle_;
    std::int64_t generation_ = 0;
    std::int64_t seekGeneration_ = 0;
    std::int64_t markGeneration_ = 0;
    bool seeking_ = false;
    std::optional<av::TimeObserverToken> observer_;
    std::vector<Connection> connections_;
    std::shared_ptr<SourceMonitorController*> life_ = std::make_shared<SourceMonitorController*>(this);
};

// "mm:ss.mmm" of a time in seconds (minutes grow past 59); not finite gives 00:00.000.
std::string formatMonitorTimecode(double seconds);

}  // namespace kavri
