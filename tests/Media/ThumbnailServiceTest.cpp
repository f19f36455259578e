/*
 * Builds small pictures, a RAW file and movies in temporary folders and feeds them to
 * ThumbnailService, checking its refusals, output sizes, choice of video frame and cache. Small
 * helpers turn a path into a MediaAsset and write the input files, so no stored samples are
 * needed. The tests mostly call make(), which returns the thumbnail directly. The last one also
 * uses thumbnail(), whose answer is collected by running the main queue. Error texts are compared
 * in full, so a changed message has to be changed here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "Media/ThumbnailService.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Platform/Imaging/TinyDNG.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaRemux.hpp"
#include "support/StudioErrorText.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

// Sets the name, path and kind without opening the path, so a test can also describe a file that
// does not exist.
MediaAsset assetAt(const std::string& path, MediaKind kind) {
    MediaAsset asset;
    asset.name = std::filesystem::path(path).filename().string();
    asset.path = path;
    asset.kind = kind;
    return asset;
}

// Writing the same name again replaces the picture, which the cache test uses to change a photo
// under an unchanged path.
std::string writePicture(const testing::TempFolder& folder, const char* name, int width, int height,
                         imaging::ImageFileFormat format = imaging::ImageFileFormat::png) {
    const std::string path = folder.file(name);
    imaging::ImageContext context;
    imaging::ImageWriteOptions options;
    options.format = format;
    imaging::writeImage(imaging::testing::rampImage(width, height), context, path, options);
    return path;
}

// A PNG whose header claims `side` × `side` pixels, with a few bytes of pixel data only.
std::string writeHugePngHeader(const testing::TempFolder& folder, std::uint32_t side) {
    std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one PNG chunk: data length, four type letters, data, CRC. The length counts the data
    // alone but the CRC covers type and data, so its start is noted after the length has been
    // written.
    const auto chunk = [&](const char* type, std::vector<std::uint8_t> data) {
        // Big-endian, highest byte first; the cast keeps the low eight bits. The 13-byte header
        // gives 0, 0, 0, 13.
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(data.size() >> shift));
        const std::size_t from = bytes.size();
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        std::uint32_t crc = 0xFFFFFFFFu;  // CRC-32 of the chunk type and data
        for (std::size_t i = from; i < bytes.size(); ++i) {
            crc ^= bytes[i];
            // One step per bit. The bracket 0u - (crc & 1u) is all ones when the low bit is set
            // and zero otherwise, so the polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(crc >> shift));
    };
    std::vector<std::uint8_t> header;
    for (std::uint32_t v : {side, side})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(std::uint8_t(v >> shift));
    // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace 0. With a side
    // of 100000 this declares 40 GB of pixels in a file of 65 bytes.
    for (std::uint8_t b : {8, 6, 0, 0, 0}) header.push_back(b);
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    const std::string path = folder.file("huge.png");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The file does not exist, so getting an argument message instead of a PosixError shows that the
// arguments were checked first.
TEST(ThumbnailService, RefusesBadSizesTimesAndSoundBeforeTouchingTheFile) {
    ThumbnailService service;
    const MediaAsset missing = assetAt("/no/such/picture.png", MediaKind::image);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The sizes and finite times lie just outside their ranges. NaN needs its own case because it
    // makes every ordered comparison false, so a test for "too small or too large" would let it
    // pass.
    struct Case { MediaAsset asset; int size; double time; const char* expected; };
    for (const Case& c : {Case{missing, 0, 0, "썸네일 크기는 1~4096픽셀이어야 합니다."},
                          Case{missing, 4097, 0, "썸네일 크기는 1~4096픽셀이어야 합니다."},
                          Case{missing, 160, -0.001, "썸네일 영상 구간이 올바르지 않습니다."},
                          Case{missing, 160, 86400.001, "썸네일 영상 구간이 올바르지 않습니다."},
                          Case{missing, 160, nan, "썸네일 영상 구간이 올바르지 않습니다."},
                          Case{missing, 160, std::numeric_limits<double>::infinity(), "썸네일 영상 구간이 올바르지 않습니다."},
                          Case{assetAt("/no/such/tone.wav", MediaKind::audio), 160, 0, "오디오 파일에는 이미지 썸네일이 없습니다."}}) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(testing::studioErrorText([&] { service.make(c.asset, c.size, c.time, {}); }), c.expected);
    }
    // Both ends of the time range are accepted, and -0.0 compares equal to zero. The PosixError
    // shows that the call got as far as the file.
    for (double time : {-0.0, 0.0, 86400.0}) {
        SCOPED_TRACE(time);
        EXPECT_THROW(service.make(missing, 160, time, {}), PosixError) << "accepted, then the missing file fails";
    }
}

TEST(ThumbnailService, MakesBoundedThumbnailsOfEveryKind) {
    testing::TempFolder folder;
    const std::string png = writePicture(folder, "wide.png", 400, 100);
    const std::string jpeg = writePicture(folder, "small.jpg", 40, 30, imaging::ImageFileFormat::jpeg);
    const std::string dng = folder.file("sensor.dng");
    {
        // A flat grey is enough, as sizes are checked here and not colours.
        auto bytes = imaging::testing::TinyDNG::make([](int, int) -> std::array<double, 3> { return {0.3, 0.3, 0.3}; });
        std::ofstream(dng, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    av::MovieWriterSettings s;
    s.width = 320;
    s.height = 180;
    // 25 frames of 1/25 s make one second, so the 0.5 s requested below lies inside the movie.
    s.frameDuration = av::MediaTime(1, 25);
    const std::string movie = folder.file("clip.mp4");
    testing::writeIndexMovie(movie, s, 25);

    ThumbnailService service;
    const int rawSide = imaging::testing::TinyDNG::kSize;
    struct Case { MediaAsset asset; int size; double time; int width; int height; const char* why; };
    // The longer side is brought down to the requested size and the other follows: 400 × 100
    // becomes 160 × 40, and 320 × 180 becomes 160 × 90. The 40 × 30 picture already fits and keeps
    // its size.
    for (const Case& c : {Case{assetAt(png, MediaKind::image), 160, 0, 160, 40, "scaled to the longer side"},
                          Case{assetAt(jpeg, MediaKind::image), 160, 0, 40, 30, "never enlarged"},
                          Case{assetAt(dng, MediaKind::raw), 160, 0, std::min(rawSide, 160), std::min(rawSide, 160), "a small RAW file whole"},
                          Case{assetAt(movie, MediaKind::video), 160, 0.5, 160, 90, "a video frame"}}) {
        SCOPED_TRACE(c.why);
        const Thumbnail thumb = service.make(c.asset, c.size, c.time, {});
        // One pixel either way is allowed for rounding, but the requested size stays a hard limit,
        // checked last.
        EXPECT_LE(std::abs(thumb.width - c.width), 1);
        EXPECT_LE(std::abs(thumb.height - c.height), 1);
        ASSERT_TRUE(thumb.rgba);
        // Four bytes per pixel, with no padding between rows.
        EXPECT_EQ(thumb.rgba->size(), std::size_t(thumb.width) * thumb.height * 4);
        EXPECT_LE(std::max(thumb.width, thumb.height), c.size);
    }
}

// The frame number is read back from the decoded pixels, so a neighbouring frame cannot pass for
// the right one.
TEST(ThumbnailService, DecodesTheExactVideoFrameAndRefusesTimesPastTheEnd) {
    testing::TempFolder folder;
    av::MovieWriterSettings s;
    s.width = 256;
    s.height = 64;
    s.frameDuration = av::MediaTime(1, 10);
    s.maxKeyFrameIntervalSeconds = 1;
    const std::string movie = folder.file("index.mp4");
    testing::writeIndexMovie(movie, s, 20);  // 2 s, key frames every second
    // The same movie as a TS ten hours in: asset times count from the file's own start.
    const std::string late = folder.file("late.ts");
    testing::remuxMovie(movie, late, testing::RemuxOptions::into("mpegts").shiftedBy(av::MediaTime(36001, 1)));
    for (const std::string& path : {movie, late}) {
        SCOPED_TRACE(path);
        ThumbnailService service;
        const MediaAsset asset = assetAt(path, MediaKind::video);
        // Frames 7, 13 and 19 lie between key frames, and 3 after 19 goes backwards, so neither
        // seeking to a key frame nor decoding only forwards would be enough.
        for (int index : {0, 7, 13, 19, 3}) {
            SCOPED_TRACE(index);
            // The extra 0.01 s keeps the request inside the frame despite binary rounding: index 7
            // asks for 0.71 s, within 0.7 to 0.8 s. Size 256 equals the movie's width, so the
            // picture is not scaled.
            const Thumbnail thumb = service.make(asset, 256, index / 10.0 + 0.01, {});
            av::PixelBuffer buffer(thumb.width, thumb.height, av::PixelFormat::bgra8);
            // Copied row by row because the thumbnail is packed, while the buffer hands out the
            // address of each row itself.
            for (int y = 0; y < thumb.height; ++y)
                std::copy_n(thumb.rgba->data() + std::size_t(y) * thumb.width * 4, thumb.width * 4, buffer.row(0, y));
            EXPECT_EQ(testing::readIndex(buffer), index);
        }
        // The end is exclusive: the last of the 20 frames starts at 1.9 s, and 2.0 s is already
        // refused.
        EXPECT_EQ(testing::studioErrorText([&] { service.make(asset, 160, 2.0, {}); }), "썸네일 영상 구간이 원본 길이를 벗어났습니다.");
    }
}

TEST(ThumbnailService, RefusesAHugeDeclaredPictureBeforeDecodingIt) {
    testing::TempFolder folder;
    ThumbnailService service;
    const MediaAsset huge = assetAt(writeHugePngHeader(folder, 100000), MediaKind::image);
    // The inner catch checks the reason and throws on, so that the outer check still sees the
    // exception type and fails if nothing was thrown.
    EXPECT_THROW(
        {
            try {
                service.make(huge, 160, 0, {});
            } catch (const imaging::ImageFileError& e) {
                EXPECT_EQ(e.reason(), imaging::ImageFileError::Reason::tooLarge);
                throw;
            }
        },
        imaging::ImageFileError);
}

TEST(ThumbnailService, CachesByFileAndSizeAndAnswersOnTheMainQueue) {
    // Declared first and therefore destroyed last, after the service and the task.
    test::ScopedMainQueue queue;
    testing::TempFolder folder;
    ThumbnailService service;
    const MediaAsset photo = assetAt(writePicture(folder, "p.png", 64, 48), MediaKind::image);
    const Thumbnail first = service.make(photo, 32, 0, {});
    EXPECT_EQ(service.make(photo, 32, 12, {}).rgba, first.rgba) << "a photo ignores the time: the cached picture";
    EXPECT_NE(service.make(photo, 16, 0, {}).rgba, first.rgba) << "another size is another entry";

    writePicture(folder, "p.png", 80, 40);  // the file changes: a new key
    std::optional<Thumbnail> answered;
    // The callback writes to a local variable by reference, so the queue is run to idle before the
    // test reads it or ends.
    auto task = service.thumbnail(photo, 32, 0, [&](dispatch::Outcome<Thumbnail> outcome) { answered = outcome.value(); });
    queue->waitForWork();
    queue->runUntilIdle();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->width, 32);
    // The height tells the two pictures apart: the old 64 × 48 would give 32 × 24, the new 80 × 40
    // gives 32 × 16.
    EXPECT_EQ(answered->height, 16);
}

}  // namespace
}  // namespace kavri
