/*
 * Holds the state a player and its threads share about one playable item, with everything that can
 * change behind one non-recursive mutex. Getters return copies, so a caller never reads a field
 * while another thread replaces it. Setters swap values under the lock, release it, then run the
 * player's change callback or post the status handler to the main queue, so those may call back
 * into the item. A run calls compositorFor while preparing video, then setStatus with readyToPlay
 * or failed.
 */
#include "Platform/AV/PlayerItem.hpp"

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/PlainMovieComposition.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/Log.hpp"

#include <utility>

namespace kavri::av {
namespace {

// Shown for a failure that carries no message of its own for the user.
constexpr const char* kPlaybackFailedMessage = "미디어를 재생할 수 없습니다.";

// What the log keeps of a failure: the cause behind a media error's message, a library's text.
std::string technicalText(const std::exception_ptr& error) {
    if (!error) return "failed without an error";
    // Rethrowing is the only way to see the type behind an exception_ptr; the MediaError handler
    // stays first so that its detail is preferred to the general text.
    try {
        std::rethrow_exception(error);
    } catch (const MediaError& e) {
        return e.detail().empty() ? std::string(e.what()) : e.detail();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

// A null composition becomes an empty one, so duration() can dereference composition_ unchecked.
PlayerItem::PlayerItem(std::shared_ptr<const Composition> composition, std::optional<VideoComposition> videoComposition,
                       std::optional<AudioMix> audioMix)
    : composition_(composition ? std::move(composition) : std::make_shared<Composition>()),
      videoComposition_(std::move(videoComposition)),
      audioMix_(std::move(audioMix)) {}

std::shared_ptr<PlayerItem> PlayerItem::fromFile(const std::string& path) {
    // No video composition is set here; Player::prepareVideo derives one when it finds none.
    return std::make_shared<PlayerItem>(plainMovieComposition(path));
}

std::optional<VideoComposition> PlayerItem::videoComposition() const {
    std::lock_guard lock(mutex_);
    return videoComposition_;
}

std::optional<AudioMix> PlayerItem::audioMix() const {
    std::lock_guard lock(mutex_);
    return audioMix_;
}

void PlayerItem::setAssociatedObject(const void* key, std::shared_ptr<void> object) {
    std::shared_ptr<void> previous;  // released after the lock, whatever its destructor does
    std::lock_guard lock(mutex_);
    auto& slot = associated_[key];
    previous = std::exchange(slot, std::move(object));
    // Storing null removes the key, so the map holds no empty entries.
    if (!slot) associated_.erase(key);
}

std::shared_ptr<void> PlayerItem::associatedObject(const void* key) const {
    std::lock_guard lock(mutex_);
    const auto found = associated_.find(key);
    return found == associated_.end() ? nullptr : found->second;
}

void PlayerItem::setAudioMix(std::optional<AudioMix> audioMix) {
    {
        std::lock_guard lock(mutex_);
        audioMix_ = std::move(audioMix);
    }
    changed();
}

void PlayerItem::setVideoCompositionAndAudioMix(std::optional<VideoComposition> videoComposition, std::optional<AudioMix> audioMix) {
    {
        std::lock_guard lock(mutex_);
        videoComposition_ = std::move(videoComposition);
        audioMix_ = std::move(audioMix);
    }
    changed();
}

void PlayerItem::changed() {
    std::function<void()> onChange;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the call below runs unlocked; a callback reading audioMix() under the
        // lock would deadlock.
        onChange = onChange_;
    }
    if (onChange) onChange();
}

PlayerItemStatus PlayerItem::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::exception_ptr PlayerItem::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::string PlayerItem::errorMessage() const {
    // error() takes the lock itself, so this method must not hold it.
    const std::exception_ptr e = error();
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const UserFacingError& ex) {
        return ex.message();
    } catch (...) {
        return kPlaybackFailedMessage;
    }
}

void PlayerItem::setStatusHandler(std::function<void(PlayerItemStatus)> handler) {
    std::lock_guard lock(mutex_);
    statusHandler_ = std::move(handler);
}

void PlayerItem::setStatus(PlayerItemStatus status, std::exception_ptr error) {
    std::function<void(PlayerItemStatus)> handler;
    {
        std::lock_guard lock(mutex_);
        // Failed is final: a second failure is dropped and the first error stays, and a later
        // readyToPlay cannot revive the item. Repeating a status tells nobody.
        if (status_ == status || status_ == PlayerItemStatus::failed) return;
        status_ = status;
        error_ = error;
        handler = statusHandler_;
    }
    if (status == PlayerItemStatus::failed) logError("playback", technicalText(error));
    // The status is captured by value, so readyToPlay followed quickly by failed still reports
    // both.
    if (handler) dispatch::MainQueue::shared()->post([handler, status] { handler(status); });
}

std::shared_ptr<VideoCompositor> PlayerItem::customVideoCompositor() const {
    std::lock_guard lock(mutex_);
    return compositor_;
}

std::shared_ptr<VideoCompositor> PlayerItem::compositorFor(const VideoCompositorClass& compositorClass) {
    std::lock_guard lock(mutex_);
    // The class name is the cache key: later runs with the same name reuse the instance, while
    // another name replaces it.
    if (!compositor_ || compositorName_ != compositorClass.name) {
        if (!compositorClass.make) throw MediaError(MediaErrorKind::invalidArgument, "video composition without compositor");
        // Runs with the mutex held, so make must not call this item's locking methods.
        compositor_ = compositorClass.make();
        compositorName_ = compositorClass.name;
        // The null left in compositor_ makes the next call try again, although the name is already
        // stored.
        if (!compositor_) throw MediaError(MediaErrorKind::invalidArgument, "compositor not made: " + compositorClass.name);
    }
    return compositor_;
}


}  // namespace kavri::av
