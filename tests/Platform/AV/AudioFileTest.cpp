/*
 * Checks audio files by round trips: known samples go through AudioFileWriter into a temporary
 * folder, and AudioFileReader must give back the same format, frame count and sample values. The
 * helper stored works out what an integer encoding leaves of a float, so the comparisons can be
 * exact instead of within a tolerance. Other tests take a file the writer made, then cut it,
 * rebuild it as RF64 or insert a chunk with a huge length, and look at what the reader makes of
 * the bytes. A writer has to be closed or destroyed before its file is read or changed, which is
 * why writers sit in inner blocks or are temporaries.
 */
#include "Platform/AV/AudioFile.hpp"

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

using namespace kavri::av;
using kavri::testing::TempFolder;
using kavri::testing::tone;

namespace {

// The value a sample takes after storing in the encoding (what a reader must give back exactly).
float stored(float x, AudioSampleEncoding e) {
    // Zero marks float32, which is stored unchanged; the integer encodings scale by 2 to the power
    // of their bits less one.
    const double scale = e == AudioSampleEncoding::int16 ? 32768.0 : e == AudioSampleEncoding::int24 ? 8388608.0
                       : e == AudioSampleEncoding::int32 ? 2147483648.0 : 0.0;
    if (scale == 0) return x;
    // The positive side ends one step short of full scale. In int16, 1.0 becomes 32768, is clamped
    // to 32767 and reads back as 32767/32768, while -1.0 becomes -32768 and comes back exactly.
    // The work is done in double because a float cannot hold 2147483647.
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
        // The trace takes n before the file name below increments it, so a failure shows the
        // number that is in the file's name.
        SCOPED_TRACE(n);
        const std::string path = folder.file("tone" + std::to_string(n++) + (c.type == AudioFileType::wav ? ".wav" : ".caf"));
        const std::int64_t frames = 12345;  // odd, and more than one pass of the reader
        std::vector<float> samples = tone(0, frames, c.channels, c.rate);
        samples[0] = 1.0f;  // full scale clips to the largest integer
        samples[1] = -1.0f;
        const AudioFileFormat format{c.type, c.encoding, c.rate, c.channels};
        {
            // The block destroys the writer before the reader opens the path. Nothing calls close
            // here, so this also covers a file finished by the destructor alone.
            AudioFileWriter writer(path, format);
            writer.write(samples.data(), 1000);
            // Counts are in frames but the pointer moves in samples: after 1000 stereo frames the
            // next write starts 2000 floats in.
            writer.write(samples.data() + 1000 * c.channels, frames - 1000);
            EXPECT_EQ(writer.framesWritten(), frames);
        }
        AudioFileReader reader(path);
        EXPECT_EQ(reader.format(), format);
        ASSERT_EQ(reader.frameCount(), frames);
        std::vector<float> back(samples.size());
        // Asks for ten frames more than there are. The reader must stop at 12345, since back has
        // no room for the extra ones.
        ASSERT_EQ(reader.read(back.data(), frames + 10), frames);
        for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(back[i], stored(samples[i], c.encoding)) << i;
        // At the end of the file a read returns 0 and does not throw.
        EXPECT_EQ(reader.read(back.data(), 1), 0);

        reader.seek(frames - 3);
        std::vector<float> tail(static_cast<std::size_t>(10 * c.channels));
        ASSERT_EQ(reader.read(tail.data(), 10), 3);
        // The last sample of the third frame read, index 5 in stereo and 2 in mono, must be the
        // last sample of the file. A seek that is off by one frame would show here.
        EXPECT_EQ(tail[static_cast<std::size_t>(3 * c.channels - 1)], stored(samples.back(), c.encoding));
        EXPECT_THROW(reader.seek(frames + 1), MediaError);
    }
}

// Files of many megabytes, which the writer hands to the disk step by step while they grow, in
// runs of uneven length: every sample and the header written at the end read back as written.
TEST(AudioFile, LongFilesWrittenInUnevenRunsReadBackWhole) {
    struct Case { AudioFileType type; AudioSampleEncoding encoding; };
    TempFolder folder;
    int n = 0;
    for (const Case& c : {Case{AudioFileType::caf, AudioSampleEncoding::float32}, Case{AudioFileType::wav, AudioSampleEncoding::float32},
                          Case{AudioFileType::wav, AudioSampleEncoding::int24}}) {
        SCOPED_TRACE(n);
        const std::string path = folder.file("long" + std::to_string(n++) + (c.type == AudioFileType::wav ? ".wav" : ".caf"));
        const std::int64_t frames = 1'700'003;  // 13.6 MB of stereo floats
        std::vector<float> samples(static_cast<std::size_t>(2 * frames));
        // The values run from -2046/2048 to 2046/2048, so nothing clips, and they are multiples of
        // 1/2048, which both float and int24 hold exactly. The odd period of 4093 samples makes
        // the pattern change channels each time it repeats.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(static_cast<int>(i % 4093) - 2046) / 2048;
        const AudioFileFormat format{c.type, c.encoding, 48000, 2};
        {
            AudioFileWriter writer(path, format);
            // Run lengths go 1, 10, 73, 514, 3601 and so on, wrapping below 700001. Since run can
            // become 0, one is added when taking, so that the loop always moves on: the first
            // writes are 2, 11, 74 and 515 frames.
            for (std::int64_t done = 0, run = 1; done < frames; run = (run * 7 + 3) % 700'001) {
                const std::int64_t take = std::min(run + 1, frames - done);
                writer.write(samples.data() + 2 * done, take);
                done += take;
            }
            writer.close();
        }
        const auto bytes = static_cast<std::uintmax_t>(frames) * 2 * (c.encoding == AudioSampleEncoding::int24 ? 3 : 4);
        // The sample data takes 13600024 bytes as float and 10200018 as int24. Both are even, so
        // the WAV files need no padding byte after the data.
        EXPECT_EQ(std::filesystem::file_size(path), bytes + (c.type == AudioFileType::wav ? 44 : 68));
        AudioFileReader reader(path);
        EXPECT_EQ(reader.format(), format);
        ASSERT_EQ(reader.frameCount(), frames);
        std::vector<float> back(samples.size());
        ASSERT_EQ(reader.read(back.data(), frames), frames);
        for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(back[i], stored(samples[i], c.encoding)) << i;
    }
}

TEST(AudioFile, ReadsTheWholeFramesOfACutFileAndRefusesOthers) {
    TempFolder folder;
    const std::string path = folder.file("long.wav");
    std::vector<float> samples = tone(0, 1000, 2, 48000);
    // The temporary writer is destroyed at the end of this statement, so the file is finished
    // before it is cut.
    AudioFileWriter(path, {AudioFileType::wav, AudioSampleEncoding::int16, 48000, 2}).write(samples.data(), 1000);
    // The header still announces 1000 frames. The reader has to go by the bytes present: 2403
    // bytes of data at 4 bytes a frame make 600 whole frames, and the 3 left over are dropped.
    std::filesystem::resize_file(path, 44 + 4 * 600 + 3);  // 600 frames and part of one
    AudioFileReader cut(path);
    EXPECT_EQ(cut.frameCount(), 600);

    const std::string caf = folder.file("long.caf");
    AudioFileWriter(caf, {}).write(samples.data(), 1000);
    // A CAF starts with an 8-byte file header and the 12-byte header of the description chunk,
    // whose 32-byte body fills bytes 20 to 51.
    std::filesystem::resize_file(caf, 30);  // inside the format description
    EXPECT_THROW(AudioFileReader{caf}, MediaError);

    const std::string text = folder.file("notes.wav");
    std::ofstream(text) << "not a sound";
    // Caught by hand because the kind of error matters too: the name ends in .wav, but the content
    // decides that the format is unsupported.
    try {
        AudioFileReader r(text);
        FAIL();
    } catch (const MediaError& e) {
        EXPECT_EQ(e.kind(), MediaErrorKind::unsupportedFormat);
    }
    EXPECT_THROW(AudioFileReader(folder.file("missing.caf")), MediaError);
    EXPECT_THROW(AudioFileWriter(path, AudioFileFormat{}), MediaError);  // never over an existing file
}

namespace {

std::string bytesOf(const std::string& path) { return kavri::testing::readFileText(path); }

// Replaces what the file held. The stream is a temporary, so the bytes are flushed and the file
// closed when this returns.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the low `bytes` bytes of v, lowest first, as WAV stores numbers: le(0x63F, 4) gives 3F 06
// 00 00. At most 8 bytes may be asked for, as the shift must stay below 64.
std::string le(std::uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
}

}  // namespace

TEST(AudioFile, ReadsRF64AndWritesTheSpeakersOfMultichannelWAV) {
    TempFolder folder;
    struct Case { int channels; std::uint32_t mask; };
    // A mask of 0 stands for a header without one. The other masks have one bit set for each
    // channel: six in 0x3F, eight in 0x63F.
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{6, 0x3F}, Case{8, 0x63F}}) {
        SCOPED_TRACE(c.channels);
        const std::string path = folder.file("tone" + std::to_string(c.channels) + ".wav");
        const std::vector<float> samples = tone(0, 1000, c.channels, 48000);
        AudioFileWriter(path, {AudioFileType::wav, AudioSampleEncoding::int24, 48000, c.channels}).write(samples.data(), 1000);
        const std::string bytes = bytesOf(path);
        // The format tag follows the 12-byte RIFF header and the 8-byte chunk header. The casts to
        // unsigned keep a byte such as 0xFE from extending its sign into the high byte.
        const std::uint16_t tag = static_cast<std::uint8_t>(bytes[20]) | static_cast<std::uint8_t>(bytes[21]) << 8;
        if (c.mask == 0) {
            EXPECT_EQ(tag, 1);  // plain PCM header: mono and stereo need no speakers named
        } else {
            EXPECT_EQ(tag, 0xFFFE);
            // In the extensible format the speaker mask comes 20 bytes into the chunk's body,
            // which starts at byte 20.
            EXPECT_EQ(bytes.substr(40, 4), le(c.mask, 4));
        }
        AudioFileReader reader(path);
        EXPECT_EQ(reader.format().channelCount, c.channels);
        ASSERT_EQ(reader.frameCount(), 1000);
        EXPECT_EQ(kavri::av::probeMedia(path).audioTracks.at(0).channelCount, c.channels);

        // The same samples as RF64: a ds64 chunk gives the sizes, the 32-bit ones say "see ds64".
        const std::size_t fmtEnd = bytes.find("data");
        const std::string data = bytes.substr(fmtEnd + 8);
        // The ds64 chunk adds 36 bytes, 8 of header and 28 of body: RIFF size, data size, frame
        // count and an empty table. For stereo the source file has 6044 bytes, so the RIFF size
        // becomes 6044 - 8 + 36 = 6072. The chunks between WAVE and data are copied unchanged.
        const std::string rf64 = "RF64" + le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + le(28, 4) + le(bytes.size() - 8 + 36, 8)
            + le(data.size(), 8) + le(1000, 8) + le(0, 4) + bytes.substr(12, fmtEnd - 12) + "data" + le(0xFFFFFFFF, 4) + data;
        const std::string rf64Path = folder.file("tone" + std::to_string(c.channels) + ".rf64.wav");
        writeBytes(rf64Path, rf64);
        AudioFileReader wide(rf64Path);
        EXPECT_EQ(wide.format(), reader.format());
        ASSERT_EQ(wide.frameCount(), 1000);
        std::vector<float> a(static_cast<std::size_t>(1000 * c.channels)), b(a.size());
        reader.read(a.data(), 1000);
        wide.read(b.data(), 1000);
        EXPECT_EQ(a, b);
    }
}

TEST(AudioFile, RefusesChunkLengthsThatOverflowTheFile) {
    // A chunk claiming nearly 2^63 bytes: the reader's offsets must not wrap around.
    TempFolder folder;
    const std::string caf = folder.file("tone.caf");
    const std::vector<float> samples = tone(0, 100, 2, 48000);
    AudioFileWriter(caf, {}).write(samples.data(), 100);
    std::string bytes = bytesOf(caf);
    const std::size_t data = bytes.find("data");
    // The first two lengths overflow a signed 64-bit offset once the chunk's position is added;
    // the third is -16 when read as signed.
    for (std::uint64_t length : {0x7FFFFFFFFFFFFFF0ull, 0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFF0ull}) {
        SCOPED_TRACE(length);
        std::string be;
        // CAF numbers are big-endian, so the highest byte goes first and le cannot be used.
        for (int i = 7; i >= 0; --i) be.push_back(static_cast<char>((length >> (8 * i)) & 0xff));
        // The false chunk goes in front of the data chunk, so the reader has to step over it to
        // reach the samples. bytes itself stays as written, so each length is tried on the same
        // good file.
        const std::string patched = bytes.substr(0, data) + "free" + be + bytes.substr(data);
        writeBytes(caf, patched);
        EXPECT_THROW(AudioFileReader{caf}, MediaError);
        std::filesystem::remove(caf);
    }
}
