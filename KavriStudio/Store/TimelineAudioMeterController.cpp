/*
 * Turns the levels of the transport player's audio meter source into a lane list, a metered lane,
 * a clip name and a meter display. update() does the work in a fixed order: source, lanes, lane,
 * track, then levels. It remembers the source, track, play state and both clocks from the call
 * before, and a difference in these is what clears the old levels. It has to be called repeatedly,
 * as the meter's movement is computed from the time between calls.
 */
#include "Store/TimelineAudioMeterController.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

using videoengine::TimelineAudioMeterSource;
using videoengine::TimelineAudioMeterTrack;

// Compares ownership instead of addresses, so it also works once the old source has expired. An
// expired source still differs from no source, while two empty pointers count as the same.
bool sameObject(const std::weak_ptr<TimelineAudioMeterSource>& a, const std::shared_ptr<TimelineAudioMeterSource>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

template <class T>
void assignIfChanged(Published<T>& published, T value) {
    // An equal value is not assigned, so frequent updates do not write the published fields each
    // time.
    if (*published != value) published = std::move(value);
}

}  // namespace

TimelineAudioMeterController::TimelineAudioMeterController(Uptime uptime) : uptime_(std::move(uptime)) {
    // The fallback is a steady clock in seconds, which does not jump when the system time is
    // changed.
    if (!uptime_) {
        uptime_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
}

std::optional<Uuid> TimelineAudioMeterController::linkedAudioClipID(const Uuid& linkID, const StudioProject& project) {
    for (const TimelineClip& clip : project.clips)
        if (clip.linkID == linkID && project.mediaRole(clip) == TimelineMediaRole::audio) return clip.id;
    return std::nullopt;
}

// Starts the ballistics afresh as well, so that peaks of one track do not carry over to the next.
void TimelineAudioMeterController::showIdle() {
    ballistics_ = AudioMeterBallistics{};
    display = AudioMeterDisplay::idle();
}

// Keeps source_ but forgets the track, so the next update() that finds a track selects it in the
// source again.
void TimelineAudioMeterController::reset() {
    if (const auto source = source_.lock()) source->clearSelection();
    currentTrack_.reset();
    wasPlaying_ = false;
    showIdle();
}

void TimelineAudioMeterController::resetPeaks() { showIdle(); }

void TimelineAudioMeterController::update(StudioStore& store, std::optional<int> preferredLane) {
    const std::shared_ptr<TransportPlayer>& player = store.services().transportPlayer;
    const double now = uptime_();
    const double t = player ? player->currentTime() : *store.playheadTime;

    // Without a player there is no source and thus no tracks: the lanes become empty and the meter
    // goes idle.
    const std::shared_ptr<TimelineAudioMeterSource> source = player ? player->audioMeterSource() : nullptr;
    if (!sameObject(source_, source)) {
        if (const auto old = source_.lock()) old->clearSelection();
        source_ = source;
        currentTrack_.reset();
        showIdle();
    }

    static const std::vector<TimelineAudioMeterTrack> kNoTracks;
    const std::vector<TimelineAudioMeterTrack>& tracks = source ? source->tracks() : kNoTracks;
    std::vector<int> laneList;
    for (const TimelineAudioMeterTrack& track : tracks) laneList.push_back(track.lane);
    // Lanes 2, 0, 2 become 0, 2. The binary search and the fallback to the lowest lane below rely
    // on this order.
    std::sort(laneList.begin(), laneList.end());
    laneList.erase(std::unique(laneList.begin(), laneList.end()), laneList.end());
    assignIfChanged(lanes, laneList);

    const StudioProject& project = *store.project;
    const TimelineClip* selected = store.selectedTimelineClip();
    std::optional<Uuid> linked;
    if (selected && selected->linkID) linked = linkedAudioClipID(*selected->linkID, project);
    // Matches the selected clip itself or the audio clip linked to it, so selecting a video clip
    // can meter its sound.
    const auto selectedTrack = std::find_if(tracks.begin(), tracks.end(), [&](const TimelineAudioMeterTrack& track) {
        return track.clipID == linked || (selected && track.clipID == selected->id);
    });
    const TimelineAudioMeterTrack* held = selectedTrack == tracks.end() ? nullptr : &*selectedTrack;

    std::vector<const TimelineAudioMeterTrack*> active;
    // The end is exclusive: at a cut at 5, the track from 5 to 8 is active and the one from 2 to 5
    // is not.
    for (const TimelineAudioMeterTrack& track : tracks)
        if (track.start <= t && t < track.end) active.push_back(&track);

    // In order of precedence: a preferred lane that exists, the lane of the selected clip, the
    // first track under the playhead, the lowest lane.
    std::optional<int> meteredLane;
    if (preferredLane && std::binary_search(laneList.begin(), laneList.end(), *preferredLane)) meteredLane = preferredLane;
    else if (held) meteredLane = held->lane;
    else if (!active.empty()) meteredLane = active.front()->lane;
    else if (!laneList.empty()) meteredLane = laneList.front();
    assignIfChanged(lane, meteredLane);

    // The selected clip's track goes first if it is active on the metered lane, then the first
    // active track there. In a gap nothing is chosen and the name is empty.
    const TimelineAudioMeterTrack* chosen = nullptr;
    if (meteredLane) {
        for (const TimelineAudioMeterTrack* track : active)
            if (track->lane == *meteredLane && held && track->clipID == held->clipID) {
                chosen = track;
                break;
            }
        if (!chosen)
            for (const TimelineAudioMeterTrack* track : active)
                if (track->lane == *meteredLane) {
                    chosen = track;
                    break;
                }
    }
    assignIfChanged(clipName, chosen ? std::string(chosen->name) : std::string());

    const bool playing = player && player->rate() > 0 && !player->isMuted() && player->volume() > 0 && meteredLane &&
                         project.isTrackEnabled(TimelineMediaRole::audio, *meteredLane);
    const std::optional<av::TrackID> chosenTrack = chosen ? std::optional<av::TrackID>(chosen->trackID) : std::nullopt;
    // Levels gathered for another track, position or play state no longer apply, so the windows
    // are cleared and the meter starts from idle.
    if (chosenTrack != currentTrack_ || std::abs(t - lastTime_) > kJumpLimit || playing != wasPlaying_) {
        if (source) {
            source->select(chosenTrack);
            source->clearWindows();
        }
        currentTrack_ = chosenTrack;
        showIdle();
    }

    if (playing && std::isfinite(t)) {
        // A gap of 2 seconds between calls counts as 0.15, and two calls at the same instant count
        // as 0.001.
        const double elapsed = std::clamp(now - lastWall_, 0.001, 0.15);
        double gain = player->volume();
        std::optional<AudioPCMLevels> levels;
        if (source) {
            // Player volume and fader multiply: 0.5 and 0.8 give a gain of 0.4.
            gain *= source->faderVolume(chosenTrack, t);
            levels = source->levels(t);
        }
        ballistics_.update(levels, gain, now, elapsed);
        assignIfChanged(display, ballistics_.display);
    } else if (*display != AudioMeterDisplay::idle()) {
        showIdle();
    }

    wasPlaying_ = playing;
    // A NaN kept here would make the next jump comparison false and hide a real jump.
    lastTime_ = std::isfinite(t) ? t : 0;
    lastWall_ = now;
}

}  // namespace kavri
