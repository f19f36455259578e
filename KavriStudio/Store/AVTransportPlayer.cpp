/*
 * Forwards each transport call to the shared av::Player and translates between plain seconds and
 * media times. Nothing is cached, so the answers follow whatever item the player holds.
 */
#include "Store/AVTransportPlayer.hpp"

#include "VideoEngine/TimelineAudioMeterSource.hpp"

namespace kavri {

std::uint64_t AVTransportPlayer::currentItem() const {
    // The item's address serves as its identity, 0 when no item is loaded. The number does not
    // keep the item alive, so a later item may reuse it.
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(player_->currentItem().get()));
}

double AVTransportPlayer::currentTime() const { return player_->currentTime().seconds(); }

double AVTransportPlayer::rate() const { return player_->rate(); }

bool AVTransportPlayer::canPlay(double rate) const { return player_->currentItem() && av::Player::supportsRate(rate); }

void AVTransportPlayer::play(double rate) {
    // A refused rate pauses the player instead of leaving the previous rate running.
    if (!player_->setRate(rate)) player_->pause();
}

void AVTransportPlayer::pause() { player_->pause(); }

void AVTransportPlayer::seek(double seconds, std::function<void(bool finished)> completion) {
    // Zero tolerance on both sides asks for the exact time, not a nearby keyframe.
    player_->seek(av::MediaTime::fromSeconds(seconds), av::MediaTime::zero(), av::MediaTime::zero(), std::move(completion));
}

TransportPlayer::Token AVTransportPlayer::addPeriodicTimeObserver(double interval, std::function<void(double)> block) {
    return player_->addPeriodicTimeObserver(av::MediaTime::fromSeconds(interval, 600),
                                            [block = std::move(block)](av::MediaTime t) { block(t.seconds()); });
}

TransportPlayer::Token AVTransportPlayer::addBoundaryTimeObserver(std::vector<double> times, std::function<void()> block) {
    std::vector<av::MediaTime> boundaries;
    // A 1001/30000 s frame is exactly 2002 ticks at 60000, but 20.02 at 600.
    for (double t : times) boundaries.push_back(av::MediaTime::fromSeconds(t, 60000));
    return player_->addBoundaryTimeObserver(std::move(boundaries), std::move(block));
}

void AVTransportPlayer::removeTimeObserver(Token token) { player_->removeTimeObserver(token); }

std::shared_ptr<videoengine::TimelineAudioMeterSource> AVTransportPlayer::audioMeterSource() const {
    const auto item = player_->currentItem();
    return item ? videoengine::TimelineAudioMeterSource::installed(*item) : nullptr;
}

}  // namespace kavri
