#pragma once

#include <optional>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Character of the reverb; each case maps to a factory preset of the reverb unit.
enum class AudioReverbPreset { room, plate, hall };
KAVRI_ENUM(AudioReverbPreset, {AudioReverbPreset::room, "room"}, {AudioReverbPreset::plate, "plate"},
           {AudioReverbPreset::hall, "hall"})

// The voice enhancement switch and its strengths (each 0…1).
struct VoiceEnhancementSettings {
    bool isEnabled = true;
    double amount = 0.75;
    double clarity = 0.25;
    double leveling = 0.35;
    bool highPass = true;
    friend bool operator==(const VoiceEnhancementSettings&, const VoiceEnhancementSettings&) = default;
};

// One clip's audio effects. Gains are in dB, frequencies in Hz, the bandwidth in octaves,
// the reverb mix in percent. The defaults are what a clip without settings is edited from.
struct ClipAudioSettings {
    bool isEnabled = true;
    double lowFrequency = 120;
    double lowGain = 0;
    double midFrequency = 1200;
    double midGain = 0;
    double midBandwidth = 1;
    double highFrequency = 8000;
    double highGain = 0;
    AudioReverbPreset reverbPreset = AudioReverbPreset::room;
    double reverbMix = 0;
    double stereoWidth = 1;
    double pan = 0;
    double outputGain = 0;
    std::optional<VoiceEnhancementSettings> voiceEnhancement;

    friend bool operator==(const ClipAudioSettings&, const ClipAudioSettings&) = default;

    // Throws StudioError with the voice message or the effect message; changes nothing.
    void validate() const;
    // True when applying the settings cannot change the sound (no effects render is needed).
    bool isNeutral() const;
};

inline constexpr const char* kVoiceEnhancementValuesMessage = "음성 강화 수치를 확인하세요.";
inline constexpr const char* kAudioEffectValuesMessage = "오디오 효과 수치를 확인하세요.";

void to_json(Json& j, const VoiceEnhancementSettings& v);
void from_json(const Json& j, VoiceEnhancementSettings& v);
void to_json(Json& j, const ClipAudioSettings& v);
void from_json(const Json& j, ClipAudioSettings& v);

}  // namespace kavri
