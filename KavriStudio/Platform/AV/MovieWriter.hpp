#pragma once

#include "Platform/Foundation/AffineTransform.hpp"
#include "Platform/AV/ColorTags.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Foundation/Date.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavri::av {

enum class MovieContainer : std::uint8_t {
    mp4,
    mov,
    m4a,  // MPEG-4 audio: AAC sound only; the picture settings are ignored
};
enum class VideoCodec : std::uint8_t {
    h264,        // libx264, 8-bit 4:2:0, High profile
    hevc,        // libx265 Main, 8-bit 4:2:0, tagged "hvc1"
    hevcMain10,  // libx265 Main10, 10-bit 4:2:0, tagged "hvc1"
    proRes422,   // prores_ks, 10-bit 4:2:2
};

struct AudioWriterSettings {
    int sampleRate = 48000;
    int channelCount = 2;
    std::int64_t bitRate = 192000;  // AAC bits per second

    friend bool operator==(const AudioWriterSettings&, const AudioWriterSettings&) = default;
};

struct MovieWriterSettings {
    MovieContainer container = MovieContainer::mp4;
    VideoCodec codec = VideoCodec::h264;
    int width = 0;
    int height = 0;
    MediaTime frameDuration = MediaTime(1, 30);  // frame i is shown at i × frameDuration
    ColorTags colorTags = ColorTags::rec709();
    std::optional<std::int64_t> bitRate;         // average bits per second (H.264, HEVC)
    std::optional<int> quality;                  // constant-rate factor, 0-51, lower is better (H.264, HEVC)
    double maxKeyFrameIntervalSeconds = 2;
    AffineTransform transform;                   // stored as the track's display matrix
    std::optional<Date> creationDate;
    std::optional<AudioWriterSettings> audio;    // AAC sound when present
    bool optimizeForNetworkUse = false;          // movie header before the samples (rewritten at finish)
    int encoderThreadCount = 0;                  // 0: as many as the encoder makes use of on this machine
};

// Writes one movie to a new file. Frames are appended in display order and get exact times from
// the frame duration; sound is appended as interleaved float samples. A writer that is destroyed
// or cancelled before finish() removes its partial file. Never replaces an existing file.
class MovieWriter {
public:
    MovieWriter(const std::string& path, const MovieWriterSettings& settings);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Any size and pixel format; converted to the encoder's format (and scaled when sizes differ).
    // An m4a writer has no picture and refuses frames.
    void appendVideoFrame(const PixelBuffer& frame);
    void appendAudioSamples(const float* interleaved, std::int64_t frameCount);
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where the pictures and the sound of a movie come from.
struct MovieSource {
    std::int64_t frameCount = 0;
    std::function<PixelBuffer(std::int64_t index)> frameAt;
    // Interleaved samples [first, first + count) at the audio settings' rate; absent means silence.
    std::function<std::vector<float>(std::int64_t first, std::int64_t count)> samplesAt;
};

// Writes a whole movie (for m4a: frameCount × frameDuration of sound), reporting progress in [0, 1] and stopping with MediaCancelled (the file
// removed) when isCancelled answers true.
void writeMovie(const std::string& path, const MovieWriterSettings& settings, const MovieSource& source,
                const std::function<void(double)>& progress = {}, const CancelCheck& isCancelled = {});

// True when this build can encode the codec (HEVC Main10 needs a 10-bit libx265).
bool canEncode(VideoCodec codec);

}  // namespace kavri::av
