#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kavri {

// One angle placed against the audio reference by its sound: the angle's source time minus the
// reference's source time at the same instant of sound, and the weaker of the two sections'
// correlations (1 for an angle that is the reference itself).
struct MulticamSyncMatch {
    double offset = 0;
    double confidence = 0;
    friend bool operator==(const MulticamSyncMatch&, const MulticamSyncMatch&) = default;
};

// Loudness envelopes hold one value per 5 ms bin; blocks average 20 bins (100 ms).
inline constexpr double kMulticamEnvelopeBin = 0.005;
inline constexpr std::size_t kMulticamBinsPerBlock = 20;

// Averages of consecutive runs of 20 bins (a final shorter run is dropped), summed and divided in
// single precision in bin order.
std::vector<float> multicamBlockAverages(const std::vector<float>& bins);

// The window [p, p + width) of `values` within [lo, hi) with the highest variance above 1e-8,
// trying starts lo, lo + step, … (step width / 8 for widths above 7, else 1); the earliest of equal
// variances wins. None when the range is shorter than the window or nothing varies.
std::optional<std::pair<std::size_t, std::size_t>> multicamMostVariableWindow(const std::vector<float>& values,
                                                                              std::size_t lo, std::size_t hi,
                                                                              std::size_t width);

// Pearson's correlation of reference[s, e) with angle[i + lag] over their overlap, or none when the
// overlap is shorter than max(10, 0.6 (e - s)) or either side is flat.
std::optional<double> multicamSectionCorrelation(const std::vector<float>& reference, std::size_t s, std::size_t e,
                                                 const std::vector<float>& angle, long long lag);

// How far an angle's sound is shifted against the reference's: two independent stretches of the
// reference (one per half) are searched coarsely on 100 ms blocks within ±120 s, a nearly equal
// distant peak refuses the result, then each stretch is refined on the 5 ms bins within ±0.12 s;
// both must correlate at 0.75 or better and agree within one bin. `referenceStart` and
// `angleStart` are the source times of bin 0 of each envelope. None for every unsuitable input.
// `checkpoint` runs every 32nd coarse lag and every fine lag; it throws to stop the search
// (cancellation, the time limit).
std::optional<MulticamSyncMatch> estimateMulticamOffset(const std::vector<float>& reference,
                                                        const std::vector<float>& angle, double referenceStart,
                                                        double angleStart, const std::function<void()>& checkpoint);

}  // namespace kavri
