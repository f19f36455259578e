#include "Platform/AV/AudioFile.hpp"

#include "Platform/AV/MediaError.hpp"
#include "support/MediaFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace kavri::av;
using kavri::testing::TempFolder;
using kavri::testing::tone;

namespace {

// The value a sample takes after storing in the encoding (what a reader must give back exactly).
float stored(float x, AudioSampleEncoding e) {
    const double scale = e == AudioSampleEncoding::int16 ? 32768.0 : e == AudioSampleEncoding::int24 ? 8388608.0
                       : e == AudioSampleEncoding::int32 ? 2147483648.0 : 0.0;
    if (scale == 0) return x;
    const double q = std::clamp(std::nearbyint(static_cast<double>(x) * scale), -scale, scale - 1);
    return static_cast<float>(q / scale);
}

}  // namespace

TEST(AudioFile, WritesAndReadsEveryLayoutExactly) {
    struct Case { AudioFileType type; AudioSampleEncoding encoding; int rate; int channels; };
    TempFolder folder;
    int n = 0;
    for (const Case& c : {Case{AudioFileType::caf, AudioSampleEncoding::float32, 48000, 2},
                          Case{AudioFileType::caf, AudioSampleEncoding::int16, 44100, 1},
                          Case{AudioFileType::wav, AudioSampleEncoding::int16, 48000, 2},
                          Case{AudioFileType::wav, AudioSampleEncoding::int24, 16000, 1},
                          Case{AudioFileType::wav, AudioSampleEncoding::int32, 8000, 2},
                          Case{AudioFileType::wav, AudioSampleEncoding::float32, 48000, 2}}) {
        SCOPED_TRACE(n);
        const std::string path = folder.file("tone" + std::to_string(n++) + (c.type == AudioFileType::wav ? ".wav" : ".caf"));
        const std::int64_t frames = 12345;  // odd, and more than one pass of the reader
        std::vector<float> samples = tone(0, frames, c.channels, c.rate);
        samples[0] = 1.0f;  // full scale clips to the largest integer
        samples[1] = -1.0f;
        const AudioFileFormat format{c.type, c.encoding, c.rate, c.channels};
        {
            AudioFileWriter writer(path, format);
            writer.write(samples.data(), 1000);
            writer.write(samples.data() + 1000 * c.channels, frames - 1000);
            EXPECT_EQ(writer.framesWritten(), frames);
        }
        AudioFileReader reader(path);
        EXPECT_EQ(reader.format(), format);
        ASSERT_EQ(reader.frameCount(), frames);
        std::vector<float> back(samples.size());
        ASSERT_EQ(reader.read(back.data(), frames + 10), frames);
        for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(back[i], stored(samples[i], c.encoding)) << i;
        EXPECT_EQ(reader.read(back.data(), 1), 0);

        reader.seek(frames - 3);
        std::vector<std::vector<float>> tail = reader.readChannels(10);
        ASSERT_EQ(tail.size(), static_cast<std::size_t>(c.channels));
        ASSERT_EQ(tail[0].size(), 3u);
        EXPECT_EQ(tail[c.channels - 1][2], stored(samples.back(), c.encoding));
        EXPECT_THROW(reader.seek(frames + 1), MediaError);
    }
}

TEST(AudioFile, ReadsTheWholeFramesOfACutFileAndRefusesOthers) {
    TempFolder folder;
    const std::string path = folder.file("long.wav");
    std::vector<float> samples = tone(0, 1000, 2, 48000);
    AudioFileWriter(path, {AudioFileType::wav, AudioSampleEncoding::int16, 48000, 2}).write(samples.data(), 1000);
    std::filesystem::resize_file(path, 44 + 4 * 600 + 3);  // 600 frames and part of one
    AudioFileReader cut(path);
    EXPECT_EQ(cut.frameCount(), 600);

    const std::string caf = folder.file("long.caf");
    AudioFileWriter(caf, {}).write(samples.data(), 1000);
    std::filesystem::resize_file(caf, 30);  // inside the format description
    EXPECT_THROW(AudioFileReader{caf}, MediaError);

    const std::string text = folder.file("notes.wav");
    std::ofstream(text) << "not a sound";
    try {
        AudioFileReader r(text);
        FAIL();
    } catch (const MediaError& e) {
        EXPECT_EQ(e.kind(), MediaErrorKind::unsupportedFormat);
    }
    EXPECT_THROW(AudioFileReader(folder.file("missing.caf")), MediaError);
    EXPECT_THROW(AudioFileWriter(path, AudioFileFormat{}), MediaError);  // never over an existing file
}
