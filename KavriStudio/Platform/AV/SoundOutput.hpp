#pragma once

#include "Platform/AV/PlaybackClock.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kavri::av {

// Fills frameCount interleaved stereo frames at 48 kHz.
using SoundPull = std::function<void(float* interleaved, std::int64_t frameCount)>;

// Where played sound goes. The frames it has played are the clock that picture follows.
class SoundOutput {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannelCount = 2;

    virtual ~SoundOutput() = default;
    // Starts playing from a played count of 0, pulling sound as the output needs it.
    virtual void start(SoundPull pull) = 0;
    // Stops pulling; the played count stays where it is. Never called while inside a pull.
    virtual void stop() = 0;
    // Frames played since start().
    virtual std::int64_t playedFrames() = 0;
    // The clock the played count advances with.
    virtual PlaybackClock& clock() = 0;
    // True for a device that plays to its own deadline: its pull must never wait for sound.
    virtual bool isRealTime() const = 0;
};

// Plays nothing, but plays it in time: the played count follows the clock, and the sound is
// pulled (and so mixed and tapped) as the count moves. Used when there is no sound device.
class NullSoundOutput final : public SoundOutput {
public:
    explicit NullSoundOutput(std::shared_ptr<PlaybackClock> clock = PlaybackClock::system());

    void start(SoundPull pull) override;
    void stop() override;
    std::int64_t playedFrames() override;
    PlaybackClock& clock() override { return *clock_; }
    bool isRealTime() const override { return false; }

private:
    std::shared_ptr<PlaybackClock> clock_;
    std::mutex mutex_;
    SoundPull pull_;
    bool running_ = false;
    double startedAt_ = 0;
    std::int64_t played_ = 0;
    std::vector<float> scratch_;
};

// The system's default sound device through Qt Multimedia, or a NullSoundOutput on the system
// clock when there is no device or no Qt application.
std::shared_ptr<SoundOutput> makeSystemSoundOutput();

}  // namespace kavri::av
