/*
 * Renders small synthetic pictures through the chroma key, turbulence, film grain, neon line and
 * zoom kernels and compares single pixels or whole buffers with values that can be worked out by
 * hand. The pictures come from helpers that make a flat colour, a picture of coordinates or a
 * green and red edge. A kernel returns an image, which pixelAt or renderPixels then reads.
 * Settings that are invalid or have no effect are expected to give back the input picture itself.
 * The last test goes through renderEditorEffects, to check which clock reaches a kernel and what
 * happens when an effect carries no settings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/EffectKernels.hpp"
#include "Effects/ZoomTransitionEvaluation.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::ColorSpace;
using imaging::Image;
using imaging::testing::makeImage;
using imaging::testing::pixelAt;

// The pictures below hold linear sRGB values and are rendered with that working space, so that a
// value of 1 in green is the key colour (0, 1, 0) itself.
constexpr ColorSpace kLinear = ColorSpace::extendedLinearSRGB;

// With one colour everywhere, a kernel that ignores position gives the same result at each pixel,
// so reading one is enough.
Image flat(int w, int h, Color c) {
    return makeImage(w, h, [c](int, int) { return c; });
}

// Every pixel holds its own centre, divided by 100, in red and green: a warp shows where it sampled.
Image coordinates(int w, int h) {
    // Pixel (40, 20) holds red 0.405 and green 0.205, so multiplying by 100 gives back the
    // position that was sampled. Alpha is 1, so premultiplication leaves these values as they are.
    return makeImage(w, h, [](int i, int j) { return Color{(i + 0.5f) / 100, (j + 0.5f) / 100, 0, 1}; });
}

// Key colours are given gamma-encoded while the pictures are linear, so the tests need both
// directions: a key of 0.5 matches the linear value linearOf(0.5), about 0.214.
float gammaOf(float linear) { return imaging::encodeTransfer(imaging::TransferFunction::sRGB, linear); }
float linearOf(float gamma) { return imaging::decodeTransfer(imaging::TransferFunction::sRGB, gamma); }

// Compares the nodes of the two images and renders no pixels. The pass-through cases use it to ask
// for the input picture itself, which is stricter than a new picture that merely looks the same.
bool samePicture(const Image& a, const Image& b) { return a.node() == b.node(); }

// Left half the key green, right half red.
Image greenAndRed() {
    return makeImage(100, 100, [](int i, int) { return i < 50 ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1}; });
}

TEST(ChromaKey, TheKeyColourAndItsShadesGoWhileOtherColoursStay) {
    const ChromaKeySettings key;
    struct Case { const char* what; Color pixel; float alpha; };
    // Colours are premultiplied: half-covered red is {0.5, 0, 0, 0.5} and must come out with its
    // coverage of 0.5 intact. The shades at 0.2 and 1.6 differ from the key in brightness alone,
    // so they check that a saturated key ignores brightness.
    for (const Case& c : {Case{"the key itself", {0, 1, 0, 1}, 0}, Case{"a dark shade of the key", {0, 0.2f, 0, 1}, 0},
                          Case{"a bright, extended shade", {0, 1.6f, 0, 1}, 0}, Case{"red", {1, 0, 0, 1}, 1},
                          Case{"blue", {0, 0, 1, 1}, 1}, Case{"half-covered red", {0.5f, 0, 0, 0.5f}, 0.5f},
                          Case{"a transparent pixel", {0, 0, 0, 0}, 0}}) {
        const Color out = pixelAt(renderChromaKey(flat(8, 8, c.pixel), key, kLinear), 3, 3);
        EXPECT_NEAR(out.a, c.alpha, 1e-5) << c.what;
        // A keyed pixel is judged by its alpha; the colour is compared where something remains.
        if (c.alpha > 0) imaging::testing::expectNear(out, c.pixel, 1e-4f, c.what);
    }

    // A neutral key compares plain colours: mid grey goes, white and black stay.
    ChromaKeySettings grey;
    grey.color = {0.5, 0.5, 0.5};
    struct Neutral { float value; float alpha; };
    for (const Neutral& n : {Neutral{linearOf(0.5f), 0}, Neutral{1, 1}, Neutral{0, 1}})
        EXPECT_NEAR(pixelAt(renderChromaKey(flat(4, 4, {n.value, n.value, n.value, 1}), grey, kLinear), 1, 1).a, n.alpha, 1e-5)
            << n.value;

    ChromaKeySettings broken;
    broken.softness = 0;
    const Image picture = greenAndRed();
    EXPECT_TRUE(samePicture(renderChromaKey(picture, broken, kLinear), picture)) << "invalid settings pass unchanged";
    EXPECT_EQ(renderChromaKey(picture, key, kLinear).extent(), picture.extent());
}

TEST(ChromaKey, TheMatteShowsAsOpaqueGreyScaledByDensity) {
    ChromaKeySettings key;
    key.showsMatte = true;
    const Image picture = makeImage(4, 1, [](int i, int) {
        const Color colours[] = {{0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 0}, {0.25f, 0, 0, 0.25f}};
        return colours[i];
    });
    struct Case { double density; float grey[4]; };
    // The matte shows the coverage that survives the key, so the quarter-covered red in column 3
    // gives 0.25, and 0.25 × 0.5 = 0.125 at half density. The transparent pixel in column 2 gives
    // black, yet its alpha is expected to be 1 like the others.
    for (const Case& c : {Case{1, {0, 1, 0, 0.25f}}, Case{0.5, {0, 0.5f, 0, 0.125f}}}) {
        // With the other clean-up values at 0, density is the one thing that differs between the
        // two cases.
        key.matte = ChromaMatteSettings{c.density, 0, 0, 0};
        const Image matte = renderChromaKey(picture, key, kLinear);
        for (int x = 0; x < 4; ++x)
            imaging::testing::expectNear(pixelAt(matte, x, 0), Color{c.grey[x], c.grey[x], c.grey[x], 1}, 1e-5f);
    }
}

TEST(ChromaKey, DespillPullsTheKeyHueOutOfNearbyColoursOnly) {
    // A pale green just outside the keyed band: kept whole, but tinted by the screen.
    const Color spill{linearOf(0.3f), linearOf(0.9f), linearOf(0.3f), 1};
    struct Case { double despill; float largestGap; float smallestGap; };
    // Green stands 0.9 − 0.3 = 0.6 above red and blue. Despill 0 has to leave that gap, 0.5
    // roughly halves it to between 0.29 and 0.33, and 1 leaves 0.05 at most.
    for (const Case& c : {Case{0, 0.6f, 0.6f}, Case{0.5, 0.33f, 0.29f}, Case{1, 0.05f, 0}}) {
        ChromaKeySettings key;
        key.despill = c.despill;
        const Color out = pixelAt(renderChromaKey(flat(4, 4, spill), key, kLinear), 1, 1);
        EXPECT_NEAR(out.a, 1, 1e-5) << "the pixel is kept";
        // The gap is measured on gamma-encoded values, in which the spill colour was chosen; in
        // linear light the same bounds would not apply.
        const float gap = gammaOf(out.g) - gammaOf(out.r);
        EXPECT_LE(gap, c.largestGap + 1e-4f) << c.despill;
        EXPECT_GE(gap, c.smallestGap - 1e-4f) << c.despill;
        EXPECT_NEAR(gammaOf(out.r), gammaOf(out.b), 1e-4) << "red and blue rise together";
    }

    ChromaKeySettings strong;
    strong.despill = 1;
    const Color far{0.8f, 0.3f, 0.1f, 1};  // orange lies well beyond the despill reach
    imaging::testing::expectNear(pixelAt(renderChromaKey(flat(4, 4, far), strong, kLinear), 1, 1), far, 1e-5f);
    // The same pale green that lost its tint above must now come back unchanged, even at full
    // despill. Tolerance 0 and a softness of 0.001 keep the keyed band narrow, so that the pixel
    // is not simply keyed away.
    strong.color = {0.4, 0.4, 0.4};  // an exactly neutral key has no hue to remove
    strong.tolerance = 0;
    strong.softness = 0.001;
    imaging::testing::expectNear(pixelAt(renderChromaKey(flat(4, 4, spill), strong, kLinear), 1, 1), spill, 1e-5f);
}

TEST(ChromaKey, ChokeAndFeatherMoveAndSoftenTheEdgeOfTheKeptArea) {
    // The edge lies between columns 49 (green) and 50 (red); choke 2 % of 100 pixels is 2 pixels.
    struct Case { double choke, feather; int column; float lowest, highest; };
    // A positive choke widens the kept area: at 2 the green columns 48 and 49 are kept and 47
    // still goes. At −2 the red columns 50 and 51 go and 52 stays. A choke of 0.0000005 must leave
    // the edge where it is. Feather is checked as a range, with column 49 below one half and
    // column 50 above it.
    for (const Case& c : {Case{0, 0, 49, 0, 0}, Case{0, 0, 50, 1, 1}, Case{2, 0, 48, 1, 1}, Case{2, 0, 47, 0, 0},
                          Case{-2, 0, 51, 0, 0}, Case{-2, 0, 52, 1, 1}, Case{0.0000005, 0, 49, 0, 0},
                          Case{0, 1, 49, 0.2f, 0.5f}, Case{0, 1, 50, 0.5f, 0.8f}}) {
        ChromaKeySettings key;
        key.choke = c.choke;
        key.feather = c.feather;
        // Row 40 lies far from the top and bottom, so the vertical edge in the middle is the only
        // one that can affect the result.
        const float alpha = pixelAt(renderChromaKey(greenAndRed(), key, kLinear), c.column, 40).a;
        EXPECT_GE(alpha, c.lowest - 1e-5f) << c.choke << " " << c.feather << " @" << c.column;
        EXPECT_LE(alpha, c.highest + 1e-5f) << c.choke << " " << c.feather << " @" << c.column;
    }
}

TEST(ChromaKey, MatteCleanUpSetsTheBlackPointLiftsDenseValuesAndChangesContrast) {
    struct Case { double fill, black, contrast; float in, out; };
    // Black point 0.95 stretches what lies above it: (0.975 − 0.95) / 0.05 = 0.5, and 0.9 falls to
    // 0. Fill 1 leaves 0.1 alone, closes half the distance to white at 0.55 (0.55 + 0.45 / 2 =
    // 0.775) and all of it at 0.9. For contrast, 0.75 has odds of 3 to 1: the fourth power gives
    // 81 / 82 = 0.98780 and the fourth root 1.31607 / 2.31607 = 0.56824. The middle value 0.5 has
    // odds of 1 and stays.
    for (const Case& c : {Case{0, 0.95, 0, 0.975f, 0.5f}, Case{0, 0.95, 0, 0.9f, 0}, Case{1, 0, 0, 0.1f, 0.1f},
                          Case{1, 0, 0, 0.55f, 0.775f}, Case{1, 0, 0, 0.9f, 1}, Case{0, 0, 1, 0.75f, 0.98780f},
                          Case{0, 0, -1, 0.75f, 0.56824f}, Case{0, 0, 1, 0.5f, 0.5f}}) {
        const Image matte = Image::constant({c.in, c.in, c.in, 1}).cropped({0, 0, 2, 2});
        const Color out = pixelAt(applyMatteCleanup(matte, 1, c.fill, c.black, c.contrast), 0, 0);
        EXPECT_NEAR(out.r, c.out, 1e-4) << c.fill << " " << c.black << " " << c.contrast << " at " << c.in;
        EXPECT_EQ(out.a, 1);
    }
    const Image matte = Image::constant({0.3f, 0.3f, 0.3f, 1}).cropped({0, 0, 2, 2});
    EXPECT_TRUE(samePicture(applyMatteCleanup(matte, 0.4, 0, 0, 0), matte)) << "density alone acts in the composite";
    EXPECT_TRUE(samePicture(applyMatteCleanup(matte, 1, 0, 0.96, 0), matte)) << "a black point above 0.95 is invalid";
}

TEST(Turbulence, TheWarpStaysWithinItsAmplitudeIsPinnedAtTheBorderAndFollowsTimeAndSeed) {
    const Image picture = coordinates(100, 60);  // shorter side 60: amount 5 % is 3 pixels
    TurbulenceSettings s;
    s.amount = 5;
    s.size = 20;
    s.speed = 1;
    s.edgePinning = 1;
    // Turns a warped picture into distances: the colour tells where a pixel was sampled, and
    // subtracting its own centre leaves the shift in pixels. The list runs row by row, so pixel
    // (x, y) is entry y × 100 + x.
    auto moves = [&](const Image& out) {
        imaging::WorkingPixels px = imaging::renderPixels(out, {0, 0, 100, 60});
        std::vector<double> d;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                const Color c = px.at(x, y);
                d.push_back(std::hypot(c.r * 100 - (x + 0.5), c.g * 100 - (y + 0.5)));
            }
        return d;
    };
    const std::vector<double> d = moves(renderTurbulentDisplace(picture, s, 0.4));
    double largest = 0, border = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const double v = d[std::size_t(y * 100 + x)];
            largest = std::max(largest, v);
            if (x == 0 || y == 0 || x == 99 || y == 59) border = std::max(border, v);
        }
    EXPECT_GT(largest, 0.5) << "the interior moves";
    // Each axis may shift by up to 3 pixels, so the longest diagonal shift is 3 × √2, about 4.24.
    EXPECT_LE(largest, 3 * std::sqrt(2.0) + 1e-3) << "no further than the amplitude in each direction";
    EXPECT_LT(border, 0.1) << "pinned at the border";

    // s keeps this setting for the rest of the test, so the comparisons below run unpinned.
    s.edgePinning = 0;
    double freeBorder = 0;
    const std::vector<double> loose = moves(renderTurbulentDisplace(picture, s, 0.4));
    // In the top row the index is x itself. Ten columns at either end are left out, to stay clear
    // of the corners.
    for (int x = 10; x < 90; ++x) freeBorder = std::max(freeBorder, loose[std::size_t(x)]);
    EXPECT_GT(freeBorder, 0.3) << "unpinned, the top row moves as well";

    struct Case { double speed, seed, t0, t1; bool same; };
    // At speed 0 the time must not matter; at speed 1 times 0 and 3 must differ, and the same time
    // must repeat exactly. The distances are compared without tolerance, so the warp has to be
    // deterministic.
    for (const Case& c : {Case{0, 0, 0, 3, true}, Case{1, 0, 0, 3, false}, Case{1, 0, 1.2, 1.2, true}}) {
        s.speed = c.speed;
        s.seed = c.seed;
        EXPECT_EQ(moves(renderTurbulentDisplace(picture, s, c.t0)) == moves(renderTurbulentDisplace(picture, s, c.t1)), c.same)
            << c.speed << " " << c.t0 << " " << c.t1;
    }
    // The copy starts from the last case of the loop, speed 1 and seed 0, so the two pictures
    // differ by seed alone.
    TurbulenceSettings other = s;
    other.seed = 9;
    EXPECT_NE(moves(renderTurbulentDisplace(picture, s, 1)), moves(renderTurbulentDisplace(picture, other, 1)));

    // The unary plus turns the lambdas into plain function pointers; without it they would have
    // different types and could not share one braced list. Amount 0 moves nothing, and the
    // fractional complexity, the fractional seed and the size of 0.5 must likewise return the
    // input.
    for (auto change : {+[](TurbulenceSettings& t) { t.amount = 0; }, +[](TurbulenceSettings& t) { t.complexity = 2.5; },
                        +[](TurbulenceSettings& t) { t.seed = 1.5; }, +[](TurbulenceSettings& t) { t.size = 0.5; }}) {
        // A fresh copy for each change keeps one bad value from hiding another.
        TurbulenceSettings bad = s;
        change(bad);
        EXPECT_TRUE(samePicture(renderTurbulentDisplace(picture, bad, 1), picture));
    }
}

TEST(Turbulence, NoiseIsALatticeOfHashesInItsRanges) {
    // 4092 is the last cell before the lattice repeats and 4093 the first after it, so the range
    // is checked on both sides of the wrap.
    for (double p : {0.0, 1.0, 17.0, 4092.0, 4093.0}) {
        const double h = vfxHash(p, 2 * p, 3);
        EXPECT_GE(h, 0);
        EXPECT_LT(h, 1);
        // The hash lies in [0, 1), so h × 2 − 1 spreads it over [−1, 1).
        EXPECT_DOUBLE_EQ(vfxNoise(p, 2 * p, 3), h * 2 - 1) << "whole positions are lattice values";
    }
    // The last coordinate becomes −4086, so the repeat has to hold for negative positions too.
    EXPECT_DOUBLE_EQ(vfxHash(5, 6, 7), vfxHash(5 + 4093, 6, 7 - 4093)) << "the lattice repeats every 4093 cells";
    // Steps of 0.37 land between lattice points, where the noise is interpolated and must not
    // overshoot.
    for (double x = 0; x < 3; x += 0.37) {
        const double n = vfxNoise(x, 0.5, 0.25);
        EXPECT_GE(n, -1);
        EXPECT_LE(n, 1);
    }
}

TEST(FilmGrain, TheFrameIndexFollowsTheClampedRate) {
    struct Case { double time, rate; std::int64_t frame; };
    // The index is time × rate rounded down: 0.51 × 30 = 15.3 gives 15 and 0.55 × 30 = 16.5 gives
    // 16. The rate is held between 1 and 240, so rate 0 at 2.5 seconds gives frame 2; a rate that
    // is not a number counts as 24. Negative and NaN times give frame 0, and the index stops at
    // 1,000,000.
    for (const Case& c : {Case{0.51, 30, 15}, Case{0.5, 30, 15}, Case{0.55, 30, 16}, Case{2.5, 0, 2}, Case{1, 1000, 240},
                          Case{1, NAN, 24}, Case{-3, 30, 0}, Case{NAN, 30, 0}, Case{2e6, 1, 1'000'000}, Case{0, 24, 0}}) {
        EffectRenderContext context;
        context.time = c.time;
        context.frameRate = c.rate;
        EXPECT_EQ(filmGrainFrameIndex(context), c.frame) << c.time << " at " << c.rate;
    }
}

TEST(FilmGrain, GrainIsSeededPerFrameWeightedByToneAndNeverTouchesAlpha) {
    EffectRenderContext clock;
    clock.frameRate = 30;
    clock.workingSpace = kLinear;
    FilmGrainSettings s;
    s.amount = 1;
    s.size = 2;  // 2 % of 100 pixels: cells of two pixels
    // Columns: black, mid grey (luminance 0.5), white, half-covered grey, transparent.
    const Image picture = makeImage(100, 100, [](int i, int) {
        // Five bands of 20 columns, so columns 5, 25, 45, 65 and 85, read below, lie well inside
        // their own tone.
        switch (i / 20) {
        case 0: return Color{0, 0, 0, 1};
        case 1: return Color{0.5f, 0.5f, 0.5f, 1};
        case 2: return Color{1, 1, 1, 1};
        case 3: return Color{0.25f, 0.25f, 0.25f, 0.5f};
        default: return Color{};
        }
    });
    // Renders the whole picture at a given time. The clock is copied, so one render cannot change
    // the time of the next.
    auto render = [&](const FilmGrainSettings& settings, double time) {
        EffectRenderContext c = clock;
        c.time = time;
        return imaging::renderPixels(renderFilmGrain(picture, settings, c), {0, 0, 100, 100});
    };
    // At 30 frames a second, 0.51 and 0.52 both fall in frame 15 (15.3 and 15.6), while 0.55 falls
    // in frame 16.
    const imaging::WorkingPixels a = render(s, 0.51);
    EXPECT_EQ(a.pixels, render(s, 0.52).pixels) << "the same frame, the same grain";
    EXPECT_NE(a.pixels, render(s, 0.55).pixels) << "the next frame, new grain";
    FilmGrainSettings reseeded = s;
    reseeded.seed = 12;
    EXPECT_NE(a.pixels, render(reseeded, 0.51).pixels);

    bool grained = false;
    for (int y = 0; y < 100; y += 7)
        for (int x = 20; x < 40; x += 3) {
            const Color c = a.at(x, y);
            EXPECT_EQ(c.a, 1);
            EXPECT_EQ(c.r, c.g) << "grey grain: one noise for all channels";
            EXPECT_EQ(c.g, c.b);
            // Noise may come close to 0 at single pixels, so it is enough that one of the samples
            // moves by more than 0.01.
            grained = grained || std::abs(c.r - 0.5f) > 0.01f;
            EXPECT_LE(std::abs(c.r - 0.5f), 0.25f + 1e-5f) << "at most amount × weight / 4";
        }
    EXPECT_TRUE(grained);
    for (int y = 0; y < 100; y += 9) {
        EXPECT_EQ(a.at(85, y), Color{}) << "transparent pixels stay transparent";
        EXPECT_EQ(a.at(65, y).a, 0.5f) << "grain never changes alpha";
    }

    // Each tone weight alone: only the pixels of its tone change.
    const imaging::WorkingPixels original = imaging::renderPixels(picture, {0, 0, 100, 100});
    struct Tone { double shadows, midtones, highlights; int changedColumn; int stillColumns[2]; };
    // Columns 5, 25 and 45 are black, mid grey and white. The still columns are compared exactly,
    // so a tone weight may contribute nothing at the centres of the other two tones.
    for (const Tone& t : {Tone{1, 0, 0, 5, {25, 45}}, Tone{0, 1, 0, 25, {5, 45}}, Tone{0, 0, 1, 45, {5, 25}}}) {
        FilmGrainSettings tone = s;
        tone.shadows = t.shadows;
        tone.midtones = t.midtones;
        tone.highlights = t.highlights;
        const imaging::WorkingPixels out = render(tone, 0.51);
        bool changed = false;
        for (int y = 0; y < 100; ++y) {
            changed = changed || out.at(t.changedColumn, y) != original.at(t.changedColumn, y);
            for (int still : t.stillColumns) EXPECT_EQ(out.at(still, y), original.at(still, y)) << still << "," << y;
        }
        EXPECT_TRUE(changed) << t.changedColumn;
    }

    FilmGrainSettings coloured = s;
    coloured.color = 1;
    const imaging::WorkingPixels c = render(coloured, 0.51);
    bool split = false;
    // Column 30 is mid grey, where the channels start out equal; a difference between them can
    // come only from the grain.
    for (int y = 0; y < 100; y += 3) split = split || c.at(30, y).r != c.at(30, y).g || c.at(30, y).g != c.at(30, y).b;
    EXPECT_TRUE(split) << "colour grain: a noise per channel";

    // Cells of half a pixel halve the strength.
    FilmGrainSettings fine = s;
    fine.size = 0.5;
    const Color p = render(fine, 0).at(30, 40);
    // Size 0.5 % of 100 pixels is a cell of half a pixel. The centre of pixel (30, 40) is then at
    // (30.5 / 0.5, 40.5 / 0.5) = (61, 81), a whole lattice position, and time 0 gives frame 0. The
    // factors are amount 1, strength 0.5 for the small cell and the general 0.25.
    EXPECT_NEAR(p.r - 0.5f, vfxNoise(30.5 / 0.5, 40.5 / 0.5, 0) * 1 * 0.5 * 0.25, 1e-5);

    FilmGrainSettings none = s;
    none.amount = 0;
    const Image pic = flat(4, 4, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_TRUE(samePicture(renderFilmGrain(pic, none, clock), pic));
    none.amount = 0.5;
    none.seed = 0.5;
    EXPECT_TRUE(samePicture(renderFilmGrain(pic, none, clock), pic)) << "a fractional seed is invalid";
}

TEST(NeonLine, TheTintIsTheHueAtFullValueInLinearLight) {
    struct Case { double hue, saturation; std::array<double, 3> rgb; };
    // Hue 360 wraps to red, and at saturation 0 the hue does not matter. Hue 60 at half saturation
    // is (1, 1, 0.5) gamma-encoded, and 0.5 decodes to 0.214041 in linear light.
    for (const Case& c : {Case{0, 1, {1, 0, 0}}, Case{360, 1, {1, 0, 0}}, Case{120, 1, {0, 1, 0}}, Case{240, 1, {0, 0, 1}},
                          Case{77, 0, {1, 1, 1}}, Case{60, 0.5, {1, 1, 0.214041}}, Case{300, 1, {1, 0, 1}}}) {
        const std::array<double, 3> t = neonTint(c.hue, c.saturation);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[std::size_t(i)], c.rgb[std::size_t(i)], 1e-5) << c.hue << " " << c.saturation;
    }
}

TEST(NeonLine, TheSegmentGlowsWithinItsHaloAndLeavesTheRestUntouched) {
    // 200 × 100, shorter side 100: width 4 % is a core radius of 2 pixels, spread 4 % is 4 pixels.
    const Image black = flat(200, 100, {0, 0, 0, 1});
    NeonLineSettings s;
    s.width = 4;
    s.flicker = 0;
    // The sum of the channels is above 0 as soon as any light reaches the black picture, whatever
    // the hue.
    auto lit = [](const Image& out, int x, int y) {
        const Color c = pixelAt(out, x, y);
        return c.r + c.g + c.b;
    };
    // The line runs from (40, 50) to (160, 50).
    struct Case { const char* what; double reveal, spread, startX; int x, y; bool glows; };
    // Light reaches the core radius plus three spreads, 2 + 3 × 4 = 14 pixels. Row 57 has its
    // centre 7.5 pixels from the line and glows; row 65 is 15.5 away and stays dark, as does
    // column 176, 16.5 past the end. Reveal 0.5 draws from 40 to 100, which leaves 130 dark.
    // Without spread just the core remains, so row 54 at 4.5 pixels is dark.
    for (const Case& c : {Case{"on the line", 1, 4, 20, 100, 50, true}, Case{"inside the halo", 1, 4, 20, 100, 57, true},
                          Case{"beyond three spreads", 1, 4, 20, 100, 65, false}, Case{"past the round end", 1, 4, 20, 176, 50, false},
                          Case{"the round end", 1, 4, 20, 163, 50, true}, Case{"the drawn half", 0.5, 4, 20, 70, 50, true},
                          Case{"the undrawn half", 0.5, 4, 20, 130, 50, false}, Case{"core alone", 1, 0, 20, 100, 50, true},
                          Case{"no halo without spread", 1, 0, 20, 100, 54, false},
                          Case{"a start beyond the picture", 1, 4, -100, 10, 50, true}}) {
        NeonLineSettings n = s;
        n.reveal = c.reveal;
        n.spread = c.spread;
        n.startX = c.startX;
        const Image out = renderNeonLine(black, n, 0, kLinear);
        EXPECT_EQ(lit(out, c.x, c.y) > 0, c.glows) << c.what;
        if (!c.glows) {
            // Outside the halo the pixel has to be exactly the input, not merely close to it. The
            // parentheses keep the commas inside the braces from being read as separate macro
            // arguments.
            EXPECT_EQ(pixelAt(out, c.x, c.y), (Color{0, 0, 0, 1})) << c.what;
        }
    }

    NeonLineSettings spot = s;
    // With both ends at (40, 50) the segment has no length and so no direction, a case the
    // distance calculation must survive.
    spot.endX = spot.startX;
    spot.endY = spot.startY;
    const Image dot = renderNeonLine(black, spot, 0, kLinear);
    EXPECT_GT(lit(dot, 40, 50), 1) << "one point draws a round spot";
    // The two pixel centres lie at (6.5, 0.5) and (0.5, 6.5) from the spot, which is the same
    // distance.
    EXPECT_NEAR(lit(dot, 46, 50), lit(dot, 40, 56), 1e-5) << "the same in every direction";
    EXPECT_EQ(lit(dot, 60, 50), 0);

    // Flicker: steady without it, changing with it, as a function of time alone.
    NeonLineSettings flicker = s;
    flicker.flicker = 0;
    EXPECT_EQ(pixelAt(renderNeonLine(black, flicker, 0, kLinear), 100, 50),
              pixelAt(renderNeonLine(black, flicker, 0.37, kLinear), 100, 50));
    flicker.flicker = 1;
    EXPECT_NE(pixelAt(renderNeonLine(black, flicker, 0, kLinear), 100, 50),
              pixelAt(renderNeonLine(black, flicker, 0.37, kLinear), 100, 50));
    // Two separate renders at one time must agree exactly, so the flicker may not depend on
    // earlier renders or on a random source.
    EXPECT_EQ(pixelAt(renderNeonLine(black, flicker, 0.37, kLinear), 100, 50),
              pixelAt(renderNeonLine(black, flicker, 0.37, kLinear), 100, 50));

    // Intensity 0 and reveal 0 leave nothing to draw; the width of 0.01 and the hue that is not a
    // number must be turned away in the same manner.
    for (auto change : {+[](NeonLineSettings& n) { n.intensity = 0; }, +[](NeonLineSettings& n) { n.reveal = 0; },
                        +[](NeonLineSettings& n) { n.width = 0.01; }, +[](NeonLineSettings& n) { n.hue = NAN; }}) {
        NeonLineSettings bad = s;
        change(bad);
        EXPECT_TRUE(samePicture(renderNeonLine(black, bad, 0, kLinear), black));
    }
}

TEST(NeonLine, OverTransparentAreasTheLightCoversUnlessAlphaIsPreserved) {
    const Image clear = flat(200, 100, {});
    NeonLineSettings s;
    s.width = 4;
    // The picture starts without any coverage, so alpha above 0.8 has to come from the light
    // itself.
    const Color shown = pixelAt(renderNeonLine(clear, s, 0, kLinear), 100, 50);
    EXPECT_GT(shown.a, 0.8f);
    EXPECT_GT(shown.b, 0);
    s.preserveAlpha = 1;
    // The rows are the core and a place in the halo on either side. Colour as well as alpha must
    // stay 0, since in premultiplied pixels colour without coverage would still add light.
    for (int y : {45, 50, 55}) EXPECT_EQ(pixelAt(renderNeonLine(clear, s, 0, kLinear), 100, y), Color{});
}

TEST(ZoomTransition, EvaluationRampsStrengthAndOpacityAtBothEnds) {
    ZoomTransitionSettings s;
    s.clockStart = 10;
    s.clockSpan = 4;
    s.entranceDuration = 1;
    s.exitDuration = 2;
    s.entranceCurve = MotionTimingCurve::linear;
    s.exitCurve = MotionTimingCurve::linear;
    struct Case { ZoomTransitionPhase phase; bool fades; double time, strength, opacity; };
    using P = ZoomTransitionPhase;
    // The clock runs from 10 to 14, with the entrance from 10 to 11 and the exit from 12 to 14. At
    // 10.25 a quarter of the entrance is done, so strength is 0.75 and opacity 0.25; at 13 the
    // exit is half done. Time 9 holds the first frame. Without fades the opacity stays 1, and an
    // infinite time means no effect.
    for (const Case& c : {Case{P::both, true, 9, 1, 0}, Case{P::both, true, 10, 1, 0}, Case{P::both, true, 10.25, 0.75, 0.25},
                          Case{P::both, true, 11.5, 0, 1}, Case{P::both, true, 13, 0.5, 0.5}, Case{P::both, true, 14, 1, 0},
                          Case{P::both, false, 10.25, 0.75, 1}, Case{P::entrance, true, 14, 0, 1},
                          Case{P::exit, true, 10, 0, 1}, Case{P::both, true, INFINITY, 0, 1}}) {
        s.phase = c.phase;
        s.fades = c.fades;
        const ZoomTransitionEvaluation e = evaluateZoomTransition(s, c.time);
        EXPECT_NEAR(e.strength, c.strength, 1e-9) << int(c.phase) << " at " << c.time;
        EXPECT_NEAR(e.opacity, c.opacity, 1e-9) << int(c.phase) << " at " << c.time;
    }
    s.blur = 101;
    // Time 10 would give strength 1 and opacity 0 with valid settings, so the result shows that
    // they were refused.
    EXPECT_EQ(evaluateZoomTransition(s, 10), (ZoomTransitionEvaluation{0, 1})) << "invalid settings do nothing";

    struct Ease { double p, eased; };
    // Progress is clamped to 0 and 1, NaN counts as 0, and values within a tiny distance of either
    // end snap to it: 1e-11 becomes 0 and 0.99999999995 becomes 1.
    for (const Ease& e : {Ease{-1, 0}, Ease{1e-11, 0}, Ease{NAN, 0}, Ease{0.99999999995, 1}, Ease{INFINITY, 1}, Ease{0.3, 0.3}})
        EXPECT_DOUBLE_EQ(zoomEasedProgress(e.p, MotionTimingCurve::linear), e.eased) << e.p;
    EXPECT_DOUBLE_EQ(zoomEasedProgress(0.3, {0.5, 9, 0.5, 1}), 0.3) << "an invalid curve is linear";
    EXPECT_LT(zoomEasedProgress(0.3, {0.42, 0, 1, 1}), 0.3) << "an ease-in starts slowly";
}

TEST(ZoomTransition, ThePictureIsScaledBlurredAndFadedOnlyDuringTheTransitions) {
    const Image picture = coordinates(100, 100);
    ZoomTransitionSettings s;
    s.phase = ZoomTransitionPhase::entrance;
    s.clockSpan = 10;
    s.entranceDuration = 1;
    s.entranceCurve = MotionTimingCurve::linear;
    // Blur and zoom are switched on one at a time, so that a failure points to a single part of
    // the transition.
    s.blur = 0;
    s.zoom = 1;
    s.center = {0, 0};
    s.fades = false;

    EXPECT_TRUE(samePicture(renderZoomTransition(picture, s, 5), picture)) << "between the transitions";
    EXPECT_TRUE(samePicture(renderZoomTransition(picture, s, NAN), picture));

    // Full strength doubles the picture about its top left corner.
    const Image doubled = renderZoomTransition(picture, s, 0);
    EXPECT_EQ(doubled.extent(), picture.extent());
    const Color c = pixelAt(doubled, 40, 20);
    // At double size about the corner, the centre (40.5, 20.5) samples (20.25, 10.25), which holds
    // 0.2025 and 0.1025.
    EXPECT_NEAR(c.r, 40.5f / 200, 1e-5);
    EXPECT_NEAR(c.g, 20.5f / 200, 1e-5);
    s.center = {0.5, 0.5};
    // The centre of pixel 50 is half a pixel from the middle of the picture; doubling halves that,
    // so it samples 50.25 and not 50.5.
    EXPECT_NEAR(pixelAt(renderZoomTransition(picture, s, 0), 50, 50).r, 0.5025f, 1e-5) << "the centre stays";

    // Fading: the first frame of a fading entrance is clear; half way, every component halves.
    s.zoom = 0;
    s.fades = true;
    EXPECT_EQ(pixelAt(renderZoomTransition(picture, s, 0), 30, 30), Color{});
    const Color half = pixelAt(renderZoomTransition(picture, s, 0.5), 30, 30);
    // Pixel 30 holds 30.5 / 100 = 0.305. Premultiplied colour is scaled together with alpha, so
    // red and green halve too.
    imaging::testing::expectNear(half, Color{0.305f / 2, 0.305f / 2, 0, 0.5f}, 1e-5f);

    // Blur alone streaks towards the centre without scaling it.
    s.fades = false;
    s.blur = 35;
    const Image streaked = renderZoomTransition(picture, s, 0);
    // Unblurred, the pixel holds 0.905. A drop of more than 0.05 means the samples lie on average
    // over 5 pixels nearer the centre.
    EXPECT_LT(pixelAt(streaked, 90, 50).r, 0.905f - 0.05f) << "samples pulled towards the centre";
    EXPECT_NEAR(pixelAt(streaked, 50, 50).r, 0.505f, 0.01f);
}

TEST(EffectKernels, TheRendererDispatchesEachKindOnItsOwnClock) {
    EffectRenderContext clock;
    clock.time = 3;
    clock.frameRate = 30;
    clock.workingSpace = kLinear;
    const Image picture = flat(40, 40, {0.5f, 0.5f, 0.5f, 1});

    // Grain reads the procedural time: the clock less the effect's offset.
    EditorEffect grain(EffectKind::filmGrain);
    grain.grain = FilmGrainSettings{1, 2, 0, 1, 1, 1, 0};
    grain.proceduralTimeOffset = 1;
    EffectRenderContext shifted = clock;
    shifted.time = 2;
    // Clock 3 less offset 1 is 2, so the dispatched grain must equal a direct render at time 2,
    // pixel for pixel.
    EXPECT_EQ(imaging::renderPixels(renderEditorEffects(picture, {grain}, clock), {0, 0, 40, 40}).pixels,
              imaging::renderPixels(renderFilmGrain(picture, *grain.grain, shifted), {0, 0, 40, 40}).pixels);

    // The zoom reads the clock itself; without settings it is passed over.
    EditorEffect zoom(EffectKind::zoomTransition);
    ZoomTransitionSettings z;
    z.clockStart = 3;
    z.clockSpan = 2;
    zoom.zoomTransition = z;
    zoom.proceduralTimeOffset = 1;
    // This case does not yet tell the two clocks apart: the procedural time 2 lies before the
    // start and would be clear as well. The next one does.
    EXPECT_EQ(pixelAt(renderEditorEffects(picture, {zoom}, clock), 20, 20), Color{}) << "the faded first frame";
    z.clockStart = 2;  // a second in: past the entrance on the clock, its first frame on the procedural time
    zoom.zoomTransition = z;
    EXPECT_EQ(pixelAt(renderEditorEffects(picture, {zoom}, clock), 20, 20), (Color{0.5f, 0.5f, 0.5f, 1}));
    zoom.zoomTransition.reset();
    EXPECT_EQ(pixelAt(renderEditorEffects(picture, {zoom}, clock), 20, 20), (Color{0.5f, 0.5f, 0.5f, 1}));

    // The key runs with the effect defaults when the effect carries no settings.
    const Image green = flat(10, 10, {0, 1, 0, 1});
    EXPECT_EQ(pixelAt(renderEditorEffects(green, {EditorEffect(EffectKind::chromaKey)}, clock), 5, 5).a, 0);
}

}  // namespace
}  // namespace kavri
