#include "Audio/AudioWaveform.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

AudioWaveform AudioWaveform::fromBins(std::vector<float> bins, double binsPerSecond, double duration) {
    AudioWaveform w;
    w.duration = duration;
    w.binsPerSecond = binsPerSecond;
    if (bins.empty()) return w;
    w.levels.push_back(std::move(bins));
    while (w.levels.back().size() > 1) {
        const std::vector<float>& below = w.levels.back();
        std::vector<float> above((below.size() + 1) / 2);
        for (std::size_t i = 0; i < above.size(); ++i)
            above[i] = std::max(below[2 * i], 2 * i + 1 < below.size() ? below[2 * i + 1] : 0.0f);
        w.levels.push_back(std::move(above));
    }
    return w;
}

double AudioWaveform::peakLevel(double from, double to) const {
    if (!std::isfinite(from) || !std::isfinite(to) || from >= to || to <= 0 || from >= duration || levels.empty())
        return 0;
    const std::size_t count = levels[0].size();
    auto first = static_cast<std::size_t>(std::max(std::floor(from * binsPerSecond), 0.0));
    auto last = static_cast<std::size_t>(std::min(std::ceil(std::min(to, duration) * binsPerSecond),
                                                  static_cast<double>(count)));
    float peak = 0;
    // Walk [first, last) in the largest aligned power-of-two blocks that fit.
    while (first < last) {
        std::size_t level = 0;
        while (level + 1 < levels.size() && (first % (std::size_t{2} << level)) == 0 &&
               first + (std::size_t{2} << level) <= last)
            ++level;
        peak = std::max(peak, levels[level][first >> level]);
        first += std::size_t{1} << level;
    }
    return peak;
}

std::size_t AudioWaveform::memoryBytes() const {
    std::size_t bytes = sizeof(AudioWaveform);
    for (const auto& level : levels) bytes += level.size() * sizeof(float);
    return bytes;
}

}  // namespace kavri
