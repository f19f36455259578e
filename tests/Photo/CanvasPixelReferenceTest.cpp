/*
 * Checks the size limits for showing a photo at 100 percent and the numbers derived from them: the
 * preview's edge length and the zoom at which one source pixel covers one screen pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Photo/CanvasPixelReference.hpp"

namespace kavri {
namespace {

using Size = CanvasPixelReference::Size;

TEST(CanvasPixelReference, ChecksTheHundredPercentLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        CanvasPixelReference reference;
        bool valid;
        const char* why;
    };
    // The area limit is 16384 × 4096 = 67,108,864 pixels, and one more row of a decoded picture
    // exceeds it. The fifth row has a small source, but its canvas at source scale is 16384 ×
    // 16384, so the canvas needs its own check.
    const Case cases[] = {
        {{{4000, 3000}, {4000, 3000}, Size{4000, 3000}}, true, "a photo on its own canvas"},
        {{{16385, 1000}, {16385, 1000}, std::nullopt}, false, "a side above 16384"},
        {{{16384, 4096}, {16384, 4096}, Size{16384, 4096}}, true, "exactly the area limit"},
        {{{16384, 4096}, {16384, 4096}, Size{16384, 4097}}, false, "a decoded picture above the area limit"},
        {{{16384, 100}, {16384, 16384}, std::nullopt}, false, "a canvas of 268,435,456 source pixels"},
        {{{0, 3000}, {4000, 3000}, std::nullopt}, false, "a zero side"},
        {{{nan, 3000}, {4000, 3000}, std::nullopt}, false, "a side that is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.reference.isValid(), c.valid);
    }
}

TEST(CanvasPixelReference, GivesThePreviewEdgeAndTheZoomOfOneSourcePixelPerScreenPixel) {
    const CanvasPixelReference same{{4000, 3000}, {4000, 3000}, Size{4000, 3000}};
    EXPECT_DOUBLE_EQ(same.fitScale(), 1);
    EXPECT_EQ(same.sourcePixelDimension(), 4000);
    ASSERT_TRUE(same.actualPixelsZoom(1000, 2));
    // The long edge of 4000 source pixels is divided by 1000 × 2 screen pixels, which gives 2.
    EXPECT_DOUBLE_EQ(*same.actualPixelsZoom(1000, 2), 2);
    EXPECT_FALSE(same.actualPixelsZoom(0, 2));
    EXPECT_FALSE(same.actualPixelsZoom(1000, std::nan("")));

    // A half-size source drawn onto the canvas at twice its size.
    const CanvasPixelReference half{{2000, 1500}, {4000, 3000}, std::nullopt};
    // The canvas edge of 4000 is divided by the scale of 2, so rendering more than 2000 pixels
    // would add no detail.
    EXPECT_EQ(half.sourcePixelDimension(), 2000);
    EXPECT_DOUBLE_EQ(*half.actualPixelsZoom(1000, 1), 2);
    // A side above 16384 makes the reference invalid, and then there is no dimension to give.
    EXPECT_FALSE(CanvasPixelReference({{20000, 100}, {20000, 100}, std::nullopt}).sourcePixelDimension());
}

}  // namespace
}  // namespace kavri
