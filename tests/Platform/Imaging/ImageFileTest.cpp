#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/ImageFile.hpp"

using namespace kavri::imaging;
using namespace kavri::imaging::testing;
namespace fs = std::filesystem;

namespace {

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kavri-imagefile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    ImageContext context_;
};

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::uint32_t crc32(const std::uint8_t* p, size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

void putBE32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(x >> s));
}

// A PNG whose header claims w × h pixels, with no pixel data worth the name.
std::vector<std::uint8_t> pngHeaderClaiming(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        putBE32(f, std::uint32_t(data.size()));
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        f.insert(f.end(), body.begin(), body.end());
        putBE32(f, crc32(body.data(), body.size()));
    };
    std::vector<std::uint8_t> ihdr;
    putBE32(ihdr, w);
    putBE32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return f;
}

Image opaqueFixture(int w, int h) {
    return makeImage(w, h, [w, h](int i, int j) { return Color{0.2f + 0.3f * i / (w - 1), 0.2f + 0.3f * j / (h - 1), 0.35f, 1}; });  // inside sRGB
}

}  // namespace

TEST_F(ImageFiles, PNGAndTIFFRoundTripWithStraightAlpha) {
    Image img = makeImage(8, 6, [](int i, int j) { return premultiplied(Color{0.2f + 0.04f * i, 0.2f + 0.05f * j, 0.35f, j == 0 ? 0.5f : 1.0f}); });
    struct Case { ImageFileFormat format; int bits; const char* name; float tol; };
    for (const Case& c : {Case{ImageFileFormat::png, 8, "a.png", 0.01f}, Case{ImageFileFormat::png, 16, "b.png", 2e-4f},
                          Case{ImageFileFormat::tiff, 8, "c.tif", 0.01f}, Case{ImageFileFormat::tiff, 16, "d.tiff", 2e-4f}}) {
        SCOPED_TRACE(c.name);
        ImageWriteOptions o;
        o.format = c.format;
        o.bitsPerChannel = c.bits;
        writeImage(img, context_, path(c.name), o);
        DecodedImage back = readImage(path(c.name));
        EXPECT_EQ(back.image.extent(), (Rect{0, 0, 8, 6}));
        EXPECT_EQ(back.metadata.pixelWidth, 8);
        EXPECT_FALSE(back.metadata.iccProfile.empty());
        EXPECT_LT(maxDifference(renderPixels(back.image, {0, 0, 8, 6}), renderPixels(img, {0, 0, 8, 6})), c.tol);
    }
}

TEST_F(ImageFiles, EmbeddedICCProfilesAreHonoured) {
    // Pixels written in Adobe RGB and Display P3 read back as the same working colours, which
    // only holds when the reader converts through the embedded profile.
    Image img = opaqueFixture(6, 4);
    for (ColorSpace space : {ColorSpace::adobeRGB1998, ColorSpace::displayP3}) {
        ImageWriteOptions o;
        o.format = ImageFileFormat::tiff;
        o.bitsPerChannel = 16;
        o.colorSpace = space;
        writeImage(img, context_, path("p.tif"), o);
        DecodedImage back = readImage(path("p.tif"));
        EXPECT_EQ(back.metadata.iccProfile, iccProfileData(space));
        EXPECT_LT(maxDifference(renderPixels(back.image, {0, 0, 6, 4}), renderPixels(img, {0, 0, 6, 4})), 1e-3f);
    }
    // Without a profile the file is taken as sRGB: Adobe RGB numbers then read differently.
    ImageWriteOptions bare;
    bare.format = ImageFileFormat::png;
    bare.colorSpace = ColorSpace::adobeRGB1998;
    bare.embedsColorProfile = false;
    writeImage(img, context_, path("bare.png"), bare);
    EXPECT_GT(maxDifference(renderPixels(readImage(path("bare.png")).image, {0, 0, 6, 4}), renderPixels(img, {0, 0, 6, 4})), 0.02f);
}

TEST_F(ImageFiles, JPEGQualityAndGreyPNG) {
    Image img = opaqueFixture(64, 64);
    ImageWriteOptions hi{ImageFileFormat::jpeg, ColorSpace::sRGB, 8, 0.95f};
    ImageWriteOptions lo{ImageFileFormat::jpeg, ColorSpace::sRGB, 8, 0.1f};
    writeImage(img, context_, path("hi.jpg"), hi);
    writeImage(img, context_, path("lo.jpg"), lo);
    EXPECT_GT(fs::file_size(path("hi.jpg")), fs::file_size(path("lo.jpg")));
    DecodedImage back = readImage(path("hi.jpg"));
    EXPECT_EQ(back.image.extent(), (Rect{0, 0, 64, 64}));
    EXPECT_LT(maxDifference(renderPixels(back.image, {0, 0, 64, 64}), renderPixels(img, {0, 0, 64, 64})), 0.05f);

    ImageWriteOptions grey;
    grey.grayscale = true;
    writeImage(Image::constant({0.18f, 0.18f, 0.18f, 1}).cropped(Rect{0, 0, 5, 3}), context_, path("g.png"), grey);
    DecodedImage g = readImage(path("g.png"));
    Color c = pixelAt(g.image, 2, 1);
    EXPECT_NEAR(c.r, 0.18f, 0.003f);
    EXPECT_FLOAT_EQ(c.r, c.b);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST_F(ImageFiles, OrientationIsRecordedAndApplied) {
    // Four flat grey blocks, large enough for JPEG to keep them.
    Image img = makeImage(16, 8, [](int i, int j) { float v = (i < 8 ? 0.1f : 0.6f) + (j < 4 ? 0.0f : 0.2f); return Color{v, v, v, 1}; });
    for (ImageFileFormat format : {ImageFileFormat::tiff, ImageFileFormat::jpeg}) {
        ImageWriteOptions o;
        o.format = format;
        o.orientation = 6;  // stored rows are shown turned 90° clockwise
        o.quality = 1.0f;
        std::string p = path(format == ImageFileFormat::tiff ? "o.tif" : "o.jpg");
        writeImage(img, context_, p, o);
        ImageMetadata m = readImageMetadata(p);
        EXPECT_EQ(m.orientation, 6);
        EXPECT_EQ(m.orientedWidth(), 8);
        DecodedImage shown = readImage(p);
        ASSERT_EQ(shown.image.extent(), (Rect{0, 0, 8, 16}));
        // Stored (x, y) → shown (h − 1 − y, x): the stored top row becomes the right column.
        float tol = format == ImageFileFormat::tiff ? 0.01f : 0.03f;
        for (auto [x, y] : {std::pair{12, 1}, std::pair{2, 6}, std::pair{13, 6}, std::pair{1, 1}})
            expectNear(pixelAt(shown.image, 7 - y, x), pixelAt(img, x, y), tol);
        ImageReadOptions stored;
        stored.applyOrientation = false;
        EXPECT_EQ(readImage(p, stored).image.extent(), (Rect{0, 0, 16, 8}));
    }
    // Every orientation maps the stored rectangle onto (0, 0, shown w, shown h).
    for (int o = 1; o <= 8; ++o) {
        Rect r = Rect{0, 0, 4, 2}.transformed(orientationTransform(o, 4, 2));
        EXPECT_EQ(r, o >= 5 ? (Rect{0, 0, 2, 4}) : (Rect{0, 0, 4, 2})) << o;
    }
}

TEST_F(ImageFiles, ScaledDecodeLimitsTheLargerSide) {
    writeImage(opaqueFixture(64, 32), context_, path("s.png"), {});
    ImageReadOptions o;
    o.maxPixelSize = 16;
    DecodedImage small = readImage(path("s.png"), o);
    EXPECT_EQ(small.image.extent(), (Rect{0, 0, 16, 8}));
    o.maxPixelSize = 500;  // never enlarged
    EXPECT_EQ(readImage(path("s.png"), o).image.extent(), (Rect{0, 0, 64, 32}));
}

TEST_F(ImageFiles, AHeaderClaimingTooManyPixelsIsRefusedBeforeDecoding) {
    writeBytes(path("huge.png"), pngHeaderClaiming(100000, 100000));
    ImageMetadata m = readImageMetadata(path("huge.png"));
    EXPECT_EQ(m.pixelWidth, 100000);
    try {
        readImage(path("huge.png"));
        FAIL() << "a 10-gigapixel header was decoded";
    } catch (const ImageFileError& e) {
        EXPECT_EQ(e.reason(), ImageFileError::Reason::tooLarge);
        EXPECT_STREQ(e.what(), "사진 크기가 지원 범위를 넘습니다.");
    }
    // A small limit refuses an ordinary file the same way.
    writeImage(opaqueFixture(8, 8), context_, path("ok.png"), {});
    ImageReadOptions tight;
    tight.maxPixelCount = 63;
    EXPECT_THROW(readImage(path("ok.png"), tight), ImageFileError);
}

TEST_F(ImageFiles, UnreadableAndUnwritableFilesFailWithTheirReason) {
    writeBytes(path("junk.png"), {1, 2, 3, 4, 5});
    try {
        readImage(path("junk.png"));
        FAIL();
    } catch (const ImageFileError& e) {
        EXPECT_EQ(e.reason(), ImageFileError::Reason::unreadable);
    }
    EXPECT_THROW(readImage(path("missing.jpg")), ImageFileError);
    EXPECT_THROW(writeImage(Image::constant({1, 1, 1, 1}), context_, path("inf.png"), {}), ImageFileError);
    EXPECT_THROW(writeImage(opaqueFixture(4, 4), context_, path("no/such/dir/x.png"), {}), ImageFileError);
}
