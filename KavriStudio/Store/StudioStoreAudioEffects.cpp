// The audio target's effect settings: one edit path for every audio control.

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Reads and edits the effect settings of the audio target clip. Each setter hands
// editAudioTargetSettings a function that forms new settings from the current ones, and that
// method alone validates, compares and commits. The setters take the settings by value, so they
// change their own copy and the project stays untouched until the commit.
VoiceEnhancementSettings startingVoice(bool enabled) {
    VoiceEnhancementSettings voice;  // 75 %, clarity 25 %, levelling 35 %, low cut on
    voice.isEnabled = enabled;
    return voice;
}

}  // namespace

ClipAudioSettings StudioStore::audioTargetSettings() const {
    const std::optional<TimelineClip> target = audioTargetClip();
    if (!target || !target->audioEffects) return ClipAudioSettings{};
    return *target->audioEffects;
}

// `make` forms the new settings from the current (or default) ones; none removes them.
void StudioStore::editAudioTargetSettings(
    const std::function<std::optional<ClipAudioSettings>(const ClipAudioSettings&)>& make) {
    if (*isBusy) return;
    const std::optional<TimelineClip> target = audioTargetClip();
    if (!target) return;
    // Missing settings are replaced by defaults for the callback only; whether the clip really had
    // some still decides what follows.
    const ClipAudioSettings current = target->audioEffects.value_or(ClipAudioSettings{});
    const std::optional<ClipAudioSettings> next = make(current);
    if (next) {
        if (!runCommand([&] { next->validate(); })) return;
        // On a clip without settings, a result equal to the defaults ends here, and the clip keeps
        // none.
        if (*next == current) return;
    } else if (!target->audioEffects) {
        // Removing settings that do not exist makes no document edit.
        return;
    }
    StudioProject edited = *project;
    const auto index = indexOfID(edited.clips, target->id);
    if (!index) return;
    // An empty next clears the clip's settings, so removal and replacement share this line.
    edited.clips.mutableAt(*index).audioEffects = next;
    applyDocumentEdit(std::move(edited));
}

void StudioStore::setAudioEffectsEnabled(bool enabled) {
    editAudioTargetSettings([&](ClipAudioSettings s) -> std::optional<ClipAudioSettings> {
        s.isEnabled = enabled;
        return s;
    });
}

void StudioStore::setAudioReverbPreset(AudioReverbPreset preset) {
    editAudioTargetSettings([&](ClipAudioSettings s) -> std::optional<ClipAudioSettings> {
        s.reverbPreset = preset;
        return s;
    });
}

void StudioStore::setVoiceEnhancementEnabled(bool enabled) {
    editAudioTargetSettings([&](ClipAudioSettings s) -> std::optional<ClipAudioSettings> {
        // Stored voice settings keep their values and only the flag changes; the starting values
        // serve a clip that has none.
        VoiceEnhancementSettings voice = s.voiceEnhancement.value_or(startingVoice(enabled));
        voice.isEnabled = enabled;
        s.voiceEnhancement = voice;
        return s;
    });
}

void StudioStore::updateAudioEffects(const std::function<void(ClipAudioSettings&)>& change) {
    editAudioTargetSettings([&](ClipAudioSettings s) -> std::optional<ClipAudioSettings> {
        change(s);
        return s;
    });
}

// The member pointer selects the field, so one setter serves any double in the settings, under the
// same validation as the others.
void StudioStore::setAudioEffectsValue(double value, double ClipAudioSettings::*field) {
    editAudioTargetSettings([&](ClipAudioSettings s) -> std::optional<ClipAudioSettings> {
        s.*field = value;
        return s;
    });
}

// Leaves the clip with no settings rather than stored defaults; audioTargetSettings then reads as
// the defaults.
void StudioStore::resetAudioEffects() {
    editAudioTargetSettings([](const ClipAudioSettings&) -> std::optional<ClipAudioSettings> { return std::nullopt; });
}

}  // namespace kavri
