#include "Audio/VolumeCurve.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

namespace {
constexpr std::size_t kMaxOutputPointsBeforeStep = 32767;
constexpr int kMaxRampDepth = 19;
// A span this short (one tick of the 60,000 timescale) is never halved.
constexpr double kShortestHalvedSpan = 1.0 / 60000.0;

// Not a number counts as 0, so a zero-length clip or an infinite time never yields NaN.
double clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }
}  // namespace

double AudioGainPoint::interpolatedGain(const std::vector<AudioGainPoint>& points, double time) {
    if (points.empty()) return 1;
    if (time <= points.front().time) return points.front().gain;
    if (time >= points.back().time) return points.back().gain;
    std::size_t lo = 0;
    std::size_t hi = points.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (time >= points[mid].time)
            lo = mid;
        else
            hi = mid;
    }
    const auto& a = points[lo];
    const auto& b = points[hi];
    return a.gain + (time - a.time) / (b.time - a.time) * (b.gain - a.gain);
}

//   curve:   •----•-------•
//   cut:        [a     b]
//   result:     •-•----•     (end points carry the curve's gain at a and b; times rebased to a)
std::vector<AudioGainPoint> AudioGainPoint::segment(const std::vector<AudioGainPoint>& points, double from, double to) {
    if (points.empty() || !(from < to)) return {};
    std::vector<AudioGainPoint> out;
    out.push_back({Uuid::random(), 0, interpolatedGain(points, from)});
    for (const auto& p : points)
        if (p.time > from && p.time < to) out.push_back({Uuid::random(), p.time - from, p.gain});
    out.push_back({Uuid::random(), to - from, interpolatedGain(points, to)});
    return out;
}

double clipFadeFactor(const VolumeCurveClip& clip, double t) {
    const double in = clip.fadeIn > 0 ? clamp01(t / clip.fadeIn) : 1;
    const double out = clip.fadeOut > 0 ? clamp01((clip.duration - t) / clip.fadeOut) : 1;
    return std::min(in, out);
}

void appendVolumeRamp(int depth, std::vector<AudioGainPoint>& output, const std::vector<AudioGainPoint>& manual,
                      const std::vector<AudioGainPoint>& ducking, const VolumeCurveClip& clip, double t0, double t1,
                      double tolerance) {
    if (output.size() > kMaxOutputPointsBeforeStep) throw StudioError(kVolumeCurveTooComplexMessage);
    const double m0 = AudioGainPoint::interpolatedGain(manual, t0), m1 = AudioGainPoint::interpolatedGain(manual, t1);
    const double k0 = AudioGainPoint::interpolatedGain(ducking, t0), k1 = AudioGainPoint::interpolatedGain(ducking, t1);
    const double f0 = clipFadeFactor(clip, t0), f1 = clipFadeFactor(clip, t1);
    const double dm = m1 - m0, dk = k1 - k0, df = f1 - f0;
    // The product of three linear factors is a cubic; its second derivative runs linearly from
    // 2S to 2S + 6·Δf·Δk·Δm, and an eighth of its largest magnitude bounds the chord error.
    const double s = f0 * dm * dk + k0 * dm * df + m0 * dk * df;
    const double bound = std::abs(clip.volume) * std::max(std::abs(2 * s), std::abs(2 * s + 6 * df * dk * dm)) * 0.125;
    if (tolerance < bound) {
        if (depth > kMaxRampDepth || !(t1 - t0 > kShortestHalvedSpan)) throw StudioError(kVolumeKeyframesTooCloseMessage);
        const double mid = (t0 + t1) * 0.5;
        appendVolumeRamp(depth + 1, output, manual, ducking, clip, t0, mid, tolerance);
        appendVolumeRamp(depth + 1, output, manual, ducking, clip, mid, t1, tolerance);
        return;
    }
    output.push_back({Uuid::random(), t1, clip.volume * m1 * k1 * f1});
}

std::vector<AudioGainPoint> effectiveVolumeCurve(const VolumeCurveClip& clip, double tolerance) {
    static const std::vector<AudioGainPoint> kNone;
    const bool automated = clip.audioAutomation && clip.audioAutomation->isEnabled;
    const auto& manual = automated ? clip.audioAutomation->manual : kNone;
    const auto& ducking = automated && clip.audioAutomation->ducking ? clip.audioAutomation->ducking->points : kNone;

    std::vector<double> breaks{0, clip.duration};
    for (const auto& p : manual) breaks.push_back(p.time);
    for (const auto& p : ducking) breaks.push_back(p.time);
    if (clip.fadeIn > 0) breaks.push_back(std::min(clip.fadeIn, clip.duration));
    if (clip.fadeOut > 0) breaks.push_back(std::max(clip.duration - clip.fadeOut, 0.0));
    if (clip.fadeIn > 0 && clip.fadeOut > 0 && clip.duration < clip.fadeIn + clip.fadeOut)
        breaks.push_back(clip.duration * clip.fadeIn / (clip.fadeIn + clip.fadeOut));  // where the ramps cross
    // Sorting needs a strict order; a non-finite time marks no instant of the clip.
    std::erase_if(breaks, [](double t) { return !std::isfinite(t); });
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    std::vector<AudioGainPoint> output;
    const double gain0 = clip.volume * AudioGainPoint::interpolatedGain(manual, 0) *
                         AudioGainPoint::interpolatedGain(ducking, 0) * clipFadeFactor(clip, 0);
    output.push_back({Uuid::random(), 0, gain0});
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
        appendVolumeRamp(0, output, manual, ducking, clip, breaks[i], breaks[i + 1], tolerance);
    return output;
}

}  // namespace kavri
