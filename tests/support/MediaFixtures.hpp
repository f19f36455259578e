#pragma once
// Small movies and tones made in code for the media tests and benchmarks.

#include "Platform/AV/Composition.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "Platform/AV/PixelBuffer.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace kavri::testing {

// A folder under the system temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("kavri-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A picture whose index shows as 16 bits of black and white blocks (8 across, 2 down), on any
// size; the blocks survive compression, so the index can be read back after decoding.
inline av::PixelBuffer indexFrame(std::int64_t index, int width, int height) {
    av::PixelBuffer b(width, height, av::PixelFormat::bgra8, av::ColorTags::rec709());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.row(0, y);
        for (int x = 0; x < width; ++x) {
            const int bit = (y * 2 / height) * 8 + x * 8 / width;
            const std::uint8_t v = ((index >> bit) & 1) ? 235 : 20;
            row[4 * x + 0] = v;
            row[4 * x + 1] = v;
            row[4 * x + 2] = v;
            row[4 * x + 3] = 255;
        }
    }
    return b;
}

// Reads the block pattern of indexFrame from a BGRA picture (the centre of each block).
inline std::int64_t readIndex(const av::PixelBuffer& b) {
    std::int64_t index = 0;
    const int bw = b.width() / 8, bh = b.height() / 2;
    for (int bit = 0; bit < 16; ++bit) {
        const int cx = (bit % 8) * bw + bw / 2, cy = (bit / 8) * bh + bh / 2;
        int sum = 0, n = 0;
        for (int y = cy - bh / 4; y <= cy + bh / 4; ++y)
            for (int x = cx - bw / 4; x <= cx + bw / 4; ++x, ++n) sum += b.row(0, y)[4 * x + 1];
        if (sum / n > 128) index |= std::int64_t(1) << bit;
    }
    return index;
}

// A quarter turn counter-clockwise: how a camera held upright on its side stores the picture.
inline av::PixelBuffer turnedCounterClockwise(const av::PixelBuffer& in) {
    av::PixelBuffer out(in.height(), in.width(), in.format(), in.colorTags);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            const std::uint8_t* s = in.row(0, y) + 4 * x;
            std::uint8_t* d = out.row(0, in.width() - 1 - x) + 4 * y;
            for (int c = 0; c < 4; ++c) d[c] = s[c];
        }
    return out;
}

// Interleaved tone: channel c is a sine of 440·(c+1) Hz at amplitude 0.5.
inline float toneSample(std::int64_t i, int channel, int rate) {
    constexpr double kPi = 3.14159265358979323846;
    return static_cast<float>(0.5 * std::sin(2 * kPi * 440.0 * (channel + 1) * static_cast<double>(i) / rate));
}

inline std::vector<float> tone(std::int64_t first, std::int64_t count, int channels, int rate) {
    std::vector<float> s(static_cast<std::size_t>(count * channels));
    for (std::int64_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c) s[static_cast<std::size_t>(i * channels + c)] = toneSample(first + i, c, rate);
    return s;
}

// A tone's frequency from its rising zero crossings over the middle three fifths of the signal.
inline double dominantFrequency(const std::vector<float>& x, double sampleRate) {
    const std::size_t from = x.size() / 5;
    const std::size_t to = x.size() - x.size() / 5;
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from; i + 1 < to; ++i) {
        if (x[i] < 0 && x[i + 1] >= 0) {
            const double t = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return (crossings - 1) / ((last - first) / sampleRate);
}

// A short index movie with an optional tone.
inline void writeIndexMovie(const std::string& path, av::MovieWriterSettings settings, std::int64_t frames,
                            bool turned = false) {
    av::MovieSource source;
    source.frameCount = frames;
    const int w = turned ? settings.height : settings.width;
    const int h = turned ? settings.width : settings.height;
    source.frameAt = [=](std::int64_t i) { return turned ? turnedCounterClockwise(indexFrame(i, w, h)) : indexFrame(i, w, h); };
    if (settings.audio) {
        const int ch = settings.audio->channelCount, rate = settings.audio->sampleRate;
        source.samplesAt = [=](std::int64_t first, std::int64_t count) { return tone(first, count, ch, rate); };
    }
    av::writeMovie(path, settings, source);
}

// The n-th track of a type of a media file as a composition reads it, its range probed; throws
// MediaError when the file has no such track.
inline av::SourceTrack sourceTrack(const std::string& path, av::MediaType type, int index = 0) {
    const av::MediaInfo info = av::probeMedia(path);
    av::SourceTrack s{path, type, index, {}};
    const bool video = type == av::MediaType::video;
    const std::size_t count = video ? info.videoTracks.size() : info.audioTracks.size();
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        throw av::MediaError(video ? av::MediaErrorKind::noVideoTrack : av::MediaErrorKind::noAudioTrack, path);
    s.timeRange = video ? info.videoTracks[static_cast<std::size_t>(index)].timeRange
                        : info.audioTracks[static_cast<std::size_t>(index)].timeRange;
    return s;
}

}  // namespace kavri::testing
