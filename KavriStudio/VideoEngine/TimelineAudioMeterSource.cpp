/*
 * Measures the sound of one selected track while a player item plays and answers, for a given
 * time, with the levels filed nearest to the end of the stream. Installing a mix puts a tap on
 * each metered track and ties the source to the item, where it can be looked up again. A tap's
 * callback passes through the selection check and the measurement into a ring, which the reader
 * walks backwards. Selection and ring share one mutex, while the track and fader lists are
 * constant after construction and are read without it.
 */
#include "VideoEngine/TimelineAudioMeterSource.hpp"

#include <algorithm>
#include <cmath>

#include "VideoEngine/AudioEffectsCachePlaybackRetention.hpp"

namespace kavri::videoengine {
namespace {

// Keys of the objects a player item carries for the meter.
constexpr char kSourceKey = 0;

constexpr double kLookAhead = 0.025;  // a window answers this long before its start
constexpr double kLookBack = 0.06;    // and this long after its end

}  // namespace

TimelineAudioMeterSource::TimelineAudioMeterSource(std::vector<TimelineAudioMeterTrack> tracks,
                                                   std::vector<av::AudioMixInputParameters> faders)
    : tracks_(std::move(tracks)), faders_(std::move(faders)) {}

av::AudioMix TimelineAudioMeterSource::installMix(av::PlayerItem& item, const av::AudioMix& mix,
                                                  std::vector<TimelineAudioMeterTrack> tracks,
                                                  std::vector<std::shared_ptr<const ProcessedSoundLease>> leases) {
    AudioEffectsCachePlaybackRetention::attach(leases, item);
    // The faders are copied before taps are added; keeping the tapped parameters instead would
    // make the source own taps that own the source.
    auto source = std::make_shared<TimelineAudioMeterSource>(std::move(tracks), mix.inputParameters);
    av::AudioMix metered;
    metered.inputParameters.reserve(mix.inputParameters.size());
    for (const av::AudioMixInputParameters& parameters : mix.inputParameters) {
        av::AudioMixInputParameters copy = parameters;
        const bool isMetered = std::any_of(source->tracks_.begin(), source->tracks_.end(),
                                           [&](const TimelineAudioMeterTrack& t) { return t.trackID == parameters.trackID(); });
        if (isMetered) {
            copy.tap = source->makeTap(parameters.trackID());
            copy.tapsBeforeVolume = true;
        }
        metered.inputParameters.push_back(std::move(copy));
    }
    // The address of kSourceKey is the key, not its value; installed() casts without a check, so
    // nothing but this type may be stored under it.
    item.setAssociatedObject(&kSourceKey, source);
    return metered;
}

std::shared_ptr<TimelineAudioMeterSource> TimelineAudioMeterSource::installed(const av::PlayerItem& item) {
    return std::static_pointer_cast<TimelineAudioMeterSource>(item.associatedObject(&kSourceKey));
}

void TimelineAudioMeterSource::select(std::optional<av::TrackID> trackID) {
    std::lock_guard guard(lock_);
    // Selecting the same track again keeps its windows.
    if (selectedTrack_ == trackID) return;
    selectedTrack_ = trackID;
    emptyRing();
}

std::optional<av::TrackID> TimelineAudioMeterSource::selectedTrack() const {
    std::lock_guard guard(lock_);
    return selectedTrack_;
}

void TimelineAudioMeterSource::clearWindows() {
    std::lock_guard guard(lock_);
    emptyRing();
}

void TimelineAudioMeterSource::clearSelection() {
    std::lock_guard guard(lock_);
    if (!selectedTrack_) return;
    selectedTrack_.reset();
    emptyRing();
}

// Old windows stay in the array, but count_ keeps them from being read. The caller holds the lock,
// which is not recursive.
void TimelineAudioMeterSource::emptyRing() {
    next_ = 0;
    count_ = 0;
}

int TimelineAudioMeterSource::windowCount() const {
    std::lock_guard guard(lock_);
    return count_;
}

std::optional<AudioPCMLevels> TimelineAudioMeterSource::levels(double seconds) const {
    if (!std::isfinite(seconds)) return std::nullopt;
    std::lock_guard guard(lock_);
    for (int i = 0; i < count_; ++i) {
        // Walks from the newest window back; adding kRingSize keeps the index from going negative:
        // next_ 0 and i 0 give 127.
        const Window& w = ring_[static_cast<std::size_t>((next_ - 1 - i + kRingSize) % kRingSize)];
        // The margins make neighbours overlap: with windows 0 to 0.01 and 0.01 to 0.02, time 0.005
        // gets the newer one, as 0.01 <= 0.03.
        if (w.start <= seconds + kLookAhead && w.end >= seconds - kLookBack) return w.levels;
    }
    return std::nullopt;
}

double TimelineAudioMeterSource::faderVolume(std::optional<av::TrackID> trackID, double seconds) const {
    if (!std::isfinite(seconds) || !trackID) return 1.0;
    const auto fader = std::find_if(faders_.begin(), faders_.end(),
                                    [&](const av::AudioMixInputParameters& p) { return p.trackID() == *trackID; });
    if (fader == faders_.end()) return 1.0;
    const double volume = fader->volumeAt(seconds);
    // NaN needs its own test because it compares false with 0; volumes above 1 pass unchanged.
    return std::isnan(volume) || volume < 0 ? 0.0 : volume;
}

void TimelineAudioMeterSource::tapProcess(av::TrackID trackID, const float* interleaved, std::int64_t frameCount,
                                          std::int64_t position, bool startOfStream) {
    {
        // This scope releases the lock before the measurement, so the reader is not held up by it.
        std::unique_lock guard(lock_, std::try_to_lock);
        if (!guard.owns_lock() || selectedTrack_ != trackID) return;
    }
    const AudioPCMBuffer buffer{interleaved, static_cast<std::size_t>(std::max<std::int64_t>(frameCount, 0)) * 2 * sizeof(float), 2};
    const std::optional<AudioPCMLevels> measured =
        AudioPCMLevels::measure({&buffer, 1}, frameCount, AudioPCMFormat::interleavedFloatStereo());
    if (!measured) return;
    const double rate = av::AudioMixer::kSampleRate;
    const double start = static_cast<double>(position) / rate;
    const double end = static_cast<double>(position + frameCount) / rate;
    // An empty buffer would have start equal to end and is dropped.
    if (!std::isfinite(start) || !std::isfinite(end) || !(start < end)) return;

    std::unique_lock guard(lock_, std::try_to_lock);
    // The selection may have changed during the measurement; without this second check the old
    // track's levels could enter the new track's ring.
    if (!guard.owns_lock() || selectedTrack_ != trackID) return;
    if (startOfStream) emptyRing();
    ring_[static_cast<std::size_t>(next_)] = Window{start, end, *measured};
    next_ = (next_ + 1) % kRingSize;
    // Once the count reaches 128, each new window overwrites the oldest.
    count_ = std::min(count_ + 1, kRingSize);
}

std::shared_ptr<const av::AudioMixTap> TimelineAudioMeterSource::makeTap(av::TrackID trackID) {
    // Where the tap's previous buffer ended; a buffer starting elsewhere begins a new stream.
    auto expected = std::make_shared<std::atomic<std::int64_t>>(-1);
    // The exchange stores this buffer's end and returns the previous one: 512 frames at 0 start a
    // stream, since -1 is not 0, and a buffer at 512 then continues it.
    return std::make_shared<const av::AudioMixTap>(
        [source = shared_from_this(), trackID, expected](const float* interleaved, std::int64_t frameCount, std::int64_t position) {
            const bool startOfStream = expected->exchange(position + frameCount) != position;
            source->tapProcess(trackID, interleaved, frameCount, position, startOfStream);
        });
}

}  // namespace kavri::videoengine
