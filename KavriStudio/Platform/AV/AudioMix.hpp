#pragma once

#include "Platform/AV/Composition.hpp"
#include "Platform/AV/MediaTime.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavri::av {

// Sees a track's sound after its volume, before it is mixed: interleaved stereo frames at 48 kHz,
// the first at sample position `position` of the composition. Runs on the mixing thread.
using AudioMixTap = std::function<void(const float* interleaved, std::int64_t frameCount, std::int64_t position)>;

// The volume of one composition audio track over time. A set volume holds from its time on; a
// ramp moves linearly over its range and then holds its end volume. Before the first change the
// volume is 1.
class AudioMixInputParameters {
public:
    explicit AudioMixInputParameters(TrackID trackID = kInvalidTrackID) : trackID_(trackID) {}

    TrackID trackID() const { return trackID_; }
    void setVolume(float volume, const MediaTime& time);
    void setVolumeRamp(float startVolume, float endVolume, const MediaTimeRange& range);
    // The volume at a time, in seconds (double precision is plenty at 48 kHz).
    double volumeAt(double seconds) const;
    // The volume changes as given, in time order.
    struct Change {
        double start = 0;
        double end = 0;  // equal to start for a set volume
        float startVolume = 1;
        float endVolume = 1;
        friend bool operator==(const Change&, const Change&) = default;
    };
    const std::vector<Change>& changes() const { return changes_; }

    // Meters attach here; copies of the parameters share the tap.
    std::shared_ptr<const AudioMixTap> tap;
    // Where the tap sees the track: after its volume (the default), or before it, for a meter that
    // applies the volume at its own reading time.
    bool tapsBeforeVolume = false;

private:
    TrackID trackID_;
    std::vector<Change> changes_;
};

// The volumes of a composition's sound tracks. A track without parameters plays at volume 1.
struct AudioMix {
    std::vector<AudioMixInputParameters> inputParameters;

    const AudioMixInputParameters* parametersFor(TrackID trackID) const;
};

// Mixes the audio tracks of a composition to interleaved float stereo at 48 kHz, the form that
// playback, export and analysis all take. Positions are whole samples of the composition
// timeline; sound is summed without limiting. One mixer is used by one thread at a time.
class AudioMixer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannelCount = 2;

    AudioMixer(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix,
               std::function<bool()> isCancelled = {});
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Writes frames [position, position + frameCount) into out (frameCount · 2 floats); silence
    // where no sound is. Reading on from the previous end costs no seeking.
    void mix(std::int64_t position, std::int64_t frameCount, float* out);
    std::vector<float> mix(std::int64_t position, std::int64_t frameCount);

private:
    struct TrackState;
    std::shared_ptr<const Composition> composition_;
    std::optional<AudioMix> mix_;
    std::function<bool()> isCancelled_;
    std::vector<std::unique_ptr<TrackState>> tracks_;
};

}  // namespace kavri::av
