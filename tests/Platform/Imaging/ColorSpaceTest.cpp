/*
 * Checks colour-space conversion at three levels: bare numbers (matrices, transfer curves, tone
 * mapping), whole images sent through the working-space conversions, and the ICC profiles that
 * lcms reads back. Image tests build premultiplied pixels, convert them with
 * convertFromWorkingSpace or convertToWorkingSpace, render a rectangle and compare it with the
 * source or with a value computed per pixel. Tolerances depend on the claim: small margins for
 * round trips, bit equality where the fast path must agree with scalar float arithmetic. The
 * bit-exact tests call the same pixel lambda for the source image and for the expected value, so
 * both start from identical floats.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/ColorSpace.hpp"

using namespace kavri::imaging;
using namespace kavri::imaging::testing;

TEST(ColorSpace, MatricesMapWhiteToWhiteAndMatchPublishedValues) {
    for (ColorSpace s : {ColorSpace::sRGB, ColorSpace::displayP3, ColorSpace::extendedLinearBT2020, ColorSpace::adobeRGB1998}) {
        // Equal RGB of 1 must land on the D65 white, chromaticity 0.3127, 0.3290, scaled to Y = 1.
        // X is therefore x / y, about 0.9505, and adobeRGB1998 and extendedLinearBT2020 must reach
        // it as well, since they share that white.
        auto xyz = rgbToXYZ(s).apply({1, 1, 1});
        EXPECT_NEAR(xyz[0], 0.3127 / 0.3290, 1e-9);
        EXPECT_NEAR(xyz[1], 1.0, 1e-9);
    }
    // sRGB → XYZ (IEC 61966-2-1) and the BT.709 → BT.2020 matrix (ITU-R BT.2087).
    auto m = rgbToXYZ(ColorSpace::sRGB).m;
    // The nine values are stored row by row: m[0] is red's share of X, and m[4], the middle of the
    // second row, is green's share of Y.
    EXPECT_NEAR(m[0], 0.4124, 1e-4);
    EXPECT_NEAR(m[4], 0.7152, 1e-4);
    auto c = conversionMatrix(ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearBT2020).m;
    EXPECT_NEAR(c[0], 0.6274, 1e-4);
    EXPECT_NEAR(c[1], 0.3293, 1e-4);
    EXPECT_NEAR(c[4], 0.9195, 1e-4);
    auto w = luminanceWeights(ColorSpace::displayP3);
    // The weights must sum to 1 so that white has luminance 1.
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-6);
}

TEST(ColorSpace, TransferFunctionsRoundTripAndHitKnownPoints) {
    struct Case { TransferFunction f; float linear, encoded; const char* why; };
    // Linear 1.0 does not mean the same level in each curve. For PQ it is 100 cd/m² and the peak
    // is 100.0, while for HLG it is the knee at signal 0.5 and the peak is 12.0.
    for (const Case& c : {Case{TransferFunction::sRGB, 0.18f, 0.46135613f, "sRGB mid grey"},
                          Case{TransferFunction::bt709, 0.018f, 0.081f, "709 knee"},
                          Case{TransferFunction::pq, 1.0f, 0.50807842f, "PQ 100 cd/m²"},
                          Case{TransferFunction::pq, 100.0f, 1.0f, "PQ peak 10,000 cd/m²"},
                          Case{TransferFunction::hlg, 1.0f, 0.5f, "HLG knee"},
                          Case{TransferFunction::hlg, 12.0f, 1.0f, "HLG peak"},
                          Case{TransferFunction::gamma563_256, 0.5f, 0.72965f, "Adobe RGB gamma"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(encodeTransfer(c.f, c.linear), c.encoded, 2e-5);
        // The decode margin grows with the linear value: 2e-4 up to 1, but 2e-2 at the PQ peak of
        // 100, where a tiny change in the encoded value moves the linear one a long way.
        EXPECT_NEAR(decodeTransfer(c.f, c.encoded), c.linear, 2e-4 * std::max(1.0f, c.linear));
    }
    for (TransferFunction f : {TransferFunction::sRGB, TransferFunction::bt709, TransferFunction::pq, TransferFunction::hlg}) {
        // The 2.5 is there to show that these curves carry on above 1: an encoder that stopped at
        // 1 would bring it back as 1.
        for (float v : {0.0f, 0.001f, 0.05f, 0.3f, 0.9f, 2.5f}) {
            EXPECT_NEAR(decodeTransfer(f, encodeTransfer(f, v)), v, 1e-4f * std::max(1.0f, v));
        }
    }
    // Extended spaces mirror the curve below zero.
    EXPECT_FLOAT_EQ(encodeTransfer(TransferFunction::sRGB, -0.18f), -encodeTransfer(TransferFunction::sRGB, 0.18f));
}

// The HLG curve as its definition states it, in double precision, for every linear value a frame
// carries: below the knee, over the logarithmic part, past the peak and mirrored below zero.
TEST(ColorSpace, HLGEncodingMatchesTheCurveInDoublePrecision) {
    // b and c are derived from a so that the two pieces of the curve meet. At e = 1/12 the
    // logarithm's argument is 1 - b = 4a, so a * log(4a) + c gives 0.5, the same as sqrt(3/12).
    const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
    auto curve = [&](double v) {
        // Linear 12 is the peak, so dividing by 12 puts it at e = 1, and the minimum holds
        // brighter values there. An input of 14 has the same expected result as 12, namely 1.
        const double e = std::min(std::abs(v) / 12, 1.0);
        const double h = e <= 1.0 / 12 ? std::sqrt(3 * e) : a * std::log(12 * e - b) + c;
        return v < 0 ? -h : h;
    };
    for (int i = -2000; i <= 16000; ++i) {
        // Negative i steps evenly from -2 to -0.001. From 0 up the value grows with the square of
        // i: i = 1 gives about 8.75e-7, the knee at 1 falls near i = 1069, the peak at 12 near i =
        // 3703, and the last value is 224. The largest i * i is 256,000,000, which still fits a
        // 32-bit int.
        const float v = i < 0 ? i / 1000.0f : i * i / 16e6f * 14.0f;  // dense near black, where the root is steep
        SCOPED_TRACE(v);
        // ASSERT stops at the first bad value, so a broken curve does not report thousands of
        // failures.
        ASSERT_NEAR(encodeTransfer(TransferFunction::hlg, v), curve(v), 2e-6);
    }
    EXPECT_FLOAT_EQ(encodeTransfer(TransferFunction::hlg, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(encodeTransfer(TransferFunction::hlg, 12.0f), 1.0f);
}

TEST(ColorSpace, ImagesRoundTripBetweenP3SRGBAndBT2020) {
    // Includes colours outside sRGB (saturated P3 green) that must survive in extended spaces.
    Image p3 = makeImage(4, 4, [](int i, int j) { return premultiplied(Color{0.1f * i, 0.9f - 0.2f * j, 0.05f * (i + j), 0.5f + 0.1f * i}); });
    // Both targets are linear and keep values outside 0 to 1, so each trip is a matrix followed by
    // its inverse and must return within 1e-5, even for colours the target's primaries cannot
    // hold.
    Image srgbLinear = convertFromWorkingSpace(p3, ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB);
    Image srgbEncoded = convertFromWorkingSpace(p3, ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearBT2020);
    Image back1 = convertToWorkingSpace(srgbLinear, ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearDisplayP3);
    Image back2 = convertToWorkingSpace(srgbEncoded, ColorSpace::extendedLinearBT2020, ColorSpace::extendedLinearDisplayP3);
    PixelRect r{0, 0, 4, 4};
    WorkingPixels original = renderPixels(p3, r);
    EXPECT_LT(maxDifference(renderPixels(back1, r), original), 1e-5f);
    EXPECT_LT(maxDifference(renderPixels(back2, r), original), 1e-5f);
    // Pure P3 green is outside sRGB: negative red in extended linear sRGB.
    Color g = pixelAt(convertFromWorkingSpace(Image::constant({0, 1, 0, 1}), ColorSpace::extendedLinearDisplayP3,
                                              ColorSpace::extendedLinearSRGB), 0, 0);
    // The exact figure is about -0.225. A conversion that cut negatives to 0 would fail here.
    EXPECT_LT(g.r, -0.2f);
    // Chain P3 → sRGB (encoded, limited) → P3 for an in-gamut colour.
    Image enc = convertFromWorkingSpace(Image::constant({0.2f, 0.3f, 0.4f, 1}), ColorSpace::extendedLinearDisplayP3, ColorSpace::sRGB);
    // This trip goes through a limited space, so it only comes back because the colour lies inside
    // sRGB and the limit never touches it.
    expectNear(pixelAt(convertToWorkingSpace(enc, ColorSpace::sRGB, ColorSpace::extendedLinearDisplayP3), 0, 0),
               {0.2f, 0.3f, 0.4f, 1}, 1e-5f);
}

TEST(ColorSpace, PQAndHLGImagesEncodeAndDecode) {
    Image hdr = makeImage(4, 1, [](int i, int) { return Color{0.5f + i * 2.0f, 1.0f, 0.2f * i, 1}; });
    for (ColorSpace s : {ColorSpace::bt2100PQ, ColorSpace::bt2100HLG}) {
        Image encoded = convertFromWorkingSpace(hdr, ColorSpace::extendedLinearDisplayP3, s);
        // Column 3 has the brightest red, 6.5 in linear light. Encoded, it must pass 0.5, roughly
        // where both curves put linear 1, yet stay within the 0 to 1 signal range.
        Color e = pixelAt(encoded, 3, 0);
        EXPECT_LE(e.r, 1.0f);
        EXPECT_GT(e.r, 0.5f);
        Image decoded = convertToWorkingSpace(encoded, s, ColorSpace::extendedLinearDisplayP3);
        // The margin is wider than for the linear trips, because decoding a steep curve magnifies
        // small errors in the encoded value.
        EXPECT_LT(maxDifference(renderPixels(decoded, {0, 0, 4, 1}), renderPixels(hdr, {0, 0, 4, 1})), 2e-3f);
    }
}

TEST(ColorSpace, ToneMappingKeepsSDRAndBringsThePeakToWhite) {
    // Values below the knee at 0.75 pass through unchanged. The second argument is the peak, which
    // maps to 1, and anything above it, such as 9 with a peak of 4, stays at 1.
    EXPECT_FLOAT_EQ(toneMapValue(0.5f, 4), 0.5f);
    EXPECT_NEAR(toneMapValue(4.0f, 4), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(toneMapValue(9.0f, 4), 1.0f);
    // Continuous at the knee and increasing.
    EXPECT_NEAR(toneMapValue(0.7501f, 4), 0.7501f, 1e-4);
    float prev = 0;
    // The loop stops short of the peak because the output is flat from there on, and the strict
    // comparison with the previous value would fail.
    for (float m = 0.7f; m < 4; m += 0.1f) {
        float v = toneMapValue(m, 4);
        EXPECT_GT(v, prev);
        prev = v;
    }
    // Hue is kept: channels scale together.
    Color c = pixelAt(toneMapHDRToSDR(Image::constant({2.0f, 1.0f, 0.5f, 1}), 4), 0, 0);
    // Red is the largest channel and lands where toneMapValue puts 2.0. Green started at half of
    // red and must still be half, which would not hold if each channel went through the curve by
    // itself.
    EXPECT_NEAR(c.g / c.r, 0.5f, 1e-6);
    EXPECT_NEAR(c.r, toneMapValue(2.0f, 4), 1e-6);
}

TEST(ColorSpace, ICCProfilesDescribeTheirSpaceForLCMS) {
    // A pixel in sRGB bytes converted through our own sRGB profile equals our own conversion.
    std::vector<std::uint8_t> icc = iccProfileData(ColorSpace::sRGB);
    // An ICC header takes 128 bytes. Checking the size first also makes the read at offset 36,
    // where the header keeps its signature, stay inside the buffer.
    ASSERT_GT(icc.size(), 128u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icc.data()) + 36, 4), "acsp");
    // Two RGBA pixels in a row, converted in place. The second has alpha 0.5 at index 7, which
    // must come through unchanged.
    float px[8] = {0.5f, 0.25f, 0.75f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f};
    const std::shared_ptr<const ICCConversion> conversion = ICCConversion::make(icc, ColorSpace::extendedLinearDisplayP3);
    ASSERT_NE(conversion, nullptr);
    conversion->apply(px, 2);
    // The expected value decodes the sRGB curve first and then applies the matrix between linear
    // spaces, because the matrix holds only for linear light.
    auto m = conversionMatrix(ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearDisplayP3);
    auto lin = [](float v) { return double(decodeTransfer(TransferFunction::sRGB, v)); };
    auto want = m.apply({lin(0.5f), lin(0.25f), lin(0.75f)});
    EXPECT_NEAR(px[0], want[0], 2e-3);
    EXPECT_NEAR(px[1], want[1], 2e-3);
    EXPECT_NEAR(px[2], want[2], 2e-3);
    EXPECT_FLOAT_EQ(px[7], 0.5f);
    // At 200 bytes the junk is longer than a header, so its length alone does not give it away;
    // make must answer with null.
    std::vector<std::uint8_t> junk(200, 7);
    EXPECT_EQ(ICCConversion::make(junk, ColorSpace::extendedLinearDisplayP3), nullptr);
    for (ColorSpace s : {ColorSpace::displayP3, ColorSpace::adobeRGB1998, ColorSpace::bt709, ColorSpace::bt2100PQ})
        EXPECT_FALSE(iccProfileData(s).empty());
}

TEST(ColorSpace, ICCProfilesCarryAFixedDateAndTheirOwnID) {
    // A profile stamped with the time it was made would make two writes of one picture differ.
    const std::array<std::uint8_t, 12> kFixedDate = {0x07, 0xD1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};  // 2001-01-01 00:00:00
    for (ColorSpace s : {ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearBT2020, ColorSpace::extendedLinearSRGB,
                         ColorSpace::sRGB, ColorSpace::bt709, ColorSpace::displayP3, ColorSpace::adobeRGB1998,
                         ColorSpace::bt2100PQ, ColorSpace::bt2100HLG}) {
        SCOPED_TRACE(int(s));
        const std::vector<std::uint8_t>& icc = iccProfileData(s);
        ASSERT_GT(icc.size(), 128u);
        std::array<std::uint8_t, 12> date{};
        // Bytes 24 to 35 of the header hold the creation time as six big-endian 16-bit numbers,
        // year first.
        std::copy(icc.begin() + 24, icc.begin() + 36, date.begin());
        EXPECT_EQ(date, kFixedDate);
        // The stored ID is the MD5 that lcms computes over the profile itself.
        std::unique_ptr<void, decltype(&cmsCloseProfile)> opened(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())),
                                                                  &cmsCloseProfile);
        ASSERT_TRUE(opened);
        std::array<std::uint8_t, 16> stored{}, computed{};
        // The stored ID has to be read before cmsMD5computeID runs, because that call writes its
        // result into the header of the open profile. Read afterwards, both arrays would hold the
        // computed ID and the comparison could not fail.
        cmsGetHeaderProfileID(opened.get(), stored.data());
        ASSERT_TRUE(cmsMD5computeID(opened.get()));
        cmsGetHeaderProfileID(opened.get(), computed.data());
        EXPECT_EQ(stored, computed);
        // Sixteen zero bytes are how a profile says that no ID was computed.
        EXPECT_NE(stored, (std::array<std::uint8_t, 16>{}));
    }
}

TEST(ColorSpace, ConversionsBetweenLinearSpacesMatchThePerPixelMatrixBitForBit) {
    // The matrix runs over whole vectors of pixels with a tail; each pixel must be the straight
    // colour through the float matrix, premultiplied again, whatever its alpha.
    const float alphas[] = {1, 0.5f, 0, 1e-31f, 0.25f, 1.5f};
    const auto pixel = [&](int i, int j) {
        // The index walks through the six alphas along each row, so neighbouring pixels differ and
        // one vector mixes ordinary alphas with 0, with 1e-31 and with 1.5, which is above opaque.
        const float a = alphas[(i + j) % 6];
        return Color{(0.9f - 0.002f * i) * a, (0.1f + 0.01f * j) * a, (1.4f - 0.003f * i) * a, a};
    };
    // The width is odd, so no even vector size divides it and each row ends in a remainder: groups
    // of 8 leave 5 pixels.
    const Image source = makeImage(1037, 2, pixel);
    struct Case {
        const char* name;
        bool toWorking;
        ColorSpace working, other;
    };
    const Case cases[] = {{"from BT.2020 to P3", false, ColorSpace::extendedLinearBT2020, ColorSpace::extendedLinearDisplayP3},
                          {"from P3 back to BT.2020", true, ColorSpace::extendedLinearBT2020, ColorSpace::extendedLinearDisplayP3},
                          {"from P3 to sRGB primaries", false, ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The matrix has to run the same way as the conversion under test: from other to working
        // when toWorking is set, otherwise from working to other.
        const ColorMatrix3 matrix = c.toWorking ? conversionMatrix(c.other, c.working) : conversionMatrix(c.working, c.other);
        float m[9];
        // The matrix is rounded to float before it is used. Multiplying by the doubles and
        // rounding afterwards could change the last bit, and this test allows no difference.
        for (int i = 0; i < 9; ++i) m[i] = float(matrix.m[i]);
        const Image converted = c.toWorking ? convertToWorkingSpace(source, c.other, c.working)
                                            : convertFromWorkingSpace(source, c.working, c.other);
        const WorkingPixels got = renderPixels(converted, PixelRect{0, 0, 1037, 2});
        int mismatches = 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 1037; ++x) {
                const Color u = unpremultiplied(pixel(x, y));
                const Color expected = premultiplied(Color{m[0] * u.r + m[1] * u.g + m[2] * u.b, m[3] * u.r + m[4] * u.g + m[5] * u.b,
                                                           m[6] * u.r + m[7] * u.g + m[8] * u.b, u.a});
                // The count goes up only on a mismatch, as && skips the right side otherwise. The
                // first three are reported by position and the rest only counted.
                if (!(got.at(x, y) == expected) && ++mismatches <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

// HLG exports encode every pixel through the curve: the planes' groups of pixels must give each
// pixel's own straight colour through the matrix, the curve and the clamp, to the bit, whether
// the group's values all take the curve's square-root part or some take its logarithm.
TEST(ColorSpace, EncodingIntoHLGMatchesThePerPixelCurveBitForBit) {
    // The levels crowd the places where the curve changes: just under, at and just over the knee
    // at 1, around the peak at 12 and beyond it, plus both zeros, negatives and the subnormal
    // 1e-40.
    const float levels[] = {0.0f, -0.0f, 0.25f, 1.0f, 1.0000001f, 0.9999999f, 2.5f, 11.9f, 12.0f, 30.0f, -0.3f, -2.0f, 1e-40f, 0.5f};
    const float alphas[] = {1, 1, 0.5f, 1, 0, 0.25f, 1};
    const auto pixel = [&](int i, int j) {
        const float a = alphas[(i + 2 * j) % 7];
        // Mostly SDR light (≤ 1), with a run of brighter and odd values now and then.
        const bool odd = (i / 9) % 5 == 3;
        const float r = odd ? levels[i % 14] : 0.9f - 0.0007f * i, g = odd ? levels[(i + 5) % 14] : 0.05f + 0.0009f * i;
        const float b = odd ? levels[(i + 9) % 14] : float(j) * 0.3f;
        return Color{r * a, g * a, b * a, a};
    };
    const Image source = makeImage(1037, 3, pixel);
    const ColorMatrix3 matrix = conversionMatrix(ColorSpace::extendedLinearDisplayP3, ColorSpace::bt2100HLG);
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = float(matrix.m[i]);
    const WorkingPixels got =
        renderPixels(convertFromWorkingSpace(source, ColorSpace::extendedLinearDisplayP3, ColorSpace::bt2100HLG),
                     PixelRect{0, 0, 1037, 3});
    int mismatches = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 1037; ++x) {
            const Color u = unpremultiplied(pixel(x, y));
            // The curve mirrors below zero, so the clamp matters: linear -0.3 encodes to about
            // -0.274 and must come out as 0. Alpha goes through neither the curve nor the clamp.
            const auto encoded = [](float v) { return std::clamp(encodeTransfer(TransferFunction::hlg, v), 0.0f, 1.0f); };
            const Color expected = premultiplied(Color{encoded(m[0] * u.r + m[1] * u.g + m[2] * u.b),
                                                       encoded(m[3] * u.r + m[4] * u.g + m[5] * u.b),
                                                       encoded(m[6] * u.r + m[7] * u.g + m[8] * u.b), u.a});
            const Color c = got.at(x, y);
            // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 are equal as numbers
            // but differ here in the sign bit.
            if (std::memcmp(&c, &expected, sizeof c) != 0 && ++mismatches <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    EXPECT_EQ(mismatches, 0);
}
