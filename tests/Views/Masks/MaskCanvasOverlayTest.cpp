/*
 * Builds a MaskCanvasOverlay around a single component and checks what it derives from it: outline
 * bounds, handle sizes and painted pixels. The shape helper makes the component, overlayWith wraps
 * it in one mask with a 1:1 mapping, and painted renders the result when a test needs colours.
 * Because one normalised unit is 100 view points, expected numbers can be worked out by hand, but
 * y runs upwards in the normalised points and downwards in the view.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <limits>

#include "Views/Masks/MaskCanvasOverlay.hpp"

namespace kavri {
namespace {

// The picture fills a 100 × 100 canvas shown in a 100 × 100 view: view x = 100 × normalised x,
// view y = 100 × (1 − normalised y).
MaskCanvasOverlay overlayWith(const MaskComponent& c, bool selected = true, bool maskEnabled = true) {
    LayerMask m;
    m.components = {c};
    m.isEnabled = maskEnabled;
    MaskCanvasOverlay o;
    o.geometry = *MaskCanvasMapping::make(100, 100, Rect{0, 0, 100, 100});
    o.masks = {m};
    // The selection is made by id, so it has to name the very mask and component stored above.
    // Left unset, the overlay still has its handles but no outline.
    if (selected) {
        o.selectedMask = m.id;
        o.selectedComponent = c.id;
    }
    o.size = QSizeF(100, 100);
    return o;
}

// The default hardness of 1 yields no inner outline, so a row that wants one passes a value
// between 0 and 1.
MaskComponent shape(MaskTool tool, std::vector<NormalizedPoint> points, double hardness = 1) {
    MaskComponent c;
    c.tool = tool;
    c.points = std::move(points);
    c.hardness = hardness;
    return c;
}

TEST(MaskCanvasOverlay, TheOutlineFollowsTheSelectedShape) {
    struct Row {
        const char* why;
        MaskCanvasOverlay overlay;
        bool outline;
        QRectF bounds;
        std::optional<QRectF> inner;
    };
    // The first point of a radial or rectangle is its centre and the second gives the
    // half-extents, on whichever side it lies. The rectangle's corner (0.4, 0.3) is 0.1 and 0.2
    // away from (0.5, 0.5), so it spans 20 × 40 from (40, 30), and hardness 0.5 halves that to 10
    // × 20 around the same centre.
    const std::vector<Row> rows = {
        {"radial of half-extents 20 × 10", overlayWith(shape(MaskTool::radial, {{0.5, 0.5}, {0.7, 0.6}})), true,
         QRectF(30, 40, 40, 20), std::nullopt},
        {"radial at hardness 0.5 has an inner ellipse of half its extents",
         overlayWith(shape(MaskTool::radial, {{0.5, 0.5}, {0.7, 0.6}}, 0.5)), true, QRectF(30, 40, 40, 20),
         QRectF(40, 45, 20, 10)},
        {"radial at hardness 0: no inner ellipse", overlayWith(shape(MaskTool::radial, {{0.5, 0.5}, {0.7, 0.6}}, 0)), true,
         QRectF(30, 40, 40, 20), std::nullopt},
        {"rectangle with a corner below left", overlayWith(shape(MaskTool::rectangle, {{0.5, 0.5}, {0.4, 0.3}}, 0.5)),
         true, QRectF(40, 30, 20, 40), QRectF(45, 40, 10, 20)},
        {"polygon", overlayWith(shape(MaskTool::polygon, {{0.1, 0.1}, {0.9, 0.1}, {0.5, 0.9}})), true,
         QRectF(10, 10, 80, 80), std::nullopt},
        {"brush", overlayWith(shape(MaskTool::brush, {{0.1, 0.1}, {0.9, 0.9}})), false, {}, std::nullopt},
        {"one point", overlayWith(shape(MaskTool::radial, {{0.5, 0.5}})), false, {}, std::nullopt},
        {"nothing selected", overlayWith(shape(MaskTool::radial, {{0.5, 0.5}, {0.7, 0.6}}), false), false, {},
         std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const std::optional<MaskCanvasOverlay::Outline> outline = r.overlay.outline();
        ASSERT_EQ(outline.has_value(), r.outline);
        if (!outline) continue;
        const QRectF b = outline->path.boundingRect();
        // Differences such as 0.7 − 0.5 are not exact in binary, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(b.left(), r.bounds.left(), 1e-9);
        EXPECT_NEAR(b.top(), r.bounds.top(), 1e-9);
        EXPECT_NEAR(b.width(), r.bounds.width(), 1e-9);
        EXPECT_NEAR(b.height(), r.bounds.height(), 1e-9);
        ASSERT_EQ(outline->inner.has_value(), r.inner.has_value());
        if (r.inner) { EXPECT_EQ(outline->inner->boundingRect(), *r.inner); }
    }
    EXPECT_FALSE(overlayWith(shape(MaskTool::radial, {{0.5, 0.5}, {0.7, 0.6}}), false).handles().empty())
        << "without a selection the handles still show";
}

TEST(MaskCanvasOverlay, ALinearGetsCrossTicksOnlyWhenItHasLength) {
    MaskCanvasOverlay longLine = overlayWith(shape(MaskTool::linear, {{0.2, 0.5}, {0.8, 0.5}}));
    longLine.screenScale = 2;
    // The line runs level from x = 20 to x = 80, so its upright ticks add height and leave the
    // width at 60.
    const QRectF ticks = longLine.outline()->path.boundingRect();
    EXPECT_NEAR(ticks.height(), 44.0, 1e-9) << "22 view points either side at zoom 2";
    EXPECT_NEAR(ticks.width(), 60.0, 1e-9);
    const MaskCanvasOverlay shortLine = overlayWith(shape(MaskTool::linear, {{0.5, 0.5}, {0.5005, 0.5}}));
    // A bare line is two path elements, one move and one line; ticks would add more.
    EXPECT_EQ(shortLine.outline()->path.elementCount(), 2) << "0.05 view points: the line alone";
}

TEST(MaskCanvasOverlay, SizesKeepTheirScreenSizeAtEveryZoom) {
    MaskCanvasOverlay o = overlayWith(shape(MaskTool::linear, {{0.2, 0.5}, {0.8, 0.5}}));
    struct Row {
        double scale, unit;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The unit is 1 / scale for a finite positive scale. Zero, negative and infinite scales fall
    // back to 1, so sizes never become infinite, negative or zero.
    for (const Row r : {Row{2, 0.5}, Row{1, 1}, Row{0, 1}, Row{-3, 1}, Row{inf, 1}}) {
        o.screenScale = r.scale;
        EXPECT_EQ(o.unit(), r.unit) << r.scale;
    }
    o.screenScale = 2;
    const std::vector<MaskCanvasControl> handles = o.handles();
    ASSERT_EQ(handles.size(), 3u);
    // With a unit of 0.5 the radii are half their size at zoom 1: 4.5 becomes 2.25 and 7 becomes
    // 3.5.
    EXPECT_EQ(o.handleRadius(handles[0]), 2.25) << "an end handle";
    EXPECT_EQ(o.handleRadius(handles[2]), 3.5) << "the move handle";
}

// The overlay painted over a transparent 100 × 100 picture.
QImage painted(const MaskCanvasOverlay& o) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    o.paint(p);
    // Painting ends before the image is returned, so no painter is still active on it.
    p.end();
    return image;
}

TEST(MaskCanvasOverlay, HandlesShowSelectionEnabledStateAndOperation) {
    // A pin at view (50, 50): 4 points from the centre lie between its dot (2) and its ring (7).
    MaskComponent brush = shape(MaskTool::brush, {{0.5, 0.5}});
    const QImage selected = painted(overlayWith(brush));
    // The accent's exact shade is left open: more blue than red is enough to tell it from white,
    // where both are equal.
    const QColor fill = selected.pixelColor(54, 50);
    EXPECT_LT(fill.red(), fill.blue()) << "a selected pin is filled with the accent";
    EXPECT_EQ(selected.pixelColor(50, 50), QColor(Qt::white)) << "with a white dot";

    const QImage other = painted(overlayWith(brush, false));
    EXPECT_EQ(other.pixelColor(54, 50), QColor(Qt::white)) << "an unselected pin is white";
    EXPECT_EQ(other.pixelColor(50, 50), QColor(Qt::black)) << "with a black dot";

    const QImage disabled = painted(overlayWith(brush, false, false));
    // The image starts transparent, so the alpha read here comes from the handle alone; 128 is
    // half of 255, with 2 allowed for rounding.
    EXPECT_NEAR(disabled.pixelColor(54, 50).alpha(), 128, 2) << "a disabled mask's handle is half opaque";

    brush.operation = MaskOperation::subtract;
    const QImage minus = painted(overlayWith(brush, false));
    EXPECT_LT(minus.pixelColor(52, 50).red(), 100) << "the minus bar crosses the centre";
    // This pixel lies within 2 points of the centre, where a dot would have darkened it; a flat
    // bar leaves it white.
    EXPECT_EQ(minus.pixelColor(50, 48), QColor(Qt::white)) << "and is no dot";
}

}  // namespace
}  // namespace kavri
