#include "Platform/AV/MovieWriter.hpp"

#include "support/MediaFixtures.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <regex>
#include <thread>

using namespace kavri::av;

namespace {

// The encoder's thread setting as x264 and x265 record it in the stream's own settings text.
int recordedThreads(const std::string& path, const std::string& name) {
    const std::string bytes = kavri::testing::readFileText(path);
    std::smatch m;
    if (!std::regex_search(bytes, m, std::regex("[ :]" + name + "=([0-9]+)"))) return -1;
    return std::stoi(m[1]);
}

}  // namespace

TEST(MovieWriter, EncodesOnAsManyThreadsAsTheEncoderUses) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    kavri::testing::TempFolder folder;
    struct Case { VideoCodec codec; const char* setting; };
    int n = 0;
    for (const Case& c : {Case{VideoCodec::h264, "threads"}, Case{VideoCodec::hevc, "frame-threads"}}) {
        for (int threads : {0, 1}) {
            SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(threads));
            MovieWriterSettings s;
            s.codec = c.codec;
            s.width = 640;  // encoders use no more threads than a picture has rows of blocks
            s.height = 480;
            s.encoderThreadCount = threads;
            const std::string path = folder.file("m" + std::to_string(n++) + ".mp4");
            kavri::testing::writeIndexMovie(path, s, 4);
            const int recorded = recordedThreads(path, c.setting);
            if (threads == 1) { EXPECT_EQ(recorded, 1); }
            else EXPECT_GT(recorded, 1);
        }
    }
    MovieWriterSettings bad;
    bad.width = 64;
    bad.height = 48;
    bad.encoderThreadCount = -1;
    EXPECT_THROW(MovieWriter(folder.file("bad.mp4"), bad), MediaError);
}

namespace {

// A picture of coloured noise over a gradient that moves with the index, so that every frame
// differs from the one before and after it.
PixelBuffer noisyFrame(std::int64_t index, int width, int height) {
    PixelBuffer b(width, height, PixelFormat::bgra8, ColorTags::rec709());
    std::uint32_t state = static_cast<std::uint32_t>(index) * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.row(0, y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[4 * x] = static_cast<std::uint8_t>((x * 3 + index * 7) & 0xFF);
            row[4 * x + 1] = static_cast<std::uint8_t>((y * 2 + (state >> 28)) & 0xFF);
            row[4 * x + 2] = static_cast<std::uint8_t>(state >> 24);
            row[4 * x + 3] = 255;
        }
    }
    return b;
}

enum class Pace { soundAfterEachFrame, soundBeforeEachFrame, allFramesThenSound };

// Frames and sound appended as an export does (each frame, then the sound up to its end), with
// each frame's sound ahead of it, or with every frame before any sound.
void writePaced(const std::string& path, const MovieWriterSettings& s, std::int64_t frames, Pace pace) {
    MovieWriter writer(path, s);
    const int rate = s.audio->sampleRate, channels = s.audio->channelCount;
    std::int64_t soundDone = 0;
    auto soundUpTo = [&](std::int64_t end) {
        const std::vector<float> samples = kavri::testing::tone(soundDone, end - soundDone, channels, rate);
        writer.appendAudioSamples(samples.data(), end - soundDone);
        soundDone = end;
    };
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::int64_t frameEnd = *(s.frameDuration * (i + 1)).samplePosition(rate);
        if (pace == Pace::soundBeforeEachFrame) soundUpTo(frameEnd);
        writer.appendVideoFrame(noisyFrame(i, s.width, s.height));
        if (pace == Pace::soundAfterEachFrame) soundUpTo(frameEnd);
    }
    soundUpTo(*(s.frameDuration * frames).samplePosition(rate));
    writer.finish();
}

}  // namespace

// Pictures are encoded on a thread of their own while the caller goes on; however the caller
// paces frames and sound, and whatever the memory the encoder is given held before, the file holds
// the same bytes (so no picture is changed or lost while the encoder still reads it, packets
// interleave by time alone, and nothing the encoder has not written steers its choices).
TEST(MovieWriter, WritesTheSameFileHoweverTheCallerPacesFramesAndSound) {
    kavri::testing::TempFolder folder;
    struct Case { VideoCodec codec; MovieContainer container; bool fastStart; };
    struct Run { Pace pace; int heapFill; };  // the byte fresh heap memory holds, 0 for as it comes
    int n = 0;
    for (const Case& c : {Case{VideoCodec::h264, MovieContainer::mp4, true}, Case{VideoCodec::proRes422, MovieContainer::mov, false}}) {
        SCOPED_TRACE(c.codec == VideoCodec::h264 ? "H.264" : "ProRes 422");
        MovieWriterSettings s;
        s.codec = c.codec;
        s.container = c.container;
        s.optimizeForNetworkUse = c.fastStart;
        s.width = 318;  // not a whole number of macroblocks or vector lanes
        s.height = 180;
        s.bitRate = 4'000'000;
        s.audio = AudioWriterSettings{};
        std::vector<std::string> files;
        for (const Run& run : {Run{Pace::soundAfterEachFrame, 0}, Run{Pace::soundBeforeEachFrame, 0}, Run{Pace::allFramesThenSound, 0},
                               Run{Pace::soundAfterEachFrame, 0x5A}, Run{Pace::soundAfterEachFrame, 0xA5}}) {
            files.push_back(folder.file("paced" + std::to_string(n++) + (c.container == MovieContainer::mov ? ".mov" : ".mp4")));
            mallopt(M_PERTURB, run.heapFill);
            writePaced(files.back(), s, 45, run.pace);
            mallopt(M_PERTURB, 0);
        }
        const std::string first = kavri::testing::readFileText(files[0]);
        EXPECT_GT(first.size(), 10'000u);
        for (std::size_t i = 1; i < files.size(); ++i) EXPECT_TRUE(kavri::testing::readFileText(files[i]) == first) << files[i];
    }
}
