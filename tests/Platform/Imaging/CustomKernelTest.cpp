#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace kavri::imaging
