#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kavri {

// How the samples of a PCM buffer list are laid out: linear PCM or not, the sample form flags,
// the bits of one sample and the channels of one frame (over all buffers of the list).
struct AudioPCMFormat {
    static constexpr std::uint32_t kIsFloat = 1u << 0;
    static constexpr std::uint32_t kIsBigEndian = 1u << 1;
    static constexpr std::uint32_t kIsSignedInteger = 1u << 2;

    bool isLinearPCM = true;
    std::uint32_t flags = kIsFloat;
    int bitsPerChannel = 32;
    int channelsPerFrame = 2;

    // 48 kHz stereo interleaved 32-bit float, the form the audio mixer hands its taps.
    static AudioPCMFormat interleavedFloatStereo() { return {}; }
};

// One buffer of a list: interleaved samples of `channelCount` channels (one channel for each
// buffer of a non-interleaved list).
struct AudioPCMBuffer {
    const void* data = nullptr;
    std::size_t byteSize = 0;
    int channelCount = 0;
};

// The peak and RMS levels of one measured buffer, linear (1.0 = full scale).
struct AudioPCMLevels {
    double leftPeak = 0;
    double rightPeak = 0;
    double leftRMS = 0;
    double rightRMS = 0;
    int channels = 0;  // channels per frame of the format, not the number measured
    friend bool operator==(const AudioPCMLevels&, const AudioPCMLevels&) = default;

    // The first two channels of the list over `frameCount` frames: the first buffer's channels 0
    // and 1, or, when it has one channel, the next buffer's channel 0 as the right side. Mono
    // copies left to right. Samples that are not finite are skipped but count in the RMS divisor.
    // Nothing for a format other than little-endian linear PCM of 32- or 64-bit float or 16- or
    // 32-bit signed integers, for no frames, or when no buffer carries a channel. Allocates nothing.
    static std::optional<AudioPCMLevels> measure(std::span<const AudioPCMBuffer> buffers, std::int64_t frameCount,
                                                 const AudioPCMFormat& format);
};

}  // namespace kavri
