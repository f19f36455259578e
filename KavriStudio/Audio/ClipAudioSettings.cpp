/*
 * Checks one clip's effect values against their ranges, decides whether they alter the sound at
 * all, and converts them to and from JSON. Reading does not check ranges, so validate() has to run
 * before loaded values are relied on; VoiceEnhancement::process calls it first. Voice enhancement
 * is a nested optional object with its own pair of converters.
 */
#include "Audio/ClipAudioSettings.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <cmath>

namespace kavri {

namespace {

void requireEffect(bool ok) {
    if (!ok) throw StudioError(kAudioEffectValuesMessage);
}
}  // namespace

// The voice values are checked first, so their message wins when an effect value is out of range
// too. Both groups are checked even while their isEnabled switch is off, so switching them on
// later cannot expose a bad value.
void ClipAudioSettings::validate() const {
    if (voiceEnhancement) {
        const auto& voice = *voiceEnhancement;
        if (!within(voice.amount, 0, 1) || !within(voice.clarity, 0, 1) || !within(voice.leveling, 0, 1))
            throw StudioError(kVoiceEnhancementValuesMessage);
    }
    requireEffect(within(lowFrequency, 20, 20000) && within(midFrequency, 20, 20000) && within(highFrequency, 20, 20000));
    requireEffect(within(lowGain, -18, 18) && within(midGain, -18, 18) && within(highGain, -18, 18));
    requireEffect(within(midBandwidth, 0.1, 4));
    requireEffect(within(reverbMix, 0, 100));
    requireEffect(within(stereoWidth, 0, 2));
    requireEffect(within(pan, -1, 1));
    requireEffect(within(outputGain, -24, 12));
}

// Frequencies, bandwidth and reverb preset are left out because they only shape gains or a mix
// that are 0 here: midFrequency 3000 with midGain 0 is still neutral.
bool ClipAudioSettings::isNeutral() const {
    if (!isEnabled) return true;
    // Written as "not equal" so that a NaN counts as a change.
    if (lowGain != 0 || midGain != 0 || highGain != 0 || reverbMix != 0 || stereoWidth != 1 || pan != 0 ||
        outputGain != 0)
        return false;
    // Clarity, leveling and highPass act only on the enhanced signal, whose share of the blend is
    // amount, so at amount 0 they cannot be heard.
    return !(voiceEnhancement && voiceEnhancement->isEnabled && voiceEnhancement->amount > 0);
}

void to_json(Json& j, const VoiceEnhancementSettings& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "amount", v.amount);
    json::put(j, "clarity", v.clarity);
    json::put(j, "leveling", v.leveling);
    json::put(j, "highPass", v.highPass);
}

void from_json(const Json& j, VoiceEnhancementSettings& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.amount = json::required<double>(j, "amount");
    v.clarity = json::required<double>(j, "clarity");
    v.leveling = json::required<double>(j, "leveling");
    v.highPass = json::required<bool>(j, "highPass");
}

void to_json(Json& j, const ClipAudioSettings& v) {
    j = Json::object();
    json::put(j, "isEnabled", v.isEnabled);
    json::put(j, "lowFrequency", v.lowFrequency);
    json::put(j, "lowGain", v.lowGain);
    json::put(j, "midFrequency", v.midFrequency);
    json::put(j, "midGain", v.midGain);
    json::put(j, "midBandwidth", v.midBandwidth);
    json::put(j, "highFrequency", v.highFrequency);
    json::put(j, "highGain", v.highGain);
    json::put(j, "reverbPreset", v.reverbPreset);
    json::put(j, "reverbMix", v.reverbMix);
    json::put(j, "stereoWidth", v.stereoWidth);
    json::put(j, "pan", v.pan);
    json::put(j, "outputGain", v.outputGain);
    json::put(j, "voiceEnhancement", v.voiceEnhancement);
}

// Every key except voiceEnhancement is read as required, so the struct's defaults do not stand in
// for it; the names must match those in to_json.
void from_json(const Json& j, ClipAudioSettings& v) {
    json::requireObject(j);
    v.isEnabled = json::required<bool>(j, "isEnabled");
    v.lowFrequency = json::required<double>(j, "lowFrequency");
    v.lowGain = json::required<double>(j, "lowGain");
    v.midFrequency = json::required<double>(j, "midFrequency");
    v.midGain = json::required<double>(j, "midGain");
    v.midBandwidth = json::required<double>(j, "midBandwidth");
    v.highFrequency = json::required<double>(j, "highFrequency");
    v.highGain = json::required<double>(j, "highGain");
    v.reverbPreset = json::required<AudioReverbPreset>(j, "reverbPreset");
    v.reverbMix = json::required<double>(j, "reverbMix");
    v.stereoWidth = json::required<double>(j, "stereoWidth");
    v.pan = json::required<double>(j, "pan");
    v.outputGain = json::required<double>(j, "outputGain");
    v.voiceEnhancement = json::optional<VoiceEnhancementSettings>(j, "voiceEnhancement");
}

}  // namespace kavri
