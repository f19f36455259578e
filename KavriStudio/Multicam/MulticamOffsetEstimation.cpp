/*
 * Turns two loudness envelopes into a time offset and a confidence, or into nothing when a step is
 * in doubt. estimateMulticamOffset reduces both to blocks, picks a lively window in each half of
 * the reference, scores block lags by correlation, and passes the winner to fineSearch, which
 * correlates again on the bins. Lags count blocks in the coarse stage and bins in the fine one, so
 * they must be converted in between. The functions share no state, and the checkpoint can end a
 * search only by throwing.
 */
#include "Multicam/MulticamOffsetEstimation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavri {

namespace {

// In time, 800 bins of 5 ms are 4 s, and 360001 bins are 30 minutes plus one bin.
constexpr std::size_t kLeastBins = 800;
constexpr std::size_t kMostBins = 360001;
// 40 blocks are 800 bins, the same 4 s as kLeastBins; 200 blocks make a section of at most 20 s.
constexpr std::size_t kLeastBlocks = 40;
constexpr std::size_t kMostSectionBlocks = 200;
constexpr double kLeastVariance = 1e-8;
constexpr double kLeastCentredSum = 1e-9;
constexpr double kSearchRange = 120;
constexpr double kBlockSeconds = 0.1;
constexpr double kMostStartDistance = 1920;
constexpr double kLeastCoarseScore = 0.65;
constexpr long long kSamePeakBlocks = 2;
constexpr double kLeastPeakMargin = 0.06;
// 24 bins reach a little past one block of 20, so the fine search covers the whole step between
// neighbouring coarse lags.
constexpr long long kFineReach = 24;
constexpr double kLeastFineCorrelation = 0.75;
constexpr long long kMostSectionDisagreement = 1;

bool usableEnvelope(const std::vector<float>& bins) {
    if (bins.size() < kLeastBins || bins.size() > kMostBins) return false;
    // A single NaN would spread through the sums of every window that contains it, so the whole
    // envelope is refused.
    return std::all_of(bins.begin(), bins.end(), [](float v) { return std::isfinite(v) && v >= 0; });
}

// A coarse lag in blocks with the weaker of the two sections' correlations at that lag.
struct Candidate {
    long long lag;
    double score;
};

// The best fine lag of one section: the first valid lag, replaced only by a strictly higher one.
std::optional<std::pair<long long, double>> fineSearch(const std::vector<float>& reference,
                                                       std::pair<std::size_t, std::size_t> section,
                                                       const std::vector<float>& angle, long long coarseLag, double delta,
                                                       const std::function<void()>& checkpoint) {
    // The section and the coarse lag arrive in blocks and are scaled to bins: blocks 10 to 210
    // become bins 200 to 4200, and a coarse lag of 3 gives centre 60 and tries 36 to 84.
    const std::size_t s = section.first * kMulticamBinsPerBlock;
    const std::size_t e = section.second * kMulticamBinsPerBlock;
    const long long centre = coarseLag * static_cast<long long>(kMulticamBinsPerBlock);
    std::optional<std::pair<long long, double>> best;
    for (long long q = centre - kFineReach; q <= centre + kFineReach; ++q) {
        if (checkpoint) checkpoint();
        // Near the edge of the coarse range the extra reach can leave ±120 s, so the limit is
        // tested again for each bin lag.
        if (std::abs(delta + kMulticamEnvelopeBin * static_cast<double>(q)) > kSearchRange) continue;
        const std::optional<double> c = multicamSectionCorrelation(reference, s, e, angle, q);
        if (c && (!best || *c > best->second)) best = std::pair{q, *c};
    }
    return best;
}

}  // namespace

std::vector<float> multicamBlockAverages(const std::vector<float>& bins) {
    const std::size_t count = bins.size() / kMulticamBinsPerBlock;
    std::vector<float> blocks(count);
    for (std::size_t b = 0; b < count; ++b) {
        float sum = 0;
        for (std::size_t i = 0; i < kMulticamBinsPerBlock; ++i) sum += bins[b * kMulticamBinsPerBlock + i];
        blocks[b] = sum / static_cast<float>(kMulticamBinsPerBlock);
    }
    return blocks;
}

std::optional<std::pair<std::size_t, std::size_t>> multicamMostVariableWindow(const std::vector<float>& values,
                                                                              std::size_t lo, std::size_t hi,
                                                                              std::size_t width) {
    // The sizes are unsigned, so hi < lo must be ruled out before hi - lo is formed, or the
    // difference would wrap to a huge number. The same checks keep hi - width below from wrapping.
    if (hi > values.size() || hi < lo || hi - lo < width || width == 0) return std::nullopt;
    // A width of 200 gives a step of 25, so neighbouring windows share seven eighths of their
    // values and a lively stretch is not missed by much.
    const std::size_t step = width > 7 ? width / 8 : 1;
    double bestVariance = -std::numeric_limits<double>::infinity();
    std::optional<std::size_t> bestStart;
    // The bound is inclusive so that a window may end exactly at hi; a range as long as the window
    // still gets one try.
    for (std::size_t p = lo; p <= hi - width; p += step) {
        float sum = 0;
        for (std::size_t i = 0; i < width; ++i) sum += values[p + i];
        const float mean = sum / static_cast<float>(width);
        double squares = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const double d = static_cast<double>(values[p + i] - mean);
            squares += d * d;
        }
        const double variance = squares / static_cast<double>(width);
        if (variance > bestVariance && variance > kLeastVariance) {
            bestVariance = variance;
            bestStart = p;
        }
    }
    if (!bestStart) return std::nullopt;
    return std::pair{*bestStart, *bestStart + width};
}

std::optional<double> multicamSectionCorrelation(const std::vector<float>& reference, std::size_t s, std::size_t e,
                                                 const std::vector<float>& angle, long long lag) {
    // These bounds keep i + lag inside the angle; the caller must keep e within the reference. For
    // s 100, e 300, lag -150 and an angle of 400 values, i runs from 150 to 300, and 150 values
    // meet the least of 120. At lag -200 only 100 remain and the result is none.
    const long long from = std::max(static_cast<long long>(s), -lag);
    const long long to = std::min(static_cast<long long>(e), static_cast<long long>(angle.size()) - lag);
    const long long m = to - from;
    const long long least = std::max(10LL, static_cast<long long>(0.6 * static_cast<double>(e - s)));
    // Also catches a negative m, where the two stretches do not overlap at all.
    if (m < least) return std::nullopt;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (long long i = from; i < to; ++i) {
        const double x = reference[static_cast<std::size_t>(i)];
        const double y = angle[static_cast<std::size_t>(i + lag)];
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    const double n = static_cast<double>(m);
    // Sum of squared distances from the mean, taken over the overlap alone: for 1, 2, 3 it is 14 -
    // 36 / 3 = 2. Removing the mean and dividing by the spread lets recordings of different
    // loudness still correlate fully.
    const double cxx = sxx - sx * sx / n;
    const double cyy = syy - sy * sy / n;
    // Prevents a division by zero for a flat side; the negated form also turns NaN into none.
    if (!(cxx > kLeastCentredSum && cyy > kLeastCentredSum)) return std::nullopt;
    return (sxy - sx * sy / n) / std::sqrt(cyy * cxx);
}

std::optional<MulticamSyncMatch> estimateMulticamOffset(const std::vector<float>& reference,
                                                        const std::vector<float>& angle, double referenceStart,
                                                        double angleStart, const std::function<void()>& checkpoint) {
    if (!usableEnvelope(reference) || !usableEnvelope(angle)) return std::nullopt;
    if (!std::isfinite(referenceStart) || !std::isfinite(angleStart)) return std::nullopt;
    const std::vector<float> referenceBlocks = multicamBlockAverages(reference);
    const std::vector<float> angleBlocks = multicamBlockAverages(angle);
    const std::size_t n = referenceBlocks.size();
    if (n < kLeastBlocks) return std::nullopt;
    const std::size_t width = std::min(n / 2, kMostSectionBlocks);
    const auto first = multicamMostVariableWindow(referenceBlocks, 0, n / 2, width);
    // The second range starts where the first ends, so the two windows share no block and give
    // separate evidence.
    const auto second = multicamMostVariableWindow(referenceBlocks, n / 2, n, width);
    if (!first || !second) return std::nullopt;
    // The part of the offset already known from the start times; each lag found below is added to
    // it.
    const double delta = angleStart - referenceStart;
    // 1920 s is the longest envelope, 1800 s, plus the search range. Beyond it no lag that keeps
    // the offset within ±120 s could make the envelopes overlap.
    if (!std::isfinite(delta) || std::abs(delta) > kMostStartDistance) return std::nullopt;

    // Coarse search over every block lag that keeps the offset within ±120 s.
    const auto lowest = static_cast<long long>(std::ceil((-kSearchRange - delta) / kBlockSeconds));
    // With delta 30 the lags run from -1500 to 900 blocks, which are offsets of -120 to 120 s.
    const auto highest = static_cast<long long>(std::floor((kSearchRange - delta) / kBlockSeconds));
    std::vector<Candidate> candidates;
    for (long long k = lowest; k <= highest; ++k) {
        if (k % 32 == 0 && checkpoint) checkpoint();
        const auto c1 = multicamSectionCorrelation(referenceBlocks, first->first, first->second, angleBlocks, k);
        if (!c1) continue;
        const auto c2 = multicamSectionCorrelation(referenceBlocks, second->first, second->second, angleBlocks, k);
        if (!c2) continue;
        // The minimum makes both sections vouch for the lag: correlations of 0.9 and 0.3 score
        // only 0.3.
        candidates.push_back({k, std::min(*c1, *c2)});
    }
    // Being stable, the sort leaves equal scores in rising lag order, so the lowest lag wins a
    // tie.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    if (candidates.empty() || candidates.front().score < kLeastCoarseScore) return std::nullopt;
    const Candidate peak = candidates.front();
    // A distant lag that nearly equals the peak makes the peak untrustworthy.
    for (const Candidate& other : candidates) {
        // Neighbours of the peak belong to the same rise. With a peak of 0.80 at lag 40, 0.78 at
        // lag 42 is skipped, but 0.75 at lag 90 is less than 0.06 behind and refuses the result.
        if (std::llabs(other.lag - peak.lag) <= kSamePeakBlocks) continue;
        if (peak.score - other.score < kLeastPeakMargin) return std::nullopt;
        // Scores fall from here on, so the first distant lag is the strongest rival and no other
        // needs checking.
        break;
    }

    const auto fine1 = fineSearch(reference, *first, angle, peak.lag, delta, checkpoint);
    if (!fine1) return std::nullopt;
    const auto fine2 = fineSearch(reference, *second, angle, peak.lag, delta, checkpoint);
    if (!fine2) return std::nullopt;
    if (fine1->second < kLeastFineCorrelation || fine2->second < kLeastFineCorrelation) return std::nullopt;
    if (std::llabs(fine1->first - fine2->first) > kMostSectionDisagreement) return std::nullopt;
    // The mean can fall between bins: lags 61 and 62 give 61.5, which adds 0.3075 s to delta.
    const double lag = static_cast<double>(fine1->first + fine2->first) / 2.0;
    return MulticamSyncMatch{delta + lag * kMulticamEnvelopeBin, std::min(fine1->second, fine2->second)};
}

}  // namespace kavri
