#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "ImagingTestSupport.hpp"
#include "Platform/Imaging/BlurFilters.hpp"

using namespace kavri::imaging;
using kavri::Point;
using namespace kavri::imaging::testing;

TEST(CustomKernels, ColorKernelSeesEveryInputAndThePixelCentre) {
    Image a = rampImage(4, 4), b = Image::constant({0.5f, 0.5f, 0.5f, 1});
    Image k = applyColorKernel([](const Color* in, Point p) {
        return Color{in[0].r * in[1].r, float(p.x), float(p.y), 1};
    }, {a, b}, a.extent());
    Color c = pixelAt(k, 2, 3);
    EXPECT_FLOAT_EQ(c.r, pixelAt(a, 2, 3).r * 0.5f);
    EXPECT_FLOAT_EQ(c.g, 2.5f);
    EXPECT_FLOAT_EQ(c.b, 3.5f);
    EXPECT_EQ(pixelAt(k, 5, 0), Color{});  // outside the given extent
}

TEST(CustomKernels, ColorKernelTakesSixteenInputsAndRefusesASeventeenth) {
    // Input j is a constant j: the kernel reads the last input it is given.
    std::vector<Image> inputs;
    for (int j = 0; j < int(kMaxColorKernelInputs); ++j) inputs.push_back(Image::constant({float(j), 0, 0, 1}));
    auto last = [n = inputs.size()](const Color* in, Point) { return in[n - 1]; };
    const Rect extent{0, 0, 2, 2};
    EXPECT_FLOAT_EQ(pixelAt(applyColorKernel(last, inputs, extent), 1, 1).r, float(kMaxColorKernelInputs - 1));

    inputs.push_back(Image::constant({99, 0, 0, 1}));
    EXPECT_THROW(applyColorKernel([](const Color* in, Point) { return in[0]; }, inputs, extent), std::invalid_argument);
}

TEST(CustomKernels, WarpKernelSamplesWhereItPointsWithItsROI) {
    Image img = rampImage(8, 8);
    // Mirror left-right about x = 4.
    Image mirrored = applyWarpKernel([](Point p) { return Point{8 - p.x, p.y}; }, img, img.extent(),
                                     [](const Rect& r) { return Rect{8 - r.maxX(), r.y, r.width, r.height}; });
    for (int x = 0; x < 8; ++x) expectNear(pixelAt(mirrored, x, 3), pixelAt(img, 7 - x, 3), 1e-6f);
    expectRegionMatchesFull(mirrored, PixelRect{0, 0, 8, 8}, PixelRect{1, 1, 2, 2});
}

TEST(CustomKernels, GeneralKernelGetsItsInputOverTheRequestedROI) {
    // A computed input (not a stored picture) is materialised over the ROI only.
    Image img = mapPixels(rampImage(8, 8), [](Color c) { return c; });
    // Difference with the pixel two to the left: needs the input widened by 2 on the left.
    std::vector<PixelRect> seen;
    Image diff = applyGeneralKernel([&seen](WorkingPixels& out, std::span<const WorkingPixels* const> in) {
        seen.push_back(in[0]->rect);
        for (int y = out.rect.y; y < out.rect.maxY(); ++y)
            for (int x = out.rect.x; x < out.rect.maxX(); ++x) out.row(y)[x - out.rect.x] = in[0]->at(x, y) - in[0]->at(x - 2, y);
    }, {img}, img.extent(), [](int, const Rect& r) { return Rect{r.x - 2, r.y, r.width + 2, r.height}; });
    WorkingPixels out = renderPixels(diff, PixelRect{4, 1, 2, 2});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (PixelRect{2, 1, 4, 2}));
    expectNear(out.at(5, 2), pixelAt(img, 5, 2) - pixelAt(img, 3, 2), 1e-6f);
}

namespace kavri::imaging {
namespace {

TEST(CustomKernels, RendersOfTheSameSizeNeverSeeEachOthersPixels) {
    // Memory is reused between renders of one size: a kernel that writes only the left half, and
    // a chain that reads a materialised picture, must find nothing of the render before.
    const Rect extent{0, 0, 40, 30};
    auto halfWriter = [](Color fill) {
        return [fill](WorkingPixels& out, std::span<const WorkingPixels* const>) {
            for (int y = out.rect.y; y < out.rect.maxY(); ++y)
                for (int x = out.rect.x; x < std::min(out.rect.maxX(), 20); ++x) out.row(y)[x - out.rect.x] = fill;
        };
    };
    auto render = [&](Color fill) {
        Image written = applyGeneralKernel(halfWriter(fill), {}, extent, [](int, const Rect& r) { return r; });
        Image blurred = gaussianBlur(mapPixels(written, [](Color c) { return c * 0.5f; }), 1.5f);
        return renderPixels(blurred.cropped(extent), PixelRect{0, 0, 40, 30});
    };
    WorkingPixels first = render({1, 1, 1, 1});
    WorkingPixels second = render({0.2f, 0.4f, 0.6f, 1});
    WorkingPixels again = render({0.2f, 0.4f, 0.6f, 1});
    EXPECT_EQ(second.pixels, again.pixels);
    expectNear(second.at(35, 15), Color{}, 0, "the right half stays transparent");
    expectNear(second.at(5, 15), Color{0.1f, 0.2f, 0.3f, 0.5f}, 1e-5f);
    EXPECT_NE(first.pixels, second.pixels);

    // A kernel that writes every pixel gets its tiles uncleared: streamed to the root and
    // materialised for a blur, each render still has only its own pixels.
    auto wholeWriter = [&extent](float level) {
        return applyGeneralKernel(
            [level](WorkingPixels& out, std::span<const WorkingPixels* const>) {
                for (int y = out.rect.y; y < out.rect.maxY(); ++y)
                    for (int x = out.rect.x; x < out.rect.maxX(); ++x)
                        out.row(y)[x - out.rect.x] = Color{level * float(x) / 40, level, float(y) / 30, 1};
            },
            {}, extent, [](int, const Rect& r) { return r; }, /*writesEveryPixel=*/true);
    };
    for (const float level : {0.9f, 0.3f}) {
        const WorkingPixels streamed = renderPixels(mapPixels(wholeWriter(level), [](Color c) { return c * 0.5f; }).cropped(extent),
                                                    PixelRect{0, 0, 40, 30});
        const WorkingPixels blurred = renderPixels(gaussianBlur(wholeWriter(level), 1.5f).cropped(extent), PixelRect{0, 0, 40, 30});
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                expectNear(streamed.at(x, y), Color{level * float(x) / 40, level, float(y) / 30, 1} * 0.5f, 1e-6f, "streamed");
                // Away from the edges, where the blur reaches past the picture, its green stays level.
                if (x >= 6 && x < 34 && y >= 6 && y < 24) {
                    EXPECT_NEAR(blurred.at(x, y).g, level, 1e-5f) << x << ", " << y;
                }
            }
    }
}

}  // namespace
}  // namespace kavri::imaging

namespace kavri::imaging {
namespace {

// A 3 × 3 box filter (one pixel of margin) that counts its calls and the input regions it got.
struct BoxFilter {
    std::shared_ptr<std::atomic<long long>> largestInput = std::make_shared<std::atomic<long long>>(0);

    Image operator()(const Image& input) const {
        return applyGeneralKernel([seen = largestInput](WorkingPixels& out, std::span<const WorkingPixels* const> in) {
            long long area = in[0]->rect.area();
            for (long long was = *seen; area > was && !seen->compare_exchange_weak(was, area);) {}
            for (int y = out.rect.y; y < out.rect.maxY(); ++y)
                for (int x = out.rect.x; x < out.rect.maxX(); ++x) {
                    Color sum{};
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) sum = sum + in[0]->at(x + dx, y + dy);
                    out.row(y)[x - out.rect.x] = sum * (1.0f / 9);
                }
        }, {input}, input.extent(), [](int, const Rect& r) { return r.insetBy(-1, -1); });
    }
};

// Per-pixel steps before and after, as the adjustment chains have them.
Image before(const Image& image) {
    return mapStraightPixels(image, [](Color u) { return Color{u.r * 1.5f + 0.01f, u.g * u.g, u.b - 0.2f * u.r, u.a}; });
}
Image after(const Image& image) {
    return mapPixels(mapStraightPixels(image, [](Color u) { return Color{u.g, u.b, u.r * 0.9f, u.a}; }),
                     [](Color c) { return c * 0.75f; });
}

// The same chain with the kernel's input and result held whole, as explicit intermediates.
Image heldWhole(const Image& source, const BoxFilter& box) {
    return after(materialized(box(materialized(before(source))))).cropped(source.extent());
}

TEST(CustomKernels, AKernelBetweenPerPixelStepsRendersTileByTileAsWhenHeldWhole) {
    struct Case {
        int width, height, x, y;
        const char* why;
    };
    const Case cases[] = {
        {1, 1, 0, 0, "a single pixel"},
        {3, 2, 5, 7, "a small picture away from the origin"},
        {37, 5, 0, 0, "rows that end in a vector remainder"},
        {1100, 150, -3, 2, "several strips in each direction, strips that end mid-picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Image source = makeImage(c.width, c.height, [](int i, int j) {
            float a = (i + j) % 5 == 0 ? 0.3f : (i * j) % 7 == 0 ? 0.0f : 1.0f;
            return premultiplied(Color{0.1f + 0.01f * float(i % 50), 0.9f - 0.02f * float(j % 40), float((i * 13 + j * 7) % 17) / 16.0f, a});
        }, c.x, c.y);
        const BoxFilter box;
        const Image streamed = after(box(before(source))).cropped(source.extent());
        const PixelRect all = PixelRect::enclosing(source.extent());
        const PixelRect around{all.x - 2, all.y - 2, all.width + 4, all.height + 4};
        EXPECT_EQ(renderPixels(streamed, around).pixels, renderPixels(heldWhole(source, BoxFilter{}), around).pixels);
        if (c.width > kStripWidth) {
            EXPECT_LT(box.largestInput->load(), (kStripWidth + 2LL) * (kStripHeight + 2) + 1) << "the input is evaluated per strip, not whole";
        }
        const PixelRect part{all.x + c.width / 3, all.y + c.height / 2, std::max(1, c.width / 2), std::max(1, c.height / 3)};
        EXPECT_EQ(renderPixels(streamed, part).pixels, renderPixels(heldWhole(source, BoxFilter{}), part).pixels) << "a part of the picture";
    }
}

TEST(CustomKernels, KernelsReadTwiceOrRenderingInsideStillGiveTheirPixels) {
    const Image source = rampImage(520, 270, 1, 1);
    const BoxFilter box;
    const Image filtered = box(before(source));
    const PixelRect all{0, 0, 522, 272};
    const WorkingPixels whole = renderPixels(materialized(filtered), all);
    // Read by a warp as well as by per-pixel steps: the kernel's result is held whole for the warp.
    const Image shifted = filtered.transformed(AffineTransform::translation(3, 0));
    const Image both = mapPixels2(filtered, shifted, [](Color p, Color q) { return p + q * 0.5f; }, filtered.extent());
    const Image expected = mapPixels2(Image::fromPixels(whole), Image::fromPixels(whole).transformed(AffineTransform::translation(3, 0)),
                                      [](Color p, Color q) { return p + q * 0.5f; }, filtered.extent());
    EXPECT_EQ(renderPixels(both, all).pixels, renderPixels(expected, all).pixels);
    // A kernel whose tiles render another streamed chain: each tile keeps its own pixels.
    const Image nested = applyGeneralKernel([&](WorkingPixels& out, std::span<const WorkingPixels* const> in) {
        const WorkingPixels inner = renderPixels(after(box(before(source))), out.rect);
        for (int y = out.rect.y; y < out.rect.maxY(); ++y)
            for (int x = out.rect.x; x < out.rect.maxX(); ++x) out.row(y)[x - out.rect.x] = inner.at(x, y) + in[0]->at(x, y);
    }, {after(filtered)}, filtered.extent(), [](int, const Rect& r) { return r; });
    const Image nestedExpected =
        mapPixels2(heldWhole(source, box), materialized(after(filtered)), [](Color p, Color q) { return p + q; }, filtered.extent());
    EXPECT_EQ(renderPixels(mapPixels(nested, [](Color c) { return c; }), all).pixels, renderPixels(nestedExpected, all).pixels);
}

}  // namespace
}  // namespace kavri::imaging
