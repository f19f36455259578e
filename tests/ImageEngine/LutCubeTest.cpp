/*
 * Tests colour tables from the text of a .cube file to the finished preview. parseCube and
 * readCubeFile turn text into a LutCube or throw a StudioError with a fixed message, applyCube
 * encodes working colours to sRGB, looks them up and decodes them again, and ImageEngine caches
 * parsed files. The picture tests build tables in code and compare the fast stage with slower
 * references written here: a lookup in double precision, a stage on the shared curve and a scalar
 * lookup. Where speed may cost accuracy, both the float error and the number of changed 8-bit
 * codes are bounded.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "ImageEngine/ImageEngine.hpp"
#include "ImageEngine/LutCube.hpp"
#include "ImageEngine/LutCubeLookups.hpp"
#include "ImageEngine/WorkingSRGB.hpp"
#include "Platform/Imaging/FastMath.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;
using namespace imaging::testing;

// A table of `size` whose entries map every input to itself (red fastest).
std::string identityCube(int size, std::string header = "") {
    // The size line comes after the header, and for a one-digit size it is exactly 14 characters
    // long with its newline. Tests rely on this to cut the text into size line and rows with
    // substr.
    std::string text = header + "LUT_3D_SIZE " + std::to_string(size) + "\n";
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r)
                text += std::to_string(double(r) / (size - 1)) + " " + std::to_string(double(g) / (size - 1)) + " " +
                        std::to_string(double(b) / (size - 1)) + "\n";
    return text;
}

// Gives the parser's message, or an empty string if the text was accepted, so an expected refusal
// that does not happen shows up as a mismatch. Other exception types pass through and fail the
// test.
std::string messageOf(std::string_view text) {
    try {
        parseCube(text);
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

// The extended sRGB encoding of a working colour, and back.
Color encoded(Color u) {
    // The matrix works on linear light, so it has to come before the transfer curve; working()
    // undoes both steps in the opposite order. Alpha passes through both unchanged.
    auto m = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearDisplayP3, imaging::ColorSpace::extendedLinearSRGB);
    auto s = m.apply({u.r, u.g, u.b});
    auto e = [](double v) { return imaging::encodeTransfer(imaging::TransferFunction::sRGB, float(v)); };
    return {e(s[0]), e(s[1]), e(s[2]), u.a};
}
Color working(Color v) {
    auto m = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearSRGB, imaging::ColorSpace::extendedLinearDisplayP3);
    auto d = [](float x) { return imaging::decodeTransfer(imaging::TransferFunction::sRGB, x); };
    auto l = m.apply({d(v.r), d(v.g), d(v.b)});
    return {float(l[0]), float(l[1]), float(l[2]), v.a};
}

TEST(LutCube, ReadsTablesWithCommentsDomainsAndIgnoredWords) {
    // The first 14 characters of the identity text supply just the size line; the eight rows
    // follow by hand, with a trailing comment and a stray word among them. CRLF and LF endings are
    // mixed on purpose, and the last row has no line end.
    LutCube cube = parseCube("TITLE \"Grade\" anything\r\n# comment\r\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 2\n" +
                             identityCube(2).substr(0, 14) + "0 0 0 # black\nx 1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1");
    EXPECT_EQ(cube.size, 2);
    // The domain is kept per channel: blue alone reaches to 2.
    EXPECT_EQ(cube.maximum, (std::array<double, 3>{1, 1, 2}));
    EXPECT_EQ(cube.at(1, 0, 0), (std::array<float, 3>{1, 0, 0})) << "the second line is red's entry; 'x' is ignored";
    EXPECT_EQ(cube.at(0, 1, 1), (std::array<float, 3>{0, 1, 1}));
    EXPECT_EQ(parseCube(identityCube(33)).size, 33);
    // From character 14 on, the identity text holds its rows without the size line, which is
    // replaced by one with a plus sign and a Unicode line separator.
    EXPECT_EQ(parseCube("LUT_3D_SIZE +2\u2028" + identityCube(2).substr(14)).size, 2) << "U+2028 ends a line";
}

TEST(LutCube, RefusesMalformedTablesWithTheirMessages) {
    std::string short33 = identityCube(33);
    // Searching from size − 2 skips the final newline and finds the one before the last row.
    // Cutting behind it leaves 33³ − 1 = 35,936 rows, one too few.
    short33 = short33.substr(0, short33.rfind('\n', short33.size() - 2) + 1);
    struct Case {
        std::string text;
        const char* message;
    };
    // The size line is read strictly: a second word or a decimal point is refused. 1e40 is a valid
    // number but overflows a float, so it counts as bad data. A domain whose ends are equal would
    // mean dividing by zero when positions are scaled. The byte E9 followed by a quote is not a
    // valid UTF-8 sequence.
    for (const Case& c : {Case{"LUT_1D_SIZE 16\n", kLut1DMessage},
                          Case{"LUT_3D_SIZE 65\n", kLutSizeMessage},
                          Case{"LUT_3D_SIZE 1\n", kLutSizeMessage},
                          Case{"LUT_3D_SIZE 2 x\n", kLutSizeMessage},
                          Case{"LUT_3D_SIZE 2.0\n", kLutSizeMessage},
                          Case{"DOMAIN_MIN 0 0\n", kLutDomainMessage},
                          Case{"DOMAIN_MAX 1 inf 1\n", kLutDomainMessage},
                          Case{"LUT_3D_SIZE 2\n0 0\n", kLutDataMessage},
                          Case{"LUT_3D_SIZE 2\n0 nan 0\n", kLutDataMessage},
                          Case{"LUT_3D_SIZE 2\n0 1e40 0\n", kLutDataMessage},
                          Case{"LUT_INPUT_RANGE 0 1\n", kLutDataMessage},
                          Case{"DOMAIN_MIN 0.5 0 0\nDOMAIN_MAX 0.5 1 1\n" + identityCube(2), kLutMismatchMessage},
                          Case{short33, kLutMismatchMessage},
                          Case{"0 0 0\n", kLutMismatchMessage},
                          Case{"TITLE \"Caf\xe9\"\n" + identityCube(2), kLutNotUTF8Message}}) {
        // Some texts contain a whole table, so the trace shows their beginning only.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(messageOf(c.text), c.message);
    }
    std::string many = "LUT_3D_SIZE 64\n";
    // 64³ is 262,144, and the loop runs through that value, which writes one row more than the
    // largest table can hold.
    for (int i = 0; i <= 262'144; ++i) many += "0 0 0\n";
    EXPECT_EQ(messageOf(many), kLutTooManyEntriesMessage);
}

TEST(LutCube, AppliesTrilinearlyAndExtendsTheEdgeSlope) {
    const LutCube identity = parseCube(identityCube(2));
    Color inside = working({0.2f, 0.5f, 0.9f, 1});
    // Red lies above the domain and blue below it. An identity table continued along its edge
    // slope returns 1.2 and −0.1, whereas clamping would return 1 and 0.
    Color beyond = working({1.2f, 0.5f, -0.1f, 1});
    auto picture = makeImage(2, 1, [&](int i, int) { return i == 0 ? inside : beyond; });
    auto out = renderPixels(applyCube(std::make_shared<const LutCube>(identity), picture), {0, 0, 2, 1});
    expectNear(encoded(out.at(0, 0)), {0.2f, 0.5f, 0.9f, 1}, 1e-4f);
    expectNear(encoded(out.at(1, 0)), {1.2f, 0.5f, -0.1f, 1}, 1e-4f, "values outside the domain are extrapolated");

    // A table that inverts red, applied to a half-transparent pixel, keeps alpha and premultiplies.
    LutCube invert = identity;
    // Index r + 2 · (g + 2 · b) is the red-fastest order of the file. Only the red output changes,
    // to 1 − r, so green and blue show whether the channels stay apart.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) invert.table[std::size_t(r + 2 * (g + 2 * b))][0] = float(1 - r);
    // Pictures carry premultiplied colours, while the table must see the straight ones. Red 0.25
    // has to come out as 1 − 0.25 = 0.75 with alpha still 0.5; a lookup of the premultiplied value
    // would give something else.
    Color half = imaging::premultiplied(working({0.25f, 0.5f, 0.5f, 0.5f}));
    Color result = imaging::unpremultiplied(pixelAt(applyCube(std::make_shared<const LutCube>(invert), makeImage(1, 1, [&](int, int) { return half; })), 0, 0));
    expectNear(encoded(result), {0.75f, 0.5f, 0.5f, 0.5f}, 1e-4f);
}

// Trilinear lookup of encoded values in double precision, cells clamped and the edge slope extended.
Color lookedUp(const LutCube& cube, Color v) {
    // Serves as the reference for applyCube; it takes and returns sRGB-encoded values, not working
    // colours.
    double position[3] = {v.r, v.g, v.b}, weight[3];
    int cell[3];
    for (int c = 0; c < 3; ++c) {
        position[c] = (position[c] - cube.minimum[std::size_t(c)]) * (cube.size - 1) / (cube.maximum[std::size_t(c)] - cube.minimum[std::size_t(c)]);
        // The cell stops at size − 2 so that its upper neighbour exists, while the weight may
        // leave 0…1. With 5 entries over −0.1…1.1, the value 1.2 has position 1.3 × 4 / 1.2 ≈
        // 4.33, cell 3 and weight 1.33, which continues the last slope.
        cell[c] = int(std::clamp(std::floor(position[c]), 0.0, double(cube.size - 2)));
        weight[c] = position[c] - cell[c];
    }
    double out[3] = {0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose the lower or upper neighbour for red, green and blue;
        // corner 5 is upper red, lower green, upper blue. The eight weights sum to 1 even when a
        // single weight lies outside 0…1.
        int d[3] = {corner & 1, (corner >> 1) & 1, (corner >> 2) & 1};
        double w = 1;
        for (int c = 0; c < 3; ++c) w *= d[c] ? weight[c] : 1 - weight[c];
        const auto& entry = cube.at(cell[0] + d[0], cell[1] + d[1], cell[2] + d[2]);
        for (int k = 0; k < 3; ++k) out[k] += w * entry[std::size_t(k)];
    }
    return {float(out[0]), float(out[1]), float(out[2]), v.a};
}

TEST(LutCube, LongRowsMatchTheLookupOfEachPixel) {
    // A curved 5³ table over a widened domain, and rows long enough for whole vectors and a
    // remainder: every pixel, inside or beyond the domain, gets the same lookup.
    LutCube cube;
    cube.size = 5;
    cube.minimum = {-0.1, 0, 0};
    cube.maximum = {1.1, 1, 2};
    for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
            for (int r = 0; r < 5; ++r)
                cube.table.push_back({float(std::pow(r / 4.0, 1.7)), float(0.2 + 0.6 * g / 4.0 + 0.1 * r / 4.0), float(1 - b / 4.0)});
    const int width = 37, height = 3;
    auto value = [](int i, int j) {
        // Red runs from −0.3 to about 1.26 and so leaves the domain of −0.1…1.1 on both sides,
        // while green and blue stay inside theirs. Green jumps between neighbours, so adjacent
        // pixels fall into different cells.
        return Color{-0.3f + 1.6f * float(i) / width, float((i * 7 + j * 3) % 11) / 10.0f, 1.9f * float(j) / height + 0.05f, 1};
    };
    auto out = renderPixels(applyCube(std::make_shared<const LutCube>(cube), makeImage(width, height, [&](int i, int j) { return working(value(i, j)); })),
                            {0, 0, width, height});
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            SCOPED_TRACE(::testing::Message() << "pixel " << i << ", " << j);
            // The stage returns working colours, so its output is encoded before it is compared
            // with the reference.
            expectNear(encoded(out.at(i, j)), lookedUp(cube, value(i, j)), 2e-4f);
        }
}

// A curved 33³ table over a picture of every tone, some beyond 0…1, on a width that leaves vector
// tails: against the exact encoding, lookup and decoding in double precision, the float result stays
// far inside the tolerance, and the 8-bit preview differs only on rare codes that sat on a rounding
// boundary, by one.
TEST(LutCube, ATableKeepsTheFloatResultAndAlmostEveryPreviewCode) {
    LutCube cube;
    cube.size = 33;
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r)
                cube.table.push_back({float(std::pow(r / 32.0, 1.1)), float(g / 32.0 * 0.9 + 0.05 * b / 32.0), float(std::pow(b / 32.0, 0.9))});
    const int width = 301, height = 97;
    auto value = [](int i, int j) {
        return Color{-0.05f + 1.1f * float(i) / width, float((i * 37 + j * 11) % 101) / 100.0f, float(j) / height, 1};
    };
    const imaging::PixelRect all{0, 0, width, height};
    const imaging::Image picture = makeImage(width, height, [&](int i, int j) { return working(value(i, j)); });
    const imaging::Image looked = applyCube(std::make_shared<const LutCube>(cube), picture);
    const auto out = renderPixels(looked, all);
    // Holds the reference picture, so that it can later go through the same 8-bit rendering as the
    // stage's result.
    imaging::WorkingPixels exact(all);
    float worst = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            // The input is read back from the picture rather than taken from value(i, j), so the
            // reference starts from the same rounded floats as the stage and the conversion to
            // working colours does not count as an error of the table.
            const Color e = working(lookedUp(cube, encoded(renderPixels(picture, {i, j, 1, 1}).at(i, j)))), got = out.at(i, j);
            exact.row(j)[i] = e;
            // The error is absolute up to a reference value of 1 and relative above it, so large
            // values are not held to a precision that floats near them lack.
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs((&got.r)[k] - (&e.r)[k]) / std::max(1.0f, std::abs((&e.r)[k])));
        }
    const imaging::ImageContext context;
    // Both pictures are rendered by the same context into the same format and colour space, so a
    // differing code can come only from the table stage.
    const auto bytes = [&](const imaging::Image& i) {
        return context.render(i, i.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::displayP3).data;
    };
    const auto ours = bytes(looked), theirs = bytes(imaging::Image::fromPixels(exact));
    ASSERT_EQ(ours.size(), theirs.size());
    std::size_t flipped = 0;
    int worstCode = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int d = std::abs(int(ours[i]) - int(theirs[i]));
        worstCode = std::max(worstCode, d);
        // Adds 1 for each differing byte, whatever the size of the difference; worstCode tracks
        // the size separately.
        flipped += d != 0;
    }
    // The measured figures go into the test report and the log even when the test passes, so a
    // slow drift towards the limits can be seen.
    RecordProperty("worst_float_difference", ::testing::PrintToString(worst));
    RecordProperty("flipped_codes", ::testing::PrintToString(flipped) + " of " + ::testing::PrintToString(ours.size()));
    std::printf("table against exact arithmetic: worst float difference %.3g, %zu of %zu preview codes flipped (%.4f %%)\n", double(worst),
                flipped, ours.size(), 100.0 * double(flipped) / double(ours.size()));
    EXPECT_LT(worst, 1e-4f);
    EXPECT_LE(worstCode, 1);
    // A tiny float difference can still move a value across a rounding boundary, so an exact match
    // cannot be demanded; fewer than one code in a thousand may change.
    EXPECT_LT(double(flipped), 0.001 * double(ours.size()));
}

// The table stage's own sRGB curve against the exact one in double precision and against the
// shared fast curve the stage used before: within a few millionths on 0…1 (where previews live),
// within 10⁻⁴ relative beyond it, mirrored for negatives, and zero, tiny, huge and not-a-number
// values kept as the shared curve keeps them.
TEST(LutCube, TheTableCurveFollowsTheExactSRGBCurve) {
    // The curve is applied to the magnitude and the sign put back by copysign, which mirrors it
    // for negative values and also keeps the sign of −0.
    auto exactEncode = [](double u) {
        const double a = std::abs(u);
        return std::copysign(a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1 / 2.4) - 0.055, u);
    };
    auto exactDecode = [](double v) {
        const double a = std::abs(v);
        return std::copysign(a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4), v);
    };
    // A stretch of inputs with the error allowed on it.
    struct Range {
        float from, to;
        double within;
    };
    // Each range is walked through every 61st float.
    for (const Range& range : {Range{0.0f, 1.0f, 4e-6}, Range{1.0f, 1000.0f, 1e-4}}) {
        // In these pairs index 0 is the encoding and index 1 the decoding.
        double worst[2] = {0, 0}, worstAgainstShared[2] = {0, 0};
        // For positive floats, adding to the bit pattern moves to a larger value, so the walk
        // takes equally many samples from each power of two, tiny numbers included, which a fixed
        // step would miss. From 0 to 1 this makes about 17 million values.
        for (float x = range.from; x <= range.to; x = std::bit_cast<float>(std::bit_cast<std::int32_t>(x) + 61)) {
            // The two segments meet with a step of a few millionths; right at the seam either side is right.
            if (std::abs(x - 0.0031308f) < 1e-6f || std::abs(x - 0.04045f) < 1e-5f) continue;
            for (float v : {x, -x}) {
                const float ours[2] = {imaging::fastmath::srgbEncodeWithoutLog(v), imaging::fastmath::srgbDecodeWithoutLog(v)};
                const float shared[2] = {imaging::fastmath::srgbEncode(v), imaging::fastmath::srgbDecode(v)};
                const double exact[2] = {exactEncode(v), exactDecode(v)};
                for (int k = 0; k < 2; ++k) {
                    // At x = 0 this also compares the sign of −0. An ASSERT ends the test at the
                    // first mismatch, where an EXPECT could print millions of lines.
                    ASSERT_EQ(std::signbit(ours[k]), std::signbit(v)) << v;
                    // Comparing in double keeps the rounding of the reference out of the measured
                    // error.
                    worst[k] = std::max(worst[k], std::abs(ours[k] - exact[k]) / std::max(1.0, std::abs(exact[k])));
                    worstAgainstShared[k] =
                        std::max(worstAgainstShared[k], double(std::abs(ours[k] - shared[k])) / std::max(1.0, double(std::abs(shared[k]))));
                }
            }
        }
        std::printf("table curve on %g…%g: against exact encode %.3g decode %.3g; against the shared curve encode %.3g decode %.3g\n",
                    double(range.from), double(range.to), worst[0], worst[1], worstAgainstShared[0], worstAgainstShared[1]);
        for (int k = 0; k < 2; ++k) {
            EXPECT_LT(worst[k], range.within) << (k ? "decode" : "encode") << " from " << range.from;
            EXPECT_LT(worstAgainstShared[k], range.within) << (k ? "decode" : "encode") << " from " << range.from;
        }
    }
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    // Decoding past 2^52 both curves stop at a scale of their own: there only finiteness must agree.
    for (float v : {0.0f, -0.0f, 1e-40f, -1e-40f, 1.0f, 3e15f, -3e15f, 3e38f, -3e38f, kInf, kNaN}) {
        SCOPED_TRACE(::testing::Message() << "value " << v);
        // Each pair holds the curve under test first and the shared curve second. ±1e-40 are
        // subnormal floats, smaller than the smallest normal one.
        const float pairs[2][2] = {{imaging::fastmath::srgbEncodeWithoutLog(v), imaging::fastmath::srgbEncode(v)},
                                   {imaging::fastmath::srgbDecodeWithoutLog(v), imaging::fastmath::srgbDecode(v)}};
        for (const auto& p : pairs) {
            EXPECT_EQ(std::isnan(p[0]), std::isnan(p[1]));
            EXPECT_EQ(std::isfinite(p[0]), std::isfinite(p[1]));
            // The limit of 1e16 lets ±3e15, just below 2^52, through to the comparison of values
            // and keeps ±3e38 out. Infinity and not-a-number are settled by the two checks above.
            if (std::isfinite(p[1]) && std::abs(v) < 1e16f) {
                EXPECT_NEAR(p[0], p[1], 1e-5f * std::max(1.0f, std::abs(p[1])));
            }
        }
    }
}

// The stage as it was written before it had a curve of its own: positions by the shared curve,
// the same lookups, colours by the shared curve.
imaging::Image cubeBySharedCurve(const LutCube& cube, const imaging::Image& image) {
    // The span function refers to cube instead of copying it, so the caller must keep the table
    // alive for as long as the returned image is rendered. The matrices and scales are copied into
    // it.
    const WorkingSRGBMatrices m = WorkingSRGBMatrices::make();
    std::array<float, 3> minimum{}, scale{};
    for (int c = 0; c < 3; ++c) {
        minimum[c] = float(cube.minimum[c]);
        // Turns a distance from the domain's start into table steps: 9 entries over −0.2…1.5 give
        // 8 / 1.7 ≈ 4.71 steps per unit, so 1.5 lands on position 8, the last entry.
        scale[c] = float((cube.size - 1) / (cube.maximum[c] - cube.minimum[c]));
    }
    // The highest cell that still has an upper neighbour; positions above it extrapolate from that
    // cell.
    const float top = float(cube.size - 2);
    return imaging::applyStraightSpan(image, [&cube, m, minimum, scale, top](const imaging::PlanarSpan& s) {
        const float* to = m.toSRGB.data();
        const float* from = m.fromSRGB.data();
        for (int i = 0; i < s.count; ++i) {
            // All three sums are taken before anything is written, because the span is changed in
            // place and each sum needs the original red, green and blue.
            const float x = to[0] * s.r[i] + to[1] * s.g[i] + to[2] * s.b[i];
            const float y = to[3] * s.r[i] + to[4] * s.g[i] + to[5] * s.b[i];
            const float z = to[6] * s.r[i] + to[7] * s.g[i] + to[8] * s.b[i];
            s.r[i] = (imaging::fastmath::srgbEncode(x) - minimum[0]) * scale[0];
            s.g[i] = (imaging::fastmath::srgbEncode(y) - minimum[1]) * scale[1];
            s.b[i] = (imaging::fastmath::srgbEncode(z) - minimum[2]) * scale[2];
        }
        // The planes go in as table positions and come back as looked-up, still encoded colours,
        // so decoding has to follow before the matrix leads back to the working space.
        cubeLookups(s.r, s.g, s.b, s.count, cube.table.front().data(), cube.size, top);
        for (int i = 0; i < s.count; ++i) {
            const float x = imaging::fastmath::srgbDecode(s.r[i]), y = imaging::fastmath::srgbDecode(s.g[i]),
                        z = imaging::fastmath::srgbDecode(s.b[i]);
            s.r[i] = from[0] * x + from[1] * y + from[2] * z;
            s.g[i] = from[3] * x + from[4] * y + from[5] * z;
            s.b[i] = from[6] * x + from[7] * y + from[8] * z;
        }
    });
}

// Against the stage before it had its own curve, on pictures of one pixel, of vector tails and of
// every tone (highlights up to 8, negatives, soft alpha), through a plain and a widened table:
// the float result moves by under 10⁻⁴, alpha not at all, and the 8-bit preview differs only on
// rare codes that sat on a rounding boundary, by one.
TEST(LutCube, TheTableCurveKeepsTheStageResultAndAlmostEveryPreviewCode) {
    LutCube plain, widened;
    plain.size = 33;
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r)
                plain.table.push_back({float(std::pow(r / 32.0, 1.1)), float(g / 32.0 * 0.9 + 0.05 * b / 32.0), float(std::pow(b / 32.0, 0.9))});
    widened.size = 9;
    // Each channel gets its own start and width, so a minimum or scale applied to the wrong
    // channel changes the result. The outputs also leave 0…1, up to 2.5 in green.
    widened.minimum = {-0.2, 0, -0.1};
    widened.maximum = {1.5, 3, 1.2};
    for (int b = 0; b < 9; ++b)
        for (int g = 0; g < 9; ++g)
            for (int r = 0; r < 9; ++r)
                widened.table.push_back({float(1.4 * r / 8.0 - 0.1), float(std::sqrt(g / 8.0) * 2.5), float(1 - b / 8.0)});
    struct Size {
        int width, height;
    };
    // These totals run over both tables and all three sizes and are judged once at the end.
    std::size_t flipped = 0, codes = 0;
    float worst = 0;
    int worstCode = 0;
    const imaging::ImageContext context;
    for (const LutCube* cube : {&plain, &widened})
        for (const Size size : {Size{1, 1}, Size{17, 3}, Size{301, 97}}) {
            SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height << ", table of " << cube->size);
            auto value = [&](int i, int j) {
                const float t = float(i) / float(size.width), u = float(j) / float(size.height);
                // The single pixel takes a plain mid tone, because the formulas below would give
                // it t = u = 0.
                if (size.width == 1) return Color{0.5f, 0.25f, 0.75f, 1};
                // Every thirteenth diagonal is brightened eightfold and every fifth row is half
                // transparent, so bright and translucent pixels sit beside ordinary ones in the
                // same span.
                return Color{-0.1f + 1.3f * t, float((i * 37 + j * 11) % 101) / 100.0f, (i + j) % 13 == 0 ? 8.0f * u : u,
                             j % 5 == 0 ? 0.5f : 1.0f};
            };
            const imaging::Image picture = makeImage(size.width, size.height, value);
            const imaging::Image ours = applyCube(std::make_shared<const LutCube>(*cube), picture), before = cubeBySharedCurve(*cube, picture);
            const imaging::PixelRect all{0, 0, size.width, size.height};
            const auto a = renderPixels(ours, all), b = renderPixels(before, all);
            for (int j = 0; j < size.height; ++j)
                for (int i = 0; i < size.width; ++i) {
                    const Color x = a.at(i, j), y = b.at(i, j);
                    // Alpha takes no part in the lookup, so it must match exactly and not just
                    // within the tolerance.
                    ASSERT_EQ(x.a, y.a);
                    for (int k = 0; k < 3; ++k)
                        worst = std::max(worst, std::abs((&x.r)[k] - (&y.r)[k]) / std::max(1.0f, std::abs((&y.r)[k])));
                }
            const auto bytes = [&](const imaging::Image& i) {
                return context.render(i, i.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::displayP3).data;
            };
            const auto p = bytes(ours), q = bytes(before);
            ASSERT_EQ(p.size(), q.size());
            for (std::size_t i = 0; i < p.size(); ++i) {
                const int d = std::abs(int(p[i]) - int(q[i]));
                worstCode = std::max(worstCode, d);
                flipped += d != 0;
            }
            // Counting over all pictures matters for the limit: in the picture of one pixel a
            // single flipped code would already be a quarter of its four.
            codes += p.size();
        }
    RecordProperty("worst_float_difference", ::testing::PrintToString(worst));
    RecordProperty("flipped_codes", ::testing::PrintToString(flipped) + " of " + ::testing::PrintToString(codes));
    std::printf("table curve against the shared curve: worst float difference %.3g, %zu of %zu preview codes flipped (%.4f %%)\n",
                double(worst), flipped, codes, 100.0 * double(flipped) / double(codes));
    EXPECT_LT(worst, 1e-4f);
    EXPECT_LE(worstCode, 1);
    EXPECT_LT(double(flipped), 0.001 * double(codes));
}

// The lookups as plain scalar arithmetic: each mix rounded after its product and its sum.
void lookupsOneByOne(float* r, float* g, float* b, int n, const LutCube& cube, float top) {
    // Works in place like cubeLookups and takes the same positions, so both can be run on equal
    // copies of the planes.
    const float* t = cube.table.front().data();
    // Distances in floats between neighbours along green and blue; along red it is 3, one entry.
    // For 6 entries a side they are 18 and 108.
    const std::size_t dg = 3 * std::size_t(cube.size), db = dg * std::size_t(cube.size);
    for (int i = 0; i < n; ++i) {
        float position[3] = {r[i], g[i], b[i]}, weight[3];
        std::size_t base = 0;
        const std::size_t strides[3] = {3, dg, db};
        for (int c = 0; c < 3; ++c) {
            float cell = std::floor(position[c]);
            // A position that is not finite gets cell 0, since converting such a value to an index
            // is undefined. So +∞ goes to the first cell, not to the last.
            cell = std::clamp(std::isfinite(cell) ? cell : 0.0f, 0.0f, top);
            // The weight is taken from the clamped cell, so it extrapolates outside the table, and
            // for a position that is not finite it stays not finite and carries this into the
            // result.
            weight[c] = position[c] - cell;
            base += std::size_t(cell) * strides[c];
        }
        const float* c000 = t + base;
        float out[3];
        for (int k = 0; k < 3; ++k) {
            auto mix = [](float x, float y, float w) {
                volatile float product = (y - x) * w;  // never fused with the sum, whatever the compiler's flags
                return x + product;
            };
            // Red is mixed first, then green, then blue. Float sums depend on their order, so
            // another order would be equally correct but would not match bit for bit.
            const float low = mix(mix(c000[k], c000[3 + k], weight[0]), mix(c000[dg + k], c000[dg + 3 + k], weight[0]), weight[1]);
            const float high = mix(mix(c000[db + k], c000[db + 3 + k], weight[0]), mix(c000[db + dg + k], c000[db + dg + 3 + k], weight[0]), weight[1]);
            out[k] = mix(low, high, weight[2]);
        }
        r[i] = out[0];
        g[i] = out[1];
        b[i] = out[2];
    }
}

TEST(LutCube, VectorLookupsGiveTheScalarResultBitForBit) {
    LutCube cube;
    cube.size = 6;
    for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
            for (int r = 0; r < 6; ++r)
                cube.table.push_back({float(std::pow(r / 5.0, 1.7)), float(0.2 + 0.6 * g / 5.0 + 0.1 * r / 5.0), float(1 - std::sqrt(b / 5.0))});
    const float top = float(cube.size - 2);
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    // Positions inside the table, on cell edges, beyond both ends, and not finite; every count
    // from one pixel to several whole vectors and a remainder.
    for (int n = 1; n <= 41; ++n) {
        SCOPED_TRACE(::testing::Message() << n << " positions");
        std::vector<float> planes[2][3];
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i) {
                // Covers −1.3 to about 6.66 in scattered order, while the table's positions run
                // from 0 to 5, so both ends are exceeded.
                float v = -1.3f + 0.173f * float((i * 7 + c * 5) % 47);
                // Whole numbers from 0 to 5 fall exactly on entries, where the weight is 0, or 1
                // at the last entry.
                if ((i + c) % 9 == 4) v = float((i + c) % 6);
                // Here a single channel is not a number, while position 17 below is infinite in
                // all three. They take part once n exceeds 13 and 17.
                if (i == 13 && c == 1) v = kNaN;
                if (i == 17) v = c == 0 ? kInf : -kInf;
                planes[0][c].push_back(v);
            }
        // Both versions overwrite their input, so each needs its own copy.
        for (int c = 0; c < 3; ++c) planes[1][c] = planes[0][c];
        cubeLookups(planes[0][0].data(), planes[0][1].data(), planes[0][2].data(), n, cube.table.front().data(), cube.size, top);
        lookupsOneByOne(planes[1][0].data(), planes[1][1].data(), planes[1][2].data(), n, cube, top);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i) {
                const float x = planes[0][c][std::size_t(i)], y = planes[1][c][std::size_t(i)];
                // Equal bits are required with two exceptions: not-a-number values may differ in
                // their bits, and zeros may differ in sign.
                EXPECT_TRUE(std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y)) || (x == 0 && y == 0))
                    << "channel " << c << ", position " << i << ": " << x << " and " << y;
            }
    }
}

TEST(LutCube, FilesAreBoundedCachedAndReadAgainWhenTheyChange) {
    testing::TemporaryFolder folder;
    auto path = folder.write("look.cube", identityCube(2));
    auto engine = ImageEngine::make();
    auto first = engine->cube(path.string());
    EXPECT_EQ(engine->cube(path.string()), first) << "an unchanged file is parsed once";
    // utimes takes the access time first and the modification time second. The content stays as it
    // was, so the new date alone must cause the second parse.
    struct timeval later[2] = {{2'000'000'000, 0}, {2'000'000'000, 0}};
    ASSERT_EQ(::utimes(path.c_str(), later), 0);
    EXPECT_NE(engine->cube(path.string()), first) << "a new modification date parses again";

    auto big = folder / "big.cube";
    { std::ofstream(big) << "LUT_3D_SIZE 2\n"; }
    // The file grows with zero bytes to exactly the limit, and that size is already refused. The
    // valid first line shows that the size is judged, not the text.
    std::filesystem::resize_file(big, LutCube::kFileSizeLimit);
    std::filesystem::create_directory(folder / "folder.cube");
    struct Case {
        std::filesystem::path path;
        const char* message;
    };
    for (const Case& c : {Case{big, kLutTooLargeMessage}, Case{folder / "folder.cube", kLutUnreadableMessage},
                          Case{folder / "missing.cube", kLutUnreadableMessage}}) {
        SCOPED_TRACE(c.path.filename().string());
        try {
            // Reaching the line after this call means that nothing was thrown, which is itself a
            // failure.
            engine->cube(c.path.string());
            ADD_FAILURE() << "read";
        } catch (const StudioError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Reading directly, without the engine and its cache, must refuse the same files.
        EXPECT_THROW(readCubeFile(c.path.string()), StudioError);
    }
    std::filesystem::resize_file(big, LutCube::kFileSizeLimit - 1);
    // Empty text is no special case: it has neither a size nor rows, and so gets the mismatch
    // message.
    EXPECT_EQ(messageOf(""), kLutMismatchMessage);
    try {
        readCubeFile(big.string());
        ADD_FAILURE() << "read";
    } catch (const StudioError& e) {
        EXPECT_STREQ(e.what(), kLutDataMessage) << "one byte under the limit is read, and its zero bytes are not numbers";
    }
}

}  // namespace
}  // namespace kavri
