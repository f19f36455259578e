#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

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
};

inline constexpr double kAudioProcessingMaxSeconds = 7200;
inline constexpr const char* kAudioProcessingRangeMessage = "오디오 처리 범위가 올바르지 않습니다.";

void to_json(Json& j, const AudioProcessingRange& v);
void from_json(const Json& j, AudioProcessingRange& v);

}  // namespace kavri
