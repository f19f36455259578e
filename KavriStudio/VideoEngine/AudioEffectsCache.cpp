/*
 * Turns a request for processed clip sound into a lease on a file, taken from disk when a usable
 * one exists and otherwise from a render on its own thread. lease() checks the request, hashes its
 * key into a file name, and uses that name both on disk and in inFlight_. That table, guarded by
 * mutex_, lets later requests join a running render, while removeWaiter() and finishFlight()
 * cancel or erase its entries. Renders and release actions hold no strong reference to the cache.
 */
#include "VideoEngine/AudioEffectsCache.hpp"

#include <cmath>
#include <cstdio>
#include <thread>

#include "Model/AudioProcessingRange.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Sha256.hpp"
#include "VideoEngine/AudioEffectsRender.hpp"

namespace kavri::videoengine {
namespace {

// Seventeen significant digits let a double be read back exactly, so two different finite values
// never give the same key text; 0.1 prints as 0.10000000000000001. The longest such text has 24
// characters, within the 40-byte buffer.
std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

bool voiceIsActive(const ClipAudioSettings& s) {
    return s.voiceEnhancement && s.voiceEnhancement->isEnabled && s.voiceEnhancement->amount > 0;
}

}  // namespace

AudioEffectsCache::AudioEffectsCache(std::filesystem::path directory, std::int64_t maximumBytes)
    : storage_{std::move(directory), maximumBytes} {}

// Owned by a shared_ptr from the start because releaseAction() relies on weak_from_this(); the
// private constructor rules out make_shared.
std::shared_ptr<AudioEffectsCache> AudioEffectsCache::make(std::filesystem::path directory, std::int64_t maximumBytes) {
    return std::shared_ptr<AudioEffectsCache>(new AudioEffectsCache(std::move(directory), maximumBytes));
}

std::shared_ptr<AudioEffectsCache> AudioEffectsCache::application() {
    static const std::shared_ptr<AudioEffectsCache> shared = make(AppFolders::current().caches / "Audio Effects");
    return shared;
}

// lease() hashes this text into the file name, so a change to the prefix, field order or number
// format stops files already on disk from being found.
std::string AudioEffectsCache::cacheKey(const std::string& sourceIdentity, const av::MediaTimeRange& range, double rate,
                                        bool preservesPitch, std::int64_t frameCount, const ClipAudioSettings& settings) {
    const Json json = settings;  // nlohmann's object keeps its keys sorted; dump() is compact
    return "AudioFX-v6|" + sourceIdentity + "|" + number(range.start.seconds()) + "|" + number(range.duration.seconds()) +
           "|" + number(rate) + "|" + (preservesPitch ? "true" : "false") + "|" + std::to_string(frameCount) + "|" +
           json.dump();
}

std::int64_t AudioEffectsCache::requiredBytes(double durationSeconds, const ClipAudioSettings& s, bool speedChange,
                                              std::int64_t frameCount) {
    std::int64_t files = 1;
    if (s.isEnabled) files += (s.reverbMix > 0 ? 1 : 0) + (voiceIsActive(s) ? 1 : 0);
    // A frame takes 8 bytes, two 4-byte floats. Ten seconds with enabled settings, reverb and no
    // voice enhancement need 2 files of 3,840,000 bytes; at double speed 240,000 output frames add
    // 1,920,000, and the fixed reserve brings the sum to 143,817,728.
    const auto full = static_cast<std::int64_t>(std::ceil(durationSeconds * 48000 * 8));
    return files * full + (speedChange ? frameCount * 8 : 0) + 134217728LL;
}

std::function<void()> AudioEffectsCache::releaseAction() const {
    // Weak, so a lease that outlives the cache does not keep it alive; its release then does
    // nothing.
    std::weak_ptr<const AudioEffectsCache> weak = weak_from_this();
    return [weak] {
        // A lease may end on any thread, the main one included: the folder is trimmed on the shared
        // pool, once for all the releases that come before the trim starts.
        auto cache = weak.lock();
        if (!cache || cache->trimPending_.exchange(true)) return;
        dispatch::ThreadPool::shared().async([weak] {
            if (auto pending = weak.lock()) {
                // Cleared before the trim, so a lease ending while the trim runs queues another
                // one instead of being missed.
                pending->trimPending_ = false;
                pending->storage_.trimToBudget();
            }
        });
    };
}

std::shared_ptr<AudioEffectsCacheLease> AudioEffectsCache::lease(const std::string& source, const av::MediaTimeRange& range,
                                                                 const ClipAudioSettings& settings, double rate,
                                                                 bool preservesPitch,
                                                                 std::optional<std::int64_t> expectedFrameCount,
                                                                 const dispatch::CancellationToken& token) {
    while (true) {
        settings.validate();
        const double start = range.start.seconds(), duration = range.duration.seconds();
        if (!std::isfinite(start) || start < 0 || !std::isfinite(duration) || !(duration > 0) || duration > 7200)
            throw StudioError(kAudioEffectsRangeMessage);
        // The result has its own length limit: 7200 s at rate 0.5 would last 14,400 s and is
        // refused, though the source interval passed.
        if (!std::isfinite(rate) || rate < 0.1 || rate > 10 || !(duration / rate <= 7200))
            throw StudioError(kAudioEffectsRateMessage);
        const std::int64_t sourceFrames = std::llround(duration * 48000);
        const std::int64_t frameCount = speedAdjustedFrameCount(sourceFrames, expectedFrameCount, rate);
        if (frameCount < 1) throw StudioError(kAudioEffectsTooShortMessage);
        token.throwIfCancelled();
        const std::string identity = audioSourceIdentity(source);
        // Even at rate 1, a frame count that differs from the source's counts as a speed change.
        const bool speedChange = rate != 1 || frameCount != sourceFrames;
        const std::string key = cacheKey(identity, range, rate, preservesPitch, frameCount, settings);
        const std::string fileName = sha256Hex(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()) + ".caf";
        const std::filesystem::path url = storage_.directory / fileName;

        // The shared lock is taken before the check, so eviction cannot remove the file between
        // the check and the loan. An unusable file's lease ends with this statement, dropping its
        // lock before a render starts.
        if (auto existing = AudioEffectsCacheLease::make(url, url, releaseAction());
            existing && AudioEffectsCacheStorage::isUsableRender(url, frameCount)) {
            if (token.isCancelled()) throw dispatch::Cancelled();
            storage_.markUsed(url, Date::now());
            return existing;
        }

        const Uuid requestID = Uuid::random();
        InFlight flight;
        {
            std::unique_lock lock(mutex_);
            auto found = inFlight_.find(fileName);
            if (found != inFlight_.end() && found->second.waiters.empty()) {
                // Its requesters all left and it was cancelled: let it end, then start afresh.
                const InFlight stale = found->second;
                // Waiting with the mutex held would block requests for other files too. The copy
                // is needed because the iterator may be invalid once the lock is gone.
                lock.unlock();
                stale.result.wait();
                finishFlight(fileName, stale.id);
                token.throwIfCancelled();
                continue;
            }
            if (found != inFlight_.end()) {
                found->second.waiters.insert(requestID);
                flight = found->second;
            } else {
                AudioEffectsRenderJob job;
                job.directory = storage_.directory;
                job.finalURL = url;
                job.storage = storage_;
                job.onRelease = releaseAction();
                job.frameCount = frameCount;
                job.requiredBytes = requiredBytes(duration, settings, speedChange, frameCount);
                job.workingFolder = storage_.directory / ("working-" + Uuid::random().toString());
                job.speedChange = speedChange;
                job.source = source;
                job.range = range;
                job.settings = settings;
                job.rate = rate;
                job.preservesPitch = preservesPitch;
                job.sourceIdentity = identity;
                // The render gets its own token instead of the caller's, since requests that join
                // later must survive the first caller's cancellation.
                auto cancel = std::make_shared<dispatch::CancellationSource>();
                auto promise = std::make_shared<std::promise<std::shared_ptr<AudioEffectsCacheLease>>>();
                flight = InFlight{Uuid::random(), promise->get_future().share(), cancel, {requestID}};
                // The job is moved into the thread, which captures no pointer to the cache. The
                // mutex is still held, so no other request can look for the entry before it is
                // stored below.
                std::thread([job = std::move(job), cancel, promise] {
                    try {
                        promise->set_value(renderProcessedAudio(job, cancel->token()));
                    } catch (...) {
                        // An exception leaving the thread would end the process; the future
                        // carries it to the waiting callers instead.
                        promise->set_exception(std::current_exception());
                    }
                }).detach();
                inFlight_[fileName] = flight;
            }
        }

        {
            // The caller stays until the render ends; leaving only withdraws its interest.
            const dispatch::CancellationRegistration registration =
                token.onCancel([this, fileName, id = flight.id, requestID] { removeWaiter(fileName, id, requestID); });
            // The mutex must be free here, because cancellation runs removeWaiter(), which locks
            // it. A cancelled caller whose render others still want also waits for its end.
            flight.result.wait();
        }
        // Erased before the waiter is withdrawn: a finished flight left in the map without waiters
        // would look like a cancelled one to new requests.
        finishFlight(fileName, flight.id);
        removeWaiter(fileName, flight.id, requestID);
        auto leased = flight.result.get();  // rethrows the render's error
        if (token.isCancelled()) throw dispatch::Cancelled();
        return leased;
    }
}

std::shared_ptr<const ProcessedSoundLease> AudioEffectsCache::renderedSoundLease(const ProcessedSoundRequest& request,
                                                                                 const dispatch::CancellationToken& token) {
    std::optional<std::int64_t> expected;
    if (request.expectedFrames > 0) expected = request.expectedFrames;
    try {
        return lease(request.sourcePath, request.sourceRange, request.settings, request.rate, request.preservesPitch,
                     expected, token);
    } catch (const UserFacingError&) {
        // Caught ahead of the general handler so that a message already meant for the user is not
        // rewritten and a cancellation is not reported as a failure.
        throw;
    } catch (const dispatch::Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // A file or system failure in the render: its cause in the user's words (a full disk, a
        // folder without access), the technical text to the log.
        throw StudioError(userFacingMessage(std::current_exception(), "audio effects"));
    }
}

// With two waiters, the first to leave changes only the set; the second empties it and cancels the
// render. The id check keeps a late call from touching a newer flight under the same file name.
void AudioEffectsCache::removeWaiter(const std::string& key, const Uuid& flight, const Uuid& waiter) {
    std::lock_guard lock(mutex_);
    auto found = inFlight_.find(key);
    if (found == inFlight_.end() || found->second.id != flight) return;
    found->second.waiters.erase(waiter);
    if (found->second.waiters.empty()) found->second.cancel->cancel();
}

// Runs after success and failure alike, so a failed render can be tried again. Erasing the entry
// also drops the map's hold on the future, which would otherwise keep the lease, and thus the
// file's lock, alive.
void AudioEffectsCache::finishFlight(const std::string& key, const Uuid& flight) {
    std::lock_guard lock(mutex_);
    auto found = inFlight_.find(key);
    if (found != inFlight_.end() && found->second.id == flight) inFlight_.erase(found);
}

std::size_t AudioEffectsCache::waitingRequestCount() const {
    std::lock_guard lock(mutex_);
    std::size_t waiting = 0;
    for (const auto& [key, flight] : inFlight_) waiting += flight.waiters.size();
    return waiting;
}

// Cancelled renders count until their entry is erased, so this can be 1 while
// waitingRequestCount() is 0.
std::size_t AudioEffectsCache::inFlightCount() const {
    std::lock_guard lock(mutex_);
    return inFlight_.size();
}

}  // namespace kavri::videoengine
