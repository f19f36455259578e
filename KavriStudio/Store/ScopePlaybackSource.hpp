#pragma once

// Follows the program monitor's player for the scopes: four times a second it looks at the
// player's current item and hands every newly presented frame, as a working-space picture with its
// time, to a callback. It knows nothing of the analysis.

#include <functional>
#include <memory>
#include <optional>

#include "Platform/AV/FrameSink.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

namespace av {
class Player;
}

// What the scopes read of a player; everything is asked on the main thread.
class ScopeFramePlayer {
public:
    virtual ~ScopeFramePlayer() = default;
    // The current item (its identity only), or null.
    virtual std::shared_ptr<const void> currentItem() const = 0;
    virtual bool isReadyToPlay() const = 0;
    virtual double rate() const = 0;
    // Seconds; not finite when there is no time to speak of.
    virtual double currentTime() const = 0;
    // Seeks exactly to the time (zero tolerances), so that the frame there is presented.
    virtual void seekExactly(double seconds) = 0;
    // The newest frame the player presented, if any.
    virtual std::optional<av::PresentedFrame> newestFrame() const = 0;
};

// The AV player seen by the scopes; the player itself is held weakly.
std::shared_ptr<ScopeFramePlayer> makeScopeFramePlayer(const std::shared_ptr<av::Player>& player);

// A presented frame (8-bit BGRA or half-float RGBA with its colour tags) as a picture of linear
// video working-space values (extended linear BT.2020); its pixels are read only when the picture
// renders. Absent for a frame of another format or without pixels.
std::optional<imaging::Image> scopePictureOfFrame(const av::PixelBuffer& buffer);

class ScopePlaybackSource {
public:
    static constexpr double kPollInterval = 0.25;
    using FrameCallback = std::function<void(const imaging::Image& picture, double time)>;

    ScopePlaybackSource() = default;
    ~ScopePlaybackSource() { detach(); }
    ScopePlaybackSource(const ScopePlaybackSource&) = delete;
    ScopePlaybackSource& operator=(const ScopePlaybackSource&) = delete;

    // Detaches, then follows the player (held weakly): a repeating poll on the main queue and one
    // poll at once.
    void attach(std::weak_ptr<ScopeFramePlayer> player, FrameCallback onFrame);
    // Stops polling and forgets the player, its item and the callback; safe when detached.
    void detach();
    // One look at the player.
    void poll();

    bool isAttached() const { return attached_; }
    // The item the source follows (its "output" hangs on it), or null.
    std::shared_ptr<const void> followedItem() const { return hasOutput_ ? item_.lock() : nullptr; }

private:
    void dropOutput();

    bool attached_ = false;
    std::weak_ptr<ScopeFramePlayer> player_;
    std::weak_ptr<const void> item_;
    bool hasOutput_ = false;
    // The buffer handed out last; holding it keeps the compositor from reusing its pixels, so a
    // frame with other pixels is always a new one.
    std::optional<av::PixelBuffer> lastBuffer_;
    dispatch::Timer timer_;
    FrameCallback onFrame_;
};

}  // namespace kavri
