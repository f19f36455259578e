/*
 * Measures K-weighted loudness and finds the clip volume that reaches a target. process gathers
 * energy into 100 ms hops and, from the fourth hop on, adds one overlapping 400 ms block per hop.
 * integratedLoudness gates and averages those blocks for any gain, which lets
 * AudioLoudnessMatch::make try several gains without filtering the sound again.
 */
#include "Audio/AudioLoudnessMeter.hpp"

#include <cmath>

#include "Platform/Foundation/Errors.hpp"

namespace kavri {

void AudioLoudnessMeter::process(double left, double right) {
    // Checked before anything is stored, so a frame refused here leaves the measurement as it was.
    if (!std::isfinite(left) || !std::isfinite(right) || frameCount_ >= kFrameLimit)
        throw StudioError(kLoudnessSampleMessage);
    // The peak is taken from the samples before weighting.
    peak_ = std::max(peak_, std::max(std::fabs(left), std::fabs(right)));
    const double l = left_.run(left), r = right_.run(right);
    const double e = l * l + r * r;
    if (!std::isfinite(e)) throw StudioError(kLoudnessOverflowMessage);
    hopEnergy_ += e;
    ++accumulatedHopFrames_;
    ++frameCount_;
    if (accumulatedHopFrames_ == kHopFrames) {
        // hops_ is a ring of the last four hops; their order doesn't matter to the sum. One second
        // of sound completes ten hops and so gives seven blocks. Frames of an unfinished hop count
        // in the peak and frame count but in no block.
        hops_[static_cast<std::size_t>(position_)] = hopEnergy_;
        position_ = (position_ + 1) % 4;
        hopEnergy_ = 0;
        accumulatedHopFrames_ = 0;
        if (frameCount_ >= kBlockFrames)
            energies_.push_back((hops_[0] + hops_[1] + hops_[2] + hops_[3]) / static_cast<double>(kBlockFrames));
    }
}

std::optional<double> AudioLoudnessMeasurement::integratedLoudness(double gain) const {
    if (!std::isfinite(gain) || !(gain > 0) || frames < AudioLoudnessMeter::kBlockFrames || blockEnergies.empty())
        return std::nullopt;
    // Energy grows with the square of the gain, so scaling the stored blocks replaces a new
    // measurement.
    const double k = gain * gain;
    const double gate = AudioLoudnessMeter::kAbsoluteGate;
    double sum = 0;
    std::size_t count = 0;
    for (double e : blockEnergies)
        if (k * e > gate) {
            sum += k * e;
            ++count;
        }
    if (count == 0) return std::nullopt;
    // A tenth of the mean is 10 LU below it. Energies 0.1, 0.1 and 0.001 give a threshold of about
    // 0.0067, which drops the last one and leaves a mean of 0.1, or -10.691 LUFS. The maximum
    // keeps blocks the absolute gate refused from coming back.
    const double threshold = std::max(0.1 * (sum / static_cast<double>(count)), gate);
    sum = 0;
    count = 0;
    for (double e : blockEnergies)
        if (k * e > threshold) {
            sum += k * e;
            ++count;
        }
    if (count == 0 || !std::isfinite(sum) || !(sum > 0)) return std::nullopt;
    return 10 * std::log10(sum / static_cast<double>(count)) - 0.691;
}

void AudioLoudnessTarget::validate() const {
    const bool ok = std::isfinite(lufs) && lufs >= -36 && lufs <= -9 && std::isfinite(samplePeakCeilingDBFS) &&
                    samplePeakCeilingDBFS >= -12 && samplePeakCeilingDBFS <= 0;
    if (!ok) throw StudioError(kLoudnessTargetMessage);
}

// The gain found multiplies clipVolume, so the measurement has to be of the clip as it sounds at
// that volume.
AudioLoudnessMatch AudioLoudnessMatch::make(const AudioLoudnessMeasurement& measurement, double clipVolume,
                                            const AudioLoudnessTarget& target) {
    target.validate();
    if (!std::isfinite(clipVolume) || !(clipVolume > 0) || clipVolume > 4) throw StudioError(kLoudnessClipVolumeMessage);
    if (measurement.frames < AudioLoudnessMeter::kBlockFrames) throw StudioError(kLoudnessTooShortMessage);
    const std::optional<double> unity = measurement.integratedLoudness(1);
    if (!unity || !(measurement.samplePeak > 0)) throw StudioError(kLoudnessSilentMessage);
    const double T = target.lufs;
    const double peakDB = 20 * std::log10(measurement.samplePeak);
    const double h = std::pow(10.0, (target.samplePeakCeilingDBFS - peakDB) / 20);
    const double q = 4 / clipVolume;
    // The largest gain allowed by both the peak ceiling and volume 4. With peak 0.5, ceiling -1
    // and clip volume 1, h is about 1.78 and q is 4, so a clip at -30 LUFS aimed at -23 wants 2.24
    // but gets 1.78, limited by samplePeak.
    const double G = q < h ? q : h;
    double u = std::pow(10.0, (T - *unity) / 20);
    double g = G < u ? G : u;
    std::optional<double> r = measurement.integratedLoudness(g);
    if (!r) throw StudioError(kLoudnessUnmeasurableMessage);
    // One step may miss, because a new gain can move blocks across the absolute gate and change
    // the average. Each round corrects by the remaining error and is kept only if it comes closer,
    // so a gain held at G ends the loop.
    for (int accepted = 0; accepted < 8;) {
        const double e = std::fabs(*r - T);
        if (e <= 0.01) break;
        u = g * std::pow(10.0, (T - *r) / 20);
        const double next = G < u ? G : u;
        const std::optional<double> nr = measurement.integratedLoudness(next);
        if (!nr || !(std::fabs(*nr - T) < e)) break;
        g = next;
        r = nr;
        ++accepted;
    }
    if (!std::isfinite(g) || !(g > 0)) throw StudioError(kLoudnessUnmeasurableMessage);
    AudioLoudnessMatch match;
    match.measuredLUFS = *unity;
    match.predictedLUFS = *r;
    // g is at most 4 / clipVolume, so this only trims rounding.
    match.volume = std::min(clipVolume * g, 4.0);
    match.gainDB = 20 * std::log10(g);
    match.samplePeakDBFS = peakDB + match.gainDB;
    // u is the last gain asked for before capping; the small factor keeps rounding from being
    // reported as a limit.
    if (G * 1.000000001 < u) match.limit = h > q ? Limit::clipGain : Limit::samplePeak;
    return match;
}

}  // namespace kavri
