/*
 * Decides whether a clip's sound needs a processed render and which source interval that render
 * spans. A clip that fails the first test yields no range, and neither do clips derived from it.
 * Edits hand the parent's range on, and a lookup checks it against the clip again.
 */
#include "Model/ClipAudioProcessing.hpp"

#include <cmath>

namespace kavri {

bool needsProcessedAudio(const TimelineClip& clip) {
    if (clip.mediaRole == TimelineMediaRole::video) return false;
    // Tested before the effects, so a speed change counts even when they are absent or switched
    // off.
    if (clip.playbackRate && *clip.playbackRate != 1) return true;
    if (!clip.audioEffects || !clip.audioEffects->isEnabled) return false;
    const ClipAudioSettings& fx = *clip.audioEffects;
    const bool voice = fx.voiceEnhancement && fx.voiceEnhancement->isEnabled && fx.voiceEnhancement->amount > 0;
    return fx.lowGain != 0 || fx.midGain != 0 || fx.highGain != 0 || fx.reverbMix != 0 || fx.stereoWidth != 1 ||
           fx.pan != 0 || fx.outputGain != 0 || voice;
}

std::optional<AudioProcessingRange> validAudioProcessingRange(const TimelineClip& clip) {
    if (!needsProcessedAudio(clip) || !clip.audioProcessingRange) return std::nullopt;
    const AudioProcessingRange& range = *clip.audioProcessingRange;
    if (!range.covers(clip)) return std::nullopt;
    double processedSeconds = range.sourceDuration;
    if (clip.playbackRate) {
        const double rate = *clip.playbackRate;
        if (!std::isfinite(rate) || !(rate > 0)) return std::nullopt;
        processedSeconds /= rate;
    }
    // The negated comparison also refuses a not-a-number length. One hour of source at rate 0.5
    // gives 7200 seconds.
    if (!(processedSeconds <= kAudioProcessingMaxSeconds)) return std::nullopt;
    return range;
}

void carryAudioProcessingRange(TimelineClip& derived, const TimelineClip& parent) {
    if (derived.assetID != parent.assetID || derived.mediaRole == TimelineMediaRole::video ||
        !needsProcessedAudio(parent)) {
        derived.audioProcessingRange.reset();
        return;
    }
    // Without a valid stored range the parent's own extent serves: 4 timeline seconds at rate 2
    // span 8 source seconds.
    AudioProcessingRange range = validAudioProcessingRange(parent).value_or(AudioProcessingRange{
        parent.assetID, parent.sourceIn, parent.duration * parent.playbackRate.value_or(1)});
    if (range.covers(derived)) {
        derived.audioProcessingRange = range;
    } else {
        derived.audioProcessingRange.reset();
    }
}

}  // namespace kavri
