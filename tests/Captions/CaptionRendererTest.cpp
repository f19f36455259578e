/*
 * Checks where caption text lands in a frame and what is drawn there. Most tests read only the
 * numbers from layout(): the scale, each line's position and shrink factor, and the measurement
 * reported to callers. The later ones pass a layout to draw(), or call cachedImage(), and look at
 * single pixels. Layout heights count upward from the bottom edge of the frame, while bitmap rows
 * count downward from the top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Captions/CaptionRenderer.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

using testing::studioErrorText;
namespace R = CaptionRenderer;

CaptionStyle styled(const std::string& text) {
    CaptionStyle s;
    s.text = Text(text);
    return s;
}

// The frame-edge allowance and box padding of the default typography on a 1080-high frame for
// a style of `size`: outline 2.5 % of the size plus a shadow of blur 2 and offset 1.
double defaultEdge(double size) { return std::max({2.0, 8.0, 3 * 2 + 1 + 2.5 * size / 100}); }
constexpr double kDefaultPadding = 6;

TEST(CaptionRenderer, RefusesFramesOutsideOneTo16384Pixels) {
    EXPECT_EQ(studioErrorText([] { R::layout(styled("가"), 16384, 16384, false); }), "(no error)");
    // Each pair breaks the range on one side only, so width and height are both shown to be
    // checked.
    for (auto [w, h] : {std::pair{0, 1080}, std::pair{16385, 1080}, std::pair{-4, 1080}, std::pair{1920, 0}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        EXPECT_EQ(studioErrorText([&] { R::layout(styled("가"), w, h, false); }), R::kFrameSizeMessage);
    }
    // The frame is valid from here on, so the refusals come from the style. Size 400 is over the
    // caption limit of 180 but within the wider text-layer limits that the last argument selects.
    EXPECT_EQ(studioErrorText([] { R::layout(styled(""), 1920, 1080, false); }), kCaptionStyleMessage);
    CaptionStyle big = styled("가");
    big.size = 400;
    EXPECT_EQ(studioErrorText([&] { R::layout(big, 1920, 1080, false); }), kCaptionStyleMessage);
    EXPECT_EQ(studioErrorText([&] { R::layout(big, 1920, 1080, true); }), "(no error)");
}

TEST(CaptionRenderer, ScalesWithTheFrameHeightAndCentresAShortLine) {
    const R::Layout hd = R::layout(styled("자막 한 줄"), 1920, 1080, false);
    // The scale is the frame height divided by 1080, so 2160 gives 2 and every length doubles with
    // it.
    const R::Layout uhd = R::layout(styled("자막 한 줄"), 3840, 2160, false);
    EXPECT_DOUBLE_EQ(hd.scale, 1);
    EXPECT_DOUBLE_EQ(uhd.scale, 2);
    ASSERT_EQ(hd.lines.size(), 1u);
    EXPECT_NEAR(uhd.lines[0].line.width(), 2 * hd.lines[0].line.width(), 1e-6);
    EXPECT_NEAR(uhd.lines[0].line.ascent(), 2 * hd.lines[0].line.ascent(), 1e-6);
    const R::LinePlacement& line = hd.lines[0];
    const double drawn = line.line.width() * line.fit;
    EXPECT_DOUBLE_EQ(line.fit, 1);
    EXPECT_NEAR(line.x, (1920 - drawn) / 2, 1e-9);
    // The default bottom is 0.09 of the height, here 97.2 pixels, and it sets the baseline of the
    // line, not the lower edge of its box.
    EXPECT_NEAR(line.y, 0.09 * 1080, 1e-9);
    EXPECT_DOUBLE_EQ(hd.measurement.effectiveSize, 52);
    EXPECT_FALSE(hd.measurement.positionWasClamped);
    EXPECT_NEAR(hd.measurement.resolvedBottom, 0.09, 1e-12);
    EXPECT_NEAR(hd.measurement.resolvedPositionX, 0.5, 1e-12);
    // The measured bounds are the line's box grown by the edge allowance; the drawing bounds
    // are those rounded outward to whole pixels.
    const double grow = kDefaultPadding + defaultEdge(52);
    // For size 52 the edge is 3 × 2 + 1 + 1.3 = 8.3, just above the floor of 8. With the padding
    // of 6 the bounds grow by 14.3 on each side.
    EXPECT_NEAR(hd.measurement.bounds.x, line.x - grow, 1e-9);
    EXPECT_NEAR(hd.measurement.bounds.width, drawn + 2 * grow, 1e-9);
    EXPECT_EQ(hd.bounds.x, std::floor(hd.measurement.bounds.x));
    EXPECT_EQ(hd.bounds.maxY(), std::ceil(hd.measurement.bounds.maxY()));
}

TEST(CaptionRenderer, ShrinksATooWideLineFromTheLeftMarginForEveryAlignment) {
    const std::string wide(200, 'W');
    for (const char* alignment : {"left", "center", "right"}) {
        SCOPED_TRACE(alignment);
        CaptionStyle style = styled(wide);
        style.alignment = Text(alignment);
        const R::Layout layout = R::layout(style, 1920, 1080, false);
        const R::LinePlacement& line = layout.lines[0];
        // The side margin is 6 % of the width, 115.2 pixels on each side of 1920, which leaves
        // 1689.6 for the text.
        const double available = 1920 - 2 * 115.2;
        EXPECT_NEAR(line.fit, available / line.line.width(), 1e-9);
        // A shrunken line fills the whole space between the margins, so all three alignments end
        // at the same x.
        EXPECT_NEAR(line.x, 115.2, 1e-9);
        // A line twice as wide as the space would get a fit of 0.5 and report an effective size of
        // 26.
        EXPECT_NEAR(layout.measurement.effectiveSize, 52 * line.fit, 1e-9);
    }
}

TEST(CaptionRenderer, ShrinksATallBlockAsOneAndSeatsItOnTheLowestBaseline) {
    CaptionStyle style = styled("하나\n둘\n셋\n넷\n다섯\n여섯\n일곱");
    style.size = 180;
    // The text-layer limits are needed here, since captions stop at six lines. Seven lines of size
    // 180 come to at least 7 × 180 = 1260, more than the frame's 1080.
    const R::Layout layout = R::layout(style, 1920, 1080, true);
    ASSERT_EQ(layout.lines.size(), 7u);
    const double vfit = layout.lines[0].fit;
    EXPECT_LT(vfit, 1);
    // One shared factor keeps the lines the same size as each other. These lines are short, so
    // none needs a further cut for its width.
    for (const R::LinePlacement& line : layout.lines) EXPECT_DOUBLE_EQ(line.fit, vfit);
    // The edge for size 180 is 6 + 1 + 4.5 = 11.5, taken from the size before shrinking, so the
    // lowest baseline is 17.5 plus the shrunken descent.
    const double lowest = kDefaultPadding + defaultEdge(180) + layout.lines[0].line.descent() * vfit;
    EXPECT_NEAR(layout.lines.back().y, lowest, 1e-9);
    // The style asked for a baseline at 97.2, and the block had to go lower, which counts as a
    // move.
    EXPECT_TRUE(layout.measurement.positionWasClamped);
    EXPECT_NEAR(layout.measurement.effectiveSize, 180 * vfit, 1e-9);
}

TEST(CaptionRenderer, ReportsWhereItHadToMoveTheText) {
    struct Case {
        const char* why;
        double bottom;
        std::optional<double> positionX;
        const char* alignment;
        bool clamped;
    };
    // The alignment says which part of the line sits at positionX. A left line at 1.0 would start
    // at 1920 and run out of the frame, so it is pulled back to end at 1804.8. A right line at 0.8
    // ends at 1536, inside the margin, and stays.
    const Case cases[] = {
        {"bottom 0 is lifted above the edge", 0, std::nullopt, "center", true},
        {"right edge anchor of a left line", 0.2, 1.0, "left", true},
        {"centred anchor in the middle", 0.2, 0.5, "center", false},
        {"right anchor inside the margin", 0.2, 0.8, "right", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CaptionStyle style = styled("위치");
        style.bottom = c.bottom;
        style.positionX = c.positionX;
        style.alignment = Text(c.alignment);
        const R::Layout layout = R::layout(style, 1920, 1080, false);
        const R::LinePlacement& line = layout.lines[0];
        const double drawn = line.line.width() * line.fit;
        EXPECT_EQ(layout.measurement.positionWasClamped, c.clamped);
        // The resolved values are fractions of the frame after any move, so they describe the
        // place drawn, not the place asked for.
        EXPECT_NEAR(layout.measurement.resolvedBottom * 1080, line.y, 1e-9);
        if (c.bottom == 0) {
            EXPECT_NEAR(line.y, kDefaultPadding + defaultEdge(52) + line.line.descent(), 1e-9);
        }
        if (c.positionX == 1.0) {
            EXPECT_NEAR(line.x, 1920 - 115.2 - drawn, 1e-9);
        }
        // A moved line no longer sits at its requested anchor, so the request is compared only
        // when nothing was clamped. Testing positionX first keeps the empty optional from being
        // dereferenced.
        if (c.positionX && !c.clamped) {
            EXPECT_NEAR(layout.measurement.resolvedPositionX, *c.positionX, 1e-9);
        }
    }
}

TEST(CaptionRenderer, KeepsEmptyLinesAndLeavesOutAnOutlineOfWidthZero) {
    const R::Layout layout = R::layout(styled("위\n\n아래"), 1920, 1080, false);
    ASSERT_EQ(layout.measurement.lineCount, 3);
    // Equal steps between the three baselines show that the empty middle line takes a full line's
    // height.
    EXPECT_NEAR(layout.lines[0].y - layout.lines[1].y, layout.lines[1].y - layout.lines[2].y, 1e-9);
    EXPECT_EQ(layout.lines[1].line.width(), 0);

    CaptionStyle thin = styled("가");
    CaptionTypography look;
    look.strokeWidth = 0;
    // A blur of 2 would give 7 without the outline, below the floor of 8, and the test would then
    // measure the floor instead of the sum.
    look.shadowBlur = 3;  // edge 3 × 3 + 1 = 10 without the outline, 11.3 with it
    thin.typography = look;
    const R::Layout noOutline = R::layout(thin, 1920, 1080, false);
    const R::LinePlacement& line = noOutline.lines[0];
    EXPECT_NEAR(noOutline.measurement.bounds.width, line.line.width() + 2 * (kDefaultPadding + 10), 1e-9);
}

TEST(CaptionRenderer, DrawsBoxesOnlyWhenAskedAndRefusesOversizedPictures) {
    CaptionStyle style = styled("상자");
    CaptionTypography look;
    // Opaque red without a shadow means a sampled pixel in the padding is either pure red or fully
    // clear.
    look.backgroundColor = {1, 0, 0};
    look.backgroundOpacity = 1;
    look.backgroundPadding = 30;
    look.shadowEnabled = false;
    style.typography = look;
    const R::Layout layout = R::layout(style, 640, 360, false);
    const CaptionRect& box = layout.lines[0].background;
    // A point inside the box's left padding, left of the first letter.
    const int px = int(box.x + 3), py = int(360 - (box.y + box.height / 2));
    const CaptionRect frame{0, 0, 640, 360};
    for (bool boxes : {true, false}) {
        SCOPED_TRACE(boxes);
        // Both pictures come from one layout, which carries the box rectangle in either case. The
        // flag given to draw() alone decides whether it is painted.
        const imaging::Bitmap bitmap = R::draw(layout, boxes, frame);
        ASSERT_EQ(bitmap.width, 640);
        ASSERT_EQ(bitmap.height, 360);
        const std::uint8_t* p = bitmap.row(py) + 4 * px;
        EXPECT_EQ(p[3], boxes ? 255 : 0);
        EXPECT_EQ(p[0], boxes ? 255 : 0);
        EXPECT_EQ(bitmap.row(2)[4 * 2 + 3], 0) << "far from the text the picture stays clear";
    }
    // Drawing only the layout's bounds gives a picture of their size with the text in it.
    const imaging::Bitmap part = R::draw(layout, true, layout.bounds);
    EXPECT_EQ(part.width, int(layout.bounds.width));
    // The first picture is refused for its 36 million pixels, though a side of 6000 is well within
    // the frame limit. The other two have a side shorter than one pixel or below zero.
    for (CaptionRect r : {CaptionRect{0, 0, 6000, 6000}, CaptionRect{0, 0, 0.5, 100}, CaptionRect{0, 0, 100, -3}}) {
        SCOPED_TRACE(r.width);
        EXPECT_EQ(studioErrorText([&] { R::draw(layout, true, r); }), R::kDrawSizeMessage);
    }
}

TEST(CaptionRenderer, CachedPicturesCoverTheFrameAndFollowTheText) {
    CaptionStyle style = styled("사진 글자");
    style.size = 150;  // 28 pixels on a frame 200 high, the baseline at row 100
    style.bottom = 0.5;
    const imaging::Image first = R::cachedImage(style, 400, 200);
    const imaging::Image again = R::cachedImage(style, 400, 200);
    EXPECT_EQ(first.extent(), (imaging::Rect{0, 0, 400, 200}));
    const imaging::ImageContext context;
    // Renders one pixel per call and returns its alpha.
    const auto alphaAt = [&](const imaging::Image& image, int x, int y) {
        const imaging::Bitmap b = context.render(image, {double(x), double(y), 1, 1}, imaging::PixelFormat::rgba8,
                                                 imaging::ColorSpace::sRGB);
        return int(b.row(0)[3]);
    };
    int covered = 0;
    // Row 90 lies ten rows above the baseline, inside letters about 28 pixels high. Of 100 sampled
    // columns only six must be covered, so the check does not depend on exact letter shapes.
    for (int x = 100; x < 300; x += 2) covered += alphaAt(first, x, 90) > 128 ? 1 : 0;
    EXPECT_GT(covered, 5) << "letters across the middle";
    EXPECT_EQ(alphaAt(first, 5, 5), 0);
    EXPECT_EQ(context.render(first, {0, 0, 400, 200}, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB),
              context.render(again, {0, 0, 400, 200}, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB));
    style.text = Text("사진 글씨");
    // Only the last syllable changed, with the same length and frame. A cache that missed the text
    // in its key would hand back the first picture.
    EXPECT_NE(context.render(R::cachedImage(style, 400, 200), {0, 0, 400, 200}, imaging::PixelFormat::rgba8,
                             imaging::ColorSpace::sRGB),
              context.render(first, {0, 0, 400, 200}, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB));
}

TEST(CaptionRenderer, ResolvesFamilyNamesWithoutRegardToCase) {
    // The result is the family's own spelling, not the caller's. An empty or unknown name falls
    // back to the system family and raises no error.
    EXPECT_EQ(R::resolvedFontFamily("dejavu SANS"), "DejaVu Sans");
    EXPECT_EQ(R::resolvedFontFamily(""), text::kSystemFontFamily);
    EXPECT_EQ(R::resolvedFontFamily("없는 글꼴"), text::kSystemFontFamily);
}

}  // namespace
}  // namespace kavri
