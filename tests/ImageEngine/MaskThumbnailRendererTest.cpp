/*
 * Checks the thumbnails drawn for layer masks: their size, their grey levels, when a cached
 * picture comes back and when there is none. Most requests go through a helper that builds the
 * geometry from the mask and passes no cancellation token. Each test keeps one renderer for its
 * whole run, because the hit and render counters add up over its calls. The order of the calls
 * therefore decides the counts expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ImageEngine/MaskThumbnailRenderer.hpp"
#include "ImageEngineTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::testing {
namespace {

// A mask that needs no layer picture, with its first point at the middle of the frame.
LayerMask radialMask() {
    MaskComponent c;
    c.tool = MaskTool::radial;
    c.points = {{0.5, 0.5}, {0.8, 0.8}};
    c.hardness = 1;
    LayerMask m;
    m.components = {c};
    return m;
}

std::optional<imaging::Bitmap> render(MaskThumbnailRenderer& r, const LayerMask& m, double a,
                                      const std::optional<StudioProject>& source = std::nullopt) {
    return r.thumbnail(m, MaskThumbnailGeometry(m), source, a);
}

// Four bytes per pixel, so x * 4 is the first channel of pixel x; that one byte stands for the
// grey.
std::uint8_t grey(const imaging::Bitmap& b, int x, int y) { return b.row(y)[x * 4]; }

TEST(MaskThumbnailRenderer, SizesFollowTheAspectRatioAndBadRatiosGiveNothing) {
    struct Case {
        double a;
        int width, height;
    };
    MaskThumbnailRenderer r;
    // The longer side is 64 and the other follows the ratio: 2 gives 64 / 2 = 32 rows. At 1000 the
    // height would be 0.064, and it is held at 1.
    for (const Case& c : {Case{2, 64, 32}, Case{0.5, 32, 64}, Case{1000, 64, 1}, Case{1, 64, 64}}) {
        SCOPED_TRACE(c.a);
        const std::optional<imaging::Bitmap> b = render(r, radialMask(), c.a);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->width, c.width);
        EXPECT_EQ(b->height, c.height);
    }
    // NaN needs its own case because every ordered comparison with it is false, so a test for a <=
    // 0 would not catch it.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) EXPECT_FALSE(render(r, radialMask(), bad));
}

TEST(MaskThumbnailRenderer, ThePictureIsTheCoverageAndOnlyTheGeometryMakesANewOne) {
    MaskThumbnailRenderer r;
    LayerMask m = radialMask();
    const std::optional<imaging::Bitmap> first = render(r, m, 1);
    ASSERT_TRUE(first);
    EXPECT_GT(grey(*first, 32, 32), 200) << "white inside the shape";
    EXPECT_LT(grey(*first, 2, 2), 30) << "black outside";

    // Name, adjustments and the enabled state do not shape the picture: the cached one returns.
    m.name = Text("다른 이름");
    m.adjustments.exposure = 2;
    m.isEnabled = false;
    // Equal pixels alone could come from a second rendering; the hit counter on the next line
    // shows that the cache answered.
    EXPECT_EQ(render(r, m, 1), first);
    EXPECT_EQ(r.thumbnailHits(), 1);
    m.components[0].points[0] = {0.1, 0.1};
    const std::optional<imaging::Bitmap> moved = render(r, m, 1);
    EXPECT_EQ(r.thumbnailHits(), 1) << "a moved point renders again";
    ASSERT_TRUE(moved);
    EXPECT_NE(*moved, *first);

    // Cancelled requests give nothing.
    dispatch::CancellationSource cancel;
    cancel.cancel();
    EXPECT_FALSE(r.thumbnail(m, MaskThumbnailGeometry(m), std::nullopt, 1, cancel.token()));
}

TEST(MaskThumbnailRenderer, RangeMasksJudgeASmallSharedPictureOfTheLayer) {
    TemporaryFolder folder;
    const MediaAsset asset = photoAsset(writePicture(folder / "left-red.png", 400, 300, [](int x, int) {
        return x < 200 ? solidColor(0.8f, 0.05f, 0.05f) : solidColor(0.05f, 0.05f, 0.8f);
    }), 400, 300);
    StudioProject project = photoProject(400, 300, {asset});
    MaskComponent range;
    range.colorRange = ColorRangeMask{};
    range.colorRange->sample = RGBColor{0.9, 0.2, 0.2};
    LayerMask mask;
    mask.components = {range};

    MaskThumbnailRenderer r;
    // 64 / (4/3) = 48 rows. Column 8 of 64 falls near column 50 of the 400 in the photo, in the
    // red half, and column 56 near 350, in the blue one.
    const std::optional<imaging::Bitmap> b = render(r, mask, 4.0 / 3.0, project);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 64);
    EXPECT_EQ(b->height, 48);
    EXPECT_GT(grey(*b, 8, 24), 200) << "the red half is selected";
    EXPECT_LT(grey(*b, 56, 24), 30);
    EXPECT_EQ(r.sourceRenders(), 1);

    // Another mask of the same layer, and the layer faded or renamed, reuse its picture.
    LayerMask other = mask;
    other.components[0].colorRange->hueWidth = 40;
    project.layers.mutableAt(0).opacity = 0.3;
    project.layers.mutableAt(0).name = Text("바뀐 이름");
    ASSERT_TRUE(render(r, other, 4.0 / 3.0, project));
    // The changed hue width needs a new thumbnail, but the layer's picture behind it is found
    // again: still one render, now one hit.
    EXPECT_EQ(r.sourceRenders(), 1);
    EXPECT_EQ(r.sourceHits(), 1);
    // A new exposure is a new picture of the layer.
    project.layers.mutableAt(0).adjustments.exposure = 1;
    ASSERT_TRUE(render(r, other, 4.0 / 3.0, project));
    EXPECT_EQ(r.sourceRenders(), 2);

    // A LUT file that is gone gives no thumbnail at all.
    project.layers.mutableAt(0).adjustments.lutPath = Text((folder / "missing.cube").string());
    EXPECT_FALSE(render(r, mask, 4.0 / 3.0, project));
    // So does a project whose layer has no asset.
    StudioProject orphan = photoProject(400, 300, {asset});
    orphan.assets = CowList<MediaAsset>{};
    EXPECT_FALSE(render(r, mask, 1, orphan));
}

}  // namespace
}  // namespace kavri::testing
