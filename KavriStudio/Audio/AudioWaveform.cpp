/*
 * Builds a pyramid of peaks once and then answers range queries from it, so that a long span costs
 * a few lookups instead of a scan over its bins. clipLevels() maps slices of timeline to source
 * seconds through the playback rate and asks peakLevel() for each one. Queries only read the
 * levels and rely on each being half the one below, rounded up.
 */
#include "Audio/AudioWaveform.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kavri {

bool AudioSourceSlice::isUsable() const {
    const double rate = playbackRate.value_or(1);
    // The products are tested too, because two finite factors can still overflow to infinity or
    // underflow to 0.
    return std::isfinite(sourceIn) && sourceIn >= 0 && std::isfinite(duration) && duration > 0 && std::isfinite(rate) &&
           rate > 0 && std::isfinite(duration * rate) && duration * rate > 0 && std::isfinite(sourceIn + duration * rate);
}

AudioWaveform AudioWaveform::fromBins(std::vector<float> bins, double binsPerSecond, double duration) {
    AudioWaveform w;
    w.id = Uuid::random();
    w.duration = duration;
    w.binsPerSecond = binsPerSecond;
    w.levels.push_back(std::move(bins));
    // Five bins give levels of 5, 3, 2 and 1 values. Empty bins leave a single empty level, which
    // peakLevel() reads as silence.
    while (w.levels.back().size() > 1) {
        const std::vector<float>& below = w.levels.back();
        std::vector<float> above((below.size() + 1) / 2);
        for (std::size_t i = 0; i < above.size(); ++i)
            above[i] = std::max(below[2 * i], 2 * i + 1 < below.size() ? below[2 * i + 1] : 0.0f);
        // This may reallocate levels and invalidate `below`, so it comes after the last use of
        // that reference.
        w.levels.push_back(std::move(above));
    }
    return w;
}

double AudioWaveform::peakLevel(double from, double to) const {
    if (!std::isfinite(from) || !std::isfinite(to) || from >= to || to <= 0 || from >= duration || levels.empty() ||
        levels[0].empty())
        return 0;
    const std::size_t count = levels[0].size();
    const std::size_t top = levels.size() - 1;
    // The start rounds down and the end up, so partly covered bins count: at 100 bins a second,
    // 0.014 to 0.021 s reads bins 1 and 2.
    auto h = static_cast<std::size_t>(std::floor(std::max(from, 0.0) * binsPerSecond));
    const auto last = std::ceil(std::min(to, duration) * binsPerSecond);
    const std::size_t stop = std::min(count, static_cast<std::size_t>(std::max(last, 0.0)));
    float peak = 0;
    // Each step takes the largest aligned block of 2^k bins that starts at h and ends by stop.
    while (h < stop) {
        // The trailing zeros of h give the largest block aligned there. With 8 bins, h = 3 and
        // stop = 8, it reads levels[0][3], then levels[2][1] for bins 4 to 7.
        std::size_t k = h == 0 ? top : static_cast<std::size_t>(std::countr_zero(h));
        k = std::min({k, static_cast<std::size_t>(std::bit_width(stop - h) - 1), top});
        peak = std::max(peak, levels[k][h >> k]);
        h += std::size_t{1} << k;
    }
    return peak;
}

std::vector<float> AudioWaveform::clipLevels(const AudioSourceSlice& slice, std::size_t count) const {
    if (count < 1 || count > kMaxClipLevels) return {};
    const double rate = slice.playbackRate.value_or(1);
    if (!std::isfinite(slice.duration) || slice.duration <= 0 || !std::isfinite(slice.sourceIn) || slice.sourceIn < 0 ||
        !std::isfinite(rate) || rate <= 0)
        return {};
    const double n = static_cast<double>(count);
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Both edges come from the index rather than a running sum, so neighbouring slices share
        // the same edge and no rounding error builds up.
        const double t0 = slice.duration * static_cast<double>(i) / n;
        const double t1 = slice.duration * static_cast<double>(i + 1) / n;
        values[i] = static_cast<float>(peakLevel(slice.sourceIn + rate * t0, slice.sourceIn + rate * t1));
    }
    return values;
}

std::size_t AudioWaveform::memoryBytes() const {
    std::size_t values = 0;
    for (const auto& level : levels) values += level.size();
    return values * sizeof(float);
}

}  // namespace kavri
