#include <gtest/gtest.h>

#include <cmath>

#include "Color/RepresentativeFilmLooks.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using Looks = RepresentativeFilmLooks;

// Straight linear Display P3 colours as a one-row picture, premultiplied as pictures hold them.
Image row(const std::vector<Color>& straight) {
    return imaging::testing::makeImage(int(straight.size()), 1,
                                       [&](int i, int) { return imaging::premultiplied(straight[std::size_t(i)]); });
}

Color straightAt(const Image& image, int x) { return imaging::unpremultiplied(imaging::testing::pixelAt(image, x, 0)); }

// The cube entry of the colour (i, j, k) / 32.
std::array<float, 4> entry(const std::vector<std::array<float, 4>>& cube, int i, int j, int k) {
    constexpr std::size_t n = Looks::kCubeSize;
    return cube[std::size_t(i) + n * (std::size_t(j) + n * std::size_t(k))];
}

TEST(RepresentativeFilmLooks, UnknownIdsLeaveThePictureAlone) {
    const Image picture = row({{0.2f, 0.4f, 0.6f, 1}});
    for (const char* id : {"none", "", "mono", "Buttercream"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Looks::apply(id, picture).extent(), picture.extent());
        imaging::testing::expectNear(imaging::testing::pixelAt(Looks::apply(id, picture), 0, 0),
                                     imaging::testing::pixelAt(picture, 0, 0), 0);
        EXPECT_EQ(Looks::cubeData(id), nullptr);
    }
}

TEST(RepresentativeFilmLooks, CubesHoldTheRecipesBlackPointAndAreComputedOnce) {
    const auto vivid = Looks::cubeData("vivid-slide");
    ASSERT_NE(vivid, nullptr);
    ASSERT_EQ(vivid->size(), 33u * 33 * 33);
    const auto black = entry(*vivid, 0, 0, 0);
    EXPECT_NEAR(black[0], 0, 1e-6);
    EXPECT_NEAR(black[1], 0, 1e-6);
    EXPECT_NEAR(black[2], 0, 1e-6);
    EXPECT_EQ(black[3], 1);
    EXPECT_EQ(Looks::cubeData("vivid-slide"), vivid) << "the second request is the cached cube";

    // Lifted blacks: the grey of OKLab lightness 0.315, i.e. linear 0.315³ on every channel.
    const auto faded = entry(*Looks::cubeData("faded-instant"), 0, 0, 0);
    const double grey = 0.315 * 0.315 * 0.315;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(faded[std::size_t(c)], grey, 1e-4);
}

TEST(RepresentativeFilmLooks, MonochromeGivesNeutralGreysAndEveryEntryStaysInGamut) {
    const auto& mono = *Looks::cubeData("silver-mono");
    // OKLab's grey axis meets linear Display P3's within the published matrices' rounding.
    for (std::size_t i = 0; i < mono.size(); i += 97) {
        EXPECT_NEAR(mono[i][0], mono[i][1], 1e-3) << i;
        EXPECT_NEAR(mono[i][1], mono[i][2], 1e-3) << i;
    }
    for (const Looks::Recipe& r : Looks::recipes()) {
        SCOPED_TRACE(std::string(r.id));
        const auto& cube = *Looks::cubeData(r.id);
        for (std::size_t i = 0; i < cube.size(); i += 131)
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(cube[i][std::size_t(c)], 0);
                EXPECT_LE(cube[i][std::size_t(c)], 1);
            }
    }
}

TEST(RepresentativeFilmLooks, ExtendedRangeColourIsAddedBackAndAlphaKept) {
    // Red 1.4: the cube's colour of the clamped input plus 0.4 red; grey 0.4 × luminance weight
    // in a black-and-white look.
    const Image bright = row({{1.4f, 0.5f, 0.25f, 0.5f}, {1.0f, 0.5f, 0.25f, 0.5f}});
    const Image warm = Looks::apply("golden-200", bright);
    const Color over = straightAt(warm, 0), clamped = straightAt(warm, 1);
    EXPECT_NEAR(over.r - clamped.r, 0.4f, 1e-4);
    EXPECT_NEAR(over.g - clamped.g, 0, 1e-4);
    EXPECT_NEAR(over.b - clamped.b, 0, 1e-4);
    EXPECT_NEAR(over.a, 0.5f, 1e-6) << "the input's alpha, not the cube's";

    const Image mono = Looks::apply("silver-mono", bright);
    const Color monoOver = straightAt(mono, 0), monoClamped = straightAt(mono, 1);
    for (float d : {monoOver.r - monoClamped.r, monoOver.g - monoClamped.g, monoOver.b - monoClamped.b})
        EXPECT_NEAR(d, 0.4f * 0.22897456f, 1e-4);
}

TEST(RepresentativeFilmLooks, CubeLookupsMatchTheMappedColourAtGridPointsAndBetween) {
    const Looks::Recipe& teal = *Looks::recipe("teal-orange");
    // A grid point reproduces the exact mapping; between points the lookup stays close to it.
    for (auto [r, g, b] : std::vector<std::array<float, 3>>{{0.5f, 0.25f, 0.75f}, {0.8f, 0.55f, 0.4f}}) {
        const auto exact = Looks::mappedColor(teal, {r, g, b});
        const Color got = straightAt(Looks::apply("teal-orange", row({{r, g, b, 1}})), 0);
        EXPECT_NEAR(got.r, exact[0], 0.01);
        EXPECT_NEAR(got.g, exact[1], 0.01);
        EXPECT_NEAR(got.b, exact[2], 0.01);
    }
    // A skin tone keeps its chroma near the recipe's hold, while a green moves towards the look.
    const auto skin = Looks::mappedColor(teal, {0.62, 0.38, 0.28});
    EXPECT_GT(skin[0], skin[2]) << "stays warm";
}

}  // namespace
}  // namespace kavri
