#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "VideoEngine/ProcessedSound.hpp"

namespace kavri::videoengine {

// Keeps one file of the audio effects cache in use: the file stays open with a shared advisory
// lock, so that eviction and replacement (which need an exclusive lock and never wait) leave it
// alone while any holder keeps the lease. Destroying the last reference unlocks and closes the
// file, then runs the release action once.
class AudioEffectsCacheLease final : public ProcessedSoundLease {
public:
    // Opens `fileToOpen` (no final symbolic link), takes the shared lock without waiting and checks
    // that the path still names the opened regular file; nothing when any step fails. `url` is the
    // name the lease stands for (the same file, or the name a file is about to be moved to).
    static std::shared_ptr<AudioEffectsCacheLease> make(const std::filesystem::path& url,
                                                        const std::filesystem::path& fileToOpen,
                                                        std::function<void()> onRelease);
    ~AudioEffectsCacheLease() override;
    AudioEffectsCacheLease(const AudioEffectsCacheLease&) = delete;
    AudioEffectsCacheLease& operator=(const AudioEffectsCacheLease&) = delete;

    const std::string& path() const override { return path_; }
    const std::filesystem::path& url() const { return url_; }
    int descriptor() const { return descriptor_; }

private:
    AudioEffectsCacheLease(std::filesystem::path url, int descriptor, std::function<void()> onRelease);
    std::filesystem::path url_;
    std::string path_;
    int descriptor_;
    std::function<void()> onRelease_;
};

// Lets one audio effects render run at a time in the process; renders wait in arrival order and a
// waiter whose work is cancelled leaves the line at once.
class AudioEffectsRenderGate {
public:
    static AudioEffectsRenderGate& shared();

    // Waits for the gate and returns this caller's ticket; throws dispatch::Cancelled when the
    // token is cancelled before the gate is granted.
    Uuid acquire(const dispatch::CancellationToken& token);
    // Frees the gate when the ticket holds it, handing it to the oldest waiter; otherwise nothing.
    void release(const Uuid& ticket);

    std::optional<Uuid> active() const;
    std::size_t waitingCount() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Uuid> active_;
    std::deque<Uuid> waiting_;
};

// Releases a granted ticket when it goes out of scope.
class AudioEffectsGateTicket {
public:
    AudioEffectsGateTicket(AudioEffectsRenderGate& gate, Uuid ticket) : gate_(gate), ticket_(ticket) {}
    ~AudioEffectsGateTicket() { gate_.release(ticket_); }
    AudioEffectsGateTicket(const AudioEffectsGateTicket&) = delete;
    AudioEffectsGateTicket& operator=(const AudioEffectsGateTicket&) = delete;

private:
    AudioEffectsRenderGate& gate_;
    Uuid ticket_;
};

}  // namespace kavri::videoengine
