#include "Platform/AV/FrameReader.hpp"

#include "support/MediaFixtures.hpp"
#include "support/MediaRemux.hpp"
#include "support/ProgramOutput.hpp"
#include "support/QuarterTurns.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

using namespace kavri::av;
using kavri::AffineTransform;
using kavri::testing::RemuxOptions;
using kavri::testing::readIndex;
using kavri::testing::TempFolder;
using kavri::testing::writeIndexMovie;

namespace {

const MediaTime kFrame(1001, 30000);
constexpr int kFrames = 45;

MovieWriterSettings indexMovie(VideoCodec codec = VideoCodec::h264) {
    MovieWriterSettings s;
    s.container = codec == VideoCodec::proRes422 ? MovieContainer::mov : MovieContainer::mp4;
    s.codec = codec;
    s.width = 64;
    s.height = 48;
    s.frameDuration = kFrame;
    s.quality = 12;
    s.maxKeyFrameIntervalSeconds = 0.5;  // several groups of pictures in a short movie
    return s;
}

// One movie shared by the tests of a suite; made once, in a temporary folder.
class FrameReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        path_ = folder_->file("index.mp4");
        writeIndexMovie(path_, indexMovie(), kFrames);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static inline TempFolder* folder_ = nullptr;
    static inline std::string path_;
};

}  // namespace

TEST_F(FrameReaderTest, ReadsEveryFrameAtItsExactTime) {
    FrameReader reader(path_);
    for (std::int64_t i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        VideoFrame f = reader.frameAt(kFrame * i);
        EXPECT_EQ(f.time, kFrame * i);
        EXPECT_EQ(f.duration, kFrame);
        EXPECT_EQ(readIndex(f.buffer), i);
        EXPECT_EQ(f.buffer.width(), 64);
        EXPECT_EQ(f.buffer.height(), 48);
    }
    // The last tick of the movie still shows the last frame; the first tick after it has none.
    EXPECT_EQ(readIndex(reader.frameAt(kFrame * kFrames - MediaTime(1, 30000)).buffer), kFrames - 1);
    EXPECT_THROW(reader.frameAt(kFrame * kFrames), MediaError);
}

TEST_F(FrameReaderTest, SeeksToTheFrameShownAtAnyTime) {
    FrameReader reader(path_);
    struct Case { MediaTime time; std::int64_t index; const char* why; };
    for (const Case& c : {
             Case{kFrame * 40, 40, "far ahead"},
             Case{kFrame * 3, 3, "back to the first group"},
             Case{kFrame * 15 - MediaTime(1, 60000), 14, "just before a keyframe"},
             Case{kFrame * 15, 15, "on a keyframe"},
             Case{MediaTime::fromSeconds(1.0), 29, "one second is inside frame 29"},
             Case{MediaTime::fromSeconds(0.5), 14, "half a second"},
             Case{kFrame * 16 + MediaTime(1, 60000), 16, "just after a frame starts"},
             Case{MediaTime(-1, 1), 0, "before the movie"},
             Case{kFrame * 44, 44, "the last frame"},
             Case{kFrame * 44, 44, "the same frame again"},
         }) {
        SCOPED_TRACE(c.why);
        VideoFrame f = reader.frameAt(c.time);
        EXPECT_EQ(readIndex(f.buffer), c.index);
        EXPECT_EQ(f.time, kFrame * std::max<std::int64_t>(c.index, 0));
        // Pictures belong to the caller: drawing on one leaves the next request untouched.
        std::fill_n(f.buffer.data(0), f.buffer.bytesPerRow(0) * f.buffer.height(), std::uint8_t(0));
    }
    for (const Case& c : {Case{kFrame * 44, 44, "the frame drawn on"}}) {
        SCOPED_TRACE(c.why);
        VideoFrame f = reader.frameAt(c.time);
        EXPECT_EQ(readIndex(f.buffer), c.index);
        EXPECT_EQ(f.time, kFrame * std::max<std::int64_t>(c.index, 0));
    }
}

TEST_F(FrameReaderTest, ReadsRunsForwardAndGroupsBackward) {
    FrameReader reader(path_);
    reader.seek(kFrame * 10 + MediaTime(1, 60000));
    for (std::int64_t i = 10; i < kFrames; ++i) {
        std::optional<VideoFrame> f = reader.nextFrame();
        ASSERT_TRUE(f) << i;
        EXPECT_EQ(f->time, kFrame * i);
        EXPECT_EQ(readIndex(f->buffer), i);
    }
    EXPECT_FALSE(reader.nextFrame());

    std::vector<std::int64_t> backward;
    MediaTime before = kFrame * kFrames;
    for (;;) {
        std::vector<VideoFrame> run = reader.framesBefore(before);
        if (run.empty()) break;
        EXPECT_LE(run.size(), 16u);  // one group of pictures at a time
        for (const VideoFrame& f : run) {
            EXPECT_EQ(f.time, kFrame * readIndex(f.buffer));
            backward.push_back(readIndex(f.buffer));
        }
        before = run.back().time;
    }
    ASSERT_EQ(backward.size(), static_cast<std::size_t>(kFrames));
    for (std::size_t i = 0; i < backward.size(); ++i) EXPECT_EQ(backward[i], kFrames - 1 - static_cast<std::int64_t>(i));
}

TEST_F(FrameReaderTest, ScalesToTheLargestSideAndConvertsFormats) {
    FrameReaderOptions small;
    small.maximumSize = 32;
    FrameReader scaled(path_, small);
    VideoFrame f = scaled.frameAt(kFrame * 7);
    EXPECT_EQ(f.buffer.width(), 32);
    EXPECT_EQ(f.buffer.height(), 24);
    EXPECT_EQ(readIndex(f.buffer), 7);
    EXPECT_EQ(f.buffer.colorTags.primaries, ColorPrimaries::bt709);
    EXPECT_EQ(f.buffer.colorTags.range, ColorRange::full);

    FrameReaderOptions larger;
    larger.maximumSize = 640;  // never enlarged
    EXPECT_EQ(FrameReader(path_, larger).frameAt(MediaTime::zero()).buffer.width(), 64);

    FrameReaderOptions half;
    half.pixelFormat = PixelFormat::rgbaHalf;
    VideoFrame h = FrameReader(path_, half).frameAt(kFrame * 5);  // 5 = bits 0 and 2
    ASSERT_EQ(h.buffer.format(), PixelFormat::rgbaHalf);
    auto green = [&](int x, int y) { return halfToFloat(reinterpret_cast<const std::uint16_t*>(h.buffer.row(0, y))[4 * x + 1]); };
    EXPECT_NEAR(green(4, 12), 235 / 255.0, 0.05);   // bit 0 set
    EXPECT_NEAR(green(12, 12), 20 / 255.0, 0.05);   // bit 1 clear
    EXPECT_NEAR(green(20, 12), 235 / 255.0, 0.05);  // bit 2 set
}

TEST_F(FrameReaderTest, StopsWhenCancelled) {
    bool cancel = false;
    FrameReader reader(path_, {}, [&] { return cancel; });
    EXPECT_EQ(readIndex(reader.frameAt(kFrame * 2).buffer), 2);
    cancel = true;
    EXPECT_THROW(reader.frameAt(kFrame * 30), MediaCancelled);
}

TEST(FrameReader, TurnsFramesUprightByTheTrackTransform) {
    TempFolder folder;
    const std::string path = folder.file("portrait.mov");
    MovieWriterSettings s = indexMovie();
    s.container = MovieContainer::mov;
    s.width = 48;  // stored on its side, shown as 64 x 48
    s.height = 64;
    s.transform = kavri::testing::quarterTurns(1, 48, 64);
    writeIndexMovie(path, s, 6, true);

    FrameReaderOptions upright;
    upright.appliesPreferredTrackTransform = true;
    FrameReader reader(path, upright);
    EXPECT_EQ(reader.outputWidth(), 64);
    EXPECT_EQ(reader.outputHeight(), 48);
    for (std::int64_t i = 0; i < 6; ++i) {
        VideoFrame f = reader.frameAt(kFrame * i);
        ASSERT_EQ(f.buffer.width(), 64);
        ASSERT_EQ(f.buffer.height(), 48);
        EXPECT_EQ(readIndex(f.buffer), i);
    }
    VideoFrame stored = FrameReader(path).frameAt(kFrame * 3);
    EXPECT_EQ(stored.buffer.width(), 48);
    EXPECT_EQ(stored.buffer.height(), 64);
}

TEST(FrameReader, ReadsEveryCodecWithItsColourTags) {
    struct Case { VideoCodec codec; ColorTags tags; PixelFormat format; };
    std::vector<Case> cases = {
        {VideoCodec::hevc, ColorTags::rec709(), PixelFormat::bgra8},
        {VideoCodec::proRes422, ColorTags::rec709(), PixelFormat::bgra8},
        {VideoCodec::proRes422, ColorTags::pq(), PixelFormat::yuv420Biplanar10},
    };
    if (canEncode(VideoCodec::hevcMain10)) cases.push_back({VideoCodec::hevcMain10, ColorTags::hlg(), PixelFormat::yuv420Biplanar10});
    TempFolder folder;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        MovieWriterSettings s = indexMovie(c.codec);
        s.colorTags = c.tags;
        const std::string path = folder.file("c" + std::to_string(n++) + (s.container == MovieContainer::mov ? ".mov" : ".mp4"));
        writeIndexMovie(path, s, 8);
        FrameReaderOptions options;
        options.pixelFormat = c.format;
        FrameReader reader(path, options);
        for (std::int64_t i = 0; i < 8; ++i) {
            VideoFrame f = reader.frameAt(kFrame * i);
            EXPECT_EQ(f.time, kFrame * i);
            EXPECT_EQ(f.buffer.colorTags.primaries, c.tags.primaries);
            EXPECT_EQ(f.buffer.colorTags.transfer, c.tags.transfer);
            EXPECT_EQ(f.buffer.colorTags.matrix, c.tags.matrix);
            if (c.format == PixelFormat::bgra8) {
                EXPECT_EQ(readIndex(f.buffer), i);
                continue;
            }
            EXPECT_EQ(f.buffer.colorTags.range, ColorRange::video);
            // Luma of the block for bit 0 and bit 1 of the index, 10 bits in the high bits.
            auto luma = [&](int x, int y) { return reinterpret_cast<const std::uint16_t*>(f.buffer.row(0, y))[x] >> 6; };
            EXPECT_EQ(luma(4, 12) > 512, (i & 1) != 0);
            EXPECT_EQ(luma(12, 12) > 512, (i & 2) != 0);
            EXPECT_GE(luma(12, 12), 64 - 8);  // video range: black sits near 64
        }
    }
}

TEST(FrameReader, KeepsColoursThroughEncodingAndConversion) {
    TempFolder folder;
    // Pictures written as BGRA and, for the 10-bit encoders, as the half floats deep frames carry.
    struct Case { VideoCodec codec; ColorTags tags; PixelFormat written = PixelFormat::bgra8; };
    std::vector<Case> cases = {{VideoCodec::h264, ColorTags::rec709()}, {VideoCodec::proRes422, ColorTags::rec709()},
                               {VideoCodec::proRes422, ColorTags::rec709(), PixelFormat::rgbaHalf}};
    if (canEncode(VideoCodec::hevcMain10)) {
        cases.push_back({VideoCodec::hevcMain10, ColorTags::hlg()});
        cases.push_back({VideoCodec::hevcMain10, ColorTags::hlg(), PixelFormat::rgbaHalf});
    }
    const std::uint8_t bgr[3] = {40, 120, 200};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        MovieWriterSettings s = indexMovie(c.codec);
        s.colorTags = c.tags;
        s.width = 96;  // tall enough for the banded conversion
        s.height = 128;
        const std::string path = folder.file("colour" + std::to_string(n++) + (s.container == MovieContainer::mov ? ".mov" : ".mp4"));
        MovieSource source{2, [&](std::int64_t) {
                               PixelBuffer b(96, 128, c.written);
                               for (int y = 0; y < 128; ++y)
                                   for (int x = 0; x < 96; ++x) {
                                       if (c.written == PixelFormat::bgra8) {
                                           std::copy_n(bgr, 3, b.row(0, y) + 4 * x), b.row(0, y)[4 * x + 3] = 255;
                                           continue;
                                       }
                                       auto* px = reinterpret_cast<std::uint16_t*>(b.row(0, y)) + 4 * x;
                                       for (int ch = 0; ch < 3; ++ch) px[ch] = floatToHalf(bgr[2 - ch] / 255.0f);
                                       px[3] = floatToHalf(1.0f);
                                   }
                               return b;
                           }, {}};
        writeMovie(path, s, source);
        for (std::optional<int> size : {std::optional<int>(), std::optional<int>(32)}) {  // direct and scaled paths
            FrameReaderOptions options;
            options.maximumSize = size;
            VideoFrame f = FrameReader(path, options).frameAt(MediaTime::zero());
            for (int y : {1, f.buffer.height() / 2, f.buffer.height() - 2}) {  // in the first, a middle and the last band
                const std::uint8_t* px = f.buffer.row(0, y) + 4 * (f.buffer.width() / 2);
                for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(px[ch], bgr[ch], 6) << "channel " << ch << " row " << y;
                EXPECT_EQ(px[3], 255);
            }
        }
    }
}

TEST_F(FrameReaderTest, WritesBackFramesInEveryPixelFormat) {
    // Frames read in each format go back through the writer and still show their index.
    std::vector<std::pair<PixelFormat, VideoCodec>> cases = {{PixelFormat::rgbaHalf, VideoCodec::h264},
                                                             {PixelFormat::yuv420Biplanar10, VideoCodec::proRes422}};
    if (canEncode(VideoCodec::hevcMain10)) cases.push_back({PixelFormat::yuv420Biplanar10, VideoCodec::hevcMain10});
    TempFolder folder;
    int n = 0;
    for (const auto& [format, codec] : cases) {
        SCOPED_TRACE(n);
        FrameReaderOptions options;
        options.pixelFormat = format;
        FrameReader source(path_, options);
        MovieWriterSettings s = indexMovie(codec);
        const std::string copy = folder.file("copy" + std::to_string(n++) + (s.container == MovieContainer::mov ? ".mov" : ".mp4"));
        writeMovie(copy, s, MovieSource{6, [&](std::int64_t i) { return source.frameAt(kFrame * i).buffer; }, {}});
        FrameReader back(copy);
        for (std::int64_t i = 0; i < 6; ++i) EXPECT_EQ(readIndex(back.frameAt(kFrame * i).buffer), i);
    }
}

TEST_F(FrameReaderTest, FindsExactFramesInMPEGTSWhichHasNoIndex) {
    // Seeks in a TS land on any packet; the first group of pictures, the last and backward runs
    // must still give the frame shown at each time, never a later one.
    TempFolder folder;
    struct Case { MediaTime start; const char* why; };
    for (const Case& c : {Case{MediaTime(7, 5), "as the command line writes it"}, Case{MediaTime(36001, 1), "ten hours in"}}) {
        SCOPED_TRACE(c.why);
        const std::string ts = folder.file(std::to_string(c.start.value) + ".ts");
        kavri::testing::remuxMovie(path_, ts, RemuxOptions::into("mpegts").shiftedBy(c.start));
        FrameReader reader(ts);
        const MediaTime start = reader.track().timeRange.start;
        EXPECT_EQ(start, c.start);
        // Every frame once, in an order that jumps back and forth across the groups.
        for (std::int64_t k = 0; k < kFrames; ++k) {
            const std::int64_t i = (k * 17) % kFrames;
            SCOPED_TRACE(i);
            VideoFrame f = reader.frameAt(start + kFrame * i + MediaTime(1, 90000));
            EXPECT_EQ(readIndex(f.buffer), i);
            EXPECT_EQ(f.time, start + kFrame * i);
        }
        EXPECT_EQ(readIndex(FrameReader(ts).frameAt(start + kFrame * (kFrames - 1)).buffer), kFrames - 1);
        EXPECT_EQ(readIndex(FrameReader(ts).frameAt(start + kFrame * 2).buffer), 2);
        EXPECT_EQ(readIndex(FrameReader(ts).frameAt(MediaTime::zero()).buffer), 0);  // before the track

        std::vector<std::int64_t> backward;
        for (MediaTime before = start + kFrame * kFrames;;) {
            std::vector<VideoFrame> run = reader.framesBefore(before);
            if (run.empty()) break;
            for (const VideoFrame& f : run) backward.push_back(readIndex(f.buffer));
            before = run.back().time;
        }
        ASSERT_EQ(backward.size(), static_cast<std::size_t>(kFrames));
        for (std::size_t i = 0; i < backward.size(); ++i) EXPECT_EQ(backward[i], kFrames - 1 - static_cast<std::int64_t>(i));
    }
}

TEST_F(FrameReaderTest, StartsWhereAFreshOpenStartsAfterReadingTheLastPacketsForTheTrackEnd) {
    // Where the headers leave the track's end open, it is read from the last packets before the
    // first frame is decoded: reading on from the open must still begin with the first frame.
    TempFolder folder;
    struct Case { std::vector<std::string> copy; const char* name; };
    // A sound track longer than the pictures makes the MP4's video end uncertain too.
    const std::vector<std::string> longerSound = {"-f", "lavfi", "-i", "sine=duration=2", "-c:v", "copy", "-c:a", "aac"};
    auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    for (const Case& c : {Case{with(longerSound, {"-movflags", "frag_keyframe+empty_moov"}), "fragmented.mp4"},
                          Case{{"-c", "copy", "-f", "matroska"}, "copy.mkv"},
                          Case{{"-c", "copy"}, "copy.mov"}}) {
        SCOPED_TRACE(c.name);
        const std::string copy = folder.file(c.name);
        std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", path_};
        args.insert(args.end(), c.copy.begin(), c.copy.end());
        args.push_back(copy);
        const kavri::testing::ProgramOutput o = kavri::testing::runProgram(args);
        ASSERT_EQ(o.status, 0) << o.err;
        // Matroska keeps times in milliseconds: the packets' own times are the reference.
        const std::vector<MediaTime> times = readVideoFrameTimes(copy);
        ASSERT_EQ(times.size(), static_cast<std::size_t>(kFrames));
        FrameReader reader(copy);
        const MediaTime end = reader.track().timeRange.end();
        std::size_t i = 0;
        while (std::optional<VideoFrame> f = reader.nextFrame()) {
            SCOPED_TRACE(i);
            ASSERT_LT(i, times.size());
            EXPECT_EQ(readIndex(f->buffer), static_cast<std::int64_t>(i));
            EXPECT_EQ(f->time, times[i]);
            EXPECT_EQ(f->duration, (i + 1 < times.size() ? times[i + 1] : end) - times[i]);
            ++i;
        }
        EXPECT_EQ(i, times.size());
        EXPECT_EQ(readIndex(FrameReader(copy).frameAt(times[0]).buffer), 0);
        EXPECT_EQ(readIndex(FrameReader(copy).frameAt(times[2]).buffer), 2);
    }
}

TEST_F(FrameReaderTest, SkipsADamagedPacketWhereverTheDecoderReportsIt) {
    // Frame threads report a damaged packet when its frame is due, from receive_frame, and while
    // draining at the end; in the middle it comes back from send_packet.
    TempFolder folder;
    for (int damaged : {10, kFrames - 3}) {
        SCOPED_TRACE(damaged);
        const std::string copy = folder.file("damaged" + std::to_string(damaged) + ".mp4");
        kavri::testing::remuxMovie(path_, copy, RemuxOptions::into("mp4").damagingVideoPacket(damaged));
        FrameReader reader(copy);
        std::vector<std::int64_t> shown;
        while (std::optional<VideoFrame> f = reader.nextFrame()) shown.push_back(readIndex(f->buffer));
        // The frame of the damaged packet may be lost (and ones predicted from it concealed); the
        // read goes on to the end of the track.
        EXPECT_GE(shown.size(), static_cast<std::size_t>(kFrames - 2));
        ASSERT_FALSE(shown.empty());
        EXPECT_GE(shown.back(), kFrames - 2);
        EXPECT_GE(readIndex(FrameReader(copy).frameAt(kFrame * (kFrames - 2)).buffer), kFrames - 3);
    }
}

TEST(FrameReader, TurnsOnlyByRightAnglesAndKeepsTheStoredSize) {
    // A track matrix that scales or skews is shown unturned: pictures never grow past the source.
    TempFolder folder;
    struct Case { AffineTransform transform; bool kept; int width, height; const char* why; };
    int n = 0;
    for (const Case& c : {Case{{512, 0, 0, 512, 0, 0}, false, 64, 48, "scaled 512 times"},
                          Case{{0.0001, 0, 0, 0.0001, 0, 0}, false, 64, 48, "nearly singular"},
                          Case{{1, 0.5, 0, 1, 0, 0}, false, 64, 48, "skewed"},
                          Case{{-1, 0, 0, 1, 64, 0}, true, 64, 48, "mirrored"},
                          Case{kavri::testing::quarterTurns(3, 64, 48), true, 48, 64, "three quarter turns"}}) {
        SCOPED_TRACE(c.why);
        const std::string path = folder.file("m" + std::to_string(n++) + ".mov");
        MovieWriterSettings s = indexMovie();
        s.container = MovieContainer::mov;
        s.transform = c.transform;
        writeIndexMovie(path, s, 2);
        FrameReaderOptions upright;
        upright.appliesPreferredTrackTransform = true;
        FrameReader reader(path, upright);
        EXPECT_EQ(reader.track().preferredTransform, c.kept ? c.transform : AffineTransform::identity());
        EXPECT_EQ(reader.outputWidth(), c.width);
        EXPECT_EQ(reader.outputHeight(), c.height);
        VideoFrame f = reader.frameAt(kFrame);
        EXPECT_EQ(f.buffer.width(), c.width);
        EXPECT_EQ(f.buffer.height(), c.height);
        if (!c.kept) {
            EXPECT_EQ(readIndex(f.buffer), 1);
        }
    }
}

TEST(FrameReader, InterpolatesChromaAlikeInEightBitAndHalfFloatPictures) {
    // Sharp colour edges on odd columns and rows: 4:2:0 chroma straddles them, so a converter that
    // repeats chroma samples differs from one that interpolates them by most of the range.
    TempFolder folder;
    const std::string path = folder.file("edges.mp4");
    MovieWriterSettings s = indexMovie();
    s.width = 96;
    s.height = 128;
    s.quality = 1;
    MovieSource source{1, [](std::int64_t) {
                           PixelBuffer b(96, 128, PixelFormat::bgra8);
                           for (int y = 0; y < 128; ++y)
                               for (int x = 0; x < 96; ++x) {
                                   const bool red = ((x + 1) / 7 + (y + 1) / 9) % 2 == 0;
                                   std::uint8_t* p = b.row(0, y) + 4 * x;
                                   p[0] = red ? 20 : 230, p[1] = 30, p[2] = red ? 230 : 20, p[3] = 255;
                               }
                           return b;
                       }, {}};
    writeMovie(path, s, source);
    FrameReaderOptions half;
    half.pixelFormat = PixelFormat::rgbaHalf;
    const PixelBuffer eight = FrameReader(path).frameAt(MediaTime::zero()).buffer;
    const PixelBuffer wide = FrameReader(path, half).frameAt(MediaTime::zero()).buffer;
    int worst = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 96; ++x)
            for (int c = 0; c < 3; ++c) {
                const float h = halfToFloat(reinterpret_cast<const std::uint16_t*>(wide.row(0, y))[4 * x + 2 - c]);
                worst = std::max(worst, std::abs(eight.row(0, y)[4 * x + c] - static_cast<int>(std::lround(h * 255))));
            }
    EXPECT_LE(worst, 1);
}

namespace {

std::vector<std::uint8_t> bytesOf(const PixelBuffer& b) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < b.height(); ++y) bytes.insert(bytes.end(), b.row(0, y), b.row(0, y) + b.bytesPerRow(0));
    return bytes;
}

// A moving test picture in groups of 30 pictures with B-frames (some referred to, some not), so
// that a frame decoded from the wrong pictures would look different.
std::string movingMovie(TempFolder& folder, const std::string& name, const std::vector<std::string>& codec) {
    const std::string path = folder.file(name);
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=96x64:rate=30:duration=3", "-g", "30", "-pix_fmt", "yuv420p"};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(path);
    const kavri::testing::ProgramOutput o = kavri::testing::runProgram(args);
    EXPECT_EQ(o.status, 0) << o.err;
    return path;
}

}  // namespace

// Exact seeks leave out pictures nothing refers to and keep recent pictures for stepping back;
// a frame asked for alone stops decoding after the frame following it. Whatever the order of the
// requests, whether frames are asked for alone or read on, and whether the reader keeps recent
// frames or (reading on only, as an export does) finds every earlier frame again by seeking,
// every frame must be the one decoding from the start gives.
TEST(FrameReader, GivesTheFramesOfAPlainDecodeInAnyOrderOfRequests) {
    TempFolder folder;
    for (const auto& codec : std::vector<std::vector<std::string>>{
             {"-c:v", "libx264", "-preset", "veryfast", "-bf", "3", "-b_strategy", "0"},
             {"-c:v", "libx265", "-x265-params", "log-level=error:bframes=4:b-pyramid=1"}}) {
        SCOPED_TRACE(codec[1]);
        const std::string path = movingMovie(folder, codec[1] + ".mp4", codec);
        std::vector<VideoFrame> plain;
        {
            FrameReader reader(path);
            while (std::optional<VideoFrame> f = reader.nextFrame()) plain.push_back(std::move(*f));
        }
        ASSERT_EQ(plain.size(), 90u);
        const MediaTime frame(1, 30);
        auto expectFrame = [&](const VideoFrame& f, std::size_t index, const char* how) {
            SCOPED_TRACE(::testing::Message() << how << " frame " << index);
            ASSERT_LT(index, plain.size());
            EXPECT_EQ(f.time, plain[index].time);
            EXPECT_EQ(f.duration, plain[index].duration);
            EXPECT_TRUE(bytesOf(f.buffer) == bytesOf(plain[index].buffer));
        };
        // Frames alone and frames read on asked for in turn: reading on past a stop (a frame alone
        // at 70, then 72 read on) decodes on from there.
        struct Reading { int mode; bool keepsRecentFrames; };
        for (const Reading reading : {Reading{0, true}, Reading{1, true}, Reading{2, true}, Reading{0, false}, Reading{2, false}}) {
            const int mode = reading.mode;
            const bool keepsRecentFrames = reading.keepsRecentFrames;
            SCOPED_TRACE(mode == 0 ? "frames read on" : mode == 1 ? "frames alone" : "frames alone and read on in turn");
            SCOPED_TRACE(keepsRecentFrames ? "recent frames kept" : "no frames kept");
            FrameReaderOptions options;
            options.keepsRecentFrames = keepsRecentFrames;
            FrameReader reader(path, options);
            std::size_t asked = 0;
            auto frameAt = [&](const MediaTime& t) {
                const bool still = mode == 1 || (mode == 2 && asked++ % 2 == 0);
                return still ? reader.stillFrameAt(t) : reader.frameAt(t);
            };
            // Scattered jumps, steps back one frame at a time (across the keyframe at 30 and to
            // the first frame), steps forward one and two frames, and the same frame twice.
            const std::vector<int> order = {47, 12, 80, 29, 61, 35, 34, 33, 32, 31, 30, 29, 28, 27, 88, 89, 3,  2,
                                            1,  0,  1,  59, 59, 58, 18, 19, 20, 22, 24, 25, 70, 72, 73, 40};
            for (int index : order) {
                // Inside the frame, a little after its start.
                VideoFrame f = frameAt(frame * index + MediaTime(1, 600));
                expectFrame(f, static_cast<std::size_t>(index), "asked for");
                // Drawing on a picture handed out leaves the kept one untouched.
                std::memset(f.buffer.data(0), 0, f.buffer.bytesPerRow(0));
            }
            // Reading on after a frame given from what was kept, and after a seek.
            frameAt(frame * 50);
            frameAt(frame * 45);
            for (std::size_t i = 46; i < 53; ++i) {
                std::optional<VideoFrame> f = reader.nextFrame();
                ASSERT_TRUE(f);
                expectFrame(*f, i, "read on");
            }
            // Reading on straight after a frame asked for at the start of its own seek.
            expectFrame(frameAt(frame * 5), 5, "asked for");
            for (std::size_t i = 6; i < 9; ++i) {
                std::optional<VideoFrame> f = reader.nextFrame();
                ASSERT_TRUE(f);
                expectFrame(*f, i, "read on after a seek for one frame");
            }
            reader.seek(frame * 86);
            for (std::size_t i = 86; i < 90; ++i) {
                std::optional<VideoFrame> f = reader.nextFrame();
                ASSERT_TRUE(f);
                expectFrame(*f, i, "read on after a seek");
            }
            EXPECT_FALSE(reader.nextFrame());
            frameAt(frame * 89);
            frameAt(frame * 88);
            std::optional<VideoFrame> last = reader.nextFrame();
            ASSERT_TRUE(last);
            expectFrame(*last, 89, "the last frame read on from a kept one");
            EXPECT_FALSE(reader.nextFrame());
            EXPECT_THROW(frameAt(frame * 90), MediaError);
        }
    }
}

namespace {

// Holds the calling thread to one processor while it lives, so that a decoder opened meanwhile
// decodes on one thread.
class OneProcessor {
public:
    OneProcessor() {
        CPU_ZERO(&saved_);
        EXPECT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
                return;
            }
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof saved_, &saved_); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t saved_;
};

}  // namespace

// The reader keeps decoded pictures for stepping back (some 20 of this size) while its decoder
// goes on drawing into memory given back by the pictures let go of, with frame threads and on one
// thread. What is kept, and each picture handed out, must stay as decoding gave it: reading on,
// stepping back over every frame (across the keyframe at 32, and past what is kept) and reading
// on again to the end give the frames of a plain decode, and a picture held all along is untouched.
TEST(FrameReader, KeepsPicturesIntactWhileTheDecoderReusesTheirMemory) {
    TempFolder folder;
    const std::string path = folder.file("large.mp4");
    const kavri::testing::ProgramOutput o = kavri::testing::runProgram(
        {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-frames:v", "64", "-g", "32",
         "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-bf", "3", path});
    ASSERT_EQ(o.status, 0) << o.err;
    // Small pictures out of full-size decoded ones, so that the frames of a plain decode fit in memory.
    FrameReaderOptions options;
    options.maximumSize = 192;
    std::vector<VideoFrame> plain;
    {
        FrameReader reader(path, options);
        while (std::optional<VideoFrame> f = reader.nextFrame()) plain.push_back(std::move(*f));
    }
    ASSERT_EQ(plain.size(), 64u);
    const MediaTime frame(1, 30);
    auto expectFrame = [&](const VideoFrame& f, std::size_t index, const char* how) {
        SCOPED_TRACE(::testing::Message() << how << " frame " << index);
        EXPECT_EQ(f.time, plain[index].time);
        EXPECT_EQ(f.duration, plain[index].duration);
        EXPECT_TRUE(bytesOf(f.buffer) == bytesOf(plain[index].buffer));
    };
    for (const bool oneThread : {false, true}) {
        SCOPED_TRACE(oneThread ? "decoding on one thread" : "decoding on all processors");
        std::optional<OneProcessor> oneProcessor;
        if (oneThread) oneProcessor.emplace();
        FrameReader reader(path, options);
        const VideoFrame held = reader.frameAt(frame * 10 + MediaTime(1, 600));
        const std::vector<std::uint8_t> heldBytes = bytesOf(held.buffer);
        EXPECT_TRUE(heldBytes == bytesOf(plain[10].buffer));
        for (std::size_t i = 11; i < 48; ++i) {
            std::optional<VideoFrame> f = reader.nextFrame();
            ASSERT_TRUE(f);
            expectFrame(*f, i, "read on");
        }
        for (int i = 46; i >= 0; --i) expectFrame(reader.frameAt(frame * i + MediaTime(1, 600)), static_cast<std::size_t>(i), "stepped back to");
        for (std::size_t i = 1; i < plain.size(); ++i) {
            std::optional<VideoFrame> f = reader.nextFrame();
            ASSERT_TRUE(f);
            expectFrame(*f, i, "read on again");
        }
        EXPECT_FALSE(reader.nextFrame());
        EXPECT_TRUE(bytesOf(held.buffer) == heldBytes);
    }
}

namespace {

// The raw samples of every frame of a movie as the ffmpeg command line decodes it (8-bit samples
// in bytes, deeper ones in 16-bit little-endian words), in the given 4:2:0 format.
std::string rawDecode(const std::string& path, const char* pixelFormat) {
    const kavri::testing::ProgramOutput o =
        kavri::testing::runProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    EXPECT_EQ(o.status, 0) << o.err;
    return o.out;
}

// How many samples of a 4:2:0 picture read as yuv420Biplanar10 differ from frame `frame` of a raw
// decode of `depth`-bit samples.
std::size_t samplesUnlike(const PixelBuffer& b, const std::string& raw, std::size_t frame, int depth) {
    const std::size_t sampleBytes = depth > 8 ? 2 : 1, lumaSamples = static_cast<std::size_t>(b.width()) * b.height();
    const std::size_t chromaSamples = lumaSamples / 4, frameBytes = (lumaSamples + 2 * chromaSamples) * sampleBytes;
    if (raw.size() < (frame + 1) * frameBytes) return lumaSamples;
    const auto decoded = [&](std::size_t sample) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(raw.data()) + frame * frameBytes + sample * sampleBytes;
        return sampleBytes == 1 ? p[0] : p[0] | p[1] << 8;
    };
    // The reader's samples keep the decoder's bits at the top of 16.
    const int shift = 16 - depth;
    std::size_t wrong = 0;
    for (int y = 0; y < b.height(); ++y) {
        const auto* luma = reinterpret_cast<const std::uint16_t*>(b.row(0, y));
        for (int x = 0; x < b.width(); ++x) wrong += (luma[x] >> shift) != decoded(static_cast<std::size_t>(y) * b.width() + x);
    }
    for (int y = 0; y < b.height() / 2; ++y) {
        const auto* chroma = reinterpret_cast<const std::uint16_t*>(b.row(1, y));
        for (int x = 0; x < b.width() / 2; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * (b.width() / 2) + x;
            wrong += (chroma[2 * x] >> shift) != decoded(lumaSamples + at);
            wrong += (chroma[2 * x + 1] >> shift) != decoded(lumaSamples + chromaSamples + at);
        }
    }
    return wrong;
}

}  // namespace

// Decoded on one thread, pictures of 2 MB and more are drawn into memory of the reader's own
// (blocks of huge pages); smaller ones, and all on frame threads, into the decoder's buffers.
// Either way each frame must hold the decoder's samples row for row, plane for plane, as a
// decode by the ffmpeg command line gives them: at widths whose rows need padding out, in 8 and
// 10 bits, and in a stream whose pictures change size twice (from blocks to the decoder's
// buffers and back).
TEST(FrameReader, HoldsTheDecodersSamplesAtEverySizeAndDepth) {
    TempFolder folder;
    const auto make = [&](const std::string& name, const std::string& size, const std::string& codec, const std::string& pixelFormat,
                          const std::vector<std::string>& more) {
        const std::string path = folder.file(name);
        std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=30",
                                         "-frames:v", "8", "-pix_fmt", pixelFormat, "-c:v", codec, "-preset", "veryfast", "-bf", "2"};
        if (codec == "libx265") args.insert(args.end(), {"-x265-params", "log-level=error"});
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(path);
        const kavri::testing::ProgramOutput o = kavri::testing::runProgram(args);
        EXPECT_EQ(o.status, 0) << o.err;
        return path;
    };
    const auto readEach = [](const std::string& path, std::size_t count, const std::function<void(std::size_t, const PixelBuffer&)>& check) {
        for (const bool oneThread : {false, true}) {
            SCOPED_TRACE(oneThread ? "decoding on one thread" : "decoding on all processors");
            std::optional<OneProcessor> oneProcessor;
            if (oneThread) oneProcessor.emplace();
            FrameReaderOptions options;
            options.pixelFormat = PixelFormat::yuv420Biplanar10;
            FrameReader reader(path, options);
            std::size_t frames = 0;
            for (; std::optional<VideoFrame> f = reader.nextFrame(); ++frames) {
                ASSERT_LT(frames, count);
                check(frames, f->buffer);
            }
            EXPECT_EQ(frames, count);
        }
    };
    struct Case { int width, height; const char* codec; const char* pixelFormat; int depth; };
    for (const Case c : {Case{1920, 1080, "libx264", "yuv420p", 8}, Case{1918, 1080, "libx264", "yuv420p", 8},
                         Case{320, 240, "libx264", "yuv420p", 8}, Case{1280, 720, "libx265", "yuv420p10le", 10},
                         Case{2560, 1440, "libx265", "yuv420p10le", 10}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " " << c.codec);
        const std::string path = make(std::string(c.codec) + std::to_string(c.width) + ".mp4",
                                      std::to_string(c.width) + "x" + std::to_string(c.height), c.codec, c.pixelFormat, {});
        const std::string raw = rawDecode(path, c.pixelFormat);
        readEach(path, 8, [&](std::size_t frame, const PixelBuffer& b) {
            EXPECT_EQ(b.width(), c.width);
            EXPECT_EQ(b.height(), c.height);
            EXPECT_EQ(samplesUnlike(b, raw, frame, c.depth), 0u) << "frame " << frame;
        });
    }
    // 1080p, then 720p, then 1080p again, in one transport stream; the 1080p frames as the
    // command line decodes their part alone.
    const std::string changing = folder.file("changing.ts");
    std::vector<std::string> parts;
    for (const auto& [size, start] : {std::pair{"1920x1080", "0"}, std::pair{"1280x720", "0.3"}, std::pair{"1920x1080", "0.6"}}) {
        const std::string part = make(std::string("part-") + start + ".ts", size, "libx264", "yuv420p", {"-output_ts_offset", start});
        parts.push_back(rawDecode(part, "yuv420p"));
        std::ifstream in(part, std::ios::binary);
        std::ofstream(changing, std::ios::binary | std::ios::app) << in.rdbuf();
    }
    readEach(changing, 24, [&](std::size_t frame, const PixelBuffer& b) {
        if (frame / 8 == 1) return;  // the reader scales these to the stream's first size
        EXPECT_EQ(samplesUnlike(b, parts[frame / 8], frame % 8, 8), 0u) << "frame " << frame;
    });
}
