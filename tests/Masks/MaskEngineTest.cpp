/*
 * Tests the engine that turns layer masks into coverage pictures and applies them to an image.
 * Components are drawn or read from pictures, combined in list order, then inverted, feathered and
 * scaled by density as a whole, and the result is kept under a key made from the mask and the
 * extent. Simple cases probe single pixels, while a plain rebuild of the same steps in the
 * reference namespace serves as the measure for full pictures on each vector target. The later
 * tests apply masks as local adjustments or as cut-outs, where each mask works on the output of
 * the one before.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "Masks/MaskEngine.hpp"
#include "Masks/MaskShapes.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using namespace imaging::testing;

// Sixteen pixels a side, so one pixel is 1/16 in normalised units and the middle edge at 0.5 falls
// between columns 7 and 8.
const imaging::Rect kSquare{0, 0, 16, 16};

MaskComponent shape(MaskTool tool, std::vector<NormalizedPoint> points, double hardness = 1) {
    MaskComponent c;
    c.tool = tool;
    c.points = std::move(points);
    c.hardness = hardness;
    return c;
}

// The hard rectangle over the left half of the picture (and beyond its top, bottom and left).
MaskComponent leftHalf() { return shape(MaskTool::rectangle, {{0, 0.5}, {0.5, 1.5}}); }

LayerMask maskOf(std::vector<MaskComponent> components) {
    LayerMask m;
    m.components = std::move(components);
    return m;
}

// Coverage of column x, row y (row 0 at the top) of the mask over kSquare.
float coverageAt(const MaskEngine& engine, const LayerMask& mask, int x, int y,
                 const std::optional<Image>& source = std::nullopt, const MaskEngine::AutomaticMattes& mattes = {}) {
    // Coverage is stored in the colour channels of an opaque picture, so red alone is enough to
    // read it.
    return pixelAt(engine.maskImage(mask, source, std::nullopt, mattes, kSquare), x, y).r;
}

Bytes greyPng(int width, int height, const std::function<std::uint8_t(int, int)>& value) {
    std::vector<unsigned char> out;
    // Collects the encoded file in memory. Both it and the vector have to exist until the writer
    // is closed.
    OIIO::Filesystem::IOVecOutput proxy(out);
    // The name serves to choose the PNG format by its extension; the output goes to the proxy,
    // which is set before opening.
    auto writer = OIIO::ImageOutput::create("m.png");
    OIIO::ImageSpec spec(width, height, 1, OIIO::TypeDesc::UINT8);
    writer->set_ioproxy(&proxy);
    EXPECT_TRUE(writer->open("m.png", spec));
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(value(x, y));
    EXPECT_TRUE(writer->write_image(OIIO::TypeDesc::UINT8, pixels.data()));
    // Closing finishes the PNG, so the bytes may be moved out only afterwards.
    writer->close();
    return Bytes(std::move(out));
}

TEST(MaskEngine, MaskWideInversionDensityAndInvalidMasks) {
    MaskEngine engine;
    struct Case {
        const char* why;
        std::function<void(LayerMask&)> edit;
        float expected;
    };
    // Inversion comes before density: an empty mask inverted is 1, times 0.5 gives 0.5. The
    // invalid rows are inverted on purpose, because an engine that just ignored the bad value or
    // component would then return white and not black.
    const Case cases[] = {
        {"an empty mask selects nothing", [](LayerMask&) {}, 0},
        {"inverted, it selects everything", [](LayerMask& m) { m.inverted = true; }, 1},
        {"density scales the result", [](LayerMask& m) { m.inverted = true, m.density = 0.5; }, 0.5},
        {"density 0 turns the mask off", [](LayerMask& m) { m.inverted = true, m.density = 0; }, 0},
        {"an invalid feather gives black even inverted", [](LayerMask& m) { m.inverted = true, m.feather = 0.6; }, 0},
        {"an invalid density gives black even inverted", [](LayerMask& m) { m.inverted = true, m.density = 1.5; }, 0},
        {"an invalid component gives black", [](LayerMask& m) {
             m.inverted = true;
             m.components.push_back(shape(MaskTool::brush, {{0.5, 0.5}}));
             m.components.back().radius = 0;
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LayerMask mask;
        c.edit(mask);
        EXPECT_NEAR(coverageAt(engine, mask, 3, 12), c.expected, 1e-6);
        // Even a black mask is opaque: coverage lives in the colour, never in the alpha.
        EXPECT_FLOAT_EQ(pixelAt(engine.maskImage(mask, std::nullopt, std::nullopt, {}, kSquare), 3, 12).a, 1);
    }
    // An extent needs finite, positive sizes and a finite origin. A negative origin is fine.
    EXPECT_FALSE(MaskEngine::isRenderableExtent(imaging::Rect::infinite()));
    EXPECT_FALSE(MaskEngine::isRenderableExtent({0, 0, 0, 5}));
    EXPECT_FALSE(MaskEngine::isRenderableExtent({NAN, 0, 5, 5}));
    EXPECT_TRUE(MaskEngine::isRenderableExtent({-3, 2, 1, 1}));
}

TEST(MaskEngine, DrawsEachShapeWithYUpAndSkipsDegenerateOnes) {
    MaskEngine engine;
    struct Probe {
        int x, y;
        float expected;
        float tolerance;
    };
    // Rows are counted from the top while points count from the bottom. The radial shape has its
    // centre at pixel (8, 4) and radii of 4, so the centre of pixel (11, 1) lies hypot(3.5, 2.5) ≈
    // 4.3 away and is outside, though a rectangle of that size would include it. For the gradient,
    // the centre of row 8 is 7.5 pixels above the bottom, hence 7.5 / 16.
    struct Case {
        const char* why;
        MaskComponent component;
        std::vector<Probe> probes;
    };
    // Centre (0.5, 0.75) lies in the upper half: rows 0…7 of the picture.
    const std::vector<Case> cases = {
        {"rectangle", shape(MaskTool::rectangle, {{0.5, 0.75}, {0.75, 1}}), {{8, 4, 1, 1e-6f}, {8, 12, 0, 1e-6f}, {1, 4, 0, 1e-6f}}},
        {"ellipse", shape(MaskTool::radial, {{0.5, 0.75}, {0.75, 1}}), {{8, 4, 1, 1e-6f}, {11, 1, 0, 1e-6f}, {8, 12, 0, 1e-6f}}},
        {"radial with zero radii contributes nothing", shape(MaskTool::radial, {{0.5, 0.5}, {0.5, 0.5}}), {{8, 8, 0, 0}}},
        {"linear from the bottom to the top", shape(MaskTool::linear, {{0, 0}, {0, 1}}),
         {{4, 15, 0.5f / 16, 1e-5f}, {4, 0, 15.5f / 16, 1e-5f}, {4, 8, 7.5f / 16, 1e-5f}}},
        {"a one-point brush is a round dot", [] {
             // Pixel (11, 8) has its centre about 3.5 pixels from the middle and is covered; (11,
             // 11) is about 4.9 away and is not, which tells a round dot from a square one.
             MaskComponent c = shape(MaskTool::brush, {{0.5, 0.5}});
             c.radius = 0.25;  // 4 pixels
             return c;
         }(), {{8, 8, 1, 1e-6f}, {11, 8, 1, 1e-6f}, {13, 8, 0, 1e-6f}, {11, 11, 0, 1e-6f}}},
        {"a brush stroke covers its segment", [] {
             // The segment runs from pixel 2 to 14 at height 8 with a radius of 2. Row 3 has its
             // centre 4.5 pixels off the line, so it stays black.
             MaskComponent c = shape(MaskTool::brush, {{0.125, 0.5}, {0.875, 0.5}});
             c.radius = 0.125;
             return c;
         }(), {{8, 8, 1, 1e-6f}, {3, 7, 1, 1e-6f}, {8, 3, 0, 1e-6f}}},
        {"a tiny brush still draws a quarter-pixel dot", [] {
             // The point is the exact centre of pixel (8, 8): 16 − 7.5 = 8.5 from the top. The
             // radius of 0.016 pixels is raised to a quarter pixel, enough to reach this centre
             // but not the neighbour's, one pixel away.
             MaskComponent c = shape(MaskTool::brush, {{8.5 / 16, 7.5 / 16}});
             c.radius = 0.001;
             return c;
         }(), {{8, 8, 1, 1e-6f}, {9, 8, 0, 1e-6f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const LayerMask mask = maskOf({c.component});
        for (const Probe& p : c.probes) EXPECT_NEAR(coverageAt(engine, mask, p.x, p.y), p.expected, p.tolerance) << p.x << "," << p.y;
    }
}

TEST(MaskEngine, CombinesComponentsInOrderWithOpacityAndInversion) {
    MaskEngine engine;
    // Half sizes of 1.5 take the rectangle far past the picture on all sides, so no edge can show
    // inside it.
    const MaskComponent all = shape(MaskTool::rectangle, {{0.5, 0.5}, {2, 2}});
    MaskComponent right = shape(MaskTool::rectangle, {{1, 0.5}, {1.5, 2}});
    right.operation = MaskOperation::subtract;
    MaskComponent half = all;
    half.opacity = 0.5;
    MaskComponent halfAgain = half;
    halfAgain.id = Uuid::random();  // ids must differ within a mask
    MaskComponent invertedLeft = leftHalf();
    invertedLeft.inverted = true;
    MaskComponent disabled = all;
    // It would fill the right half if it counted, which is where the last row expects 0.
    disabled.isEnabled = false;

    struct Case {
        const char* why;
        LayerMask mask;
        float left, right;
    };
    // Adding gives b + s × (1 − b): 0.5 over black is 0.5, and again over itself 0.5 + 0.5 × 0.5 =
    // 0.75. Subtracting gives b × (1 − s), so it has no effect on the black that a mask starts
    // from, and order matters.
    const Case cases[] = {
        {"add then subtract", maskOf({all, right}), 1, 0},
        {"subtracting first leaves black", maskOf({right, leftHalf()}), 1, 0},
        {"opacity 0.5 over black", maskOf({half}), 0.5, 0.5},
        {"the same again over itself", maskOf({half, halfAgain}), 0.75, 0.75},
        {"a component's own inversion", maskOf({invertedLeft}), 0, 1},
        {"a disabled component is skipped", maskOf({leftHalf(), disabled}), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(coverageAt(engine, c.mask, 2, 8), c.left, 1e-6);
        EXPECT_NEAR(coverageAt(engine, c.mask, 13, 8), c.right, 1e-6);
    }
}

TEST(MaskEngine, FeatherBlursTheWholeMaskByAFractionOfTheShorterSide) {
    MaskEngine engine;
    const imaging::Rect wide{0, 0, 40, 20};
    LayerMask mask = maskOf({leftHalf()});
    mask.feather = 0.1;  // radius 2 pixels on 40 × 20
    const Image hard = engine.maskImage(maskOf({leftHalf()}), std::nullopt, std::nullopt, {}, wide);
    // The blur reads past the picture's edge, so the mask is first extended by repeating its edge
    // pixels. Without that, black from outside would darken the covered side.
    const Image expected = imaging::gaussianBlur(hard.clampedToExtent(), 2).cropped(wide);
    const imaging::PixelRect all{0, 0, 40, 20};
    EXPECT_LT(maxDifference(renderPixels(engine.maskImage(mask, std::nullopt, std::nullopt, {}, wide), all), renderPixels(expected, all)), 1e-6);
    // Columns 19 and 20 lie on either side of the edge at x 20, so their blurred values are mirror
    // images and add up to 1.
    EXPECT_NEAR(pixelAt(expected, 19, 10).r + pixelAt(expected, 20, 10).r, 1, 1e-3) << "symmetric about the edge";
    EXPECT_GT(pixelAt(expected, 20, 10).r, 0.1) << "the edge is softened";
    EXPECT_NEAR(pixelAt(expected, 2, 0).r, 1, 1e-6) << "edge pixels repeat outwards: no dark rim";
    // Inversion comes before feather, density after it.
    mask.inverted = true;
    mask.density = 0.5;
    // Column 35 is some 15 pixels from the edge, well outside the blur. Inversion makes it 1 and
    // density brings it to 0.5.
    EXPECT_NEAR(pixelAt(engine.maskImage(mask, std::nullopt, std::nullopt, {}, wide), 35, 10).r, 0.5, 1e-6);
}

TEST(MaskEngine, AWideFeatherLooksLikeTheFullSizeBlur) {
    // Radii of 16 and 32 pixels are blurred on a shrunk picture; the result stays within a few
    // hundredths of the full-size blur everywhere.
    for (const imaging::Rect extent : {imaging::Rect{0, 0, 64, 32}, imaging::Rect{3, 5, 128, 64}}) {
        SCOPED_TRACE(extent.width);
        MaskEngine engine;
        MaskComponent stroke = shape(MaskTool::brush, {{0.2, 0.3}, {0.4, 0.8}}, 0.8);
        stroke.radius = 0.1;
        LayerMask mask = maskOf({leftHalf(), stroke});
        mask.components[0].operation = MaskOperation::subtract;
        // Puts the stroke first and the subtracted half second; the other way round the
        // subtraction would act on black and do nothing. The braced list copies its elements
        // before the old ones are replaced, so reading components[0] here works.
        mask.components = {stroke, mask.components[0]};
        const Image hard = engine.maskImage(mask, std::nullopt, std::nullopt, {}, extent);
        mask.feather = 0.5;
        const double r = 0.5 * std::min(extent.width, extent.height);
        const Image expected = imaging::gaussianBlur(hard.clampedToExtent(), float(r)).cropped(extent);
        const imaging::PixelRect all = imaging::PixelRect::covering(extent);
        const imaging::WorkingPixels got = renderPixels(engine.maskImage(mask, std::nullopt, std::nullopt, {}, extent), all);
        EXPECT_LT(maxDifference(got, renderPixels(expected, all)), 0.03);
        // The second extent starts at (3, 5), so this also checks that shrinking and enlarging
        // keep the picture's origin.
        EXPECT_EQ(got.rect, all);
    }
}

// The mask pictures as they were drawn before shapes and strokes were evaluated row by row and the
// feather's block averages read the coverage directly: a plain rebuild from the public kernels.
namespace reference {

using imaging::WorkingPixels;

// The distance d is 1 on the outline for both forms: the Euclidean length for an ellipse, the
// larger axis for a rectangle. Coverage is full up to the hardness and falls to 0 at the outline,
// so with hardness 0.4 a point at d = 0.7 gets half. The cap of 0.9999 keeps the two ends of the
// ramp apart, even at hardness 1.
Image shape(bool ellipse, Point centre, double rx, double ry, double hardness, const imaging::Rect& extent) {
    const double inner = std::min(hardness, 0.9999);
    return imaging::applyColorKernel([=](const Color*, Point p) {
        const double qx = (p.x - centre.x) / rx, qy = (p.y - centre.y) / ry;
        const double d = ellipse ? std::hypot(qx, qy) : std::max(std::abs(qx), std::abs(qy));
        return coverageColor(float(1 - smoothstep(inner, 1, d)));
    }, {}, extent);
}

Image brush(const std::vector<Point>& path, double R, double hardness, const imaging::Rect& extent) {
    const double inner = R * std::min(hardness, 0.9999);
    return imaging::applyGeneralKernel([path, R, inner](WorkingPixels& out, std::span<const WorkingPixels* const>) {
        // Pixels are written below only where a segment raises them, so the black background has
        // to be there first.
        std::fill(out.pixels.begin(), out.pixels.end(), coverageColor(0));
        for (std::size_t i = 0; i < path.size(); ++i) {
            // The first round uses the same point for both ends, which makes a dot. That is how a
            // path of one point gets drawn.
            const Point a = path[i == 0 ? 0 : i - 1], b = path[i];
            // The lower bound on the squared length avoids dividing by zero for a dot or a
            // repeated point.
            const double abx = b.x - a.x, aby = b.y - a.y, length2 = std::max(abx * abx + aby * aby, 0.00001);
            for (int y = out.rect.y; y < out.rect.maxY(); ++y)
                for (int x = out.rect.x; x < out.rect.maxX(); ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    // The position of the nearest point along the segment, held between its ends,
                    // so that strokes finish in round caps.
                    const double t = std::clamp(((px - a.x) * abx + (py - a.y) * aby) / length2, 0.0, 1.0);
                    const double d = std::hypot(px - (a.x + t * abx), py - (a.y + t * aby));
                    // Coverage is 0 from distance R onwards, so leaving these pixels out changes
                    // nothing in the result.
                    if (d >= R + 2) continue;
                    const float v = float(1 - smoothstep(inner, R, d));
                    Color& pixel = out.row(y)[x - out.rect.x];
                    // Takes the maximum and not a sum, so soft edges of neighbouring segments do
                    // not build up where they overlap at a joint.
                    if (v > pixel.r) pixel = coverageColor(v);
                }
        }
    }, {}, extent, [](int, const imaging::Rect& r) { return r; });
}

Image feathered(const Image& coverage, double r, const imaging::Rect& extent) {
    const Image clamped = coverage.clampedToExtent();
    // One block edge per 8 pixels of radius. Radii below 16 give n below 2 and are blurred at full
    // size; a radius of 20.1 gives blocks of 2.
    const int n = int(std::floor(r / 8));
    if (n < 2) return imaging::gaussianBlur(clamped, float(r)).cropped(extent);
    const imaging::PixelRect whole = imaging::PixelRect::covering(extent);
    // Rounds up, so a last partial block is kept: 101 pixels in blocks of 2 give 51 columns.
    const imaging::PixelRect small{0, 0, (whole.width + n - 1) / n, (whole.height + n - 1) / n};
    const int x0 = whole.x, y0 = whole.y;
    const Image shrunk = imaging::applyGeneralKernel([n, x0, y0](WorkingPixels& out, std::span<const WorkingPixels* const> in) {
        for (int j = out.rect.y; j < out.rect.maxY(); ++j)
            for (int i = out.rect.x; i < out.rect.maxX(); ++i) {
                float sum = 0;
                // Partial blocks at the right and bottom read past the extent, where the clamped
                // picture repeats its edge pixels. The sum thus has n × n terms everywhere and can
                // be divided by the same number.
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x) sum += in[0]->at(x0 + i * n + x, y0 + j * n + y).r;
                out.row(j)[i - out.rect.x] = coverageColor(sum * (1.0f / float(n * n)));
            }
    }, {clamped}, small.rect(), [n, x0, y0](int, const imaging::Rect& q) {
        // Tells the renderer which part of the full-size picture a rectangle of blocks needs: with
        // n = 2, four blocks from block 3 need eight pixels from x0 + 6. Too small a rectangle
        // would leave the sums reading pixels that were not supplied.
        return imaging::Rect{x0 + q.x * n, y0 + q.y * n, q.width * n, q.height * n};
    });
    // One pixel now stands for n, so the radius shrinks by the same factor to blur over the same
    // distance.
    const Image blurred = imaging::gaussianBlur(shrunk.clampedToExtent(), float(r / n));
    // The small picture starts at (0, 0), so after scaling it is moved to the origin of the
    // extent. Translating first would scale the offset as well.
    const AffineTransform up = AffineTransform::scale(n, n).then(AffineTransform::translation(whole.x, whole.y));
    // Clamping again lets the enlargement sample beyond the outermost blocks without mixing in
    // empty pixels. The last crop removes what rounding up added, such as column 102 of a
    // 101-pixel picture.
    return blurred.cropped(small.rect()).clampedToExtent().transformed(up).cropped(extent);
}

// An ellipse, a rectangle, a brush stroke and a subtracted gradient, as the mask engine combines them.
Image mask(const imaging::Rect& e, double feather, double strokeRadius, double density) {
    const Point centre = maskPixel({0.45, 0.55}, e);
    Image running = blackCoverage(e);
    auto add = [&](const Image& shape, bool subtract) {
        running = imaging::mapPixels2(running, shape, [subtract](Color base, Color s) {
            // Both inputs are clamped to 0…1 before they are combined, which keeps the result of
            // either formula in that range too.
            const float sv = std::clamp(s.r, 0.0f, 1.0f), b = std::clamp(base.r, 0.0f, 1.0f);
            return coverageColor(subtract ? b * (1 - sv) : b + sv * (1 - b));
        }, e);
    };
    // Shapes of a quarter pixel or less are not drawn.
    auto addShape = [&](bool ellipse, Point c, double rx, double ry, double hardness) {
        // On the 1 × 1 extent the ellipse has radii 0.3 and 0.35 and is drawn, while the rectangle
        // with 0.1 and 0.2 is left out.
        if (rx > 0.25 && ry > 0.25) add(shape(ellipse, c, rx, ry, hardness, e), false);
    };
    // Radii are the differences between corner and centre in the components of the test below:
    // 0.75 − 0.45 = 0.3 and 0.9 − 0.55 = 0.35. Both places have to change together.
    addShape(true, centre, 0.3 * e.width, 0.35 * e.height, 0.4);
    addShape(false, maskPixel({0.7, 0.3}, e), 0.1 * e.width, 0.2 * e.height, 0.7);
    std::vector<Point> path;
    for (int i = 0; i <= 12; ++i) path.push_back(maskPixel({0.05 + 0.07 * i, 0.2 + 0.05 * (i % 4)}, e));
    add(brush(path, std::max(strokeRadius * std::min(e.width, e.height), 0.25), 0.3, e), false);
    // The gradient goes from 0 at height 0.1 to 1 at height 0.7 and is subtracted, so nothing
    // remains above 0.7.
    add(Image::linearGradient(maskPixel({0.5, 0.1}, e), coverageColor(0), maskPixel({0.5, 0.7}, e), coverageColor(1)).cropped(e), true);
    const double r = feather * std::min(e.width, e.height);
    // Feather comes after the components are combined and before the density, the same order the
    // engine follows.
    if (r > 0) running = feathered(running, r, e);
    const float d = float(density);
    return imaging::mapPixels(running, [d](Color c) { return coverageColor(c.r * d); }, e);
}

}  // namespace reference

TEST(MaskEngine, DrawsAndFeathersAsThePlainKernelsDo) {
    struct Case {
        imaging::Rect extent;
        // Feather and stroke radius are fractions of the shorter side of the extent. Rows that
        // give no density use 1.
        double feather, strokeRadius, density = 1;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, 0, 0.3},                // one pixel
        {{0, 0, 1, 1}, 0.5, 0.3, 0.7},         // one pixel, feathered
        {{0, 0, 97, 61}, 0, 0.05},             // no feather: every shape at full size
        {{2, 3, 53, 40}, 0.05, 0.08, 0.4},     // a feather of 2 pixels, blurred at full size
        {{0, 0, 101, 67}, 0.3, 0.04},          // 20 pixels: blocks of 2, the last column and row cut short
        {{5, -4, 130, 83}, 0.5, 0.02, 0.75},   // 41 pixels: blocks of 5, a stroke thinner than a pixel
        {{0, 0, 640, 360}, 0.05, 0.03},        // the benchmark's proportions: blocks of 2, many tiles
        {{-7, 11, 1201, 703}, 0.5, 0.05, 0.3}, // 351 pixels: blocks of 43, one block row per band
        {{0, 0, 2051, 90}, 0.3, 0.1},          // a wide strip: blocks of 3 over several tiles of columns
    };
    // Repeats the cases for each vector instruction set that was built and that this processor
    // supports, since each has its own code path.
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets())
    for (const Case& c : cases) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(std::string(hwy::TargetName(target)) + " " + std::to_string(c.extent.width) + "x" +
                     std::to_string(c.extent.height) + " feather " + std::to_string(c.feather));
        MaskComponent ellipse = shape(MaskTool::radial, {{0.45, 0.55}, {0.75, 0.9}}, 0.4);
        MaskComponent box = shape(MaskTool::rectangle, {{0.7, 0.3}, {0.8, 0.5}}, 0.7);
        MaskComponent stroke = shape(MaskTool::brush, {}, 0.3);
        stroke.radius = c.strokeRadius;
        // A zigzag of 13 points from x 0.05 to 0.89, identical to the path in the reference, so
        // that many segments overlap.
        for (int i = 0; i <= 12; ++i) stroke.points.push_back({0.05 + 0.07 * i, 0.2 + 0.05 * (i % 4)});
        MaskComponent gradient = shape(MaskTool::linear, {{0.5, 0.1}, {0.5, 0.7}});
        gradient.operation = MaskOperation::subtract;
        LayerMask mask = maskOf({ellipse, box, stroke, gradient});
        mask.feather = c.feather;
        mask.density = c.density;
        // A new engine for each run: one kept across targets could hand back the picture it stored
        // for the same mask, and the second target would not be tested.
        MaskEngine engine;
        const imaging::PixelRect all = imaging::PixelRect::covering(c.extent);
        const imaging::WorkingPixels got = renderPixels(engine.maskImage(mask, std::nullopt, std::nullopt, {}, c.extent), all);
        const imaging::WorkingPixels expected =
            renderPixels(reference::mask(c.extent, c.feather, c.strokeRadius, c.density), all);
        EXPECT_LE(maxDifference(got, expected), 1.0f / 1024);
        // The tighter of two bounds. If this one alone fails, the pictures differ by rounding; if
        // the one above fails as well, the drawing itself differs.
        EXPECT_LE(maxDifference(got, expected), 1e-6f) << "the same arithmetic, up to the last digits of the ellipse";
    }
    // Zero lifts the restriction, so that later tests choose their target as usual.
    hwy::SetSupportedTargetsForTest(0);
}

// More components read from pictures than one drawing pass takes: the mask goes on in a second
// pass from the first one's result, combining exactly as one component after another does.
TEST(MaskEngine, CombinesManyPictureComponentsInOrder) {
    // Grey steps of 1/16 from 0 to 1, which put pixels inside, outside and on both slopes of the
    // luminance band.
    const Image source = makeImage(23, 9, [](int i, int j) {
        const float v = float((i * 5 + j * 3) % 17) / 16;
        return Color{v, v, v, 1};
    });
    const imaging::Rect extent = source.extent();
    MaskComponent range;
    range.luminanceRange = LuminanceRangeMask{0.3, 0.8, 0.2};
    MaskEngine engine;
    const imaging::PixelRect all = imaging::PixelRect::covering(extent);
    // The coverage of a single range component at full opacity. The loop below derives the share
    // of all 37 components from it.
    const imaging::WorkingPixels one = renderPixels(engine.maskImage(maskOf({range}), source, std::nullopt, {}, extent), all);
    std::vector<MaskComponent> components;
    for (int k = 0; k < 37; ++k) {
        MaskComponent c = range;
        // A fresh id for each copy, as repeated ids would make the mask invalid and the result
        // black.
        c.id = Uuid::random();
        // Opacity climbs from 0.2 to 0.92. Every fifth component subtracts and every seventh is
        // inverted, on different cycles, so the outcome depends on the order being kept across the
        // pass boundary.
        c.opacity = 0.2 + 0.02 * k;
        c.operation = k % 5 == 4 ? MaskOperation::subtract : MaskOperation::add;
        c.inverted = k % 7 == 3;
        components.push_back(c);
    }
    LayerMask mask = maskOf(components);
    mask.density = 0.9;
    const imaging::WorkingPixels got = renderPixels(engine.maskImage(mask, source, std::nullopt, {}, extent), all);
    float worst = 0;
    for (std::size_t p = 0; p < one.pixels.size(); ++p) {
        float b = 0;
        for (const MaskComponent& c : components) {
            // Inversion applies to the bare coverage, before opacity: full coverage inverted
            // contributes 0, whatever the opacity.
            const float s = c.inverted.value_or(false) ? 1 - one.pixels[p].r : one.pixels[p].r;
            const float sv = std::clamp(s * float(c.opacity), 0.0f, 1.0f), base = std::clamp(b, 0.0f, 1.0f);
            b = c.operation == MaskOperation::subtract ? base * (1 - sv) : base + sv * (1 - base);
        }
        worst = std::max(worst, std::abs(got.pixels[p].r - b * 0.9f));
        EXPECT_EQ(got.pixels[p].a, 1);
    }
    // Exact equality, so the engine has to do the same float operations in the same order, with
    // the density as a last multiplication. Splitting the work into passes may not add any
    // rounding.
    EXPECT_EQ(worst, 0);
}

// Foreground and background mixed through the mask's red channel (clamped to 0…1), for every
// vector width: rows shorter and longer than a vector, masks below 0 and above 1.
TEST(MaskEngine, BlendsThroughTheMaskAsThePlainMixDoes) {
    // Produces values from −0.6 to about 1.84. The mask's red is multiplied by 1.5 on top, so
    // weights fall on both sides of 0…1 and the clamp is really used.
    const auto value = [](int i, int j, int k) { return float((i * 7 + j * 11 + k * 5) % 23) / 9 - 0.6f; };
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets())
        for (const int width : {1, 2, 3, 5, 8, 13, 33}) {
            hwy::SetSupportedTargetsForTest(target);
            SCOPED_TRACE(std::string(hwy::TargetName(target)) + " width " + std::to_string(width));
            const Image f = makeImage(width, 3, [&](int i, int j) { return Color{value(i, j, 0), value(i, j, 1), value(i, j, 2), value(i, j, 3)}; });
            const Image b = makeImage(width, 3, [&](int i, int j) { return Color{value(j, i, 4), value(j, i, 5), value(i, i, 6), 0.5f}; });
            // Green, blue and alpha hold values that would visibly spoil the mix if they were read
            // as the weight.
            const Image m = makeImage(width, 3, [&](int i, int j) { return Color{value(i, j, 7) * 1.5f, 9, -3, 0}; });
            const imaging::PixelRect all{0, 0, width, 3};
            const imaging::WorkingPixels got = renderPixels(MaskEngine::blendThroughMask(f, b, m), all);
            const imaging::WorkingPixels fp = renderPixels(f, all), bp = renderPixels(b, all), mp = renderPixels(m, all);
            for (std::size_t p = 0; p < got.pixels.size(); ++p) {
                const float w = std::clamp(mp.pixels[p].r, 0.0f, 1.0f);
                // All four channels are mixed, alpha included, and compared exactly. A vector path
                // that rounds differently from this formula would fail here.
                EXPECT_EQ(got.pixels[p], fp.pixels[p] * w + bp.pixels[p] * (1 - w)) << p;
            }
        }
    hwy::SetSupportedTargetsForTest(0);
}

TEST(MaskEngine, KeepsAnUnchangedMaskAndMissesOnAnyChange) {
    MaskEngine engine;
    MaskComponent stroke = shape(MaskTool::brush, {{0.2, 0.2}, {0.6, 0.7}}, 0.5);
    const LayerMask mask = maskOf({stroke, leftHalf()});
    const Image first = engine.maskImage(mask, std::nullopt, std::nullopt, {}, kSquare);
    // The same node means the stored picture was returned; an equal picture drawn again would have
    // a node of its own.
    EXPECT_EQ(engine.maskImage(mask, std::nullopt, std::nullopt, {}, kSquare).node(), first.node());
    LayerMask renamed = mask;
    renamed.name = Text("다른 이름");
    renamed.id = Uuid::random();
    EXPECT_EQ(engine.maskImage(renamed, std::nullopt, std::nullopt, {}, kSquare).node(), first.node()) << "names and ids do not count";

    // Each entry changes one property. Setting the component's inverted flag to false draws the
    // same picture but still counts as a change, because an unset flag and an explicit one give
    // different keys.
    const std::function<void(LayerMask&)> changes[] = {
        [](LayerMask& m) { m.components[0].points[1].x = 0.61; },
        [](LayerMask& m) { m.components[0].radius = 0.06; },
        [](LayerMask& m) { m.components[0].hardness = 0.4; },
        [](LayerMask& m) { m.components[0].opacity = 0.9; },
        [](LayerMask& m) { m.components[0].flow = 0.5; },
        [](LayerMask& m) { m.components[0].inverted = false; },
        [](LayerMask& m) { m.components[0].isEnabled = true; },
        [](LayerMask& m) { m.components[1].operation = MaskOperation::subtract; },
        [](LayerMask& m) { m.inverted = true; },
        [](LayerMask& m) { m.feather = 0.01; },
        [](LayerMask& m) { m.density = 0.99; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        // Starts from the unchanged mask each time, so a miss can be put down to this one change.
        LayerMask changed = mask;
        changes[i](changed);
        EXPECT_NE(engine.maskImage(changed, std::nullopt, std::nullopt, {}, kSquare).node(), first.node());
        EXPECT_NE(MaskEngine::cacheKey(changed, kSquare), MaskEngine::cacheKey(mask, kSquare));
    }
    // Size and origin are both part of the key, since normalised points land on other pixels when
    // either differs.
    EXPECT_NE(MaskEngine::cacheKey(mask, {0, 0, 16, 17}), MaskEngine::cacheKey(mask, kSquare));
    EXPECT_NE(MaskEngine::cacheKey(mask, {1, 0, 16, 16}), MaskEngine::cacheKey(mask, kSquare));
}

TEST(MaskEngine, RangeAndAutomaticComponentsNeedTheirPictures) {
    MaskEngine engine;
    MaskComponent range;
    range.luminanceRange = LuminanceRangeMask{0.5, 1, 0};
    const Image source = makeImage(16, 16, [](int i, int) { return i < 8 ? Color{0.9f, 0.9f, 0.9f, 1} : Color{0.01f, 0.01f, 0.01f, 1}; });

    // Column 2 lies in the drawn left half, yet the result is 0: a range that cannot be evaluated
    // turns the whole mask black and does not merely drop out.
    EXPECT_EQ(coverageAt(engine, maskOf({leftHalf(), range}), 2, 8), 0) << "no source: black";
    EXPECT_EQ(coverageAt(engine, maskOf({range}), 2, 8, source), 1) << "bright pixels are in the band";
    EXPECT_EQ(coverageAt(engine, maskOf({range}), 12, 8, source), 0);
    MaskComponent off = range;
    off.isEnabled = false;
    EXPECT_EQ(coverageAt(engine, maskOf({off, leftHalf()}), 2, 8), 1) << "a disabled range is ignored";

    MaskComponent automatic;
    automatic.automaticVideo = VideoAutomaticMask{};
    LayerMask people = maskOf({automatic});
    people.inverted = true;
    EXPECT_EQ(coverageAt(engine, people, 2, 8), 0) << "a missing matte shows nothing, even inverted";
    // A 4 × 2 matte selecting its top-right quarter… stretched over the picture.
    const Image matte = makeImage(4, 2, [](int i, int j) { return i >= 2 && j == 0 ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1}; }, 7, 3);
    people.inverted = false;
    // Mattes are looked up by component id, so each automatic component gets its own.
    const MaskEngine::AutomaticMattes mattes{{automatic.id, matte}};
    // Each matte pixel covers 4 columns and 8 rows. Pixel (13, 2) falls in column 3 of the top
    // row, which is white; (2, 2) and (13, 13) fall in black parts to the left and below.
    EXPECT_NEAR(coverageAt(engine, people, 13, 2, std::nullopt, mattes), 1, 1e-6);
    EXPECT_NEAR(coverageAt(engine, people, 2, 2, std::nullopt, mattes), 0, 1e-6);
    EXPECT_NEAR(coverageAt(engine, people, 13, 13, std::nullopt, mattes), 0, 1e-6);
}

// An automatic component whose matte could not be made (its model is missing) selects nothing;
// the drawn components of the same mask still draw, added or subtracted.
TEST(MaskEngine, DrawsTheOtherComponentsBesideAnAutomaticOneWithoutItsMatte) {
    MaskEngine engine;
    MaskComponent automatic;
    automatic.automaticVideo = VideoAutomaticMask{};
    MaskComponent cut = leftHalf();
    cut.operation = MaskOperation::subtract;
    struct Case {
        const char* why;
        LayerMask mask;
        double left, right;  // coverage at (2, 8) and (12, 8)
    };
    // Here the mask is still inverted, because a drawn component gives it something to show. A
    // mask made of nothing but the missing matte stays black when inverted, as the test above has
    // it.
    LayerMask inverted = maskOf({leftHalf(), automatic});
    inverted.inverted = true;
    for (const Case& c : {Case{"added beside a drawn half", maskOf({leftHalf(), automatic}), 1, 0},
                          Case{"before a drawn half", maskOf({automatic, leftHalf()}), 1, 0},
                          Case{"the mask inverted", inverted, 0, 1},
                          Case{"a drawn half subtracted from it", maskOf({automatic, cut}), 0, 0}}) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(coverageAt(engine, c.mask, 2, 8), c.left, 1e-6);
        EXPECT_NEAR(coverageAt(engine, c.mask, 12, 8), c.right, 1e-6);
    }
}

TEST(MaskEngine, StretchesARasterSelectionOverTheWholePicture) {
    MaskEngine engine;
    // 4 × 2: the left column white, the rest black, the bottom row of the right half mid grey.
    const Bytes png = greyPng(4, 2, [](int x, int y) -> std::uint8_t { return x == 0 ? 255 : (x >= 2 && y == 1 ? 128 : 0); });
    MaskComponent c;
    c.raster = MaskRaster::fromPNG(png, SubjectMaskSelection::subject);
    // A square picture for a 4 × 2 raster: each raster pixel covers 10 columns and 20 rows, so
    // proportions are not kept.
    const imaging::Rect extent{0, 0, 40, 40};
    const Image image = engine.maskImage(maskOf({c}), std::nullopt, std::nullopt, {}, extent);
    EXPECT_EQ(image.extent(), extent);
    EXPECT_NEAR(pixelAt(image, 3, 5).r, 1, 1e-6);
    EXPECT_NEAR(pixelAt(image, 15, 5).r, 0, 1e-6);
    // 128 / 255 is about 0.502. Decoding the grey as sRGB would give about 0.216, so this catches
    // a colour conversion applied to coverage.
    EXPECT_NEAR(pixelAt(image, 35, 35).r, 128 / 255.0, 1e-6) << "values are used as stored";
}

TEST(MaskEngine, OverlayIsTranslucentRedWhereTheMaskActs) {
    MaskEngine engine;
    const Image overlay = engine.overlayImage(maskOf({leftHalf()}), std::nullopt, kSquare);
    // The overlay colour is multiplied by its alpha: red 1, green 0.15 and blue 0.12 at alpha
    // 0.45. Outside the mask even the alpha is 0, so the picture shows through.
    expectNear(pixelAt(overlay, 2, 8), {0.45f, 0.15f * 0.45f, 0.12f * 0.45f, 0.45f}, 1e-6f, "inside");
    expectNear(pixelAt(overlay, 13, 8), {}, 0, "outside");
}

// ---- Local adjustments through masks ----

const Color kGrey{0.25f, 0.25f, 0.25f, 1};
Image greyPicture() { return makeImage(16, 16, [](int, int) { return kGrey; }); }

LayerMask exposureMask(MaskComponent component, double ev) {
    LayerMask m = maskOf({std::move(component)});
    m.adjustments.exposure = ev;
    return m;
}

TEST(MaskEngine, AppliesAdjustmentMasksInsideTheirCoverage) {
    MaskEngine engine;
    const Image picture = greyPicture();
    // An exposure of 1 doubles the light, so 0.25 becomes 0.5 where the coverage is 1.
    const Image out = engine.applyMasks(picture, {exposureMask(leftHalf(), 1)});
    expectNear(pixelAt(out, 2, 8), {0.5f, 0.5f, 0.5f, 1}, 1e-5f, "one stop brighter inside");
    expectNear(pixelAt(out, 13, 8), kGrey, 1e-6f, "unchanged outside");

    // A soft edge mixes by the coverage.
    LayerMask soft = exposureMask(leftHalf(), 1);
    soft.feather = 0.1;
    const float c = pixelAt(engine.maskImage(soft, picture, std::nullopt, {}, picture.extent()), 8, 8).r;
    // Column 8 is the first beyond the edge, so the feather leaves it partly covered. These bounds
    // make sure of that; at 0 or 1 the next check would say nothing about mixing.
    EXPECT_GT(c, 0.05f);
    EXPECT_LT(c, 0.95f);
    // The mix is 0.25 × (1 − c) + 0.5 × c, which is 0.25 + 0.25 × c.
    EXPECT_NEAR(pixelAt(engine.applyMasks(picture, {soft}), 8, 8).r, 0.25f + 0.25f * c, 1e-5f);

    // Overlapping masks: the second adjusts what the first made.
    const Image twice = engine.applyMasks(picture, {exposureMask(leftHalf(), 1), exposureMask(leftHalf(), 1)});
    EXPECT_NEAR(pixelAt(twice, 2, 8).r, 1.0f, 1e-5f);
}

TEST(MaskEngine, SkipsMasksThatDoNothingAndStillAppliesTheNext) {
    MaskEngine engine;
    const Image picture = greyPicture();
    const LayerMask brighten = exposureMask(leftHalf(), 1);
    struct Case {
        const char* why;
        LayerMask skipped;
    };
    // Three stops would multiply the grey by eight, so a mask that was applied by mistake would
    // show clearly against the 0.5 expected from the next one.
    LayerMask disabled = exposureMask(leftHalf(), 3);
    disabled.isEnabled = false;
    LayerMask feathered = exposureMask(leftHalf(), 3);
    feathered.feather = 0.7;
    MaskComponent zero = leftHalf();
    // An invalid radius rules out the component even though a rectangle is described by its two
    // points.
    zero.radius = 0;
    LayerMask neutralInverted = maskOf({leftHalf()});
    // Selects the right half, but its adjustments are all at their defaults, so the picture stays
    // the same there.
    neutralInverted.inverted = true;
    const Case cases[] = {{"disabled", disabled}, {"feather 0.7", feathered}, {"a component of radius 0", exposureMask(zero, 3)},
                          {"neutral adjustments, inverted", neutralInverted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Image out = engine.applyMasks(picture, {c.skipped, brighten});
        EXPECT_NEAR(pixelAt(out, 2, 8).r, 0.5f, 1e-5f);
        EXPECT_NEAR(pixelAt(out, 13, 8).r, 0.25f, 1e-6f);
    }
    EXPECT_EQ(engine.applyMasks(picture, {}).extent(), picture.extent());
    const Image endless = Image::constant(kGrey);
    // Normalised points need a finite extent to land on. Without one the very same node comes
    // back, with no extra step in the image graph.
    EXPECT_EQ(engine.applyMasks(endless, {brighten}).node(), endless.node()) << "an infinite picture passes untouched";
}

TEST(MaskEngine, VisibilityMasksCutThePictureByDensity) {
    MaskEngine engine;
    const Image picture = greyPicture();
    for (const double density : {1.0, 0.4, 0.0}) {
        SCOPED_TRACE(density);
        LayerMask cut = maskOf({leftHalf()});
        // Such a mask scales the picture outside its selection by 1 − density: at 0.4 the grey
        // 0.25 becomes 0.15 and the alpha 0.6. With density 0 nothing is cut.
        cut.effect = MaskEffect::visibility;
        cut.density = density;
        cut.adjustments.exposure = 2;  // ignored by a visibility mask
        const Image out = engine.applyMasks(picture, {cut});
        expectNear(pixelAt(out, 2, 8), kGrey, 1e-6f, "the selection stays fully visible");
        expectNear(pixelAt(out, 13, 8), kGrey * float(1 - density), 1e-6f, "the rest keeps 1 − density");
    }
}

TEST(MaskEngine, RangeComponentsJudgeTheUnadjustedInput) {
    MaskEngine engine;
    // Left half dark, right half bright; the first mask brightens the left half past the band.
    const Image picture = makeImage(16, 16, [](int i, int) { return i < 8 ? Color{0.02f, 0.02f, 0.02f, 1} : Color{0.8f, 0.8f, 0.8f, 1}; });
    MaskComponent dark;
    dark.luminanceRange = LuminanceRangeMask{0, 0.3, 0};
    LayerMask second = exposureMask(dark, -1);
    const Image out = engine.applyMasks(picture, {exposureMask(leftHalf(), 5), second});
    // The first mask lifts 0.02 by five stops to 0.64, beyond the band's upper end of 0.3. The
    // second still selects it, since the range reads the picture as it came in, and halves it to
    // 0.32.
    EXPECT_NEAR(pixelAt(out, 2, 8).r, 0.02f * 32 / 2, 1e-4f) << "still judged dark, so darkened after brightening";
    EXPECT_NEAR(pixelAt(out, 13, 8).r, 0.8f, 1e-6f);
}

TEST(MaskEngine, AdjustedImageClampsEachValue) {
    MaskEngine engine;
    const Image picture = rampImage(6, 4);
    const imaging::PixelRect all{0, 0, 6, 4};
    struct Case {
        const char* why;
        std::function<void(MaskAdjustments&)> edit;
        Image expected;
    };
    // Each expected picture calls the filter directly with the limit that the excessive value
    // should be held to. Saturation and contrast share one filter, so changing either has to pass
    // the neutral 1 for the other. Sharpening extends the edges first and crops afterwards, so the
    // border is not sharpened against empty pixels.
    const Case cases[] = {
        {"exposure 20 as +8", [](MaskAdjustments& a) { a.exposure = 20; }, imaging::exposureAdjust(picture, 8)},
        {"contrast 9 as 4", [](MaskAdjustments& a) { a.contrast = 9; }, imaging::colorControls(picture, 1, 0, 4)},
        {"saturation −1 as 0", [](MaskAdjustments& a) { a.saturation = -1; }, imaging::colorControls(picture, 0, 0, 1)},
        {"contrast 1.2 keeps saturation 1", [](MaskAdjustments& a) { a.contrast = 1.2; }, imaging::colorControls(picture, 1, 0, 1.2f)},
        {"warmth 250 as 9500 K", [](MaskAdjustments& a) { a.warmth = 250; },
         imaging::temperatureAndTint(picture, {9500, 0}, {6500, 0})},
        {"shadows −3 as −1", [](MaskAdjustments& a) { a.shadows = -3; }, imaging::highlightShadowAdjust(picture, 1, -1)},
        {"sharpness 5 as intensity 2", [](MaskAdjustments& a) { a.sharpness = 5; },
         imaging::unsharpMask(picture.clampedToExtent(), 1.5f, 2).cropped(picture.extent())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Starts from the defaults, so the one edited field is the only adjustment at work.
        MaskAdjustments a;
        c.edit(a);
        EXPECT_LT(maxDifference(renderPixels(engine.adjustedImage(picture, a), all), renderPixels(c.expected, all)), 1e-6);
    }
    // Default adjustments must give exactly the input, with no rounding from filters run at
    // neutral settings.
    EXPECT_EQ(maxDifference(renderPixels(engine.adjustedImage(picture, MaskAdjustments{}), all), renderPixels(picture, all)), 0);
}

}  // namespace
}  // namespace kavri
