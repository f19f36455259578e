/*
 * Turns the visible part of an audio clip's box into bars. bars() lays a grid of equal columns
 * over it, asks the waveform for the source peak under each column and scales it by gain() at the
 * column's middle. Columns without any level get no bar.
 */
#include "Timeline/TimelineClipWaveform.hpp"

#include <algorithm>
#include <cmath>

#include "Audio/ClipAudioAutomation.hpp"

namespace kavri::TimelineClipWaveform {

// The smaller fade counts, not their product: one second into a 4-second clip with a 2-second
// fade-in and a 4-second fade-out gives min(0.5, 0.75) = 0.5.
double gain(const TimelineClip& clip, double m) {
    if (!clip.isEnabled.value_or(true) || !std::isfinite(clip.volume)) return 0;
    const double d = clip.duration;
    double fadeIn = clip.fadeIn > 0 ? std::clamp(m / clip.fadeIn, 0.0, 1.0) : 1;
    double fadeOut = clip.fadeOut > 0 ? std::clamp((d - m) / clip.fadeOut, 0.0, 1.0) : 1;
    double volume = clip.volume >= 0 ? clip.volume : 0;
    double automation = 1;
    if (clip.audioAutomation && clip.audioAutomation->isEnabled) {
        static const std::vector<AudioGainPoint> none;
        const auto& ducking = clip.audioAutomation->ducking ? clip.audioAutomation->ducking->points : none;
        automation = AudioGainPoint::interpolatedGain(clip.audioAutomation->manual, m) *
                     AudioGainPoint::interpolatedGain(ducking, m);
    }
    return std::min(fadeIn, fadeOut) * volume * automation;
}

Bars bars(const TimelineClip& clip, const AudioWaveform& waveform, double width, double height, double visibleMinX,
          double visibleMaxX) {
    Bars out;
    out.midY = height / 2;
    double minX = std::max(visibleMinX, 0.0);
    double maxX = std::min(visibleMaxX, width);
    // The negated comparisons also reject NaN sizes.
    if (!(clip.duration > 0) || !(width > 0) || !(height > 0) || !(maxX > minX)) return out;
    const double h = std::max(height * 0.5 - 1, 0.0);
    // Bars are one point wide until the visible stretch exceeds 8,192 points; at 16,384 they are
    // two.
    const double w = std::max((maxX - minX) / kMaximumBars, 1.0);
    out.width = w;
    // Snapping to a multiple of the bar width keeps bars in place while the view scrolls.
    const double x0 = w * std::floor(minX / w);
    const double d = clip.duration;
    const double rate = clip.playbackRate.value_or(1);
    auto addBar = [&](double x) {
        double t0 = std::max(d * x / width, 0.0);
        double t1 = std::min(d * (x + w) / width, d);
        double peak = waveform.peakLevel(clip.sourceIn + t0 * rate, clip.sourceIn + t1 * rate);
        double level = gain(clip, (t0 + t1) / 2) * peak;
        if (!(level > 0)) return;
        out.x.push_back(x + w / 2);
        // Half a point is the least, so faint sound stays visible.
        out.halfHeight.push_back(level >= 1 ? std::max(h, 0.5) : std::max(h * level, 0.5));
    };
    bool reachedEnd = false;
    for (long long i = 0;; ++i) {
        double x = x0 + static_cast<double>(i) * w;
        if (x >= maxX) {
            reachedEnd = x == maxX;
            break;
        }
        addBar(x);
    }
    if (reachedEnd) addBar(maxX);
    return out;
}

}  // namespace kavri::TimelineClipWaveform
