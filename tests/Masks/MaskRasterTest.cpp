/*
 * Exercises MaskRaster against pictures built in memory, with OpenImageIO as the independent
 * encoder and reader. One helper turns a size, channel count and sample format into encoded bytes,
 * and another decodes a PNG back to pixels. The tests feed those bytes to fromPNG, raw pixels to
 * fromMatte, and rasters through JSON and back, then compare size, source, digest and stored
 * bytes. Refusals are checked by exception type, and in places by exact message, so changing an
 * error's wording or class breaks these tests.
 */
#include <gtest/gtest.h>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "Masks/MaskRaster.hpp"
#include "Platform/Foundation/Sha256.hpp"

namespace kavri {
namespace {

// Encodes a small picture in memory; the pixel values do not matter to the checks.
Bytes encoded(const char* name, int width, int height, int channels, OIIO::TypeDesc format) {
    std::vector<unsigned char> out;
    OIIO::Filesystem::IOVecOutput proxy(out);
    auto writer = OIIO::ImageOutput::create(name);
    EXPECT_TRUE(writer);
    OIIO::ImageSpec spec(width, height, channels, format);
    // Marks the second channel as alpha, so the two-channel picture is grey with transparency and
    // not two unrelated channels.
    if (channels == 2) spec.alpha_channel = 1;
    writer->set_ioproxy(&proxy);
    EXPECT_TRUE(writer->open(name, spec));
    // The size is in bytes, not samples: 4 by 4 with one 16-bit channel needs 4 * 4 * 1 * 2 = 32.
    // Casting the width first carries the whole product out in size_t.
    std::vector<unsigned char> pixels(std::size_t(width) * height * channels * format.size(), 0x80);
    EXPECT_TRUE(writer->write_image(format, pixels.data()));
    // Closing lets the encoder write the end of the file into the vector, so it must come before
    // the vector is moved out.
    writer->close();
    return Bytes(std::move(out));
}

Bytes greyPng(int width, int height) { return encoded("m.png", width, height, 1, OIIO::TypeDesc::UINT8); }

// The pixels of a PNG as OpenImageIO reads it: one channel of bytes, or nothing.
std::optional<std::vector<std::uint8_t>> pixelsOf(const Bytes& png, int width, int height) {
    // Reads straight from the caller's bytes. It is declared before the input that uses it, and so
    // is destroyed after it.
    OIIO::Filesystem::IOMemReader reader(png.data.data(), png.size());
    auto input = OIIO::ImageInput::open("m.png", nullptr, &reader);
    // The size and channel check has to precede the read, because the buffer below is sized from
    // the expected width and height, not from the file's.
    if (!input || input->spec().nchannels != 1 || input->spec().width != width || input->spec().height != height) return std::nullopt;
    std::vector<std::uint8_t> pixels(std::size_t(width) * height);
    if (!input->read_image(0, 0, 0, 1, OIIO::TypeDesc::UINT8, pixels.data())) return std::nullopt;
    return pixels;
}

// Takes both sides at the limit together. The later 3 by 2 picture has unequal sides, so a swapped
// width and height would show.
TEST(MaskRaster, AcceptsEightBitGreyscalePngsUpTo2048PixelsASide) {
    const Bytes png = greyPng(2048, 2048);
    const MaskRaster raster = MaskRaster::fromPNG(png, SubjectMaskSelection::background);
    EXPECT_EQ(raster.width(), 2048);
    EXPECT_EQ(raster.height(), 2048);
    EXPECT_EQ(raster.source(), SubjectMaskSelection::background);
    EXPECT_EQ(raster.pngData(), png);
    EXPECT_EQ(raster.sha256().size(), 64u);
    EXPECT_EQ(raster.sha256().find_first_not_of("0123456789abcdef"), std::string::npos);

    const MaskRaster small = MaskRaster::fromPNG(greyPng(3, 2), SubjectMaskSelection::subject);
    EXPECT_EQ(small.width(), 3);
    EXPECT_EQ(small.height(), 2);
}

TEST(MaskRaster, DigestIsTheSha256OfExactlyTheGivenBytes) {
    const Bytes png = greyPng(4, 4);
    EXPECT_EQ(MaskRaster::fromPNG(png, SubjectMaskSelection::subject).sha256(), sha256Hex(png.data.data(), png.size()));
    // The source is no part of the digest: the same PNG marked subject or background hashes alike.
    EXPECT_EQ(MaskRaster::fromPNG(png, SubjectMaskSelection::subject).sha256(),
              MaskRaster::fromPNG(png, SubjectMaskSelection::background).sha256());
    EXPECT_NE(MaskRaster::fromPNG(png, SubjectMaskSelection::subject).sha256(),
              MaskRaster::fromPNG(greyPng(4, 5), SubjectMaskSelection::subject).sha256());
}

TEST(MaskRaster, RefusesEverythingElseWithOneError) {
    Bytes truncated = greyPng(8, 8);
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the last 8 bytes of the
    // chunk before it, while the header stays whole.
    truncated.data.resize(truncated.size() - 20);
    Bytes oversized = greyPng(4, 4);
    // Zeros are appended after a complete 4 by 4 PNG, so its dimensions and format remain
    // acceptable and the length alone goes past the limit.
    oversized.data.resize(MaskRaster::kMaxBytes + 1, 0);
    // An animation control chunk right after the header makes the file hold several pictures.
    Bytes animated = greyPng(4, 4);
    // Chunk layout: a data length of 8, the type, two frames, zero plays (loop forever), then four
    // bytes in the checksum's place, 20 bytes in all.
    const std::uint8_t acTL[] = {0, 0, 0, 8, 'a', 'c', 'T', 'L', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    // Offset 33 is the 8-byte signature plus the 25-byte IHDR chunk: 4 length, 4 type, 13 data and
    // 4 checksum.
    animated.data.insert(animated.data.begin() + 33, std::begin(acTL), std::end(acTL));
    struct Case {
        Bytes bytes;
        const char* why;
    };
    // The two size cases exceed the limit by one pixel on one side only, so each side's check is
    // tested alone. The seven bytes stop one short of the full PNG signature.
    const Case cases[] = {
        {animated, "animated PNG"},
        {greyPng(2049, 1), "too wide"},
        {greyPng(1, 2049), "too tall"},
        {Bytes(std::vector<std::uint8_t>{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}), "seven bytes"},
        {oversized, "one byte above 8 MiB"},
        {encoded("m.png", 4, 4, 2, OIIO::TypeDesc::UINT8), "grey with alpha"},
        {encoded("m.png", 4, 4, 1, OIIO::TypeDesc::UINT16), "16-bit grey"},
        {encoded("m.png", 4, 4, 3, OIIO::TypeDesc::UINT8), "RGB"},
        {encoded("m.jpg", 4, 4, 1, OIIO::TypeDesc::UINT8), "JPEG"},
        {truncated, "damaged pixel data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            MaskRaster::fromPNG(c.bytes, SubjectMaskSelection::subject);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const MaskRasterError& e) {
            EXPECT_STREQ(e.what(),
                         "마스크 이미지가 손상되었거나 지원 범위를 벗어났습니다. 2048픽셀 이하의 8비트 흑백 PNG가 필요합니다.");
        }
    }
}

TEST(MaskRaster, JsonRoundTripsAndRefusesMetadataThatDisagreesWithThePng) {
    const MaskRaster raster = MaskRaster::fromPNG(greyPng(5, 3), SubjectMaskSelection::subject);
    Json j = json::encode(raster);
    EXPECT_EQ(j["width"], 5);
    EXPECT_EQ(j["source"], "subject");
    EXPECT_EQ(json::decode<MaskRaster>(j), raster);

    // Each variant starts from the valid document and changes one field, so the refusal can be
    // traced to that field.
    Json wide = j;
    wide["width"] = 6;
    Json tall = j;
    tall["height"] = 4;
    Json wrapped = j;
    wrapped["width"] = (std::int64_t{1} << 32) + 5;  // as 32 bits it would read as 5
    Json capitals = j;
    std::string digest = raster.sha256();
    // The cast matters because toupper is undefined for negative char values. The result names the
    // same hash in capitals, which decoding must still refuse: the digest is matched as text.
    for (char& ch : digest) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    capitals["sha256"] = digest;
    for (const auto& [damaged, why] : {std::pair{wide, "width"}, std::pair{tall, "height"},
                                       std::pair{wrapped, "a width past 32 bits"}, std::pair{capitals, "digest"}}) {
        SCOPED_TRACE(why);
        try {
            json::decode<MaskRaster>(damaged);
            ADD_FAILURE() << "decoded";
        } catch (const JsonDecodingError& e) {
            EXPECT_EQ(e.kind(), JsonDecodingError::Kind::dataCorrupted);
            // The reported path is the digest's even when the width or height is what disagrees.
            EXPECT_EQ(e.path(), "sha256");
            EXPECT_EQ(e.detail(), "Mask bitmap metadata or digest does not match its PNG.");
        }
    }

    Json noSource = j;
    noSource.erase("source");
    EXPECT_THROW(json::decode<MaskRaster>(noSource), JsonDecodingError);
    Json otherSide = j;
    otherSide["source"] = "background";  // the source is not checked against the pixels
    EXPECT_EQ(json::decode<MaskRaster>(otherSide).source(), SubjectMaskSelection::background);
    // This text is valid base64, so it gets through that step and fails as a picture. The "***"
    // case below fails at the base64 step and gives a JSON error instead.
    Json notPng = j;
    notPng["pngData"] = base64Encode(Bytes(std::string_view("not a png at all")));
    EXPECT_THROW(json::decode<MaskRaster>(notPng), MaskRasterError) << "the raster's own error, not a re-wrapped one";
    Json notBase64 = j;
    notBase64["pngData"] = "***";
    EXPECT_THROW(json::decode<MaskRaster>(notBase64), JsonDecodingError);
}

TEST(MaskRaster, CopiesShareTheBytesAndCompareByValue) {
    const Bytes png = greyPng(64, 48);
    const MaskRaster raster = MaskRaster::fromPNG(png, SubjectMaskSelection::subject);
    const MaskRaster copy = raster;
    // Compares addresses, not contents: both rasters must point at one buffer.
    EXPECT_EQ(copy.pngData().data.data(), raster.pngData().data.data()) << "a copy shares the bytes";
    EXPECT_EQ(copy, raster);

    const MaskRaster separate = MaskRaster::fromPNG(png, SubjectMaskSelection::subject);
    EXPECT_NE(separate.pngData().data.data(), raster.pngData().data.data());
    EXPECT_EQ(separate, raster) << "separate storage of the same bytes is equal";
    EXPECT_EQ(json::decode<MaskRaster>(json::encode(raster)), raster);
    // Equality includes the source, although the digest ignores it.
    EXPECT_NE(MaskRaster::fromPNG(png, SubjectMaskSelection::background), raster);
    EXPECT_NE(MaskRaster::fromPNG(greyPng(64, 49), SubjectMaskSelection::subject), raster);
}

// Mattes made here are stored as PNGs that any reader (and the raster's own check of stored
// documents) reads back to exactly the same pixels: soft and hard edges, noise that does not
// compress, heights on and off the encoder's bands of rows, the smallest and the largest sides.
TEST(MaskRaster, StoresAMatteAsAPngThatReadsBackToTheSamePixels) {
    struct Case {
        const char* why;
        int width, height;
        // Gives the grey value at column x, row y.
        std::function<std::uint8_t(int, int)> value;
    };
    // The fixed seed makes the noise the same on every run.
    std::mt19937 noise(7);
    std::vector<std::uint8_t> random(std::size_t(2048) * 2048);
    for (std::uint8_t& v : random) v = std::uint8_t(noise());
    const auto disc = [](int x, int y) {
        // Signed distance in pixels from a circle of radius 300 centred at (768, 512), negative
        // inside. Adding 0.5 samples each pixel at its centre.
        const double d = std::hypot(x + 0.5 - 768, y + 0.5 - 512) - 300;
        // The edge ramps over about 6.4 pixels: d = 0 gives 128, d = -3.2 clamps to 255 and d =
        // 3.2 clamps to 0. The limits are long because lround returns long and clamp needs one
        // type.
        return std::uint8_t(std::clamp(std::lround(127.5 - d * 40), 0L, 255L));
    };
    // Two whole bands in 64 rows means 32 rows a band, so 37 rows leave a partial band of 5. The
    // one-pixel-wide ramps run through the full byte range, as 2047 / 8 is 255.
    const Case cases[] = {
        {"one pixel", 1, 1, [](int, int) { return std::uint8_t(200); }},
        {"three by two", 3, 2, [](int x, int y) { return std::uint8_t(x * 80 + y * 7); }},
        {"a person's soft outline at the working size", 1536, 1024, disc},
        {"a hard-edged subject on 37 rows", 1536, 37, [](int x, int) { return std::uint8_t(x > 700 && x < 900 ? 255 : 0); }},
        {"64 rows, two whole bands", 640, 64, [](int x, int y) { return std::uint8_t((x ^ y) & 0xFF); }},
        {"noise at the largest size", 2048, 2048, [&](int x, int y) { return random[std::size_t(y) * 2048 + x]; }},
        {"one row at the largest width", 2048, 1, [](int x, int) { return std::uint8_t(x / 8); }},
        {"one column at the largest height", 1, 2048, [](int, int y) { return std::uint8_t(255 - y / 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint8_t> matte(std::size_t(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) matte[std::size_t(y) * c.width + x] = c.value(x, y);
        const MaskRaster raster = MaskRaster::fromMatte(matte, c.width, c.height, SubjectMaskSelection::background);
        EXPECT_EQ(raster.width(), c.width);
        EXPECT_EQ(raster.height(), c.height);
        EXPECT_EQ(raster.source(), SubjectMaskSelection::background);
        // The digest covers the encoded PNG, not the matte's pixels.
        EXPECT_EQ(raster.sha256(), sha256Hex(raster.pngData().data.data(), raster.pngData().size()));
        // The noise case is the demanding one: 4,194,304 bytes that hardly compress must still
        // fit.
        EXPECT_LE(raster.pngData().size(), MaskRaster::kMaxBytes);
        const std::optional<std::vector<std::uint8_t>> read = pixelsOf(raster.pngData(), c.width, c.height);
        // Stops the test here on failure, since the next check dereferences the result.
        ASSERT_TRUE(read) << "OpenImageIO reads the PNG";
        EXPECT_TRUE(*read == matte) << "the same pixels";
        EXPECT_EQ(MaskRaster::fromPNG(raster.pngData(), SubjectMaskSelection::background), raster) << "the stored form is accepted";
        EXPECT_EQ(json::decode<MaskRaster>(json::encode(raster)), raster);
    }
    const std::vector<std::uint8_t> some(16, 0);
    // The vectors of 2049 bytes fill their pictures exactly, so only the side limit can refuse
    // them. By contrast, 4 by 3 needs 12 bytes and is given 16.
    for (const auto& [w, h, bytes, why] : {std::tuple{0, 16, some, "no width"}, std::tuple{16, 0, some, "no height"},
                                           std::tuple{4, 3, some, "bytes that do not fill it"},
                                           std::tuple{2049, 1, std::vector<std::uint8_t>(2049), "wider than 2048"},
                                           std::tuple{1, 2049, std::vector<std::uint8_t>(2049), "taller than 2048"}}) {
        SCOPED_TRACE(why);
        EXPECT_THROW(MaskRaster::fromMatte(bytes, w, h, SubjectMaskSelection::subject), MaskRasterError);
    }
}

}  // namespace
}  // namespace kavri
