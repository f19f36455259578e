#pragma once

#include <array>
#include <vector>

#include "Audio/ClipAudioSettings.hpp"

namespace kavri {

// A stereo reverb at 48 kHz: eight parallel damped comb filters and four series all-pass filters per
// channel (the right channel's delays slightly longer), fed the mono sum of the input. Each preset
// sets the room size and damping: room a medium room, plate a bright dense plate, hall a large hall.
// The wet share is `mix` percent (0 dry … 100 wet).
class AudioReverb {
public:
    AudioReverb(AudioReverbPreset preset, double mixPercent);

    // One frame: left and right in, left and right out.
    void process(float& left, float& right);

    struct Character {
        double roomSize;
        double damping;
    };
    static Character character(AudioReverbPreset preset);

private:
    struct Comb {
        std::vector<float> buffer;
        std::size_t index = 0;
        float store = 0;
        float run(float input, float feedback, float damp);
    };
    struct AllPass {
        std::vector<float> buffer;
        std::size_t index = 0;
        float run(float input);
    };
    std::array<std::array<Comb, 8>, 2> combs_;
    std::array<std::array<AllPass, 4>, 2> allPasses_;
    float feedback_;
    float damp_;
    float wet_;
    float dry_;
};

}  // namespace kavri
