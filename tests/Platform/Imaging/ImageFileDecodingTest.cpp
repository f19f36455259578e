#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ImagingTestSupport.hpp"
#include "Platform/Foundation/HalfFloat.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImageFileDecoding.hpp"

using namespace kavri::imaging;
using namespace kavri::imaging::testing;
using kavri::AffineTransform;
using kavri::floatToHalf;
using kavri::halfToFloat;

namespace {

// 8-bit RGB rows as a decoder hands them over: every code in every channel, then noise.
std::vector<std::uint8_t> storedRows(int width, int height) {
    std::vector<std::uint8_t> rows(size_t(width) * size_t(height) * 3);
    std::mt19937 random(7);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i < 256 * 3 ? std::uint8_t(i / 3) : std::uint8_t(random());
    return rows;
}

DecodedImage decodeStored(const std::vector<std::uint8_t>& rows, int width, int height, int orientation, ColorSpace working) {
    detail::SourceFormat f;
    f.width = width;
    f.height = height;
    f.channels = 3;
    f.sample = detail::SampleType::uint8;
    detail::RowReader read = [&](int y0, int count, std::uint8_t* out) {
        std::memcpy(out, rows.data() + size_t(y0) * size_t(width) * 3, size_t(count) * size_t(width) * 3);
    };
    ImageMetadata m;
    m.orientation = orientation;
    ImageReadOptions options;
    options.workingSpace = working;
    return detail::decodeRows(f, read, m, options);
}

// 8-bit rows become half floats of exactly the plain per-pixel formula (the sRGB curve by table,
// the matrix in single precision in its order, rounded once to half), in orientations that keep
// rows and that turn them, at odd and even widths, and in working spaces with and without a matrix.
// Upright and top-to-bottom flipped rows are kept as decoded and converted as they are drawn; the
// other orientations are converted as they are read.
TEST(ImageFileDecoding, EightBitRowsGiveThePlainFormulasHalfFloatsBitForBit) {
    struct Case {
        int width, height, orientation;
        ColorSpace working;
    };
    // 6001 × 1400 is a picture larger than the caches, its odd width starting every other row
    // between two 16-byte places.
    const Case cases[] = {{6000, 70, 1, ColorSpace::extendedLinearDisplayP3}, {6001, 1400, 1, ColorSpace::extendedLinearDisplayP3},
                          {6001, 3, 1, ColorSpace::extendedLinearDisplayP3},
                          {7, 5, 1, ColorSpace::extendedLinearDisplayP3},     {1, 2, 1, ColorSpace::extendedLinearDisplayP3},
                          {1003, 130, 4, ColorSpace::extendedLinearDisplayP3}, {613, 9, 2, ColorSpace::extendedLinearDisplayP3},
                          {613, 9, 3, ColorSpace::extendedLinearDisplayP3},    {517, 66, 1, ColorSpace::extendedLinearSRGB},
                          {517, 66, 6, ColorSpace::extendedLinearSRGB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", orientation " + std::to_string(c.orientation) +
                     (c.working == ColorSpace::extendedLinearSRGB ? ", linear sRGB" : ", linear P3"));
        std::vector<std::uint8_t> rows = storedRows(c.width, c.height);
        DecodedImage d = decodeStored(rows, c.width, c.height, c.orientation, c.working);
        TransferFunction curve = transferFunction(ColorSpace::sRGB);
        ColorMatrix3 matrix = conversionMatrix(ColorSpace::sRGB, c.working);
        float m[9];
        bool identity = true;
        for (int i = 0; i < 9; ++i) {
            m[i] = float(matrix.m[i]);
            identity = identity && std::abs(m[i] - (i % 4 == 0 ? 1.0f : 0.0f)) <= 1e-7f;
        }
        float table[256];
        for (int i = 0; i < 256; ++i) table[i] = decodeTransfer(curve, float(double(i) / 255.0));
        bool turned = c.orientation >= 5;
        int outW = turned ? c.height : c.width, outH = turned ? c.width : c.height;
        ASSERT_EQ(d.image.extent(), (Rect{0, 0, double(outW), double(outH)}));
        WorkingPixels result = renderPixels(d.image, PixelRect{0, 0, outW, outH});
        AffineTransform t = orientationTransform(c.orientation, c.width, c.height);
        size_t wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* p = rows.data() + (size_t(y) * size_t(c.width) + size_t(x)) * 3;
                float r = table[p[0]], g = table[p[1]], b = table[p[2]];
                float v[3] = {r, g, b};
                if (!identity)
                    for (int k = 0; k < 3; ++k) v[k] = m[3 * k] * r + m[3 * k + 1] * g + m[3 * k + 2] * b;
                int ox = int(std::floor(t.a * (x + 0.5) + t.c * (y + 0.5) + t.tx)), oy = int(std::floor(t.b * (x + 0.5) + t.d * (y + 0.5) + t.ty));
                Color got = result.at(ox, oy);
                float want[4] = {halfToFloat(floatToHalf(v[0])), halfToFloat(floatToHalf(v[1])), halfToFloat(floatToHalf(v[2])), 1.0f};
                if (std::memcmp(&got, want, sizeof want) != 0 && wrong++ < 3)
                    ADD_FAILURE() << "stored pixel " << x << ", " << y << ": " << got.r << " " << got.g << " " << got.b << " " << got.a;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
