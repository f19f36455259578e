#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Audio/AudioWaveform.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Dispatch/Task.hpp"

namespace kavri {

// How finely a source of `duration` seconds is binned: 400 bins a second up to two hours, then
// 2,880,000 bins in all; none for a duration that is not finite, not above 0 or above 48 hours.
struct AudioWaveformBinning {
    static constexpr double kMaxDuration = 172800;
    static constexpr double kMaxBinsPerSecond = 400;
    static constexpr std::size_t kMaxBins = 2880000;

    double binsPerSecond = 0;
    std::size_t binCount = 0;

    static std::optional<AudioWaveformBinning> forDuration(double duration);
};

// Adds one decoded buffer of interleaved float samples that starts `startTime` seconds into the
// source to level 0 (one bin per 1 / binsPerSecond seconds): each bin keeps the largest finite
// absolute sample of the frames that fall in it. Frames before 0 or at or after `duration` are
// left out. Throws kWaveformBufferMessage unless the buffer holds whole frames of 1 to 32
// channels, 4 to 4,000,000 bytes, at a usable sample rate.
void addWaveformPeaks(std::vector<float>& level0, std::span<const float> samples, int channels, double sampleRate,
                      double startTime, double duration, double binsPerSecond);

// The application's one source of waveforms. State lives on the main thread; a file's sound is
// decoded off it, one decode at a time, and every request for the same file version made
// meanwhile shares that decode. Results are kept under the file's identity (path, modification
// time, size, device and inode), so a file recorded again under the same name is read anew,
// within a 32 MiB budget that gives up the least recently used first. A decode still running
// kDecodeTimeLimit seconds (main-queue time) after it began is stopped and fails with
// kWaveformTimeoutMessage, even when it stalls between buffers, so that the decodes queued
// behind it go on. Completions are posted to the main queue.
class AudioWaveformService {
public:
    using Result = dispatch::Outcome<std::shared_ptr<const AudioWaveform>>;
    using LevelsResult = dispatch::Outcome<std::vector<float>>;
    // Reads a file's waveform; throws dispatch::Cancelled when the token is cancelled and a
    // UserFacingError for everything else.
    using Decoder = std::function<AudioWaveform(const std::filesystem::path&, const dispatch::CancellationToken&)>;
    // The monotonic clock of the decode's time limit, in seconds.
    using Clock = std::function<double()>;

    static constexpr std::size_t kMemoryBudget = 33554432;
    static constexpr std::size_t kOverviewLevelCount = 640;
    static constexpr double kDecodeTimeLimit = 60;

    // One request's handle. cancel() gives the request up: its completion sees `cancelled`, and
    // the decode stops once no other request waits on it. Dropping the handle leaves the request
    // running.
    class Request {
    public:
        Request() = default;
        void cancel();

    private:
        friend class AudioWaveformService;
        std::weak_ptr<AudioWaveformService*> service_;
        std::string key_;
        Uuid flight_;
        Uuid waiter_;
    };

    // A file's identity as the cache knows it (default: cacheKey).
    using Identity = std::function<std::string(const std::filesystem::path&)>;

    // The decoder reads a file's peaks (default: decodeWaveform); tests give their own, and an
    // identity for files made up in code.
    explicit AudioWaveformService(Decoder decoder = {}, Identity identity = {});
    ~AudioWaveformService();
    AudioWaveformService(const AudioWaveformService&) = delete;
    AudioWaveformService& operator=(const AudioWaveformService&) = delete;
    static AudioWaveformService& shared();

    // Calls `done` on the main queue with the file's waveform or the reason it failed.
    Request waveform(const std::filesystem::path& file, std::function<void(Result)> done);
    // 640 raw peaks of the part of the file a clip plays; a slice that is not usable fails at
    // once with kWaveformRangeMessage, before anything is read.
    Request overviewLevels(const std::filesystem::path& file, const AudioSourceSlice& slice,
                           std::function<void(LevelsResult)> done);

    // The file's identity: "path|modified|size|device:inode". Throws kWaveformUnreadableMessage
    // when the file cannot be looked at.
    static std::string cacheKey(const std::filesystem::path& file);
    // The identity this service keys the file by (its Identity), or none when the file cannot be
    // looked at: a caller that keeps results of its own keys them by it, so that a file written
    // again under the same name is asked for again.
    std::optional<std::string> identityOf(const std::filesystem::path& file) const;
    // Reads a file's sound through the media layer at its own rate and channel count and
    // measures its peaks, binned as AudioWaveformBinning says; gives up with
    // kWaveformTimeoutMessage at the first buffer 60 s after reading began.
    static AudioWaveform decodeWaveform(const std::filesystem::path& file, const dispatch::CancellationToken& token,
                                        const Clock& now = {});

    std::size_t cachedBytes() const { return cachedBytes_; }
    std::size_t cachedCount() const { return cache_.size(); }
    bool isCached(const std::filesystem::path& file) const;
    std::size_t flightCount() const { return flights_.size(); }
    int decodeCount() const { return decodes_; }

private:
    struct Entry {
        std::shared_ptr<const AudioWaveform> waveform;
        std::uint64_t used = 0;
    };
    struct Waiter {
        Uuid id;
        std::function<void(Result)> done;
        bool cancelled = false;
    };
    struct Flight {
        Uuid id;
        std::filesystem::path file;
        dispatch::Task<std::shared_ptr<const AudioWaveform>> task;
        std::vector<Waiter> waiters;
        dispatch::Timer deadline;  // set when the decode begins
    };

    void releaseWaiter(const Uuid& waiter, const std::string& key, const Uuid& flight);
    void beganDecoding(const std::string& key, const Uuid& flight);
    void finishFlight(const std::string& key, const Uuid& flight, Result result);
    void store(const std::string& key, std::shared_ptr<const AudioWaveform> waveform);
    Request requestFor(const std::string& key, const Uuid& flight, const Uuid& waiter) const;

    Decoder decoder_;
    Identity identity_;
    std::map<std::string, Entry> cache_;
    std::map<std::string, Flight> flights_;
    std::uint64_t clock_ = 0;
    std::size_t cachedBytes_ = 0;
    int decodes_ = 0;
    dispatch::SerialQueue queue_{"app.kavri.waveforms"};
    std::shared_ptr<AudioWaveformService*> life_ = std::make_shared<AudioWaveformService*>(this);
};

inline constexpr const char* kWaveformUnreadableMessage = "오디오 파형을 읽을 수 없습니다.";
inline constexpr const char* kWaveformChangedMessage = "파형을 읽는 동안 원본이 변경되었습니다.";
inline constexpr const char* kWaveformDurationMessage = "오디오 길이를 읽을 수 없습니다.";
inline constexpr const char* kWaveformTimeoutMessage = "파형 분석 시간이 초과되었습니다.";
inline constexpr const char* kWaveformBufferMessage = "오디오 버퍼 크기가 올바르지 않습니다.";
inline constexpr const char* kWaveformSampleTimeMessage = "오디오 샘플 시간이 올바르지 않습니다.";
inline constexpr const char* kWaveformRangeMessage = "오디오 파형의 시간 범위가 올바르지 않습니다.";

}  // namespace kavri
