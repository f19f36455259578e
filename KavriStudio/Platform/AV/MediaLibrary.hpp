#pragma once

// Movies and sound files through FFmpeg. FFmpeg's libraries and the hundred or so codec, network
// and container libraries they bring cost much of the application's start, so they live in a
// module of their own (libkavri_media.so beside the platform library), loaded the first time a
// media file is read or written; the static (fuzz) build links them in.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AV/AudioMix.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "Platform/AV/SampleReader.hpp"
#include "Platform/Foundation/ModuleLoader.hpp"

namespace kavri::av::detail {

// Each engine does what the public class's functions of the same names do.
class FrameReaderEngine {
public:
    virtual ~FrameReaderEngine() = default;
    virtual const VideoTrackInfo& track() const = 0;
    virtual int outputWidth() const = 0;
    virtual int outputHeight() const = 0;
    virtual VideoFrame frameAt(const MediaTime& time) = 0;
    virtual VideoFrame stillFrameAt(const MediaTime& time) = 0;
    virtual void seek(const MediaTime& time) = 0;
    virtual std::optional<VideoFrame> nextFrame() = 0;
    virtual std::vector<VideoFrame> framesBefore(const MediaTime& time) = 0;
};

class SampleReaderEngine {
public:
    virtual ~SampleReaderEngine() = default;
    virtual const AudioTrackInfo& track() const = 0;
    virtual MediaTimeRange timeRange() const = 0;
    virtual std::int64_t startPosition() const = 0;
    virtual std::int64_t frameCount() const = 0;
    virtual std::optional<AudioSampleBuffer> nextBuffer() = 0;
    virtual std::vector<float> readAll() = 0;
};

// Destroyed before finish(), it removes the partial file.
class MovieWriterEngine {
public:
    virtual ~MovieWriterEngine() = default;
    virtual void appendVideoFrame(const PixelBuffer& frame) = 0;
    virtual void appendAudioSamples(const float* interleaved, std::int64_t frameCount) = 0;
    virtual void finish() = 0;
};

// Turns the mixer's 48 kHz stereo into another rate or channel count.
class SoundResampler {
public:
    virtual ~SoundResampler() = default;
    // Appends the converted frames of `frames` interleaved input frames to `out`.
    virtual void convert(const float* interleaved, std::int64_t frames, std::vector<float>& out) = 0;
};

// The module's entry points; each does what the public function or constructor of that name does.
struct MediaLibrary {
    std::unique_ptr<FrameReaderEngine> (*openFrameReader)(const std::string& path, FrameReaderOptions options,
                                                          CancelCheck isCancelled);
    std::unique_ptr<SampleReaderEngine> (*openSampleReader)(const std::string& path, SampleReaderOptions options,
                                                            CancelCheck isCancelled);
    std::unique_ptr<MovieWriterEngine> (*openMovieWriter)(const std::string& path, const MovieWriterSettings& settings);
    // From AudioMixer::kSampleRate stereo; MediaError invalidArgument when the form cannot be made.
    std::unique_ptr<SoundResampler> (*openResampler)(int sampleRate, int channelCount);
    MediaInfo (*probeMedia)(const std::string& path);
    std::vector<SampleTiming> (*readVideoSampleTimings)(const std::string& path, std::optional<MediaTimeRange> window,
                                                        int videoTrack, const std::function<bool()>& isCancelled);
    bool (*canEncode)(VideoCodec codec);
};

// Loads the module on the first call (any thread); MediaError when it cannot be loaded.
const MediaLibrary& mediaLibrary();

}  // namespace kavri::av::detail

// The module's one exported symbol (weak in the shared build: see ModuleLoader.hpp).
extern "C" KAVRI_MODULE_ENTRY_POINT const kavri::av::detail::MediaLibrary* kavriMediaLibrary();
