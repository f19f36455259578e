/*
 * Checks where the canvas outline lies over a 200 × 200 monitor area and which pixels it paints.
 * The canvas size and the view scale held in the defaults together give canvasRect(), and
 * rendering the widget into an image shows the line along that rectangle's edges. An area or
 * canvas without a size yields no outline.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Views/Timeline/SequenceCanvasBoundaryOverlay.hpp"
#include "Workspace/MonitorViewScale.hpp"

namespace kavri {
namespace {

TEST(SequenceCanvasBoundaryOverlay, OutlinesTheCanvasWhereTheStoredViewScalePlacesIt) {
    MemoryUserDefaults defaults;
    SequenceCanvasBoundaryOverlay outline(nullptr, &defaults);
    outline.resize(200, 200);
    outline.setCanvas(1920, 1080);
    // Fit scales by 200 / 1920, giving a height of 112.5 and a top of (200 − 112.5) / 2 = 43.75.
    // Fill scales by 200 / 1080, giving a width of 355.56 and a left of −77.78. An unknown name
    // such as "wide" counts as fit.
    struct Case {
        const char* stored;
        Rect expected;
    };
    // A 16:9 canvas in a square area: fitted across, filling beyond the sides, or twice the fit.
    const Case cases[] = {
        {nullptr, {0, 43.75, 200, 112.5}},
        {"fit", {0, 43.75, 200, 112.5}},
        {"fill", {-77.777777777777, 0, 355.555555555555, 200}},
        {"doubleFit", {-100, -12.5, 400, 225}},
        {"wide", {0, 43.75, 200, 112.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing stored");
        // The cases share one defaults object and nothing removes the key, so the case with no
        // stored value has to come first.
        if (c.stored) defaults.set(kMonitorViewScaleKey, std::string(c.stored));
        const Rect r = outline.canvasRect();
        EXPECT_NEAR(r.x, c.expected.x, 1e-6);
        EXPECT_NEAR(r.y, c.expected.y, 1e-6);
        EXPECT_NEAR(r.width, c.expected.width, 1e-6);
        EXPECT_NEAR(r.height, c.expected.height, 1e-6);
    }
    EXPECT_TRUE(outline.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(SequenceCanvasBoundaryOverlay, DrawsOnePointInsideTheEdgesAndNothingWithoutASize) {
    MemoryUserDefaults defaults;
    defaults.set(kMonitorViewScaleKey, std::string("fit"));
    SequenceCanvasBoundaryOverlay outline(nullptr, &defaults);
    outline.resize(200, 200);
    outline.setCanvas(200, 100);  // fitted at 0, 50, 200 × 100
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    outline.render(&image);
    // The rectangle covers columns 0 to 199 and rows 50 to 149, so a line drawn inside its edges
    // lies on exactly these.
    EXPECT_EQ(image.pixelColor(100, 50).rgb(), SequenceCanvasBoundaryOverlay::outlineColor().rgb()) << "top edge";
    EXPECT_EQ(image.pixelColor(100, 149).rgb(), SequenceCanvasBoundaryOverlay::outlineColor().rgb()) << "bottom edge";
    EXPECT_EQ(image.pixelColor(0, 100).rgb(), SequenceCanvasBoundaryOverlay::outlineColor().rgb()) << "left edge";
    EXPECT_EQ(image.pixelColor(199, 100).rgb(), SequenceCanvasBoundaryOverlay::outlineColor().rgb()) << "right edge";
    EXPECT_EQ(image.pixelColor(100, 100).alpha(), 0) << "the picture stays uncovered";
    EXPECT_EQ(image.pixelColor(100, 49).alpha(), 0) << "nothing outside";

    for (QSize area : {QSize(0, 200), QSize(200, 0)}) {
        outline.resize(area);
        EXPECT_EQ(outline.canvasRect(), Rect{});
    }
    outline.resize(200, 200);
    outline.setCanvas(0, 100);
    // The image still holds the first outline; uncleared, the pixel checked below would keep its
    // colour.
    image.fill(Qt::transparent);
    outline.render(&image);
    EXPECT_EQ(image.pixelColor(100, 50).alpha(), 0) << "a canvas without a size has no outline";
}

}  // namespace
}  // namespace kavri
