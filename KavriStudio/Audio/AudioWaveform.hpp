#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// Peak levels of a sound file: per bin the largest absolute sample over all channels, and a
// pyramid above it (each level the larger of each pair below) so that the peak of any span is
// found from a few aligned blocks. Immutable once made.
struct AudioWaveform {
    Uuid id;                 // new for every decode
    double duration = 0;     // seconds
    double binsPerSecond = 100;
    std::vector<std::vector<float>> levels;  // levels[0] per bin, the last one value

    // Builds the pyramid over first-level bins.
    static AudioWaveform fromBins(std::vector<float> bins, double binsPerSecond, double duration);
    // The largest level of the bins covering from…to seconds; 0 for an empty, reversed,
    // non-finite or outside range.
    double peakLevel(double from, double to) const;
    std::size_t memoryBytes() const;
};

}  // namespace kavri
