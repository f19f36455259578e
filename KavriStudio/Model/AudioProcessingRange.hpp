#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

struct TimelineClip;

// The stretch of an asset's source media that one processed (48 kHz) audio render covers, so that
// pieces cut from a processed clip keep playing slices of the one render.
struct AudioProcessingRange {
    Uuid assetID;
    double sourceIn = 0;        // seconds of the asset's own media time
    double sourceDuration = 0;  // seconds of source time, before any speed change

    friend bool operator==(const AudioProcessingRange&, const AudioProcessingRange&) = default;

    // Finite, starts at or after 0, lasts more than 0 and at most two hours, and its end is finite.
    bool isValid() const;
    // Throws StudioError with kAudioProcessingRangeMessage unless the range is valid.
    void validate() const;
    // Well formed, of the clip's asset, and holding the clip's source interval
    // [sourceIn, sourceIn + duration × rate] within a microsecond at either end.
    bool covers(const TimelineClip& clip) const;
};

inline constexpr double kAudioProcessingMaxSeconds = 7200;
inline constexpr const char* kAudioProcessingRangeMessage = "오디오 처리 범위가 올바르지 않습니다.";
inline constexpr const char* kAudioSpeedRangeMessage = "오디오 배속 범위를 확인하세요.";
inline constexpr const char* kAudioOutputFrameCountMessage = "오디오 출력 샘플 범위가 올바르지 않습니다.";
inline constexpr const char* kAudioPlacementTimeMessage = "오디오 배치 시간을 확인하세요.";

// Processed sound runs at 48 kHz; one processed file holds at most two hours of it, and positions
// on its time line reach 172,800 s (8.3e9 frames: beyond 32 bits, so positions are 64-bit).
inline constexpr std::int64_t kAudioProcessingSampleRate = 48000;
inline constexpr std::int64_t kAudioProcessingMaxFrames = 345'600'000;
inline constexpr double kAudioPlacementMaxSeconds = 172'800;
inline constexpr double kAudioMinSpeed = 0.1;
inline constexpr double kAudioMaxSpeed = 10;

// The frame count of `sourceFrames` played at `rate`: `expectedFrames` when given and within a few
// frames (ceil(2 / rate) + 2) of the rounded quotient, else that quotient. Throws StudioError.
std::int64_t speedAdjustedFrameCount(std::int64_t sourceFrames, std::optional<std::int64_t> expectedFrames,
                                     double rate);

// The 48 kHz frame position of a time in seconds (negative allowed), rounded half away from zero.
// Throws StudioError for a time that is not finite or lies beyond ±172,800 s.
std::int64_t audioFramePosition(double seconds);

void to_json(Json& j, const AudioProcessingRange& v);
void from_json(const Json& j, AudioProcessingRange& v);

}  // namespace kavri
