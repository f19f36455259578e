#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kavri {
namespace videoengine {
class TimelineAudioMeterSource;
}

// What the editor transport needs of the program monitor's player: times in seconds, observers
// and seek completions delivered on the main queue. The application adapts the AV player; tests
// use their own.
class TransportPlayer {
public:
    using Token = std::uint64_t;
    virtual ~TransportPlayer() = default;

    // The identity of the current item (0 without one): a seek's completion compares it.
    virtual std::uint64_t currentItem() const = 0;
    virtual double currentTime() const = 0;
    virtual double rate() const = 0;
    // Whether the current item plays at this rate (1 needs only an item).
    virtual bool canPlay(double rate) const = 0;
    virtual void play(double rate) = 0;
    virtual void pause() = 0;
    // Seeks exactly (zero tolerances); the completion says whether the seek finished.
    virtual void seek(double seconds, std::function<void(bool finished)> completion) = 0;

    virtual Token addPeriodicTimeObserver(double interval, std::function<void(double)> block) = 0;
    // Called each time playback passes one of the times; 0 when the player has no such observers.
    virtual Token addBoundaryTimeObserver(std::vector<double> times, std::function<void()> block) {
        (void)times;
        (void)block;
        return 0;
    }
    virtual void removeTimeObserver(Token token) = 0;
    // Called when the current item plays to its end; an empty handler removes it.
    virtual void setPlayedToEndHandler(std::function<void()> handler) { (void)handler; }

    // What the timeline meter reads: whether the output is muted, the output volume (1 = as
    // mixed) and the meter source installed on the current item (null without one).
    virtual bool isMuted() const { return false; }
    virtual double volume() const { return 1; }
    virtual std::shared_ptr<videoengine::TimelineAudioMeterSource> audioMeterSource() const { return nullptr; }
};

}  // namespace kavri
