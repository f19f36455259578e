/*
 * Adapts a shared av::Player to the transport's interface, in plain seconds. The same player is
 * also reachable through player(), so changes made there show up in what this class reports.
 */
#pragma once

#include <memory>

#include "Platform/AV/Player.hpp"
#include "Store/TransportPlayer.hpp"

namespace kavri {

// The AV player as the transport sees it: it plays at rate 1 only, so every other shuttle rate
// takes the transport's seeking path.
class AVTransportPlayer final : public TransportPlayer {
public:
    // The player must not be null: the methods dereference it without a check.
    explicit AVTransportPlayer(std::shared_ptr<av::Player> player) : player_(std::move(player)) {}

    const std::shared_ptr<av::Player>& player() const { return player_; }

    std::uint64_t currentItem() const override;
    double currentTime() const override;
    double rate() const override;
    bool canPlay(double rate) const override;
    void play(double rate) override;
    void pause() override;
    void seek(double seconds, std::function<void(bool finished)> completion) override;
    Token addPeriodicTimeObserver(double interval, std::function<void(double)> block) override;
    Token addBoundaryTimeObserver(std::vector<double> times, std::function<void()> block) override;
    void removeTimeObserver(Token token) override;
    // The player keeps the handler and may outlive this object, so whatever the handler captures
    // must stay valid until it is replaced or the player goes.
    void setPlayedToEndHandler(std::function<void()> handler) override { player_->setPlayedToEndHandler(std::move(handler)); }
    bool isMuted() const override { return player_->isMuted(); }
    std::shared_ptr<videoengine::TimelineAudioMeterSource> audioMeterSource() const override;

private:
    std::shared_ptr<av::Player> player_;
};

}  // namespace kavri
