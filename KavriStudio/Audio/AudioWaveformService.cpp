/*
 * Decodes sound files into peak waveforms on a serial queue and shares each result among everyone
 * who asks for it. A request is answered from the cache, joins a running flight for the same key,
 * or starts a new flight. The flight's end passes through finishFlight(), which checks the file's
 * identity again, stores a good result and calls the waiters. The maps and counters have no lock,
 * so they may only be touched on the main thread; the decoder works on copies and reports back
 * through the main queue. Callbacks hold a weak pointer to the service and a flight id, so those
 * that arrive late do nothing.
 */
#include "Audio/AudioWaveformService.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/SampleReader.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

constexpr int kMaxChannels = 32;
constexpr std::size_t kMaxBufferBytes = 4000000;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The shortest decimal text that reads back to the same double.
std::string shortestText(double value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

std::optional<AudioWaveformBinning> AudioWaveformBinning::forDuration(double duration) {
    if (!std::isfinite(duration) || duration <= 0 || duration > kMaxDuration) return std::nullopt;
    // A 10 s source gets 400 bins a second, 4,000 in all. A source of 4 hours (14,400 s) is held
    // to 2,880,000 / 14,400 = 200 a second.
    const double rate = std::min(static_cast<double>(kMaxBins) / duration, kMaxBinsPerSecond);
    // duration × rate may land a hair above the cap in floating point.
    const double bins = std::clamp(std::ceil(duration * rate), 1.0, static_cast<double>(kMaxBins));
    return AudioWaveformBinning{rate, static_cast<std::size_t>(bins)};
}

void addWaveformPeaks(std::vector<float>& level0, std::span<const float> samples, int channels, double sampleRate,
                      double startTime, double duration, double binsPerSecond) {
    const std::size_t bytes = samples.size() * sizeof(float);
    if (channels < 1 || channels > kMaxChannels || !std::isfinite(sampleRate) || sampleRate <= 0 || bytes < 1 ||
        bytes > kMaxBufferBytes || bytes % (static_cast<std::size_t>(channels) * sizeof(float)) != 0)
        throw StudioError(kWaveformBufferMessage);
    // Without bins, the size() - 1 in binOf would wrap around.
    if (level0.empty()) return;
    const std::size_t c = static_cast<std::size_t>(channels);
    const std::size_t frames = samples.size() / c;
    // A frame's time and bin only grow with it: each bin's run of frames is found from its end
    // time and checked at its edges, so that every frame lands where its own time places it.
    auto timeOf = [&](std::size_t i) { return startTime + static_cast<double>(i) / sampleRate; };
    // Needs t >= 0, as a negative value cannot be cast to an unsigned index; the loop skips such
    // frames first. The cap puts times that round past the end into the last bin.
    auto binOf = [&](double t) { return std::min(level0.size() - 1, static_cast<std::size_t>(std::floor(t * binsPerSecond))); };
    std::size_t i = 0;
    while (i < frames) {
        const double t = timeOf(i);
        // Frame times only rise, so the first frame at or past the end finishes the buffer. Frames
        // before 0 are merely skipped, since later ones may still count.
        if (!(t < duration)) break;
        if (!(t >= 0)) {
            ++i;
            continue;
        }
        const std::size_t bin = binOf(t);
        auto inBin = [&](std::size_t j) {
            const double u = timeOf(j);
            return u < duration && binOf(u) == bin;
        };
        // The last bin runs to the end of the source, matching the cap in binOf.
        const double binEnd = bin + 1 < level0.size() ? std::min(duration, static_cast<double>(bin + 1) / binsPerSecond) : duration;
        // From time 0 at 48,000 Hz with 400 bins a second, bin 0 ends at 0.0025 s, so the estimate
        // is about 120 frames. Rounding can put it off by a frame, which the two loops below
        // correct by asking inBin about the edge frames.
        const double estimate = std::ceil((binEnd - startTime) * sampleRate);
        // The comparisons are made on doubles before the cast, so a negative or huge estimate is
        // never converted. The result is at least i + 1, which guarantees that the outer loop
        // advances.
        std::size_t end = estimate <= static_cast<double>(i + 1) ? i + 1
                          : estimate >= static_cast<double>(frames)  ? frames
                                                                     : static_cast<std::size_t>(estimate);
        while (end > i + 1 && !inBin(end - 1)) --end;
        while (end < frames && inBin(end)) ++end;
        float peak = level0[bin];
        for (std::size_t k = i * c; k < end * c; ++k) {
            const float x = std::abs(samples[k]);
            // The first test is false for infinity and NaN, so a broken sample leaves the peak as
            // it was.
            peak = x <= std::numeric_limits<float>::max() && x > peak ? x : peak;
        }
        level0[bin] = peak;
        i = end;
    }
}

AudioWaveform AudioWaveformService::decodeWaveform(const std::filesystem::path& file, const dispatch::CancellationToken& token,
                                                   const Clock& clock) {
    const Clock now = clock ? clock : Clock(steadySeconds);
    token.throwIfCancelled();
    try {
        const av::MediaInfo media = av::probeMedia(file.string());
        const double duration = media.duration.seconds();
        const std::optional<AudioWaveformBinning> binning = AudioWaveformBinning::forDuration(duration);
        if (!binning) throw StudioError(kWaveformDurationMessage);
        // A file without sound is not an error: it yields an empty waveform whose peaks all read
        // as 0.
        if (media.audioTracks.empty()) return AudioWaveform::fromBins({}, binning->binsPerSecond, duration);
        const av::AudioTrackInfo& track = media.audioTracks.front();
        if (track.channelCount < 1 || track.channelCount > kMaxChannels || track.sampleRate <= 0)
            throw StudioError(kWaveformBufferMessage);
        std::vector<float> level0(binning->binCount, 0.0f);
        av::SampleReaderOptions options;
        options.sampleRate = track.sampleRate;  // the track's own rate and channels: no mixing
        options.channelCount = track.channelCount;
        options.channelPeaks = true;  // one peak a frame is all the levels need
        token.throwIfCancelled();
        // The reader gets its own way to poll the token, so a cancellation can reach it while
        // nextBuffer() is still working.
        av::SampleReader reader(file.string(), options, [token] { return token.isCancelled(); });
        const double deadline = now() + kDecodeTimeLimit;
        while (std::optional<av::AudioSampleBuffer> buffer = reader.nextBuffer()) {
            token.throwIfCancelled();
            // This is tested only once a buffer has arrived, so it cannot end a stalled read; the
            // timer set in beganDecoding() covers that case.
            if (!(now() < deadline)) throw StudioError(kWaveformTimeoutMessage);
            const double start = buffer->time.seconds();
            if (!std::isfinite(start)) throw StudioError(kWaveformSampleTimeMessage);
            // The channel count is 1 here whatever the track has, because channelPeaks already
            // reduced each frame to one value.
            addWaveformPeaks(level0, buffer->samples, 1, track.sampleRate, start, duration, binning->binsPerSecond);
        }
        // A cancellation that comes after the last buffer must still not produce a waveform.
        token.throwIfCancelled();
        return AudioWaveform::fromBins(std::move(level0), binning->binsPerSecond, duration);
    } catch (const av::MediaCancelled&) {
        // The media layer's cancellation becomes the dispatch type that the Decoder contract
        // names, so it is not reported as an unreadable file.
        throw dispatch::Cancelled();
    } catch (const av::MediaError&) {
        // The media layer's own (English) text stays out of the interface.
        throw StudioError(kWaveformUnreadableMessage);
    }
}

std::string AudioWaveformService::cacheKey(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) throw StudioError(kWaveformUnreadableMessage);
    // The overload with an error code does not throw; on failure the path is used as given.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) absolute = file;
    const double modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    // Normalising is purely textual: "/a/../b.wav" and "/b.wav" give the same path part, while
    // symbolic links are not resolved in it.
    return absolute.lexically_normal().string() + "|" + shortestText(modified) + "|" + std::to_string(info.st_size) + "|" +
           std::to_string(static_cast<std::uint64_t>(info.st_dev)) + ":" +
           std::to_string(static_cast<std::uint64_t>(info.st_ino));
}

void AudioWaveformService::Request::cancel() {
    // The weak pointer is empty in a default Request and expired once the service is gone, so
    // cancel() does nothing in either case. It must be called on the main thread, since
    // releaseWaiter() changes the flights.
    if (auto service = service_.lock()) (*service)->releaseWaiter(waiter_, key_, flight_);
}

AudioWaveformService::AudioWaveformService(Decoder decoder, Identity identity)
    : decoder_(decoder ? std::move(decoder) : Decoder([](const std::filesystem::path& file, const dispatch::CancellationToken& token) {
          // decodeWaveform() takes a third, defaulted parameter, which std::function cannot leave
          // out by itself, hence the wrapper.
          return decodeWaveform(file, token);
      })),
      identity_(identity ? std::move(identity) : Identity(cacheKey)) {}

// The flights' tasks go first: their completions are dropped and their decodes told to stop.
AudioWaveformService::~AudioWaveformService() { flights_.clear(); }

AudioWaveformService& AudioWaveformService::shared() {
    static AudioWaveformService* service = new AudioWaveformService();  // lives as long as the process
    return *service;
}

std::optional<std::string> AudioWaveformService::identityOf(const std::filesystem::path& file) const {
    try {
        return identity_(file);
    } catch (const UserFacingError&) {
        return std::nullopt;
    }
}

bool AudioWaveformService::isCached(const std::filesystem::path& file) const {
    try {
        // Only looks: the entry's `used` mark stays as it is, so asking does not protect a
        // waveform from eviction.
        return cache_.count(identity_(file)) > 0;
    } catch (const UserFacingError&) {
        return false;
    }
}

AudioWaveformService::Request AudioWaveformService::requestFor(const std::string& key, const Uuid& flight,
                                                               const Uuid& waiter) const {
    Request request;
    request.service_ = life_;
    request.key_ = key;
    request.flight_ = flight;
    request.waiter_ = waiter;
    return request;
}

AudioWaveformService::Request AudioWaveformService::waveform(const std::filesystem::path& file, std::function<void(Result)> done) {
    std::string key;
    try {
        key = identity_(file);
    } catch (...) {
        // Failures and cache hits are posted too, so `done` does not run before this method has
        // returned. The empty Request returned with them has nothing to cancel.
        dispatch::MainQueue::shared()->post(
            [done = std::move(done), error = std::current_exception()] { done(Result::failure(error)); });
        return {};
    }
    // A counter of uses, not a time: a higher value means more recently used, which is what
    // store() sorts out by.
    ++clock_;
    if (auto hit = cache_.find(key); hit != cache_.end()) {
        hit->second.used = clock_;
        // The closure holds its own shared pointer, so the entry may be evicted before the post
        // runs.
        dispatch::MainQueue::shared()->post([done = std::move(done), waveform = hit->second.waveform] {
            done(Result::success(waveform));
        });
        return {};
    }
    const Uuid waiter = Uuid::random();
    auto flight = flights_.find(key);
    if (flight == flights_.end()) {
        ++decodes_;
        // The key alone cannot tell a given-up flight from a newer one for the same file; the id
        // keeps the old one's late callbacks away from the new one.
        const Uuid flightID = Uuid::random();
        std::weak_ptr<AudioWaveformService*> life = life_;
        std::shared_ptr<dispatch::MainQueue> main = dispatch::MainQueue::shared();
        auto task = dispatch::Task<std::shared_ptr<const AudioWaveform>>::run(
            queue_,
            [decoder = decoder_, file, main, life, key, flightID](const dispatch::CancellationToken& token) {
                // The time limit runs from here, not from when the request was queued.
                main->post([life, key, flightID] {
                    if (auto self = life.lock()) (*self)->beganDecoding(key, flightID);
                });
                return std::shared_ptr<const AudioWaveform>(std::make_shared<AudioWaveform>(decoder(file, token)));
            },
            [life, key, flightID](Result result) {
                if (auto self = life.lock()) (*self)->finishFlight(key, flightID, std::move(result));
            });
        // beganDecoding() may be posted before this line runs, but the main thread is still busy
        // here, so it finds the flight in the map.
        flight = flights_.emplace(key, Flight{flightID, file, std::move(task), {}, {}}).first;
    }
    // New and joined flights meet here, so two requests for one key start one decode and add two
    // waiters.
    flight->second.waiters.push_back(Waiter{waiter, std::move(done), false});
    return requestFor(key, flight->second.id, waiter);
}

AudioWaveformService::Request AudioWaveformService::overviewLevels(const std::filesystem::path& file,
                                                                   const AudioSourceSlice& slice,
                                                                   std::function<void(LevelsResult)> done) {
    if (!slice.isUsable()) {
        dispatch::MainQueue::shared()->post([done = std::move(done)] {
            done(LevelsResult::failure(std::make_exception_ptr(StudioError(kWaveformRangeMessage))));
        });
        return {};
    }
    // The Request handed back is the waveform's own, so cancelling it gives up the underlying
    // decode as well. The levels are computed inside the completion, from a waveform that may be
    // shared.
    return waveform(file, [slice, done = std::move(done)](Result result) {
        if (result.hasValue()) done(LevelsResult::success(result.value()->clipLevels(slice, kOverviewLevelCount)));
        else if (result.isCancelled()) done(LevelsResult::cancelled());
        else done(LevelsResult::failure(result.error()));
    });
}

void AudioWaveformService::releaseWaiter(const Uuid& waiter, const std::string& key, const Uuid& flightID) {
    auto flight = flights_.find(key);
    if (flight == flights_.end() || flight->second.id != flightID) return;
    std::vector<Waiter>& waiters = flight->second.waiters;
    // A waiter is marked, not removed, while others remain: its completion comes with `cancelled`
    // when the flight ends.
    for (Waiter& w : waiters)
        if (w.id == waiter) w.cancelled = true;
    if (std::any_of(waiters.begin(), waiters.end(), [](const Waiter& w) { return !w.cancelled; })) return;
    // The last one gave up: the decode is stopped and its result will never come.
    std::vector<Waiter> given = std::move(waiters);
    // The waiters were moved out first because erasing destroys the flight, and with it the task
    // and the timer.
    flights_.erase(flight);
    // Posted rather than called, so that a completion does not run inside the caller's cancel().
    for (Waiter& w : given)
        dispatch::MainQueue::shared()->post([done = std::move(w.done)] { done(Result::cancelled()); });
}

// A decode that outlives its time limit is stopped (its task cancelled, which also breaks off a
// read in progress) and ends for every waiter with the time-out, whatever the decoder does next.
void AudioWaveformService::beganDecoding(const std::string& key, const Uuid& flightID) {
    auto flight = flights_.find(key);
    if (flight == flights_.end() || flight->second.id != flightID) return;
    std::weak_ptr<AudioWaveformService*> life = life_;
    // Storing the timer in the flight ties its lifetime to the decode it limits.
    flight->second.deadline = dispatch::MainQueue::shared()->startTimer(kDecodeTimeLimit, [life, key, flightID] {
        auto self = life.lock();
        if (!self) return;
        AudioWaveformService& service = **self;
        auto running = service.flights_.find(key);
        if (running == service.flights_.end() || running->second.id != flightID) return;
        // The waiters are answered at once without waiting for the decoder to react.
        // finishFlight() removes the flight, so the result the task delivers later finds no match
        // and is dropped.
        running->second.task.cancel();
        service.finishFlight(key, flightID, Result::failure(std::make_exception_ptr(StudioError(kWaveformTimeoutMessage))));
    });
}

void AudioWaveformService::finishFlight(const std::string& key, const Uuid& flightID, Result result) {
    auto flight = flights_.find(key);
    if (flight == flights_.end() || flight->second.id != flightID) return;
    // The flight leaves the map before any completion runs, so a completion may request the same
    // file again without disturbing this loop.
    Flight finished = std::move(flight->second);
    flights_.erase(flight);
    if (result.hasValue()) {
        // A file written over while it was read would be kept under its old identity.
        std::optional<std::string> now;
        try {
            now = identity_(finished.file);
        } catch (...) {
            result = Result::failure(std::current_exception());
        }
        // A changed identity fails the waiters as well as the cache: the peaks could mix old and
        // new contents. Storing comes before the completions, so a repeated request from one of
        // them can hit the cache.
        if (now && *now != key) result = Result::failure(std::make_exception_ptr(StudioError(kWaveformChangedMessage)));
        else if (now) store(key, result.value());
    }
    for (Waiter& w : finished.waiters) w.done(w.cancelled ? Result::cancelled() : result);
}

void AudioWaveformService::store(const std::string& key, std::shared_ptr<const AudioWaveform> waveform) {
    ++clock_;
    // Replacing an entry takes its old size off first, or its bytes would be counted twice.
    if (auto old = cache_.find(key); old != cache_.end()) cachedBytes_ -= old->second.waveform->memoryBytes();
    cachedBytes_ += waveform->memoryBytes();
    cache_[key] = Entry{std::move(waveform), clock_};
    // The new entry has the highest mark and is therefore evicted last. A waveform of 2,880,000
    // bins takes about 23 MB with its pyramid, so one fits the budget and two do not. Eviction
    // only drops the cache's reference; holders keep theirs.
    while (cachedBytes_ > kMemoryBudget && !cache_.empty()) {
        auto oldest = std::min_element(cache_.begin(), cache_.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        cachedBytes_ -= oldest->second.waveform->memoryBytes();
        cache_.erase(oldest);
    }
}

}  // namespace kavri
