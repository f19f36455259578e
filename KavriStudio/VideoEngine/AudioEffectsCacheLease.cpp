/*
 * Implements a lease that holds a shared file lock for as long as it lives, and a gate that admits
 * one render at a time. The gate's ticket and queue share one mutex, and waiters recheck their own
 * ticket whenever they are woken.
 */
#include "VideoEngine/AudioEffectsCacheLease.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "VideoEngine/AudioEffectsCacheStorage.hpp"

namespace kavri::videoengine {

std::shared_ptr<AudioEffectsCacheLease> AudioEffectsCacheLease::make(const std::filesystem::path& url,
                                                                     const std::filesystem::path& fileToOpen,
                                                                     std::function<void()> onRelease) {
    const int fd = ::open(fileToOpen.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Checked after locking, because the path could be replaced between open and flock, leaving
    // the lock on a file the path no longer names.
    if (!AudioEffectsCacheStorage::sameFile(fd, fileToOpen)) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<AudioEffectsCacheLease>(new AudioEffectsCacheLease(url, fd, std::move(onRelease)));
}

AudioEffectsCacheLease::AudioEffectsCacheLease(std::filesystem::path url, int descriptor, std::function<void()> onRelease)
    : url_(std::move(url)), path_(url_.string()), descriptor_(descriptor), onRelease_(std::move(onRelease)) {}

AudioEffectsCacheLease::~AudioEffectsCacheLease() {
    ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
    // Runs after the unlock, so a trim it starts can get the exclusive lock on this file.
    if (onRelease_) onRelease_();
}

AudioEffectsRenderGate& AudioEffectsRenderGate::shared() {
    static AudioEffectsRenderGate gate;
    return gate;
}

Uuid AudioEffectsRenderGate::acquire(const dispatch::CancellationToken& token) {
    const Uuid ticket = Uuid::random();
    // Registered before the lock: a token cancelled already runs the callback right here.
    dispatch::CancellationRegistration registration = token.onCancel([this] {
        // Taking the mutex keeps the notification from falling between a waiter's check of the
        // token and its sleep, where it would be lost.
        std::lock_guard inner(mutex_);
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    bool granted = false;
    if (!token.isCancelled()) {
        if (!active_) {
            active_ = ticket;
            granted = true;
        } else {
            waiting_.push_back(ticket);
            changed_.wait(lock, [&] { return active_ == ticket || token.isCancelled(); });
            // A ticket granted just as the token is cancelled still counts as granted; throwing
            // would leave the gate held by a caller that never releases it.
            granted = active_ == ticket;
            if (!granted) waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), ticket), waiting_.end());
        }
    }
    lock.unlock();
    registration.reset();  // waits for a callback running now, which needs the mutex
    if (!granted) throw dispatch::Cancelled();
    return ticket;
}

void AudioEffectsRenderGate::release(const Uuid& ticket) {
    std::lock_guard lock(mutex_);
    if (active_ != ticket) return;
    if (waiting_.empty()) {
        active_.reset();
    } else {
        // The gate passes directly to the next ticket without becoming free, so a newcomer cannot
        // overtake. With A active and B, C waiting, release(A) makes B active; a second release(A)
        // does nothing.
        active_ = waiting_.front();
        waiting_.pop_front();
    }
    // Waiters share one condition variable, so waking just one could pick C while B holds the
    // grant and sleeps on.
    changed_.notify_all();
}

std::optional<Uuid> AudioEffectsRenderGate::active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::size_t AudioEffectsRenderGate::waitingCount() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

}  // namespace kavri::videoengine
