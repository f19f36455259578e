#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Store/StoreServices.hpp"
#include "Store/TransportPlayer.hpp"
#include "Timeline/EffectWorkRange.hpp"

namespace kavri {

class StudioStore;

// Drives the program monitor's playback for one editor window: play at a shuttle rate (J/K/L),
// pause, seek and step by frames, keeping the store's playhead in step with the player. Rates
// the player cannot play move the playhead by seeking about ten times a second, without sound.
// Main thread only.
class EditorTransport {
public:
    // Without a player, playing always takes the seeking path and seeks only move the playhead.
    EditorTransport(StudioStore& store, std::shared_ptr<TransportPlayer> player);
    ~EditorTransport();
    EditorTransport(const EditorTransport&) = delete;
    EditorTransport& operator=(const EditorTransport&) = delete;

    double currentTime() const;
    void pause();
    // Clamps to the timeline and moves the playhead; a non-finite time does nothing. A seek that
    // belongs to a loop names its range and the rate to play on at once it lands (0: none);
    // without `skipLoopCheck`, a seek for another range than the store's loop stops the player.
    void seek(double seconds, bool pausing, double resumeRate = 0, bool skipLoopCheck = false,
              const std::optional<EffectWorkRange>& loopRange = std::nullopt);
    void togglePlayback();
    // direction < 0 shuttles backwards; pressing again in one direction doubles the rate up to 8.
    void shuttle(int direction);
    // Moves by whole frames of the project's frame rate from the nearest frame, pausing.
    void stepFrames(std::int64_t frames);
    // Places the loop's two boundary observers on the store's loop range (none without one);
    // playback that reaches an end of the range continues from its other end.
    void refreshEffectBoundaries();
    // The range the boundaries were placed for.
    const std::optional<EffectWorkRange>& effectBoundaryRange() const { return boundaryRange_; }

    static constexpr const char* kReverseFallbackStatus = "역방향 미리보기 · 디코더 미지원 시 10Hz 탐색 / 오디오 없음";
    static constexpr const char* kFastFallbackStatus = "고속 미리보기 · 10Hz 탐색";

private:
    void handlePeriodicTime(double seconds);
    void runFallbackStep(double rate, double last);
    double timelineEnd() const;
    void removeEffectBoundaries();
    // Playback reached an end of the loop (`forward`: its end): back into the range, same rate.
    void wrapLoop(bool forward, const EffectWorkRange& range);

    StudioStore& store_;
    std::shared_ptr<TransportPlayer> player_;
    TransportPlayer::Token observer_ = 0;
    TransportPlayer::Token effectBoundary_ = 0;
    TransportPlayer::Token effectStartBoundary_ = 0;
    std::optional<EffectWorkRange> boundaryRange_;
    dispatch::Timer fallback_;
    bool fallbackRunning_ = false;
    std::uint64_t seekGeneration_ = 0;
    bool seeking_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The timeline services of an application window: pausing, seeking and the current time go
// through the window's transport; the edits are the defaults'.
class TransportTimelineServices : public StoreTimelineServices {
public:
    void pause(StudioStore& store) override;
    void seek(StudioStore& store, double time) override;
    double currentTime(const StudioStore& store) override;
};

}  // namespace kavri
