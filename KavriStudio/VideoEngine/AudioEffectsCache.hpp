#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Audio/ClipAudioSettings.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "VideoEngine/AudioEffectsCacheLease.hpp"
#include "VideoEngine/AudioEffectsCacheStorage.hpp"
#include "VideoEngine/ProcessedSound.hpp"

namespace kavri::videoengine {

inline constexpr const char* kAudioEffectsRangeMessage = "오디오 효과 범위는 클립당 2시간 이내로 설정하세요.";
inline constexpr const char* kAudioEffectsRateMessage = "배속은 10–1000%, 결과 길이는 클립당 2시간 이내로 설정하세요.";
inline constexpr const char* kAudioEffectsTooShortMessage = "배속 결과가 오디오 한 샘플보다 짧습니다.";

// The shared render cache of clips' processed sound: a source interval with its audio effects and
// speed change is rendered once into a 48 kHz stereo float file named by the SHA-256 of everything
// that decides its content, kept on disk within a byte budget, and lent to playback and export as a
// lease that keeps it from eviction. Simultaneous requests for one file share one render; a render
// nobody waits for any more is cancelled.
class AudioEffectsCache final : public ProcessedSoundSource,
                                public std::enable_shared_from_this<AudioEffectsCache> {
public:
    static std::shared_ptr<AudioEffectsCache> make(std::filesystem::path directory,
                                                   std::int64_t maximumBytes = 2147483648LL);
    // The application's cache in "Audio Effects" under its caches folder.
    static std::shared_ptr<AudioEffectsCache> application();

    const std::filesystem::path& directory() const { return storage_.directory; }
    const AudioEffectsCacheStorage& storage() const { return storage_; }

    // Throws the settings' validation error, StudioError (Korean) for a refused range, rate or
    // source, the render's errors, or dispatch::Cancelled.
    std::shared_ptr<AudioEffectsCacheLease> lease(const std::string& source, const av::MediaTimeRange& range,
                                                  const ClipAudioSettings& settings, double rate, bool preservesPitch,
                                                  std::optional<std::int64_t> expectedFrameCount,
                                                  const dispatch::CancellationToken& token = {});

    std::shared_ptr<const ProcessedSoundLease> renderedSoundLease(const ProcessedSoundRequest& request,
                                                                  const dispatch::CancellationToken& token) override;

    // The key text of a request ("AudioFX-v6|…" followed by the settings' sorted compact JSON).
    static std::string cacheKey(const std::string& sourceIdentity, const av::MediaTimeRange& range, double rate,
                                bool preservesPitch, std::int64_t frameCount, const ClipAudioSettings& settings);
    // The disk a render may need: its full-length intermediate files, the speed-changed output and 128 MiB.
    static std::int64_t requiredBytes(double durationSeconds, const ClipAudioSettings& settings, bool speedChange,
                                      std::int64_t frameCount);

    // Renders still running or not yet collected, and the requests waiting for them (for checks).
    std::size_t inFlightCount() const;
    std::size_t waitingRequestCount() const;

private:
    struct InFlight {
        Uuid id;
        std::shared_future<std::shared_ptr<AudioEffectsCacheLease>> result;
        std::shared_ptr<dispatch::CancellationSource> cancel;
        std::set<Uuid> waiters;
    };

    AudioEffectsCache(std::filesystem::path directory, std::int64_t maximumBytes);
    std::function<void()> releaseAction() const;
    void removeWaiter(const std::string& key, const Uuid& flight, const Uuid& waiter);
    void finishFlight(const std::string& key, const Uuid& flight);

    AudioEffectsCacheStorage storage_;
    // A trim of the folder is waiting on the shared pool: releases meanwhile add none.
    mutable std::atomic<bool> trimPending_{false};
    mutable std::mutex mutex_;
    std::map<std::string, InFlight> inFlight_;
};

}  // namespace kavri::videoengine
