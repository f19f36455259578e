#include "Platform/AV/SampleReader.hpp"

#include "Platform/AV/AudioFile.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaRemux.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

using namespace kavri::av;
using kavri::testing::RemuxOptions;
using kavri::testing::TempFolder;
using kavri::testing::tone;
using kavri::testing::toneSample;

namespace {

std::string writeTone(const TempFolder& folder, const std::string& name, AudioFileFormat format, std::int64_t frames) {
    const std::string path = folder.file(name);
    std::vector<float> samples = tone(0, frames, format.channelCount, format.sampleRate);
    AudioFileWriter(path, format).write(samples.data(), frames);
    return path;
}

double rmsError(const std::vector<float>& got, const std::vector<float>& want, std::size_t skip) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = skip; i + skip < got.size(); ++i, ++n) sum += (got[i] - want[i]) * (got[i] - want[i]);
    return std::sqrt(sum / std::max<std::size_t>(n, 1));
}

}  // namespace

TEST(SampleReader, ReadsLinearPCMSampleExactlyInAnyRange) {
    TempFolder folder;
    for (AudioFileType type : {AudioFileType::wav, AudioFileType::caf}) {
        SCOPED_TRACE(static_cast<int>(type));
        const std::string path = writeTone(folder, type == AudioFileType::wav ? "t.wav" : "t.caf",
                                           {type, AudioSampleEncoding::float32, 48000, 2}, 48000);
        struct Case { MediaTimeRange range; std::int64_t first, count; };
        for (const Case& c : {Case{MediaTimeRange::fromSeconds(0.25, 0.5), 12000, 24000},
                              Case{MediaTimeRange{MediaTime(1001, 30000), MediaTime(1001, 30000)}, 1602, 1601},
                              Case{MediaTimeRange::fromSeconds(0.9, 5.0), 43200, 4800},  // clipped to the track
                              Case{MediaTimeRange::fromSeconds(0.0, 1.0), 0, 48000}}) {
            SampleReaderOptions options;
            options.timeRange = c.range;
            options.framesPerBuffer = 1000;
            SampleReader reader(path, options);
            EXPECT_EQ(reader.startPosition(), c.first);
            EXPECT_EQ(reader.frameCount(), c.count);
            std::int64_t expected = c.first;
            std::vector<float> all;
            while (std::optional<AudioSampleBuffer> b = reader.nextBuffer()) {
                EXPECT_EQ(b->position, expected);
                EXPECT_EQ(b->time, MediaTime(expected, 48000));
                EXPECT_EQ(b->samples.size(), static_cast<std::size_t>(b->frameCount * 2));
                expected += b->frameCount;
                all.insert(all.end(), b->samples.begin(), b->samples.end());
            }
            ASSERT_EQ(expected, c.first + c.count);
            EXPECT_EQ(all, tone(c.first, c.count, 2, 48000));
        }
    }
}

TEST(SampleReader, ResamplesAndMixesToTheAskedFormat) {
    TempFolder folder;
    const std::string stereo = writeTone(folder, "stereo.wav", {AudioFileType::wav, AudioSampleEncoding::float32, 48000, 2}, 48000);
    const std::string mono = writeTone(folder, "mono.caf", {AudioFileType::caf, AudioSampleEncoding::float32, 48000, 1}, 48000);
    struct Case { const std::string& path; int rate, channels; std::int64_t frames; };
    for (const Case& c : {Case{stereo, 16000, 1, 16000}, Case{stereo, 8000, 2, 8000}, Case{mono, 48000, 2, 48000},
                          Case{stereo, 48000, 1, 48000}}) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels));
        SampleReaderOptions options;
        options.sampleRate = c.rate;
        options.channelCount = c.channels;
        SampleReader reader(c.path, options);
        std::vector<float> got = reader.readAll();
        ASSERT_EQ(got.size(), static_cast<std::size_t>(c.frames * c.channels));
        const bool sourceMono = &c.path == &mono;
        std::vector<float> want(got.size());
        for (std::int64_t i = 0; i < c.frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch) {
                // Tones are continuous, so the source tone evaluated at the new rate is the ideal result.
                const float left = toneSample(i, 0, c.rate), right = toneSample(i, 1, c.rate);
                want[static_cast<std::size_t>(i * c.channels + ch)] =
                    sourceMono ? left : c.channels == 1 ? (left + right) / 2 : (ch == 0 ? left : right);
            }
        EXPECT_LT(rmsError(got, want, 64), 2e-3);
    }
}

TEST(SampleReader, ReadsAACSoundOfAMovieWithinCodecTolerance) {
    TempFolder folder;
    const std::string path = folder.file("tone.mp4");
    MovieWriterSettings s;
    s.width = 64;
    s.height = 48;
    s.frameDuration = MediaTime(1, 25);
    s.audio = AudioWriterSettings{48000, 2, 256000};
    kavri::testing::writeIndexMovie(path, s, 25);

    SampleReaderOptions options;
    options.timeRange = MediaTimeRange::fromSeconds(0.5, 0.25);
    SampleReader reader(path, options);
    EXPECT_EQ(reader.track().codec, "mp4a");
    std::vector<float> got = reader.readAll();
    ASSERT_EQ(got.size(), 12000u * 2);
    EXPECT_LT(rmsError(got, tone(24000, 12000, 2, 48000), 0), 0.01);

    SampleReaderOptions whole;
    whole.sampleRate = 16000;
    whole.channelCount = 1;
    SampleReader all(path, whole);
    EXPECT_EQ(static_cast<std::int64_t>(all.readAll().size()), all.frameCount());
}

TEST(SampleReader, ReadsSoundOnlyAACFiles) {
    TempFolder folder;
    const std::string path = folder.file("tone.m4a");
    MovieWriterSettings s;
    s.container = MovieContainer::m4a;
    s.frameDuration = MediaTime(1, 10);
    s.audio = AudioWriterSettings{48000, 2, 256000};
    kavri::testing::writeIndexMovie(path, s, 10);  // one second of tone, no picture
    MediaInfo info = probeMedia(path);
    EXPECT_TRUE(info.videoTracks.empty());
    ASSERT_TRUE(info.hasSound());
    EXPECT_EQ(info.audioTracks[0].timeRange.duration, MediaTime(1, 1));

    SampleReader reader(path);
    std::vector<float> got = reader.readAll();
    ASSERT_EQ(got.size(), 48000u * 2);
    EXPECT_LT(rmsError(got, tone(0, 48000, 2, 48000), 4096), 0.01);  // the codec settles within a frame or two

    MovieWriterSettings silent = s;
    silent.audio.reset();
    EXPECT_THROW(MovieWriter(folder.file("none.m4a"), silent), MediaError);
    MovieWriter writer(folder.file("frames.m4a"), s);
    EXPECT_THROW(writer.appendVideoFrame(kavri::testing::indexFrame(0, 64, 48)), MediaError);
}

TEST(SampleReader, StopsWhenCancelledAndRefusesSilentMovies) {
    TempFolder folder;
    const std::string path = writeTone(folder, "t.wav", {AudioFileType::wav, AudioSampleEncoding::int16, 48000, 2}, 48000);
    int asked = 0;
    SampleReader reader(path, {}, [&] { return ++asked > 3; });
    EXPECT_THROW(reader.readAll(), MediaCancelled);

    const std::string movie = folder.file("silent.mp4");
    MovieWriterSettings s;
    s.width = 64;
    s.height = 48;
    kavri::testing::writeIndexMovie(movie, s, 3);
    try {
        SampleReader none(movie);
        FAIL();
    } catch (const MediaError& e) {
        EXPECT_EQ(e.kind(), MediaErrorKind::noAudioTrack);
        EXPECT_STREQ(e.what(), "오디오 트랙이 없습니다.");
    }
}

// A WAV file whose header claims some 604 million samples a second (a damaged or hostile file): no
// recording has such a rate, and resampling from it would take gigabytes for its filter alone, so
// the sound is refused as damaged, in Korean, before anything is made for it.
TEST(SampleReader, RefusesASoundWhoseSampleRateNoRecordingHas) {
    TempFolder folder;
    const std::string path = writeTone(folder, "t.wav", {AudioFileType::wav, AudioSampleEncoding::int16, 48000, 2}, 4800);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        const std::string head(std::istreambuf_iterator<char>(f), {});
        const std::size_t format = head.find("fmt ");
        ASSERT_NE(format, std::string::npos);
        const std::uint32_t rate = 604023876u, bytesPerSecond = rate * 4u;
        f.clear();
        f.seekp(std::streamoff(format + 12));  // the chunk's id and size, the encoding and the channels
        for (const std::uint32_t v : {rate, bytesPerSecond})
            for (int b = 0; b < 4; ++b) f.put(char((v >> (8 * b)) & 0xff));
    }
    try {
        SampleReader(path).readAll();
        FAIL() << "the sound was read";
    } catch (const MediaError& e) {
        EXPECT_EQ(e.kind(), MediaErrorKind::damaged);
        EXPECT_STREQ(e.what(), "미디어 파일이 손상되었습니다.");
    }
}

namespace {

// A tone with a picture, as the movie writer makes it: a second unless asked otherwise.
std::string writeToneMovie(const TempFolder& folder, const std::string& name, std::int64_t frames = 25,
                           std::int64_t bitRate = 256000) {
    const std::string path = folder.file(name);
    MovieWriterSettings s;
    s.width = 64;
    s.height = 48;
    s.frameDuration = MediaTime(1, 25);
    s.audio = AudioWriterSettings{48000, 2, bitRate};
    kavri::testing::writeIndexMovie(path, s, frames);
    return path;
}

// How many samples `part` sits after `whole`'s start, searched near `expected`, with the error there.
std::pair<std::int64_t, double> bestOffset(const std::vector<float>& whole, const std::vector<float>& part, std::int64_t expected) {
    std::pair<std::int64_t, double> best{0, 1e9};
    for (std::int64_t offset = expected - 200; offset <= expected + 200; ++offset) {
        double sum = 0;
        for (std::size_t i = 0; i < 2000; ++i) {
            const double d = part[2 * i] - whole[static_cast<std::size_t>(2 * (offset + static_cast<std::int64_t>(i)))];
            sum += d * d;
        }
        if (sum < best.second) best = {offset, sum};
    }
    best.second = std::sqrt(best.second / 2000);
    return best;
}

}  // namespace

TEST(SampleReader, ReadsTheWholeSoundOfAnMPEGTS) {
    // TS packets carry several sound frames; the track lasts until its last sample, so the read
    // holds the movie's sound after the codec's priming frame (which TS keeps) to its very end.
    // How many sound frames share the last packet depends on the length and the bit rate.
    TempFolder folder;
    for (std::int64_t frames : {25, 50, 100}) {
        SCOPED_TRACE(frames);
        const std::string mp4 = writeToneMovie(folder, "tone" + std::to_string(frames) + ".mp4", frames, 192000);
        const std::string ts = folder.file("tone" + std::to_string(frames) + ".ts");
        kavri::testing::remuxMovie(mp4, ts, RemuxOptions::into("mpegts").shiftedBy(MediaTime(7, 5)));
        const std::vector<float> movie = SampleReader(mp4).readAll();
        SampleReader reader(ts);
        EXPECT_EQ(reader.timeRange(), probeMedia(ts).audioTracks[0].timeRange);
        const std::vector<float> stream = reader.readAll();
        ASSERT_EQ(static_cast<std::int64_t>(stream.size()), reader.frameCount() * 2);
        constexpr std::size_t kPriming = 1024;
        ASSERT_GE(stream.size(), movie.size() + 2 * kPriming);
        EXPECT_LT(stream.size(), movie.size() + 2 * (kPriming + 1024));  // at most one frame's padding more
        double worst = 0;
        for (std::size_t i = 0; i < movie.size(); ++i) worst = std::max(worst, std::abs(double(stream[i + 2 * kPriming]) - movie[i]));
        EXPECT_LT(worst, 1e-6);
    }
}

TEST(SampleReader, PlacesOpusInMatroskaSampleExactlyInAnyRange) {
    // Matroska counts milliseconds and Opus frames start off that grid: a read after a seek must
    // still put each sample where the read from the start puts it.
    TempFolder folder;
    const std::string mkv = folder.file("opus.mkv");
    kavri::testing::remuxMovie(writeToneMovie(folder, "tone.mp4"), mkv, RemuxOptions::into("matroska").withOpusSound());
    SampleReader all(mkv);
    EXPECT_LT(all.timeRange().start, MediaTime::zero());  // the codec's delay comes before zero
    const std::vector<float> whole = all.readAll();
    for (double start : {0.25, 0.5013, 0.7}) {
        SCOPED_TRACE(start);
        SampleReaderOptions options;
        options.timeRange = MediaTimeRange::fromSeconds(start, 0.2);
        SampleReader part(mkv, options);
        const std::vector<float> got = part.readAll();
        ASSERT_EQ(got.size(), 9600u * 2);
        const auto [offset, error] = bestOffset(whole, got, part.startPosition() - all.startPosition());
        EXPECT_EQ(offset, part.startPosition() - all.startPosition());
        EXPECT_LT(error, 2e-3);  // the decoder settles within the read's preroll
    }
}

TEST(SampleReader, ReadsPastDamagedPacketsAndFarGapsWithinWhatWasAsked) {
    TempFolder folder;
    const std::string mp4 = writeToneMovie(folder, "tone.mp4");
    const std::vector<float> clean = SampleReader(mp4).readAll();

    // A damaged packet decodes as a short stretch of silence or noise; the rest is the tone.
    const std::string damaged = folder.file("damaged.mp4");
    kavri::testing::remuxMovie(mp4, damaged, RemuxOptions::into("mp4").damagingAudioPacket(20));
    SampleReader reader(damaged);
    const std::vector<float> got = reader.readAll();
    ASSERT_EQ(got.size(), clean.size());
    EXPECT_LT(rmsError(std::vector<float>(got.end() - 9600, got.end()), std::vector<float>(clean.end() - 9600, clean.end()), 0), 1e-3);

    // The first packet damaged and the rest twelve hours on: a short read is silence, made only as
    // far as the read reaches (all twelve hours would take 17 GB).
    const std::string far = folder.file("far.mp4");
    kavri::testing::remuxMovie(mp4, far, RemuxOptions::into("mp4").retimingSound([](double t) { return t > 0 ? t + 43200 : t; }).damagingAudioPacket(0));
    SampleReaderOptions options;
    options.timeRange = MediaTimeRange::fromSeconds(0, 1);
    const std::vector<float> silence = SampleReader(far, options).readAll();
    ASSERT_EQ(silence.size(), 48000u * 2);
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float v) { return v == 0.0f; }));
    options.timeRange = MediaTimeRange::fromSeconds(43200.5, 0.25);
    const std::vector<float> late = SampleReader(far, options).readAll();
    ASSERT_EQ(late.size(), 12000u * 2);
    EXPECT_GT(*std::max_element(late.begin(), late.end()), 0.4f);
}
