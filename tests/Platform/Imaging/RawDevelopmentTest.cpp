/*
 * Checks reading and developing camera RAW files against a small DNG whose colours are known, made
 * anew by the fixture for each test. The tests read its metadata and picture, develop it with
 * several options and look at patches in its grey and red halves through one helper that converts
 * pixels to linear sRGB. They also cover the errors for unsuitable files and the embedded preview.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "ImagingTestSupport.hpp"
#include "TinyDNG.hpp"
#include "Platform/Imaging/ImageFile.hpp"

using namespace kavri::imaging;
using namespace kavri::imaging::testing;
namespace fs = std::filesystem;

namespace {

class RawDevelopment : public ::testing::Test {
protected:
    void SetUp() override {
        // The name holds only the process id: tests within a process run one after another, and
        // TearDown removes the file before the next SetUp writes it.
        path_ = (fs::temp_directory_path() / ("kavri-raw-" + std::to_string(::getpid()) + ".dng")).string();
        // Left half neutral grey, right half a reddish patch.
        auto bytes = TinyDNG::make([](int x, int) -> std::array<double, 3> {
            if (x < TinyDNG::kSize / 2) return {0.25, 0.25, 0.25};
            return {0.6, 0.2, 0.1};
        });
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void TearDown() override { fs::remove(path_); }
    std::string path_;
};

// Divides out alpha and converts from linear Display P3 to linear sRGB, the space the fixture's
// colours are given in. Nothing is clamped, so channels may lie outside 0 to 1.
Color straightSRGB(const Image& image, int x, int y) {
    Color c = unpremultiplied(pixelAt(image, x, y));
    auto m = conversionMatrix(ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB).apply({c.r, c.g, c.b});
    return {float(m[0]), float(m[1]), float(m[2]), c.a};
}

}  // namespace

TEST_F(RawDevelopment, DevelopsATinyDNGWithItsMetadata) {
    EXPECT_TRUE(isRawFileName(path_));
    ImageMetadata m = readImageMetadata(path_);
    EXPECT_TRUE(m.isRaw);
    EXPECT_EQ(m.pixelWidth, TinyDNG::kSize);
    EXPECT_EQ(m.make, "Kavri");
    EXPECT_EQ(m.model, "Test Camera");
    EXPECT_EQ(m.isoSpeed, 200);
    // value_or(0) turns a missing fact into a failed comparison instead of an access to an empty
    // optional.
    EXPECT_NEAR(m.fNumber.value_or(0), 2.8, 1e-6);
    EXPECT_NEAR(m.exposureTime.value_or(0), 1.0 / 125, 1e-9);
    EXPECT_NEAR(m.focalLength.value_or(0), 50, 1e-6);

    DecodedImage d = readImage(path_);
    ASSERT_EQ(d.image.extent(), (Rect{0, 0, 64, 64}));
    // Camera colours are sRGB with a neutral as-shot balance: grey stays grey, red stays red.
    Color grey = straightSRGB(d.image, 10, 20);
    EXPECT_NEAR(grey.r / grey.g, 1.0f, 0.03f);
    EXPECT_NEAR(grey.b / grey.g, 1.0f, 0.03f);
    EXPECT_GT(grey.g, 0.05f);
    Color red = straightSRGB(d.image, 50, 20);
    EXPECT_GT(red.r, 2 * red.g);
    EXPECT_GT(red.g, red.b);
    // Dividing by the grey patch cancels the overall brightness the development chose. The source
    // ratio is 0.6 / 0.25 = 2.4, so 2.16 to 2.64 passes.
    EXPECT_NEAR((red.r / grey.r) / (0.6f / 0.25f), 1.0f, 0.1f);
}

TEST_F(RawDevelopment, HalfSizeAndWhiteBalanceFromTemperature) {
    RawDevelopOptions half;
    half.halfSize = true;
    EXPECT_EQ(developRaw(path_, half).image.extent(), (Rect{0, 0, 32, 32}));

    // Declaring a warm illuminant neutral cools the picture; a cold one warms it.
    RawDevelopOptions warm, cold;
    warm.whiteBalance = WhiteBalance{3200, 0};
    cold.whiteBalance = WhiteBalance{10000, 0};
    // The patch is neutral in the file, so its blue to red ratio shows the shift of white balance
    // directly: above 1 is cooler, below 1 warmer.
    Color w = straightSRGB(developRaw(path_, warm).image, 10, 20);
    Color c = straightSRGB(developRaw(path_, cold).image, 10, 20);
    EXPECT_GT(w.b / w.r, 1.2f);
    EXPECT_LT(c.b / c.r, 0.9f);
    // Near the locus point of D65 a grey stays nearly grey.
    RawDevelopOptions day;
    day.whiteBalance = WhiteBalance{6504, 0};
    Color g = straightSRGB(developRaw(path_, day).image, 10, 20);
    EXPECT_NEAR(g.b / g.r, 1.0f, 0.1f);
}

TEST_F(RawDevelopment, RefusesFilesThatAreNotRAWAndOversizedMosaics) {
    // The name has a RAW extension while the content is plain text, so the refusal must come from
    // the content.
    std::string fake = path_ + ".nef";
    std::ofstream(fake, std::ios::binary) << "not a raw file at all";
    try {
        readImage(fake);
        FAIL();
    } catch (const ImageFileError& e) {
        EXPECT_EQ(e.reason(), ImageFileError::Reason::notRaw);
    }
    fs::remove(fake);
    ImageReadOptions tight;
    // The mosaic has 64 × 64 = 4096 pixels, well over this limit.
    tight.maxPixelCount = 1000;
    try {
        readImage(path_, tight);
        FAIL();
    } catch (const ImageFileError& e) {
        EXPECT_EQ(e.reason(), ImageFileError::Reason::tooLarge);
    }
}

TEST_F(RawDevelopment, EmbeddedPreviewsAreDecodedWhenPresent) {
    EXPECT_FALSE(readEmbeddedPreview(path_).has_value());
    std::string withPreview = path_ + "-preview.dng";
    auto bytes = TinyDNG::makeWithPreview([](int, int) -> std::array<double, 3> { return {0.3, 0.3, 0.3}; });
    std::ofstream(withPreview, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::optional<DecodedImage> preview = readEmbeddedPreview(withPreview);
    // The file is removed before the assertions, so a failing one does not leave it behind; the
    // render below then works from the decoded picture alone.
    fs::remove(withPreview);
    ASSERT_TRUE(preview.has_value());
    // 16 × 12 cannot be mistaken for the 64 × 64 mosaic, so the size shows that the preview itself
    // was decoded.
    EXPECT_EQ(preview->image.extent(), (Rect{0, 0, 16, 12}));
    // The preview's sRGB bytes come back (230, 120, 20).
    ImageContext ctx;
    Bitmap bm = ctx.render(preview->image, Rect{0, 0, 1, 1}, PixelFormat::rgba8, ColorSpace::sRGB);
    // One step of tolerance allows for rounding on the way through the working space and back to 8
    // bits.
    EXPECT_NEAR(bm.data[0], 230, 1);
    EXPECT_NEAR(bm.data[1], 120, 1);
    EXPECT_NEAR(bm.data[2], 20, 1);
}
