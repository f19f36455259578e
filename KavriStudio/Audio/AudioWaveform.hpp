#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// The part of a source that a clip plays: from `sourceIn` on, `duration` seconds of timeline at
// `playbackRate` (absent: 1) source seconds per timeline second.
struct AudioSourceSlice {
    double sourceIn = 0;
    double duration = 0;
    std::optional<double> playbackRate;
    // True when every number is usable: sourceIn finite and not negative, duration and rate
    // finite and above 0, and the source range they span finite.
    bool isUsable() const;
};

// Peak levels of a sound file: per bin the largest absolute sample over all channels, and a
// pyramid above it (each level the larger of each pair below, an odd last one paired with 0) so
// that the peak of any span is found from a few aligned blocks. Immutable once made.
struct AudioWaveform {
    static constexpr std::size_t kMaxClipLevels = 8192;

    Uuid id;                 // new for every waveform built
    double duration = 0;     // seconds
    double binsPerSecond = 100;
    std::vector<std::vector<float>> levels;  // levels[0] per bin, the last one value; [[]] when empty

    // Builds the pyramid over first-level bins and gives the waveform a new id.
    static AudioWaveform fromBins(std::vector<float> bins, double binsPerSecond, double duration);
    // The largest level of the bins covering from…to seconds; 0 for an empty, reversed,
    // non-finite or outside range.
    double peakLevel(double from, double to) const;
    // `count` raw source peaks (1 to 8192) over equal slices of the clip's timeline duration;
    // empty for another count or a slice that is not usable. Volume and fades are not applied.
    std::vector<float> clipLevels(const AudioSourceSlice& slice, std::size_t count) const;
    // 4 bytes for every value of every level.
    std::size_t memoryBytes() const;
};

}  // namespace kavri
