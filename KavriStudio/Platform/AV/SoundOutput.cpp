/*
 * Keeps a played count in step with a clock while the sound itself is discarded. The count moves
 * only when playedFrames() is called, which turns elapsed time into a target and pulls chunks up
 * to it. One mutex guards the state.
 */
#include "Platform/AV/SoundOutput.hpp"

#include <algorithm>
#include <cmath>

namespace kavri::av {

NullSoundOutput::NullSoundOutput(std::shared_ptr<PlaybackClock> clock) : clock_(std::move(clock)) {}

void NullSoundOutput::start(SoundPull pull) {
    std::lock_guard lock(mutex_);
    pull_ = std::move(pull);
    running_ = true;
    startedAt_ = clock_->now();
    played_ = 0;
}

void NullSoundOutput::stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    pull_ = nullptr;
}

std::int64_t NullSoundOutput::playedFrames() {
    std::lock_guard lock(mutex_);
    if (!running_) return played_;
    // A hair of slack keeps whole-sample times from landing one sample short.
    const double elapsed = clock_->now() - startedAt_;
    const auto target = static_cast<std::int64_t>(std::floor(elapsed * kSampleRate + 1e-6));
    constexpr std::int64_t kChunk = 4096;
    while (played_ < target) {
        const std::int64_t n = std::min(kChunk, target - played_);
        scratch_.resize(static_cast<std::size_t>(n * kChannelCount));
        // The pull runs with the mutex held, so calling start(), stop() or playedFrames() from
        // inside it would lock the mutex twice.
        if (pull_) pull_(scratch_.data(), n);
        played_ += n;
    }
    return played_;
}

}  // namespace kavri::av
