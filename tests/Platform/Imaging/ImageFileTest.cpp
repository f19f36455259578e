/*
 * Checks the image file reader and writer by putting files in a temporary directory, reading them
 * back, and comparing pixels, metadata or the reason carried by the thrown error. Files come
 * either from writeImage, for round trips, or from small PNG, TIFF, EXIF and HEIF builders that
 * control individual bytes, for cases the writer does not produce. The PNG builders share one
 * chunk writer that supplies lengths and checksums, so a file differs from a valid one only where
 * a test intends it. Pixel comparisons mostly go through renderPixels, with tolerances sized to
 * the stored precision. The memory tests reset the process's peak first and then measure how far
 * one read raises it.
 */
#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/ImageFile.hpp"

using namespace kavri::imaging;
using namespace kavri::imaging::testing;
namespace fs = std::filesystem;

namespace {

// Gives each test its own directory and rendering context. Tests reach files only through path(),
// so whatever they write disappears in TearDown, which GoogleTest also runs after a fatal
// assertion has ended the test body.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps simultaneous runs of the test program apart, and the test name
        // keeps tests of one run apart. Two tests of the same name in different suites of one
        // process would share a directory.
        dir_ = fs::temp_directory_path() / ("kavri-imagefile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    ImageContext context_;
};

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before a following read. An existing file of that name is replaced.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Computes the CRC-32 that PNG uses, bit by bit from the low end and without a table. The register
// starts as all ones and is inverted at the end, so an empty input gives 0.
std::uint32_t crc32(const std::uint8_t* p, size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Appends the most significant byte first, as PNG and the zlib trailer require: 0x01020304 becomes
// 1, 2, 3, 4.
void putBE32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(x >> s));
}

// Appends one complete chunk. The length counts the data alone, while the checksum covers the four
// type letters and the data, which is why these are joined in body first. type must have at least
// four characters.
void pngChunk(std::vector<std::uint8_t>& f, const char* type, const std::vector<std::uint8_t>& data) {
    putBE32(f, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    f.insert(f.end(), body.begin(), body.end());
    putBE32(f, crc32(body.data(), body.size()));
}

// The signature and header of an 8-bit RGBA PNG of w × h pixels; chunks follow with pngChunk.
std::vector<std::uint8_t> pngStart(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> ihdr;
    putBE32(ihdr, w);
    putBE32(ihdr, h);
    // Bit depth 8 and colour type 6 (RGBA), then the default compression and filter methods and no
    // interlacing. Rows built for this header therefore need four bytes a pixel.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    pngChunk(f, "IHDR", ihdr);
    return f;
}

// A PNG whose header claims w × h pixels, with no pixel data worth the name.
std::vector<std::uint8_t> pngHeaderClaiming(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> f = pngStart(w, h);
    // Going through pngChunk gives these chunks correct lengths and checksums, so a reader cannot
    // turn the file away for a broken chunk and has to judge the claimed size or the lack of
    // pixels.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) { pngChunk(f, type, data); };
    chunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return f;
}

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    // The body runs at least once, so empty data still gets the final block that a deflate stream
    // must have. A stored block holds at most 65535 bytes: 70000 bytes become blocks of 65535 and
    // 4465, and only the second is marked last.
    do {
        size_t n = std::min<size_t>(65535, data.size() - at);
        bool last = at + n == data.size();
        // A stored block starts with the last-block flag in a byte of its own, then the length,
        // low byte first, and its complement. For 4465 (0x1171) the bytes are 71 11 8e ee; a
        // reader rejects the block if the two do not match.
        z.insert(z.end(), {std::uint8_t(last ? 1 : 0), std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n), std::uint8_t(~n >> 8)});
        z.insert(z.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
        at += n;
    } while (at < data.size());
    // Adler-32 of the uncompressed data, which ends the stream. Reducing at every step keeps both
    // sums below 65521, so they fit 16 bits each when packed: the single byte 1 gives a = 2, b = 2
    // and 0x00020002.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : data) a = (a + v) % 65521, b = (b + a) % 65521;
    putBE32(z, b << 16 | a);
    return z;
}

// An 8-bit RGBA PNG of w × h pixels of one straight colour, with an iCCP chunk when icc is given.
std::vector<std::uint8_t> rgbaPNG(int w, int h, std::array<std::uint8_t, 4> px, const std::vector<std::uint8_t>& icc) {
    std::vector<std::uint8_t> f = pngStart(std::uint32_t(w), std::uint32_t(h));
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) { pngChunk(f, type, data); };
    if (!icc.empty()) {
        // The chunk data starts with a profile name, its terminating zero and compression method
        // 0, and the compressed profile follows. PNG requires iCCP to come before the pixel data,
        // so it is written ahead of IDAT.
        std::vector<std::uint8_t> iccp = {'i', 'c', 'c', 0, 0};
        std::vector<std::uint8_t> z = zlibStored(icc);
        iccp.insert(iccp.end(), z.begin(), z.end());
        chunk("iCCP", iccp);
    }
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        // Each row begins with its filter type, here 0 for unfiltered. A 3 × 2 picture thus has 2
        // · (1 + 12) = 26 raw bytes.
        raw.push_back(0);
        for (int x = 0; x < w; ++x) raw.insert(raw.end(), px.begin(), px.end());
    }
    chunk("IDAT", zlibStored(raw));
    chunk("IEND", {});
    return f;
}

// A little-endian 8-bit RGBA TIFF of one colour; ExtraSamples says whether the stored colour is
// premultiplied (associated alpha) or straight.
std::vector<std::uint8_t> rgbaTIFF(int w, int h, std::array<std::uint8_t, 4> px, bool premultiplied, const std::vector<std::uint8_t>& icc) {
    // The last four header bytes are the offset of the directory. It is unknown until pixels, bit
    // depths and profile have been laid down, so zeros hold its place until ifdAt is written over
    // them.
    std::vector<std::uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
    auto put16 = [](std::vector<std::uint8_t>& v, std::uint32_t x) { v.push_back(std::uint8_t(x)); v.push_back(std::uint8_t(x >> 8)); };
    auto put32 = [&](std::vector<std::uint8_t>& v, std::uint32_t x) { put16(v, x & 0xffff); put16(v, x >> 16); };
    size_t pixelsAt = f.size();
    for (int i = 0; i < w * h; ++i) f.insert(f.end(), px.begin(), px.end());
    size_t bitsAt = f.size();
    // Four 16-bit depths take 8 bytes, too many for the 4-byte value field of an entry, so they
    // are stored apart and entry 258 holds their offset.
    for (int i = 0; i < 4; ++i) put16(f, 8);
    size_t iccAt = f.size();
    f.insert(f.end(), icc.begin(), icc.end());
    // TIFF requires a directory to start at an even offset, and a profile of odd length would
    // otherwise break that.
    if (f.size() % 2) f.push_back(0);
    size_t ifdAt = f.size();
    for (int i = 0; i < 4; ++i) f[4 + size_t(i)] = std::uint8_t(ifdAt >> (8 * i));
    struct Entry { std::uint16_t tag, type; std::uint32_t count, value; };
    // TIFF wants entries in ascending tag order, so a new one must go in at its place. Types 3 and
    // 4 are 16-bit and 32-bit integers. The whole picture is one strip, hence rows per strip equal
    // to h. Tag 338 tells the alpha kinds apart: 1 is associated, 2 is straight.
    std::vector<Entry> entries = {{256, 4, 1, std::uint32_t(w)}, {257, 4, 1, std::uint32_t(h)}, {258, 3, 4, std::uint32_t(bitsAt)},
                                  {259, 3, 1, 1}, {262, 3, 1, 2}, {273, 4, 1, std::uint32_t(pixelsAt)}, {277, 3, 1, 4},
                                  {278, 4, 1, std::uint32_t(h)}, {279, 4, 1, std::uint32_t(w * h * 4)}, {284, 3, 1, 1},
                                  {338, 3, 1, premultiplied ? 1u : 2u}};
    // This tag is higher than all those above, so appending it keeps the order. The profile is too
    // long for the value field, so the entry points at iccAt.
    if (!icc.empty()) entries.push_back({34675, 7, std::uint32_t(icc.size()), std::uint32_t(iccAt)});
    put16(f, std::uint32_t(entries.size()));
    for (const Entry& e : entries) {
        put16(f, e.tag);
        put16(f, e.type);
        put32(f, e.count);
        // A lone 16-bit value sits in the first two bytes of the 4-byte field and is padded to
        // fill it. Other entries put a 32-bit value or an offset there, and every entry comes to
        // 12 bytes.
        if (e.type == 3 && e.count == 1) {
            put16(f, e.value);
            put16(f, 0);
        } else {
            put32(f, e.value);
        }
    }
    // A next-directory offset of zero ends the list.
    put32(f, 0);
    return f;
}

// The process's peak resident memory since the last reset (Linux keeps it per process).
long long peakResidentBytes() {
    // Looks for the VmHWM line, which gives the peak in kibibytes, hence the factor 1024. The
    // result is 0 when the file or the line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// Writing 5 to clear_refs makes Linux set the peak back to the current resident size. Without it,
// an earlier and larger peak in the same process would hide what the next read adds.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A gradient across red and green with constant blue. Both sides must be at least 2, since w - 1
// and h - 1 are divisors; for w = 6, red runs from 0.2 at i = 0 to 0.5 at i = 5.
Image opaqueFixture(int w, int h) {
    return makeImage(w, h, [w, h](int i, int j) { return Color{0.2f + 0.3f * i / (w - 1), 0.2f + 0.3f * j / (h - 1), 0.35f, 1}; });  // inside sRGB
}

}  // namespace

TEST_F(ImageFiles, PNGAndTIFFRoundTripWithStraightAlpha) {
    // The top row has alpha 0.125 and the rest is opaque. The pixels are premultiplied while the
    // files hold straight colour, so a division missing on writing, or a multiplication missing on
    // reading, shows up in that row.
    Image img = makeImage(8, 6, [](int i, int j) { return premultiplied(Color{0.2f + 0.04f * i, 0.2f + 0.05f * j, 0.35f, j == 0 ? 0.125f : 1.0f}); });
    struct Case { ImageFileFormat format; int bits; const char* name; float tol; };
    for (bool profile : {true, false})
        for (const Case& c : {Case{ImageFileFormat::png, 8, "a.png", 0.01f}, Case{ImageFileFormat::png, 16, "b.png", 2e-4f},
                              Case{ImageFileFormat::tiff, 8, "c.tif", 0.01f}, Case{ImageFileFormat::tiff, 16, "d.tiff", 2e-4f}}) {
            SCOPED_TRACE(std::string(c.name) + (profile ? " with a profile" : " without a profile"));
            ImageWriteOptions o;
            o.format = c.format;
            o.bitsPerChannel = c.bits;
            o.embedsColorProfile = profile;
            writeImage(img, context_, path(c.name), o);
            DecodedImage back = readImage(path(c.name));
            EXPECT_EQ(back.image.extent(), (Rect{0, 0, 8, 6}));
            EXPECT_EQ(back.metadata.pixelWidth, 8);
            EXPECT_EQ(back.metadata.iccProfile.empty(), !profile);
            EXPECT_LT(maxDifference(renderPixels(back.image, {0, 0, 8, 6}), renderPixels(img, {0, 0, 8, 6})), c.tol);
        }
}

TEST_F(ImageFiles, TheQuickPNGSettingKeepsEveryPixel) {
    // Covers fully transparent columns (i < 16) as well as partial alpha that varies by row, so
    // the comparison includes pixels whose colour has been multiplied away.
    Image img = makeImage(64, 32, [](int i, int j) {
        return premultiplied(Color{0.1f + 0.012f * i, 0.8f - 0.02f * j, 0.4f, i < 16 ? 0.0f : 0.25f + 0.01f * j});
    });
    ImageWriteOptions usual, quick;
    quick.fastPNG = true;
    writeImage(img, context_, path("usual.png"), usual);
    writeImage(img, context_, path("quick.png"), quick);
    // Both files are rendered to the same 8-bit format before comparing, because their own bytes
    // may differ with the compression while the pixels may not.
    const Bitmap a = context_.render(readImage(path("usual.png")).image, {0, 0, 64, 32}, PixelFormat::rgba8, ColorSpace::sRGB, false);
    const Bitmap b = context_.render(readImage(path("quick.png")).image, {0, 0, 64, 32}, PixelFormat::rgba8, ColorSpace::sRGB, false);
    EXPECT_EQ(a.data, b.data) << "only the compression differs";
}

TEST_F(ImageFiles, SemiTransparentPixelsKeepTheirColourWhateverTheAlphaKind) {
    // Colour (200, 100, 50) at alpha 32, stored straight or premultiplied, with or without a
    // profile (PNG has straight alpha only). It reads back as that colour, not white or darkened.
    const std::array<std::uint8_t, 4> straight = {200, 100, 50, 32};
    const std::array<std::uint8_t, 4> associated = {25, 13, 6, 32};  // round(c · 32 / 255)
    std::vector<std::uint8_t> srgb = iccProfileData(ColorSpace::sRGB);
    struct Case { const char* name; std::vector<std::uint8_t> file; float tol; };
    // The wider tolerance follows from the stored codes: half a code at alpha 32 is 0.5 / 32 ≈
    // 0.0156 once the alpha is divided out. Green shows it: 13 / 32 = 0.406 against 100 / 255 =
    // 0.392.
    std::vector<Case> cases = {
        {"png.png", rgbaPNG(3, 2, straight, {}), 0.003f},
        {"png-icc.png", rgbaPNG(3, 2, straight, srgb), 0.003f},
        {"straight.tif", rgbaTIFF(3, 2, straight, false, {}), 0.003f},
        {"straight-icc.tif", rgbaTIFF(3, 2, straight, false, srgb), 0.003f},
        {"premultiplied.tif", rgbaTIFF(3, 2, associated, true, {}), 0.016f},  // 8-bit premultiplied codes at alpha 32
        {"premultiplied-icc.tif", rgbaTIFF(3, 2, associated, true, srgb), 0.016f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(c.name), c.file);
        DecodedImage back = readImage(path(c.name));
        Bitmap shown = context_.render(back.image, back.image.extent(), PixelFormat::rgbaFloat, ColorSpace::sRGB, false);
        // The first four floats are the first pixel, which is enough because the whole picture has
        // one colour. They are compared as straight colour, not premultiplied.
        const float* px = reinterpret_cast<const float*>(shown.data.data());
        EXPECT_NEAR(px[0], 200 / 255.0f, c.tol);
        EXPECT_NEAR(px[1], 100 / 255.0f, c.tol);
        EXPECT_NEAR(px[2], 50 / 255.0f, c.tol);
        EXPECT_NEAR(px[3], 32 / 255.0f, 1e-3f);
    }
}

TEST_F(ImageFiles, SixteenBitFilesKeepEveryCode) {
    // Dark saturated colours: a 16-bit file read and written again is the same file, byte for
    // byte, which only holds when the decoded values keep more than half-float precision and
    // nothing in the file records when it was written.
    Image img = makeImage(64, 8, [](int i, int j) { return Color{0.0004f * i, 0.00002f * j, 0.003f + 0.0001f * i, 1}; });
    for (ImageFileFormat format : {ImageFileFormat::png, ImageFileFormat::tiff}) {
        std::string ext = format == ImageFileFormat::png ? ".png" : ".tif";
        SCOPED_TRACE(ext);
        ImageWriteOptions o;
        o.format = format;
        o.bitsPerChannel = 16;
        writeImage(img, context_, path("first" + ext), o);
        // The second file is encoded from the decoded first one, so any code that shifts in a
        // single read and write makes the two files differ.
        writeImage(readImage(path("first" + ext)).image, context_, path("second" + ext), o);
        EXPECT_TRUE(readBytes(path("first" + ext)) == readBytes(path("second" + ext)));
    }
    // A TIFF given the picture's date records it in local time, and only it.
    ImageWriteOptions dated;
    dated.format = ImageFileFormat::tiff;
    constexpr std::time_t kSeconds = 1700000000;
    dated.created = kavri::Date::fromUnixSeconds(double(kSeconds));
    writeImage(img, context_, path("dated.tif"), dated);
    std::tm local{};
    // The expected text uses the same process time zone as the writer, so the check holds wherever
    // the test runs.
    ASSERT_TRUE(localtime_r(&kSeconds, &local));
    char text[32];
    // The pattern always gives 19 characters for a four-digit year: ten for the date, a space and
    // eight for the time. The text is then searched for in the whole file, which leaves its
    // position open.
    ASSERT_EQ(std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local), 19u);
    const std::vector<std::uint8_t> raw = readBytes(path("dated.tif"));
    EXPECT_NE(std::string(raw.begin(), raw.end()).find(text), std::string::npos);
}

TEST_F(ImageFiles, TruncatedFilesAreRefusedAsDamaged) {
    // Cut at 80%: past the JPEG's tables, into the rows of the picture.
    Image img = makeImage(256, 256, [](int i, int j) { return Color{0.1f + 0.003f * i, 0.2f, 0.1f + 0.003f * j, 1}; });
    for (ImageFileFormat format : {ImageFileFormat::jpeg, ImageFileFormat::png}) {
        std::string ext = format == ImageFileFormat::jpeg ? ".jpg" : ".png";
        SCOPED_TRACE(ext);
        ImageWriteOptions o;
        o.format = format;
        writeImage(img, context_, path("whole" + ext), o);
        std::vector<std::uint8_t> bytes = readBytes(path("whole" + ext));
        // Integer arithmetic keeps the first eight tenths of the bytes, so the header survives and
        // the failure has to come from decoding. Returning a partly filled picture would reach
        // FAIL.
        bytes.resize(bytes.size() * 8 / 10);
        writeBytes(path("cut" + ext), bytes);
        try {
            readImage(path("cut" + ext));
            FAIL() << "a truncated file was decoded";
        } catch (const ImageFileError& e) {
            EXPECT_EQ(e.reason(), ImageFileError::Reason::unreadable);
        }
    }
}

TEST_F(ImageFiles, JPEGPreviewsComeFromTheEXIFThumbnail) {
    ImageWriteOptions jpeg;
    jpeg.format = ImageFileFormat::jpeg;
    // The main picture is grey and the thumbnail green, and their sizes differ, so the preview's
    // colour and extent show which of the two was read.
    writeImage(Image::constant({0.6f, 0.6f, 0.6f, 1}).cropped(Rect{0, 0, 64, 48}), context_, path("main.jpg"), jpeg);
    writeImage(Image::constant({0.05f, 0.3f, 0.05f, 1}).cropped(Rect{0, 0, 16, 12}), context_, path("thumb.jpg"), jpeg);
    std::vector<std::uint8_t> thumb = readBytes(path("thumb.jpg"));
    // EXIF laid out as little-endian TIFF: IFD0 with the orientation, IFD1 pointing at the thumbnail.
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](std::uint32_t x) { tiff.push_back(std::uint8_t(x)); tiff.push_back(std::uint8_t(x >> 8)); };
    auto put32 = [&](std::uint32_t x) { put16(x & 0xffff); put16(x >> 16); };
    put16(1);
    put16(0x0112); put16(3); put32(1); put16(6); put16(0);  // orientation 6
    // IFD1 starts at 26: the 8-byte header, a 2-byte entry count, one 12-byte entry and this
    // 4-byte link.
    put32(8 + 2 + 12 + 4);                                  // IFD1 follows
    put16(2);
    // Offsets count from the start of the TIFF header, not of the JPEG. IFD0 takes 18 bytes and
    // IFD1 takes 2 + 24 + 4, so the thumbnail lands at 56. Adding an entry to either directory
    // moves it by 12.
    std::uint32_t thumbAt = 8 + 18 + 2 + 24 + 4;
    // Tag 0x0201 holds the thumbnail's offset and 0x0202 its length in bytes; a reader needs both
    // to cut it out.
    put16(0x0201); put16(4); put32(1); put32(thumbAt);
    put16(0x0202); put16(4); put32(1); put32(std::uint32_t(thumb.size()));
    put32(0);
    tiff.insert(tiff.end(), thumb.begin(), thumb.end());
    std::vector<std::uint8_t> app1 = {0xff, 0xe1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The segment length, high byte first, includes its own two bytes but not the marker, hence
    // size minus 2. It has only 16 bits, so the thumbnail must stay well under 64 KiB.
    app1[2] = std::uint8_t((app1.size() - 2) >> 8);
    app1[3] = std::uint8_t(app1.size() - 2);
    std::vector<std::uint8_t> file = readBytes(path("main.jpg"));
    // The segment goes in directly after the two-byte start-of-image marker, where EXIF readers
    // expect it.
    file.insert(file.begin() + 2, app1.begin(), app1.end());
    writeBytes(path("camera.jpg"), file);

    std::optional<DecodedImage> preview = readEmbeddedPreview(path("camera.jpg"));
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->image.extent(), (Rect{0, 0, 12, 16}));  // turned like the main picture
    expectNear(pixelAt(preview->image, 6, 8), Color{0.05f, 0.3f, 0.05f, 1}, 0.03f);
    EXPECT_FALSE(readEmbeddedPreview(path("main.jpg")).has_value());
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
        // The profile has to come back byte for byte, while the pixels are compared in the working
        // space, where the file's own colour space should no longer matter.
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
    // The values are given by position: format, colour space, bits per channel, quality.
    // Reordering the members of ImageWriteOptions would change what these lines mean.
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

// A photograph is held as its decoded 8-bit rows, and one read after another of its size is
// written into the pages the first one let go: reading it adds little to the memory in use, where
// fresh pages would add its whole size (and the time the system takes to clear them). Pictures of
// another size take their own.
TEST_F(ImageFiles, APhotographReadAfterAnotherOfItsSizeReusesItsMemory) {
    // The bounds derive from 3000 · 2000 · 3 = 18,000,000 bytes. A reusing read must add less than
    // 9,000,000, a read into fresh pages more than 13,500,000, and neither may reach 27,000,000.
    const int w = 3000, h = 2000;
    const long long resultBytes = (long long)w * h * 3;  // its rows as decoded
    ImageWriteOptions jpeg{ImageFileFormat::jpeg, ColorSpace::sRGB, 8, 0.9f};
    writeImage(opaqueFixture(w, h), context_, path("first.jpg"), jpeg);
    writeImage(opaqueFixture(w, h), context_, path("second.jpg"), jpeg);
    writeImage(opaqueFixture(w, h - 8), context_, path("shorter.jpg"), jpeg);
    struct Case { const char* file; bool reuses; };
    for (const Case& c : {Case{"second.jpg", true}, Case{"shorter.jpg", false}}) {
        SCOPED_TRACE(c.file);
        (void)readImage(path("first.jpg"));  // read and let go at once
        // The reset has to come after first.jpg has been read and released. Done earlier, that
        // read's own peak would count as the starting level and hide what the second read adds.
        resetPeakResident();
        long long before = peakResidentBytes();
        DecodedImage d = readImage(path(c.file));
        long long added = peakResidentBytes() - before;
        ASSERT_EQ(d.image.extent().width, w);
        if (c.reuses) EXPECT_LT(added, resultBytes / 2);
        else EXPECT_GT(added, resultBytes * 3 / 4);
        EXPECT_LT(added, resultBytes * 3 / 2);  // a third of the working pixels' half floats
    }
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
        // One point from each block, away from the edges where JPEG may blur. With h = 8, stored
        // (12, 1) is looked up at shown (6, 12).
        for (auto [x, y] : {std::pair{12, 1}, std::pair{2, 6}, std::pair{13, 6}, std::pair{1, 1}})
            expectNear(pixelAt(shown.image, 7 - y, x), pixelAt(img, x, y), tol);
        ImageReadOptions stored;
        stored.applyOrientation = false;
        EXPECT_EQ(readImage(p, stored).image.extent(), (Rect{0, 0, 16, 8}));
    }
    // Every orientation maps the stored rectangle onto (0, 0, shown w, shown h).
    for (int o = 1; o <= 8; ++o) {
        // Orientations 5 to 8 swap the sides, so 4 × 2 becomes 2 × 4. A nonzero origin would mean
        // that the transform turns the picture without moving it back.
        Rect r = Rect{0, 0, 4, 2}.transformed(orientationTransform(o, 4, 2));
        EXPECT_EQ(r, o >= 5 ? (Rect{0, 0, 2, 4}) : (Rect{0, 0, 4, 2})) << o;
    }
}

TEST_F(ImageFiles, ScaledDecodeLimitsTheLargerSide) {
    writeImage(opaqueFixture(64, 32), context_, path("s.png"), {});
    ImageReadOptions o;
    // The larger side, 64, is brought to 16 and the other follows by the same factor of a quarter,
    // from 32 to 8.
    o.maxPixelSize = 16;
    DecodedImage small = readImage(path("s.png"), o);
    EXPECT_EQ(small.image.extent(), (Rect{0, 0, 16, 8}));
    o.maxPixelSize = 500;  // never enlarged
    EXPECT_EQ(readImage(path("s.png"), o).image.extent(), (Rect{0, 0, 64, 32}));
}

TEST_F(ImageFiles, AHeaderClaimingTooManyPixelsIsRefusedBeforeDecoding) {
    writeBytes(path("huge.png"), pngHeaderClaiming(100000, 100000));
    // Reading metadata is expected to succeed for a picture of any claimed size; the pixel limit
    // applies only when the picture itself is read.
    ImageMetadata m = readImageMetadata(path("huge.png"));
    EXPECT_EQ(m.pixelWidth, 100000);
    try {
        readImage(path("huge.png"));
        FAIL() << "a 10-gigapixel header was decoded";
    } catch (const ImageFileError& e) {
        EXPECT_EQ(e.reason(), ImageFileError::Reason::tooLarge);
        // The message is compared exactly, so rewording it in the reader means changing it here
        // too.
        EXPECT_STREQ(e.what(), "사진 크기가 지원 범위를 넘습니다.");
    }
    // A small limit refuses an ordinary file the same way, by pixels or by bytes of the result.
    writeImage(opaqueFixture(8, 8), context_, path("ok.png"), {});
    ImageReadOptions tight;
    tight.maxPixelCount = 63;
    EXPECT_THROW(readImage(path("ok.png"), tight), ImageFileError);
    ImageReadOptions fewBytes;
    // 8 × 8 pixels at 8 bytes make 512. A limit of 511 refuses the file and 512 accepts it, so the
    // limit itself is still allowed.
    fewBytes.maxByteCount = 8 * 8 * 8 - 1;  // half floats: 8 bytes a pixel
    EXPECT_THROW(readImage(path("ok.png"), fewBytes), ImageFileError);
    fewBytes.maxByteCount = 8 * 8 * 8;
    EXPECT_NO_THROW(readImage(path("ok.png"), fewBytes));
}

TEST_F(ImageFiles, ATinyFileDeclaringAHugePictureIsRefusedWithoutAllocatingIt) {
    // 16384 × 16384 is within the pixel limit, but the file holds no pixel data.
    writeBytes(path("bomb.png"), pngHeaderClaiming(16384, 16384));
    resetPeakResident();
    long long before = peakResidentBytes();
    try {
        readImage(path("bomb.png"));
        FAIL() << "a picture without pixel data was decoded";
    } catch (const ImageFileError& e) {
        EXPECT_EQ(e.reason(), ImageFileError::Reason::unreadable);
    }
    // 16384 × 16384 is 268,435,456 pixels, so even one byte for each would reach this bound of 256
    // MiB. Staying under it shows that no full-size buffer was filled before the refusal.
    EXPECT_LT(peakResidentBytes() - before, 256LL << 20);
}

// A few hundred bytes whose text chunk claims nearly two gigabytes: each entry refuses the file as
// damaged before the PNG reader takes room for that chunk.
TEST_F(ImageFiles, APNGChunkClaimingMoreThanTheFileHoldsIsRefusedByEveryEntry) {
    std::vector<std::uint8_t> f = pngStart(4, 4);
    // The length is written by hand because pngChunk would record the true size. The file ends 8
    // bytes into the chunk's data, with no checksum.
    putBE32(f, 1946157154u);
    f.insert(f.end(), {'t', 'E', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0});
    writeBytes(path("claims.png"), f);
    const ImageReadOptions options;
    const std::vector<std::pair<const char*, std::function<void()>>> entries = {
        {"metadata", [&] { (void)readImageMetadata(path("claims.png")); }},
        {"picture", [&] { (void)readImage(path("claims.png"), options); }},
        {"preview", [&] { (void)readEmbeddedPreview(path("claims.png"), options); }}};
    // Every entry point gets the same file and must report the same reason, so a length check
    // placed in just one of them would not pass.
    for (const auto& [entry, read] : entries) {
        SCOPED_TRACE(entry);
        try {
            read();
            FAIL() << "a damaged PNG was read";
        } catch (const ImageFileError& e) {
            EXPECT_EQ(e.reason(), ImageFileError::Reason::unreadable);
        }
    }
}

TEST_F(ImageFiles, HEIFWhoseDeclaredSizeExceedsItsCodedPictureIsRefused) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // HEVC encoding depends on how libheif was built, so its absence skips the test instead of
    // failing it. The context is freed first because GTEST_SKIP returns from the function.
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(ctx);
        GTEST_SKIP() << "no HEVC encoder";
    }
    heif_image* picture = nullptr;
    heif_image_create(64, 64, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, 64, 64, 8);
    int stride = 0;
    // Rows may be padded, so each one starts at y * stride and not at y * 64 * 3.
    std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * 3; ++x) plane[y * stride + x] = std::uint8_t(x % 3 == 1 ? 160 : 60);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_context_encode_image(ctx, picture, encoder, nullptr, nullptr);
    heif_context_write_to_file(ctx, path("ok.heic").c_str());
    heif_image_release(picture);
    heif_encoder_release(encoder);
    heif_context_free(ctx);

    // The untouched file must decode properly first; otherwise the later refusal could come from
    // something other than the altered size.
    DecodedImage ok = readImage(path("ok.heic"));
    EXPECT_EQ(ok.image.extent(), (Rect{0, 0, 64, 64}));
    expectNear(pixelAt(ok.image, 32, 32), pixelAt(convertToWorkingSpace(Image::constant({60 / 255.0f, 160 / 255.0f, 60 / 255.0f, 1}), ColorSpace::sRGB,
                                                                        ColorSpace::extendedLinearDisplayP3), 0, 0), 0.03f);
    // The same file declaring 1024 × 1024 in its image size property.
    std::vector<std::uint8_t> bytes = readBytes(path("ok.heic"));
    auto ispe = std::search(bytes.begin(), bytes.end(), std::begin("ispe"), std::end("ispe") - 1);
    ASSERT_NE(ispe, bytes.end());
    // Skips the four type letters and the four bytes of version and flags, which leads to the
    // width, with the height 4 bytes after it. Both are 32-bit with the high byte first, so 0, 0,
    // 4, 0 reads as 1024.
    size_t at = size_t(ispe - bytes.begin()) + 8;
    for (size_t i : {at, at + 4}) bytes[i] = 0, bytes[i + 1] = 0, bytes[i + 2] = 4, bytes[i + 3] = 0;
    writeBytes(path("crafted.heic"), bytes);
    try {
        DecodedImage crafted = readImage(path("crafted.heic"));
        FAIL() << "decoded " << crafted.image.extent().width << " pixels wide from a 64-pixel picture";
    } catch (const ImageFileError& e) {
        EXPECT_EQ(e.reason(), ImageFileError::Reason::unreadable);
    }
}

TEST_F(ImageFiles, UnreadableAndUnwritableFilesFailWithTheirReason) {
    // Five bytes are fewer than the 8-byte PNG signature, so the content is unusable despite the
    // file's extension.
    writeBytes(path("junk.png"), {1, 2, 3, 4, 5});
    try {
        readImage(path("junk.png"));
        FAIL();
    } catch (const ImageFileError& e) {
        EXPECT_EQ(e.reason(), ImageFileError::Reason::unreadable);
    }
    EXPECT_THROW(readImage(path("missing.jpg")), ImageFileError);
    // A constant image has to be cropped before it can be written, as the other tests do;
    // uncropped, it is refused.
    EXPECT_THROW(writeImage(Image::constant({1, 1, 1, 1}), context_, path("inf.png"), {}), ImageFileError);
    // writeImage does not create missing parent directories: the failure is reported as an
    // ImageFileError.
    EXPECT_THROW(writeImage(opaqueFixture(4, 4), context_, path("no/such/dir/x.png"), {}), ImageFileError);
}
