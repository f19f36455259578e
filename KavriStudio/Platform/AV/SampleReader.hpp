#pragma once

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/MediaTime.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavri::av {

struct SampleReaderOptions {
    int sampleRate = 48000;
    int channelCount = 2;                    // mono sources are copied to every channel; mono output averages
    std::optional<MediaTimeRange> timeRange;  // the whole track when absent
    int audioTrack = 0;
    std::int64_t framesPerBuffer = 4096;
    // Hands out one value a frame instead of the channels: the largest absolute sample over the
    // channels (non-finite ones left out, 0 when none is left), placed as the samples are. Sound
    // at the asked rate and channel count, as most files are, is read straight from the decoder's
    // frames, without the conversion to interleaved float.
    bool channelPeaks = false;
};

// Interleaved float samples with their place: sample i of the buffer sits at
// (position + i) / sampleRate seconds on the track (one value a frame for channel peaks).
struct AudioSampleBuffer {
    MediaTime time;
    std::int64_t position = 0;
    std::int64_t frameCount = 0;
    std::vector<float> samples;
};

// Decodes a time range of one sound track of a local file to float PCM at the asked rate and
// channel count. Positions are exact on the output rate: the range [start, end) gives the
// samples from round(start · rate) up to round(end · rate), no more and no fewer, each where the
// file's times place it (a read from any point agrees with a read from the start). Where the
// file has no sound (a lost packet, a jump in its times) the read holds silence.
class SampleReader {
public:
    SampleReader(const std::string& path, SampleReaderOptions options = {}, CancelCheck isCancelled = {});
    ~SampleReader();
    SampleReader(const SampleReader&) = delete;
    SampleReader& operator=(const SampleReader&) = delete;

    const AudioTrackInfo& track() const;
    // The range read: the asked range within the track.
    MediaTimeRange timeRange() const;
    std::int64_t startPosition() const;
    std::int64_t frameCount() const;

    // The next buffer of at most framesPerBuffer frames; empty after the last.
    std::optional<AudioSampleBuffer> nextBuffer();
    // Every remaining sample, interleaved.
    std::vector<float> readAll();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri::av
