#include <gtest/gtest.h>

#include "ImageEngineTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::messageOf;

// The frame a colour pick reads is the canvas scaled to the preview's long edge: a photo canvas
// is larger than that edge, so the scale is a fraction and must not be rounded to a whole number.
TEST(ColorSamplingInput, FramesTheLayerInTheCanvasScaledToThePreviewEdge) {
    testing::TemporaryFolder folder;
    // A small file stands in for the photo: the frame follows the canvas, the layer is fitted to it.
    const MediaAsset photo = testing::photoAsset(
        testing::writePicture(folder / "photo.png", 40, 30, [](int, int) { return testing::solidColor(0.5f, 0.3f, 0.2f); }), 40, 30);
    struct Case {
        int canvasWidth, canvasHeight, maxDimension;
        bool actualPixels;
        double width, height;
        const char* why;
    };
    for (const Case& c : {Case{4000, 3000, 2048, false, 2048, 1536, "a fitted preview of a large photo"},
                          Case{4000, 3000, 8000, true, 8000, 6000, "actual pixels may exceed the canvas within the budget"},
                          Case{4000, 3000, 8000, false, 4000, 3000, "a fitted preview is never larger than the canvas"},
                          Case{4000, 3000, 0, false, 1, 1, "a maximum of 0 counts as 1"},
                          Case{3000, 4000, -5, true, 1, 1, "so does a negative one"},
                          Case{6000, 1000, 1800, false, 1800, 300, "the long edge decides, halves round away"},
                          Case{40, 20, 1800, false, 40, 20, "a small canvas keeps its size"}}) {
        SCOPED_TRACE(c.why);
        StudioProject project = testing::photoProject(c.canvasWidth, c.canvasHeight, {photo});
        const imaging::Image input = ImageEngine::make()->renderColorSamplingInput(project, project.id, project.layers[0].id,
                                                                                 c.maxDimension, c.actualPixels);
        EXPECT_EQ(input.extent(), (imaging::Rect{0, 0, c.width, c.height}));
    }

    StudioProject huge = testing::photoProject(12000, 8000, {photo});
    EXPECT_EQ(messageOf([&] { ImageEngine::make()->renderColorSamplingInput(huge, huge.id, huge.layers[0].id, 12000, true); }),
              kColorPreviewTooLargeMessage)
        << "96,000,000 pixels at actual size are over the budget";
}

}  // namespace
}  // namespace kavri
