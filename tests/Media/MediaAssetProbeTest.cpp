/*
 * Runs makeMediaAsset on movies, sounds, pictures and raw files that the tests write, and on input
 * it must refuse. The picture decoder passed in is the main lever: noPictures throws if it is
 * called, FakeDecoder answers a fixed size and records the request, and leaving the argument out
 * measures with the default reader. Locations are given sometimes as plain paths and sometimes as
 * file URLs, and both must lead to the same file. Durations of movies and sounds are compared with
 * a tolerance, picture sizes exactly.
 */
#include "Media/MediaAssetProbe.hpp"

#include <fstream>
#include <gtest/gtest.h>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Platform/Imaging/TinyDNG.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaRemux.hpp"
#include "support/StudioErrorText.hpp"
#include "support/QuarterTurns.hpp"

namespace kavri {
namespace {

using av::MovieWriterSettings;

// At 1/30 s a frame, six frames last 0.2 s and fifteen last 0.5 s, which are the durations
// expected below. The unequal sides make a swap of width and height show up.
MovieWriterSettings smallMovie() {
    MovieWriterSettings s;
    s.width = 64;
    s.height = 32;
    s.frameDuration = av::MediaTime(1, 30);
    s.quality = 30;
    return s;
}

// Stands in for the image engine: answers a fixed size and remembers what it was asked.
struct FakeDecoder {
    std::vector<std::pair<std::string, bool>> calls;
    PictureDecoder decoder() {
        // The returned function keeps a pointer to this object, so the FakeDecoder must outlive
        // every use of the decoder it hands out.
        return [this](const std::string& path, bool isRaw) {
            calls.emplace_back(path, isRaw);
            // The fractions pin how a size becomes whole numbers: 400.9 by 300.2 is expected as
            // 400 by 300, so it is cut and not rounded.
            return PictureExtent{400.9, 300.2};
        };
    }
};

// Has no size to give, so a movie or sound that yields an asset with this decoder was measured
// without it.
PictureDecoder noPictures() {
    return [](const std::string&, bool) -> PictureExtent { throw std::logic_error("not a picture"); };
}

TEST(MediaAssetProbe, MeasuresMoviesByTheirDisplaySizeDurationAndSound) {
    testing::TempFolder folder;
    struct Case { const char* name; bool sound; bool portrait; int width; int height; };
    for (const Case& c : {Case{"clip.mp4", true, false, 64, 32}, Case{"silent.mov", false, false, 64, 32},
                          Case{"portrait.mp4", false, true, 32, 64}}) {
        SCOPED_TRACE(c.name);
        MovieWriterSettings s = smallMovie();
        if (std::string(c.name).ends_with(".mov")) s.container = av::MovieContainer::mov;
        if (c.sound) s.audio = av::AudioWriterSettings{48000, 2, 96000};
        // The frames are still written 64 by 32 and only the transform turns them, so an asset of
        // 32 by 64 shows that the display size is reported and not the stored one.
        if (c.portrait) s.transform = kavri::testing::quarterTurns(1, 64, 32);
        std::string path = folder.file(c.name);
        testing::writeIndexMovie(path, s, 6);

        MediaAsset asset = makeMediaAsset(fileURLText(path), noPictures());
        EXPECT_EQ(asset.kind, MediaKind::video);
        EXPECT_EQ(asset.name, c.name);
        EXPECT_EQ(asset.path, path);
        EXPECT_EQ(asset.width, c.width);
        EXPECT_EQ(asset.height, c.height);
        EXPECT_NEAR(asset.duration, 0.2, 0.05);
        EXPECT_EQ(asset.hasAudio, c.sound);
        EXPECT_FALSE(asset.originalPath || asset.bookmark || asset.binID || asset.purpose || asset.culling);
    }
}

TEST(MediaAssetProbe, MeasuresMoviesFromTheirOwnStart) {
    // A broadcast TS starts ten hours in: the asset lasts as long as its media, not ten hours more.
    testing::TempFolder folder;
    MovieWriterSettings s = smallMovie();
    s.audio = av::AudioWriterSettings{48000, 2, 96000};
    const std::string mp4 = folder.file("clip.mp4"), ts = folder.file("broadcast.ts");
    testing::writeIndexMovie(mp4, s, 6);
    // 36001 s is ten hours and one second, so taking the end time for the duration would miss the
    // expected 0.22 s by far more than the tolerance.
    testing::remuxMovie(mp4, ts, testing::RemuxOptions::into("mpegts").shiftedBy(av::MediaTime(36001, 1)));
    MediaAsset asset = makeMediaAsset(fileURLText(ts), noPictures());
    EXPECT_EQ(asset.kind, MediaKind::video);
    EXPECT_NEAR(asset.duration, 0.22, 0.03);  // the sound's codec delay comes before the picture
}

TEST(MediaAssetProbe, TakesSoundOnlyFilesAsAudio) {
    testing::TempFolder folder;
    std::string wav = folder.file("voice.wav");
    {
        av::AudioFileWriter writer(wav, {av::AudioFileType::wav, av::AudioSampleEncoding::int16, 48000, 1});
        // 24000 frames at 48000 a second last 0.5 s, as do the fifteen frames asked for in the
        // m4a, so one expected duration serves both files.
        std::vector<float> samples = testing::tone(0, 24000, 1, 48000);
        writer.write(samples.data(), 24000);
        writer.close();
    }
    MovieWriterSettings s = smallMovie();
    s.container = av::MovieContainer::m4a;
    s.audio = av::AudioWriterSettings{48000, 2, 96000};
    std::string m4a = folder.file("music.m4a");
    testing::writeIndexMovie(m4a, s, 15);

    for (const std::string& path : {wav, m4a}) {
        SCOPED_TRACE(path);
        MediaAsset asset = makeMediaAsset(path, noPictures());
        EXPECT_EQ(asset.kind, MediaKind::audio);
        // Sound has no picture to measure, so both sides are zero here rather than a made-up size.
        EXPECT_EQ(asset.width, 0);
        EXPECT_EQ(asset.height, 0);
        EXPECT_NEAR(asset.duration, 0.5, 0.05);
        EXPECT_EQ(asset.hasAudio, true);
    }
}

TEST(MediaAssetProbe, MeasuresPicturesThroughTheDecoderAndKnowsRawByExtension) {
    testing::TempFolder folder;
    struct Case { const char* name; MediaKind kind; };
    for (const Case& c : {Case{"photo.PNG", MediaKind::image}, Case{"shot.DNG", MediaKind::raw}, Case{"shot.cr3", MediaKind::raw},
                          Case{"scan.tiff", MediaKind::image}}) {
        SCOPED_TRACE(c.name);
        std::string path = folder.file(c.name);
        // These bytes are no picture format, so the kind can come only from the extension,
        // whatever its case, and the size only from the decoder.
        std::ofstream(path) << "picture";
        FakeDecoder decoder;
        MediaAsset asset = makeMediaAsset(path, decoder.decoder());
        EXPECT_EQ(asset.kind, c.kind);
        EXPECT_EQ(asset.width, 400);
        EXPECT_EQ(asset.height, 300);
        EXPECT_EQ(asset.duration, 0);
        EXPECT_FALSE(asset.hasAudio);
        ASSERT_EQ(decoder.calls.size(), 1u);
        // The flag tells the decoder whether to treat the file as raw, so it must be true for
        // shot.DNG and shot.cr3 and false for the other two.
        EXPECT_EQ(decoder.calls[0], std::make_pair(path, c.kind == MediaKind::raw));
    }
    // photo.PNG is still there from the loop. Probing it twice gives two ids, so an id stands for
    // one asset and not for one file.
    EXPECT_NE(makeMediaAsset(folder.file("photo.PNG"), FakeDecoder().decoder()).id,
              makeMediaAsset(folder.file("photo.PNG"), FakeDecoder().decoder()).id);
}

TEST(MediaAssetProbe, MeasuresRealPicturesFromTheirHeadersWithTheirOrientation) {
    testing::TempFolder folder;
    imaging::ImageContext context;
    imaging::Image picture = imaging::testing::rampImage(6, 4);
    struct Case { const char* name; imaging::ImageFileFormat format; int orientation; int width; int height; };
    // Orientations use the EXIF numbers: 6 and 8 are quarter turns, so 6 by 4 is reported as 4 by
    // 6, while 1 and the mirrored 2 keep the sides as they are.
    for (const Case& c : {Case{"flat.png", imaging::ImageFileFormat::png, 1, 6, 4},
                          Case{"turned.JPG", imaging::ImageFileFormat::jpeg, 6, 4, 6},
                          Case{"mirrored.jpeg", imaging::ImageFileFormat::jpeg, 2, 6, 4},
                          Case{"left.tif", imaging::ImageFileFormat::tiff, 8, 4, 6}}) {
        SCOPED_TRACE(c.name);
        imaging::ImageWriteOptions options;
        options.format = c.format;
        options.orientation = c.orientation;
        std::string path = folder.file(c.name);
        imaging::writeImage(picture, context, path, options);

        MediaAsset asset = makeMediaAsset(fileURLText(path));
        EXPECT_EQ(asset.kind, MediaKind::image);
        EXPECT_EQ(asset.width, c.width);
        EXPECT_EQ(asset.height, c.height);
        EXPECT_EQ(asset.duration, 0);
        EXPECT_FALSE(asset.hasAudio);
    }
}

TEST(MediaAssetProbe, KnowsPicturesByTheirContentWhateverTheirName) {
    testing::TempFolder folder;
    imaging::ImageContext context;
    imaging::Image picture = imaging::testing::rampImage(6, 4);
    struct Case { const char* name; imaging::ImageFileFormat format; };
    for (const Case& c : {Case{"photo.jfif", imaging::ImageFileFormat::jpeg}, Case{"picture.bin", imaging::ImageFileFormat::png},
                          Case{"scan", imaging::ImageFileFormat::tiff}, Case{"camera.mov", imaging::ImageFileFormat::jpeg}}) {
        SCOPED_TRACE(c.name);
        imaging::ImageWriteOptions options;
        options.format = c.format;
        // The picture is first written under an extension that fits its format and renamed
        // afterwards, so the name is the only thing that misleads. camera.mov holds a JPEG and
        // must come out as an image, not a video.
        const char* extension = c.format == imaging::ImageFileFormat::jpeg ? ".jpg" : c.format == imaging::ImageFileFormat::png ? ".png" : ".tif";
        const std::string written = folder.file(std::string("written") + extension);
        const std::string path = folder.file(c.name);
        imaging::writeImage(picture, context, written, options);
        std::filesystem::rename(written, path);

        FakeDecoder decoder;
        MediaAsset asset = makeMediaAsset(path, decoder.decoder());
        EXPECT_EQ(asset.kind, MediaKind::image);
        ASSERT_EQ(decoder.calls.size(), 1u);
        // The flag is false because the bytes were recognised as an ordinary picture format.
        EXPECT_EQ(decoder.calls[0], std::make_pair(path, false));
        EXPECT_EQ(makeMediaAsset(path).width, 6) << "measured from the header as well";
    }
}

TEST(MediaAssetProbe, MeasuresARawFileThroughTheRawReader) {
    testing::TempFolder folder;
    std::string path = folder.file("sensor.DNG");
    auto bytes = imaging::testing::TinyDNG::make([](int, int) -> std::array<double, 3> { return {0.3, 0.3, 0.3}; });
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    // Unlike the text files with raw names above, this one holds real DNG data, so its size can be
    // read without a fake decoder.
    MediaAsset asset = makeMediaAsset(path);
    EXPECT_EQ(asset.kind, MediaKind::raw);
    EXPECT_EQ(asset.width, imaging::testing::TinyDNG::kSize);
    EXPECT_EQ(asset.height, imaging::testing::TinyDNG::kSize);
}

TEST(MediaAssetProbe, RefusesAPictureItCannotReadWithTheImagingError) {
    testing::TempFolder folder;
    // One name takes the ordinary picture route and the other the raw route, and both must end in
    // the same error type instead of an asset without a size.
    for (const char* name : {"broken.png", "broken.dng"}) {
        SCOPED_TRACE(name);
        std::string path = folder.file(name);
        std::ofstream(path) << "not a picture";
        EXPECT_THROW(makeMediaAsset(path), imaging::ImageFileError);
    }
}

// A PNG whose header claims width × height pixels, with no pixel data behind it (an empty IDAT).
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // The CRC-32 that PNG uses, taken bit by bit. 0 - (c & 1) is all ones when the low bit is set
    // and zero otherwise, so the polynomial is mixed in only for a set bit.
    auto crc32 = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    // PNG stores numbers with the high byte first: 20000 is 0x4E20 and becomes the bytes 00 00 4E
    // 20.
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The last five bytes are bit depth 8, colour type 2 for RGB, and zero for compression, filter
    // and interlace. The string is 17 bytes long, but the length field says 13 because it leaves
    // out the four-letter type, which the checksum does include.
    std::string ihdr = "IHDR" + be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
    std::string idat = "IDAT", iend = "IEND";
    return "\x89PNG\r\n\x1a\n" + be32(13) + ihdr + be32(crc32(ihdr)) + be32(0) + idat + be32(crc32(idat)) + be32(0) + iend +
           be32(crc32(iend));
}

TEST(MediaAssetProbe, RefusesAPictureAboveTheDecodersPixelLimitFromItsHeader) {
    testing::TempFolder folder;
    std::string huge = folder.file("huge.png");
    // The file is only 57 bytes long, so the refusal must come from the claimed size: 20000 ×
    // 20000 is 400,000,000 pixels, while the 16384 × 16384 below is 268,435,456 and still passes.
    std::ofstream(huge, std::ios::binary) << pngHeaderOnly(20000, 20000);
    try {
        makeMediaAsset(huge);
        // Reached only when nothing was thrown. The error is caught by hand because its reason
        // matters too, not just its type.
        ADD_FAILURE() << "taken in";
    } catch (const imaging::ImageFileError& e) {
        EXPECT_EQ(e.reason(), imaging::ImageFileError::Reason::tooLarge);
    }
    std::string fits = folder.file("fits.png");
    std::ofstream(fits, std::ios::binary) << pngHeaderOnly(16384, 16384);
    EXPECT_EQ(makeMediaAsset(fits).width, 16384) << "the limit itself is measured from the header";
}

TEST(MediaAssetProbe, RefusesMissingFilesAndMediaWithoutDurationOrTracks) {
    testing::TempFolder folder;
    // A missing file, a web address and a relative path share one message, as none of them names
    // an existing file by an absolute local path.
    EXPECT_EQ(testing::studioErrorText([&] { makeMediaAsset(folder.file("gone.mov"), noPictures()); }), kLocalMediaNotFoundMessage);
    EXPECT_EQ(testing::studioErrorText([&] { makeMediaAsset("https://example.com/a.mov", noPictures()); }), kLocalMediaNotFoundMessage);
    EXPECT_EQ(testing::studioErrorText([&] { makeMediaAsset("relative/a.mov", noPictures()); }), kLocalMediaNotFoundMessage);

    std::string empty = folder.file("empty.wav");
    // Closing the writer before anything is written leaves a WAV without samples, so its sound
    // lasts zero seconds and meets the duration rule.
    av::AudioFileWriter(empty, {av::AudioFileType::wav, av::AudioSampleEncoding::int16, 48000, 1}).close();
    EXPECT_EQ(testing::studioErrorText([&] { makeMediaAsset(empty, noPictures()); }), kNoDurationMessage);

    std::string text = folder.file("notes.txt");
    std::ofstream(text) << "not a movie at all";
    EXPECT_THROW(makeMediaAsset(text, noPictures()), UserFacingError) << "the media layer's own refusal";
}

TEST(MediaAssetProbe, RefusesPathsThatAreNotUtf8) {
    testing::TempFolder folder;
    // C0 AF is an overlong form of the slash, which UTF-8 forbids, and the byte FF used below
    // never occurs in UTF-8 at all.
    const std::string badFolder = folder.file("\xC0\xAF folder");
    std::filesystem::create_directories(badFolder);
    struct Case { std::string location; const char* why; };
    const Case cases[] = {
        {folder.file("clip \xFF.mov"), "a file name"},
        {badFolder + "/clip.mov", "a folder name"},
        {fileURLText(folder.file("clip \xFF.mov")), "a file URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The file must exist under the very bytes of the bad name, or the refusal could just as
        // well be for a missing file. A URL is therefore turned back into its path first, and a
        // plain path is used as it is.
        const std::optional<std::string> path = pathOfFileURL(c.location);
        std::ofstream(path ? *path : c.location) << "media";
        EXPECT_EQ(testing::studioErrorText([&] { makeMediaAsset(c.location, FakeDecoder().decoder()); }), kNameNotUtf8Message);
    }
}

}  // namespace
}  // namespace kavri
