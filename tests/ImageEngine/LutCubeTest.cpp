#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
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
    std::string text = header + "LUT_3D_SIZE " + std::to_string(size) + "\n";
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r)
                text += std::to_string(double(r) / (size - 1)) + " " + std::to_string(double(g) / (size - 1)) + " " +
                        std::to_string(double(b) / (size - 1)) + "\n";
    return text;
}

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
    LutCube cube = parseCube("TITLE \"Grade\" anything\r\n# comment\r\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 2\n" +
                             identityCube(2).substr(0, 14) + "0 0 0 # black\nx 1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1");
    EXPECT_EQ(cube.size, 2);
    EXPECT_EQ(cube.maximum, (std::array<double, 3>{1, 1, 2}));
    EXPECT_EQ(cube.at(1, 0, 0), (std::array<float, 3>{1, 0, 0})) << "the second line is red's entry; 'x' is ignored";
    EXPECT_EQ(cube.at(0, 1, 1), (std::array<float, 3>{0, 1, 1}));
    EXPECT_EQ(parseCube(identityCube(33)).size, 33);
    EXPECT_EQ(parseCube("LUT_3D_SIZE +2\u2028" + identityCube(2).substr(14)).size, 2) << "U+2028 ends a line";
}

TEST(LutCube, RefusesMalformedTablesWithTheirMessages) {
    std::string short33 = identityCube(33);
    short33 = short33.substr(0, short33.rfind('\n', short33.size() - 2) + 1);
    struct Case {
        std::string text;
        const char* message;
    };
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
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(messageOf(c.text), c.message);
    }
    std::string many = "LUT_3D_SIZE 64\n";
    for (int i = 0; i <= 262'144; ++i) many += "0 0 0\n";
    EXPECT_EQ(messageOf(many), kLutTooManyEntriesMessage);
}

TEST(LutCube, AppliesTrilinearlyAndExtendsTheEdgeSlope) {
    const LutCube identity = parseCube(identityCube(2));
    Color inside = working({0.2f, 0.5f, 0.9f, 1});
    Color beyond = working({1.2f, 0.5f, -0.1f, 1});
    auto picture = makeImage(2, 1, [&](int i, int) { return i == 0 ? inside : beyond; });
    auto out = renderPixels(applyCube(identity, picture), {0, 0, 2, 1});
    expectNear(encoded(out.at(0, 0)), {0.2f, 0.5f, 0.9f, 1}, 1e-4f);
    expectNear(encoded(out.at(1, 0)), {1.2f, 0.5f, -0.1f, 1}, 1e-4f, "values outside the domain are extrapolated");

    // A table that inverts red, applied to a half-transparent pixel, keeps alpha and premultiplies.
    LutCube invert = identity;
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) invert.table[std::size_t(r + 2 * (g + 2 * b))][0] = float(1 - r);
    Color half = imaging::premultiplied(working({0.25f, 0.5f, 0.5f, 0.5f}));
    Color result = imaging::unpremultiplied(pixelAt(applyCube(invert, makeImage(1, 1, [&](int, int) { return half; })), 0, 0));
    expectNear(encoded(result), {0.75f, 0.5f, 0.5f, 0.5f}, 1e-4f);
}

// Trilinear lookup of encoded values in double precision, cells clamped and the edge slope extended.
Color lookedUp(const LutCube& cube, Color v) {
    double position[3] = {v.r, v.g, v.b}, weight[3];
    int cell[3];
    for (int c = 0; c < 3; ++c) {
        position[c] = (position[c] - cube.minimum[std::size_t(c)]) * (cube.size - 1) / (cube.maximum[std::size_t(c)] - cube.minimum[std::size_t(c)]);
        cell[c] = int(std::clamp(std::floor(position[c]), 0.0, double(cube.size - 2)));
        weight[c] = position[c] - cell[c];
    }
    double out[3] = {0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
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
        return Color{-0.3f + 1.6f * float(i) / width, float((i * 7 + j * 3) % 11) / 10.0f, 1.9f * float(j) / height + 0.05f, 1};
    };
    auto out = renderPixels(applyCube(cube, makeImage(width, height, [&](int i, int j) { return working(value(i, j)); })),
                            {0, 0, width, height});
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            SCOPED_TRACE(::testing::Message() << "pixel " << i << ", " << j);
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
    const imaging::Image looked = applyCube(cube, picture);
    const auto out = renderPixels(looked, all);
    imaging::WorkingPixels exact(all);
    float worst = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const Color e = working(lookedUp(cube, encoded(renderPixels(picture, {i, j, 1, 1}).at(i, j)))), got = out.at(i, j);
            exact.row(j)[i] = e;
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs((&got.r)[k] - (&e.r)[k]) / std::max(1.0f, std::abs((&e.r)[k])));
        }
    const imaging::ImageContext context;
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
        flipped += d != 0;
    }
    RecordProperty("worst_float_difference", ::testing::PrintToString(worst));
    RecordProperty("flipped_codes", ::testing::PrintToString(flipped) + " of " + ::testing::PrintToString(ours.size()));
    std::printf("table against exact arithmetic: worst float difference %.3g, %zu of %zu preview codes flipped (%.4f %%)\n", double(worst),
                flipped, ours.size(), 100.0 * double(flipped) / double(ours.size()));
    EXPECT_LT(worst, 1e-4f);
    EXPECT_LE(worstCode, 1);
    EXPECT_LT(double(flipped), 0.001 * double(ours.size()));
}

// The lookups as plain scalar arithmetic: each mix rounded after its product and its sum.
void lookupsOneByOne(float* r, float* g, float* b, int n, const LutCube& cube, float top) {
    const float* t = cube.table.front().data();
    const std::size_t dg = 3 * std::size_t(cube.size), db = dg * std::size_t(cube.size);
    for (int i = 0; i < n; ++i) {
        float position[3] = {r[i], g[i], b[i]}, weight[3];
        std::size_t base = 0;
        const std::size_t strides[3] = {3, dg, db};
        for (int c = 0; c < 3; ++c) {
            float cell = std::floor(position[c]);
            cell = std::clamp(std::isfinite(cell) ? cell : 0.0f, 0.0f, top);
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
                float v = -1.3f + 0.173f * float((i * 7 + c * 5) % 47);
                if ((i + c) % 9 == 4) v = float((i + c) % 6);
                if (i == 13 && c == 1) v = kNaN;
                if (i == 17) v = c == 0 ? kInf : -kInf;
                planes[0][c].push_back(v);
            }
        for (int c = 0; c < 3; ++c) planes[1][c] = planes[0][c];
        cubeLookups(planes[0][0].data(), planes[0][1].data(), planes[0][2].data(), n, cube.table.front().data(), cube.size, top);
        lookupsOneByOne(planes[1][0].data(), planes[1][1].data(), planes[1][2].data(), n, cube, top);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i) {
                const float x = planes[0][c][std::size_t(i)], y = planes[1][c][std::size_t(i)];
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
    struct timeval later[2] = {{2'000'000'000, 0}, {2'000'000'000, 0}};
    ASSERT_EQ(::utimes(path.c_str(), later), 0);
    EXPECT_NE(engine->cube(path.string()), first) << "a new modification date parses again";

    auto big = folder / "big.cube";
    { std::ofstream(big) << "LUT_3D_SIZE 2\n"; }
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
            engine->cube(c.path.string());
            ADD_FAILURE() << "read";
        } catch (const StudioError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_THROW(readCubeFile(c.path.string()), StudioError);
    }
    std::filesystem::resize_file(big, LutCube::kFileSizeLimit - 1);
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
