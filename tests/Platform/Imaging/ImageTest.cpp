#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

using namespace kavri::imaging;
using kavri::AffineTransform;
using kavri::Point;
using namespace kavri::imaging::testing;

TEST(ImageExtent, GeneratorsAreInfiniteAndSourcesKeepTheirOrigin) {
    EXPECT_TRUE(Image::constant({1, 0, 0, 1}).extent().isInfinite());
    EXPECT_TRUE(Image::linearGradient({0, 0}, {}, {1, 0}, {1, 1, 1, 1}).extent().isInfinite());
    Image img = rampImage(4, 3, -7, 5);
    EXPECT_EQ(img.extent(), (Rect{-7, 5, 4, 3}));
    EXPECT_TRUE(Image().isEmpty());
    // Outside its extent an image is transparent.
    EXPECT_EQ(pixelAt(img, -8, 5), Color{});
    EXPECT_EQ(pixelAt(img, -7, 5), (makeImage(1, 1, [](int, int) { return Color{0.1f, 0.2f, 0.5f, 1}; }), pixelAt(img, -7, 5)));
}

TEST(ImageCrop, KeepsPixelsWhoseCentresLieInsideAndShrinksTheExtent) {
    Image img = rampImage(8, 8);
    Image c = img.cropped(Rect{2, 1, 3, 4});
    EXPECT_EQ(c.extent(), (Rect{2, 1, 3, 4}));
    EXPECT_EQ(pixelAt(c, 2, 1), pixelAt(img, 2, 1));
    EXPECT_EQ(pixelAt(c, 4, 4), pixelAt(img, 4, 4));
    EXPECT_EQ(pixelAt(c, 5, 4), Color{});
    EXPECT_EQ(pixelAt(c, 1, 1), Color{});
    // An infinite generator becomes finite; a crop outside the image is empty.
    Image red = Image::constant({1, 0, 0, 1}).cropped(Rect{-3, -3, 6, 2});
    EXPECT_EQ(red.extent(), (Rect{-3, -3, 6, 2}));
    EXPECT_EQ(pixelAt(red, 2, -2), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(img.cropped(Rect{20, 20, 4, 4}).isEmpty());
    // A fractional rectangle keeps the pixels whose centres it covers.
    EXPECT_EQ(img.cropped(Rect{0.6, 0.4, 2.0, 1.2}).extent(), (Rect{1, 0, 2, 2}));
}

TEST(ImageTransform, TranslatesScalesAndRotatesBySampling) {
    Image img = rampImage(4, 4);
    Image moved = img.translated(10, -3);
    EXPECT_EQ(moved.extent(), (Rect{10, -3, 4, 4}));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) expectNear(pixelAt(moved, 10 + i, -3 + j), pixelAt(img, i, j), 1e-6f);

    // Scaling by 2 doubles the extent; the pixel centred on a source centre equals it exactly
    // (bilinear: dest centre (2i+1, …) maps to source (i + 0.5, …)).
    Image big = img.transformed(AffineTransform::scale(2, 2));
    EXPECT_EQ(big.extent(), (Rect{0, 0, 8, 8}));
    // Dest pixel (3, 3), centre (3.5, 3.5) → source (1.75, 1.75): 3/4 of pixel (1, 1) each way.
    Color expected = (pixelAt(img, 1, 1) * 0.75f + pixelAt(img, 2, 1) * 0.25f) * 0.75f +
                     (pixelAt(img, 1, 2) * 0.75f + pixelAt(img, 2, 2) * 0.25f) * 0.25f;
    expectNear(pixelAt(big, 3, 3), expected, 1e-5f);

    // A quarter turn about the origin: (x, y) → (−y, x); pixel (i, j) lands at (−j − 1, i).
    Image turned = img.transformed(AffineTransform::rotation(M_PI / 2));
    EXPECT_NEAR(turned.extent().x, -4, 1e-9);
    EXPECT_NEAR(turned.extent().width, 4, 1e-9);
    expectNear(pixelAt(turned, -2, 1), pixelAt(img, 1, 1), 1e-5f);
    expectNear(pixelAt(turned, -1, 3), pixelAt(img, 3, 0), 1e-5f);
}

TEST(ImageTransform, ComposesWithThen) {
    AffineTransform t = AffineTransform::scale(2, 3).then(AffineTransform::translation(1, 1));
    Point p = t.apply(Point{1, 1});
    EXPECT_DOUBLE_EQ(p.x, 3);
    EXPECT_DOUBLE_EQ(p.y, 4);
    Point back = t.inverted().apply(p);
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
}

TEST(ImageClamp, ExtendsEdgePixelsToInfinity) {
    Image img = rampImage(4, 4, 2, 2);
    Image clamped = img.clampedToExtent();
    EXPECT_TRUE(clamped.extent().isInfinite());
    EXPECT_EQ(pixelAt(clamped, -100, -50), pixelAt(img, 2, 2));
    EXPECT_EQ(pixelAt(clamped, 100, 3), pixelAt(img, 5, 3));
    EXPECT_EQ(pixelAt(clamped, 4, 4), pixelAt(img, 4, 4));
    // Clamp, then crop back: identical to the original.
    WorkingPixels a = renderPixels(clamped.cropped(img.extent()), PixelRect{2, 2, 4, 4});
    WorkingPixels b = renderPixels(img, PixelRect{2, 2, 4, 4});
    EXPECT_EQ(maxDifference(a, b), 0.0f);
}

TEST(ImageGenerators, GradientRunsBetweenItsPointsAndHoldsBeyond) {
    Image g = Image::linearGradient({0, 0}, {0, 0, 0, 1}, {10, 0}, {1, 1, 1, 1});
    expectNear(pixelAt(g, 4, 7), {0.45f, 0.45f, 0.45f, 1}, 1e-6f);  // centre x = 4.5
    expectNear(pixelAt(g, -5, 0), {0, 0, 0, 1}, 1e-6f);
    expectNear(pixelAt(g, 50, 0), {1, 1, 1, 1}, 1e-6f);
}

TEST(ImageCompositing, SourceOverFollowsPremultipliedFormula) {
    Image top = Image::constant({0.2f, 0.1f, 0.0f, 0.5f}).cropped(Rect{0, 0, 2, 2});
    Image bottom = Image::constant({0.0f, 0.0f, 0.8f, 1.0f}).cropped(Rect{1, 1, 3, 3});
    Image over = top.composited(bottom);
    EXPECT_EQ(over.extent(), (Rect{0, 0, 4, 4}));
    expectNear(pixelAt(over, 0, 0), {0.2f, 0.1f, 0, 0.5f}, 1e-6f);
    expectNear(pixelAt(over, 1, 1), {0.2f, 0.1f, 0.4f, 1.0f}, 1e-6f);
    expectNear(pixelAt(over, 3, 3), {0, 0, 0.8f, 1}, 1e-6f);
}

TEST(ImageRendering, RegionLimitedEvaluationEqualsFullEvaluationCropped) {
    // A graph with a warp, a clamp, a crop, a blend and a gradient, across several tiles.
    Image base = rampImage(64, 48, 3, -5);
    Image graph = blended(base.transformed(AffineTransform::rotation(0.3).then(AffineTransform::translation(5, 2))),
                          Image::linearGradient({0, 0}, {0.1f, 0.2f, 0.3f, 1}, {300, 40}, {0.9f, 0.5f, 0.2f, 1}),
                          BlendMode::overlay)
                      .cropped(Rect{-10, -10, 600, 90});
    PixelRect full{-10, -10, 600, 90};
    for (PixelRect part : {PixelRect{0, 0, 5, 5}, PixelRect{250, 10, 20, 30}, PixelRect{-10, 60, 600, 20}})
        expectRegionMatchesFull(graph, full, part);
    Image clamped = base.clampedToExtent().cropped(Rect{-40, -40, 300, 120});
    expectRegionMatchesFull(clamped, PixelRect{-40, -40, 300, 120}, PixelRect{255, 70, 10, 10});
}

TEST(ImageRendering, SharedInputsAreEvaluatedOnceForAllUses) {
    Image base = rampImage(16, 16);
    Image shifted = base.translated(0.5, 0);  // a warp: its input is materialised once
    Image sum = mapPixels2(shifted, shifted.translated(3, 0), [](Color a, Color b) { return a + b; },
                           shifted.extent().unionWith(shifted.translated(3, 0).extent()));
    WorkingPixels out = renderPixels(sum, PixelRect{0, 0, 20, 16});
    expectNear(out.at(5, 4), pixelAt(shifted, 5, 4) + pixelAt(shifted, 2, 4), 1e-6f);
}

TEST(ImageRendering, MaterializedImageKeepsPixels) {
    Image img = rampImage(5, 5, 1, 1).translated(0.25, 0.25);
    Image m = materialized(img);
    EXPECT_EQ(m.extent(), (Rect{1, 1, 6, 6}));
    EXPECT_EQ(pixelAt(m, 3, 3), pixelAt(img, 3, 3));
}

TEST(ImageRendering, HalfStorageKeepsThreeDigitsAndWorksUnderWarpsAndKernels) {
    Image img = makeImage(40, 30, [](int i, int j) { return Color{0.01f * i, 0.5f + 0.01f * j, 3.0f, 1}; }, -5, 2);
    Image half = materialized(img, PixelStorage::half);
    EXPECT_EQ(half.extent(), img.extent());
    PixelRect r{-5, 2, 40, 30};
    EXPECT_LT(maxDifference(renderPixels(half, r), renderPixels(img, r)), 3.0f / 1024);
    // A warp and a region-limited render read it like any other picture.
    Image moved = half.translated(0.5, 0.25);
    expectNear(pixelAt(moved, 10, 10), pixelAt(img.translated(0.5, 0.25), 10, 10), 3.0f / 1024);
    expectRegionMatchesFull(moved, PixelRect::enclosing(moved.extent()), PixelRect{0, 5, 7, 7});
}

TEST(ImageRendering, FusedStraightStepsMatchThePerPixelFormulaBitForBit) {
    // Wide enough for spans that fill whole vectors, leave tails and cross strips; alpha takes
    // zero, values below the division guard and values above one.
    const float alphas[] = {1, 0.5f, 0, 1e-31f, 2e-30f, 0.25f, 1.5f};
    auto pixel = [&](int i, int j) {
        float a = alphas[(i + 3 * j) % 7];
        return Color{(0.3f + 0.001f * i) * a, (-0.2f + 0.01f * j) * a, 0.7f * a, a};
    };
    auto first = [](Color u) { return Color{u.r * 1.7f + 0.1f, u.g - u.b * 0.3f, u.b / (1 + u.r * u.r), u.a * 0.9f}; };
    auto second = [](Color u) { return Color{u.g, u.r, u.b * u.b - 0.25f, u.a > 0.6f ? 0.6f : u.a}; };
    Image fused = mapStraightPixels(mapStraightPixels(makeImage(1037, 3, pixel, -2, 1), first), second);
    PixelRect r{-3, 0, 1041, 5};
    WorkingPixels got = renderPixels(fused, r);
    int mismatches = 0;
    for (int y = r.y; y < r.maxY(); ++y) {
        for (int x = r.x; x < r.maxX(); ++x) {
            bool inside = x >= -2 && x < 1035 && y >= 1 && y < 4;
            Color expected = inside ? premultiplied(second(first(unpremultiplied(pixel(x + 2, y - 1))))) : Color{};
            if (!(got.at(x, y) == expected) && ++mismatches <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A chain rendered into a whole UHD frame (large enough to be written past the caches), as the
// adjustment chain renders it, and into a small one: long opaque runs (where the conversions to planes
// and back may skip their arithmetic) broken by every other kind of alpha, rows that span several
// strips and parts of strips, each pixel bit for bit the per-pixel formula.
TEST(ImageRendering, FusedStraightStepsOverWholeFramesOfOpaqueRunsMatchThePerPixelFormulaBitForBit) {
    auto alpha = [](int i, int j) {
        const int k = (i * 7 + j * 13) % 61;
        return k == 5 ? 0.5f : k == 17 ? 0.0f : k == 29 ? 1e-31f : k == 41 ? 1.5f : k == 53 ? 0.999f : 1.0f;
    };
    auto pixel = [&](int i, int j) {
        const float a = alpha(i, j);
        return Color{(0.05f + 0.0003f * float(i % 3001)) * a, (0.9f - 0.02f * float(j)) * a, (-0.1f + 0.001f * float(i % 977)) * a, a};
    };
    auto first = [](Color u) { return Color{u.r * 1.3f, u.g * 1.3f, u.b * 1.3f, u.a}; };
    auto second = [](Color u) { return Color{0.9f * u.r + 0.1f * u.g, u.g - 0.2f * u.b, u.b + 0.05f, u.a > 1 ? 1.0f : u.a}; };
    auto third = [](Color u) { return Color{1 - u.r, 1 - u.g, 1 - u.b, u.a}; };
    for (const PixelRect& r : {PixelRect{0, 0, 3840, 2160}, PixelRect{-5, 2, 1301, 3}}) {
        SCOPED_TRACE(r.width);
        const Image picture = makeImage(r.width, r.height, pixel, r.x, r.y);
        const Image chain = mapStraightPixels(mapStraightPixels(mapStraightPixels(picture, first), second), third);
        WorkingPixels got(r);
        renderInto(chain, got);
        int mismatches = 0;
        for (int j = 0; j < r.height; ++j)
            for (int i = 0; i < r.width; ++i) {
                const Color expected = premultiplied(third(second(first(unpremultiplied(pixel(i, j))))));
                if (!(got.at(r.x + i, r.y + j) == expected) && ++mismatches <= 3) ADD_FAILURE() << "pixel " << i << ", " << j;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

namespace {

// Pixels with every kind of alpha (zero, below the division guard, partial, above one), so that a
// step that reorders arithmetic shows in the last bit.
Color variedPixel(int i, int j) {
    const float alphas[] = {1, 0.5f, 0, 1e-31f, 2e-30f, 0.25f, 1.5f};
    const float a = alphas[(i + 3 * j) % 7];
    return Color{(0.3f + 0.001f * i) * a, (-0.2f + 0.01f * j) * a, (0.7f + 0.05f * float((i * j) % 5)) * a, a};
}

}  // namespace

TEST(ImageTransform, PlacementsWithoutRotationSampleExactlyWhereTheGeneralWarpDoes) {
    // Scales, mirrors and fractional shifts read each row once with one weight; the pixels must be
    // those of the bilinear sample at each pixel's own point, bit for bit, edges and tails included.
    struct Case {
        const char* name;
        int width, height;
        AffineTransform transform;
    };
    const AffineTransform halfAboutCentre = AffineTransform::translation(-18.5, -2.5)
                                                .then(AffineTransform::scale(0.5, 0.5))
                                                .then(AffineTransform::translation(40, 30));
    const Case cases[] = {
        {"half size about the centre", 37, 5, halfAboutCentre},
        {"twice the size, across strips", 700, 70, AffineTransform::scale(2, 2)},
        {"odd scales with a fractional shift", 37, 5, {0.37, 0, 0, 1.9, 3.25, -1.75}},
        {"mirrored", 37, 5, {-1, 0, 0, 1, 40, 0}},
        {"fractional shift only", 37, 5, AffineTransform::translation(3.25, -1.5)},
        {"one pixel blown up", 1, 1, {7, 0, 0, 7, 0.5, 0.25}},
        {"shrunk to almost nothing", 37, 5, {1e-3, 0, 0, 1e-3, 2, 2}},
        {"turned (the general warp itself)", 37, 5, AffineTransform::rotation(0.3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingPixels source(PixelRect{-3, 2, c.width, c.height});
        for (int j = 0; j < c.height; ++j)
            for (int i = 0; i < c.width; ++i) source.row(2 + j)[i] = variedPixel(i, j);
        const Image placed = Image::fromPixels(source).transformed(c.transform);
        const PixelRect shown = PixelRect::enclosing(placed.extent());
        const PixelRect r{shown.x - 2, shown.y - 2, shown.width + 4, shown.height + 4};
        const WorkingPixels got = renderPixels(placed, r);
        const AffineTransform inverse = c.transform.inverted();
        int mismatches = 0;
        for (int y = r.y; y < r.maxY(); ++y) {
            for (int x = r.x; x < r.maxX(); ++x) {
                const bool inside = x >= shown.x && x < shown.maxX() && y >= shown.y && y < shown.maxY();
                const Color expected = inside ? source.sample(inverse.apply(Point{x + 0.5, y + 0.5}).x,
                                                              inverse.apply(Point{x + 0.5, y + 0.5}).y)
                                              : Color{};
                if (!(got.at(x, y) == expected) && ++mismatches <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(ImageRendering, StraightStepsAroundACropThatKeepsEverythingGiveThePixelsOfTwoPasses) {
    // An adjustment chain ends in a crop to its own extent; the steps after it join the pass
    // before it and must give what the two passes gave (premultiplied in between), bit for bit.
    // A crop that cuts pixels keeps cutting them.
    auto first = [](Color u) { return Color{u.r * 1.7f + 0.1f, u.g - u.b * 0.3f, u.b / (1 + u.r * u.r), u.a * 0.9f}; };
    auto second = [](Color u) { return Color{u.g * 0.8f, u.r + 0.01f, u.b * u.b - 0.25f, u.a}; };
    const Image source = makeImage(1037, 3, variedPixel, -2, 1);
    struct Case {
        const char* name;
        kavri::imaging::Rect crop;
    };
    const Case cases[] = {{"keeps everything", source.extent()},
                          {"keeps more than everything", {-10, -10, 2000, 20}},
                          {"cuts a column and a row", {-1, 1, 1000, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image cropped = mapStraightPixels(source, first).cropped(c.crop);
        const Image onePass = mapStraightPixels(cropped, second);
        const Image twoPasses = mapStraightPixels(materialized(cropped), second);
        const PixelRect r{-3, 0, 1041, 5};
        const WorkingPixels got = renderPixels(onePass, r), expected = renderPixels(twoPasses, r);
        int mismatches = 0;
        for (int y = r.y; y < r.maxY(); ++y)
            for (int x = r.x; x < r.maxX(); ++x)
                if (!(got.at(x, y) == expected.at(x, y)) && ++mismatches <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(onePass.extent(), twoPasses.extent());
    }
}

TEST(ImageRendering, StraightPlanesAreTheRenderedPixelsBeforeTheyArePremultiplied) {
    // A sink on straight colour gets every pixel of the rectangle once. Where the image ends in
    // straight steps (through a crop that keeps everything, too) those are the planes the steps
    // leave: premultiplied they are the rendered pixels bit for bit, a step that reads where its
    // span starts included. Any other image's pixels come unpremultiplied. The picture is wider than
    // a strip and leaves tails; the rectangle reaches beyond it.
    auto first = [](Color u) { return Color{u.r * 1.7f + 0.1f, u.g - u.b * 0.3f, u.b / (1 + u.r * u.r), u.a * 0.9f}; };
    auto placed = [](const Image& image) {
        return applyStraightSpan(image, [](const PlanarSpan& s) {
            for (int i = 0; i < s.count; ++i) {
                s.r[i] += 0.001f * float(s.x + i);
                s.g[i] -= 0.01f * float(s.y);
            }
        });
    };
    const Image source = makeImage(1037, 3, variedPixel, -2, 1);
    const Image filtered = mapPixels(source, [](Color c) { return c * 0.75f; });
    struct Case {
        const char* name;
        Image image;
        bool straight;
    };
    const Case cases[] = {
        {"steps over held pixels", placed(mapStraightPixels(source, first)), true},
        {"steps over computed pixels", placed(mapStraightPixels(filtered, first)), true},
        {"steps ending in a crop that keeps everything", placed(mapStraightPixels(source, first)).cropped(source.extent()), true},
        {"a step after a crop that keeps everything", placed(mapStraightPixels(source, first).cropped(source.extent())), true},
        {"steps over a crop that cuts held pixels", placed(mapStraightPixels(source.cropped({-1, 1, 1000, 2}), first)), true},
        {"steps ending in a crop that cuts", placed(mapStraightPixels(source, first)).cropped({-1, 1, 1000, 2}), false},
        {"a per-pixel kernel", filtered, false},
        {"held pixels", source, false},
    };
    const PixelRect r{-3, 0, 1041, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(endsInStraightSteps(c.image), c.straight);
        const WorkingPixels expected = renderPixels(c.image, r);
        WorkingPixels got(r);
        std::vector<int> visits(size_t(r.area()), 0);
        std::mutex mutex;
        renderStraightPlanes(c.image, r, [&](const PlanarSpan& p) {
            std::lock_guard lock(mutex);
            for (int i = 0; i < p.count; ++i) {
                const int x = p.x + i;
                ++visits[size_t(p.y - r.y) * size_t(r.width) + size_t(x - r.x)];
                got.row(p.y)[x - r.x] = Color{p.r[i], p.g[i], p.b[i], p.a[i]};
            }
        });
        EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](int v) { return v == 1; }));
        int mismatches = 0;
        for (int y = r.y; y < r.maxY(); ++y)
            for (int x = r.x; x < r.maxX(); ++x) {
                const Color planes = got.at(x, y), pixel = expected.at(x, y);
                const bool same = c.straight ? premultiplied(planes) == pixel : planes == unpremultiplied(pixel);
                if (!same && ++mismatches <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(ImageRendering, StepsReadHeldPixelsThroughACropAsTheCropShowsThem) {
    // A per-pixel step over a crop of held pixels reads them in place where the crop keeps the whole
    // span, and gets transparent pixels where it cuts (a composite reaches beyond its first input):
    // the pixels of the same step over the crop rendered and held, bit for bit, across strips and tails.
    auto first = [](Color u) { return Color{u.r * 1.7f + 0.1f, u.g - u.b * 0.3f, u.b / (1 + u.r * u.r), u.a * 0.9f}; };
    const Image source = makeImage(1037, 3, variedPixel, -2, 1);
    const kavri::imaging::Rect crops[] = {source.extent(), {-10, -10, 2000, 20}, {-1, 1, 1000, 2}, {500, 0, 3, 10}};
    const PixelRect r{-3, 0, 1041, 5};
    const Image background = rampImage(r.width, r.height, r.x, r.y);
    for (const kavri::imaging::Rect& crop : crops) {
        SCOPED_TRACE(::testing::Message() << crop.x << ", " << crop.y << ", " << crop.width << " x " << crop.height);
        const Image cropped = source.cropped(crop), held = materialized(cropped);
        const std::pair<Image, Image> pairs[] = {
            {mapStraightPixels(cropped, first), mapStraightPixels(held, first)},
            {mapPixels(cropped, [](Color c) { return c * 0.5f; }), mapPixels(held, [](Color c) { return c * 0.5f; })},
            {cropped.composited(background), held.composited(background)},
        };
        for (const auto& [got, expected] : pairs)
            for (const PixelRect& shown : {r, PixelRect{0, 1, 1030, 3}}) {  // beyond the picture, and inside it
                const WorkingPixels a = renderPixels(got, shown), b = renderPixels(expected, shown);
                EXPECT_TRUE(a.pixels == b.pixels);
            }
    }
}

TEST(ImageCompositing, SourceOverOfWideSpansMatchesThePremultipliedFormulaBitForBit) {
    // Odd widths leave a pixel after the pairs; the source covers only part of the background.
    for (int width : {1, 2, 1037}) {
        SCOPED_TRACE(width);
        const Image top = makeImage(width, 3, variedPixel, 1, 0);
        const Image bottom = makeImage(width + 2, 4, [](int i, int j) { return variedPixel(j, i + 1); });
        const WorkingPixels got = renderPixels(top.composited(bottom), PixelRect{0, 0, width + 2, 4});
        const WorkingPixels s = renderPixels(top, PixelRect{0, 0, width + 2, 4}), b = renderPixels(bottom, PixelRect{0, 0, width + 2, 4});
        int mismatches = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width + 2; ++x) {
                const Color expected = s.at(x, y) + b.at(x, y) * (1 - s.at(x, y).a);
                if (!(got.at(x, y) == expected) && ++mismatches <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        EXPECT_EQ(mismatches, 0);
    }
}
