#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Audio/AudioMeterBallistics.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/AV/Composition.hpp"
#include "Platform/Foundation/Published.hpp"
#include "VideoEngine/TimelineAudioMeterSource.hpp"

namespace kavri {

class StudioStore;

// Turns the meter source of the program monitor's current item into what the timeline's level
// meter draws. Each tick (about 30 a second while the meter is shown) it picks the lane (the one
// the user picked while it has metered clips, else the selection's, else the first playing at
// the playhead, else the lowest) and the clip of that lane under the playhead, lets only that
// clip's tap measure, reads the window at the playhead, scales it by the clip's mix volume and the
// player volume and runs the ballistics. Paused, muted, silent or without a lane it shows the idle
// state. Main thread only; published values are assigned only when they change, except the idle
// display of a reset.
class TimelineAudioMeterController {
public:
    // Seconds of a monotonic clock (the system uptime when empty).
    using Uptime = std::function<double()>;
    static constexpr double kJumpLimit = 0.25;  // seconds the playhead may move between ticks

    explicit TimelineAudioMeterController(Uptime uptime = {});

    Published<AudioMeterDisplay> display{AudioMeterDisplay::idle()};
    Published<std::optional<int>> lane;
    Published<std::vector<int>> lanes;  // lanes with metered clips in the current item, ascending
    Published<std::string> clipName;    // empty when no clip is metered

    void update(StudioStore& store, std::optional<int> preferredLane);
    // Stops the source's measuring and shows the idle state; lanes and clip name stay.
    void reset();
    // Clears holds, bars and clip latches.
    void resetPeaks();

    // The first audio clip of the project carrying the link.
    static std::optional<Uuid> linkedAudioClipID(const Uuid& linkID, const StudioProject& project);

    std::optional<av::TrackID> currentTrack() const { return currentTrack_; }

private:
    void showIdle();

    Uptime uptime_;
    AudioMeterBallistics ballistics_;
    std::weak_ptr<videoengine::TimelineAudioMeterSource> source_;
    std::optional<av::TrackID> currentTrack_;
    double lastTime_ = 0;
    double lastWall_ = 0;
    bool wasPlaying_ = false;
};

}  // namespace kavri
