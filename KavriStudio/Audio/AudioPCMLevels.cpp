/*
 * Measures peak and RMS of the first two channels in a list of PCM buffers. sampleForm first
 * decides whether the format can be read, then measureChannel walks one channel through sampleAt,
 * and measure assigns the results to left and right.
 */
#include "Audio/AudioPCMLevels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kavri {
namespace {

enum class SampleForm { float32, float64, int16, int32 };

std::optional<SampleForm> sampleForm(const AudioPCMFormat& format) {
    // Big-endian data is refused because sampleAt copies the bytes without swapping them.
    if (!format.isLinearPCM || (format.flags & AudioPCMFormat::kIsBigEndian)) return std::nullopt;
    // The float flag is tested first and wins if both flags are set. Integers without the signed
    // flag match neither case and are refused.
    if (format.flags & AudioPCMFormat::kIsFloat) {
        if (format.bitsPerChannel == 32) return SampleForm::float32;
        if (format.bitsPerChannel == 64) return SampleForm::float64;
        return std::nullopt;
    }
    if (format.flags & AudioPCMFormat::kIsSignedInteger) {
        if (format.bitsPerChannel == 16) return SampleForm::int16;
        if (format.bitsPerChannel == 32) return SampleForm::int32;
    }
    return std::nullopt;
}

// Reads one sample as a double; integers are scaled so that the most negative value is -1.
double sampleAt(const unsigned char* bytes, std::size_t index, SampleForm form) {
    switch (form) {
        case SampleForm::float32: {
            float v;
            // Copying avoids any alignment demand on the buffer's address.
            std::memcpy(&v, bytes + index * sizeof v, sizeof v);
            return v;
        }
        case SampleForm::float64: {
            double v;
            std::memcpy(&v, bytes + index * sizeof v, sizeof v);
            return v;
        }
        case SampleForm::int16: {
            std::int16_t v;
            std::memcpy(&v, bytes + index * sizeof v, sizeof v);
            return v / 32768.0;
        }
        case SampleForm::int32: {
            std::int32_t v;
            std::memcpy(&v, bytes + index * sizeof v, sizeof v);
            return v / 2147483648.0;
        }
    }
    return 0;
}

struct ChannelLevels {
    double peak = 0;
    double rms = 0;
};

// The stride is counted in samples, not bytes: frame 3 of channel 1 in a stereo buffer is sample 3
// · 2 + 1 = 7. A channel without frames reads as silence, which also avoids dividing by zero.
ChannelLevels measureChannel(const unsigned char* bytes, std::size_t frames, int stride, int channel, SampleForm form) {
    ChannelLevels levels;
    if (frames == 0) return levels;
    double sumOfSquares = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = sampleAt(bytes, i * static_cast<std::size_t>(stride) + static_cast<std::size_t>(channel), form);
        if (!std::isfinite(v)) continue;
        levels.peak = std::max(levels.peak, std::abs(v));
        sumOfSquares += v * v;
    }
    levels.rms = std::sqrt(sumOfSquares / static_cast<double>(frames));
    return levels;
}

}  // namespace

std::optional<AudioPCMLevels> AudioPCMLevels::measure(std::span<const AudioPCMBuffer> buffers, std::int64_t frameCount,
                                                      const AudioPCMFormat& format) {
    const std::optional<SampleForm> form = sampleForm(format);
    if (!form || frameCount < 1) return std::nullopt;
    // An accepted form has 16, 32 or 64 bits, so this is 2, 4 or 8 and never zero.
    const std::size_t sampleBytes = static_cast<std::size_t>(format.bitsPerChannel / 8);

    AudioPCMLevels result;
    int channelsSeen = 0;
    for (const AudioPCMBuffer& buffer : buffers) {
        // A skipped buffer doesn't count as a channel, so the next usable one can still become the
        // left side.
        if (!buffer.data || buffer.channelCount <= 0) continue;
        const std::size_t frameBytes = static_cast<std::size_t>(buffer.channelCount) * sampleBytes;
        // Reads no further than the buffer's whole frames, whatever frameCount says: 4096 bytes of
        // stereo 32-bit float hold 512 frames, so a count of 1024 is cut to 512.
        const std::size_t frames =
            frameBytes > buffer.byteSize ? 0 : std::min(buffer.byteSize / frameBytes, static_cast<std::size_t>(frameCount));
        const auto* bytes = static_cast<const unsigned char*>(buffer.data);
        const ChannelLevels first = measureChannel(bytes, frames, buffer.channelCount, 0, *form);
        if (channelsSeen == 0) {
            result.leftPeak = first.peak;
            result.leftRMS = first.rms;
            if (buffer.channelCount >= 2) {
                const ChannelLevels second = measureChannel(bytes, frames, buffer.channelCount, 1, *form);
                result.rightPeak = second.peak;
                result.rightRMS = second.rms;
            }
        } else {
            result.rightPeak = first.peak;
            result.rightRMS = first.rms;
        }
        // A buffer too small for one frame still counts here, so its side is reported as silent
        // rather than taken from a later buffer.
        channelsSeen += buffer.channelCount;
        if (channelsSeen >= 2) break;
    }
    if (channelsSeen == 0) return std::nullopt;
    result.channels = format.channelsPerFrame;
    // Decided by the format, not by the buffers seen: a single one-channel buffer under a
    // two-channel format leaves the right side at 0.
    if (result.channels == 1) {
        result.rightPeak = result.leftPeak;
        result.rightRMS = result.leftRMS;
    }
    return result;
}

}  // namespace kavri
