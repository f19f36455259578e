#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Audio/AudioPCMLevels.hpp"
#include "Platform/AV/AudioMix.hpp"
#include "Platform/AV/PlayerItem.hpp"
#include "VideoEngine/ProcessedSound.hpp"
#include "VideoEngine/TimelinePreparation.hpp"

namespace kavri::videoengine {

// The live levels of one player item's sound for the timeline meter. Every metered track of the
// item's mix carries a tap that sees the track's sound before its volume; only the tap of the
// selected track measures, and it files peak and RMS of each buffer it passes, with the buffer's
// timeline range, into a ring of the newest 128 windows that the meter reads at the playhead.
// The taps only look: the sound passes unchanged.
//
// Threads: the taps run on the mixing thread and only ever try the lock (a busy lock drops that
// buffer's measurement); everything else runs on the main thread and holds the lock for at most
// a walk of the ring.
class TimelineAudioMeterSource : public std::enable_shared_from_this<TimelineAudioMeterSource> {
public:
    static constexpr int kRingSize = 128;

    TimelineAudioMeterSource(std::vector<TimelineAudioMeterTrack> tracks, std::vector<av::AudioMixInputParameters> faders);
    TimelineAudioMeterSource(const TimelineAudioMeterSource&) = delete;
    TimelineAudioMeterSource& operator=(const TimelineAudioMeterSource&) = delete;

    // Gives the item a new source for a freshly prepared mix (replacing any earlier one) and the
    // leases of the processed sound files that mix plays, kept as long as the item; returns the
    // mix the item is to play: the given one with a tap on the input of every metered track.
    static av::AudioMix installMix(av::PlayerItem& item, const av::AudioMix& mix, std::vector<TimelineAudioMeterTrack> tracks,
                                   std::vector<std::shared_ptr<const ProcessedSoundLease>> leases);
    // The source installed on the item; null when none.
    static std::shared_ptr<TimelineAudioMeterSource> installed(const av::PlayerItem& item);

    const std::vector<TimelineAudioMeterTrack>& tracks() const { return tracks_; }

    // Lets only this track's tap measure (none: no tap); a change forgets the windows.
    void select(std::optional<av::TrackID> trackID);
    std::optional<av::TrackID> selectedTrack() const;
    // Forgets the windows, keeping the selection.
    void clearWindows();
    // Ends the selection and forgets the windows, when a track was selected.
    void clearSelection();
    // The levels of the newest window that covers `seconds` (from 25 ms before its start to 60 ms
    // after its end); nothing when none does or the time is not finite.
    std::optional<AudioPCMLevels> levels(double seconds) const;
    // The track's volume in the mix at `seconds`; 1 without a track, without its parameters or
    // at a time that is not finite, never negative.
    double faderVolume(std::optional<av::TrackID> trackID, double seconds) const;
    int windowCount() const;

    // The tap's work for one buffer of the track's interleaved stereo sound at `position` (whole
    // samples of the timeline): measured and filed when the track is selected. A buffer that
    // does not continue the tap's previous one starts a new stream and empties the ring first.
    void tapProcess(av::TrackID trackID, const float* interleaved, std::int64_t frameCount, std::int64_t position,
                    bool startOfStream);
    // The tap for a track; it holds this source (made with make_shared).
    std::shared_ptr<const av::AudioMixTap> makeTap(av::TrackID trackID);

private:
    struct Window {
        double start = 0;
        double end = 0;
        AudioPCMLevels levels;
    };
    void emptyRing();  // under the lock

    const std::vector<TimelineAudioMeterTrack> tracks_;
    const std::vector<av::AudioMixInputParameters> faders_;
    mutable std::mutex lock_;
    std::optional<av::TrackID> selectedTrack_;
    std::array<Window, kRingSize> ring_{};
    int next_ = 0;
    int count_ = 0;
};

}  // namespace kavri::videoengine
