/*
 * Tests the handles drawn over a canvas for editing masks, from layout to dragging. A mapping
 * converts between normalised picture points with y up, canvas fractions and view pixels with y
 * down. The controls are built from the masks through that mapping, with shape handles for the
 * selected component and single pins for others, and a hit order decides which of two controls
 * under the pointer wins. A drag then carries a copy of the component and the mapping it began
 * with, and turns each pointer position into a reshaped component.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Masks/MaskCanvasControls.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri {
namespace {

using Case = MaskCanvasControl::Kind::Case;
using Kind = MaskCanvasControl::Kind;

constexpr double kInf = std::numeric_limits<double>::infinity();

// A 1000 × 500 canvas whose picture lies at (100, 50) sized 800 × 400, shown in a 200 × 100 view.
MaskCanvasMapping geometry() { return *MaskCanvasMapping::make(1000, 500, Rect{100, 50, 800, 400}); }
// A fifth of the canvas in both directions. The picture's top-right corner, canvas (900, 450)
// counted from the bottom, therefore shows at view x 180 and y 100 − 90 = 10.
constexpr double kViewW = 200, kViewH = 100;

MaskComponent shape(MaskTool tool, std::vector<NormalizedPoint> points) {
    MaskComponent c;
    c.tool = tool;
    c.points = std::move(points);
    return c;
}

LayerMask maskOf(std::vector<MaskComponent> components) {
    LayerMask m;
    m.components = std::move(components);
    return m;
}

Point view(NormalizedPoint p) { return geometry().viewPoint(p, kViewW, kViewH); }

// Keeps the order of the controls, so comparing the result with a list also checks the order in
// which handles are produced.
std::vector<Kind> kinds(const std::vector<MaskCanvasControl>& controls) {
    std::vector<Kind> result;
    for (const MaskCanvasControl& c : controls) result.push_back(c.kind);
    return result;
}

TEST(MaskCanvasMapping, RefusesDegenerateSizesAndMapsBothWays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Bad {
        const char* why;
        double w, h;
        Rect frame;
    };
    // Each row spoils one number of an otherwise usable mapping, and make then returns an empty
    // optional.
    const Bad bad[] = {
        {"frame of zero width", 100, 100, Rect{0, 0, 0, 10}},
        {"canvas height infinite", 100, kInf, Rect{0, 0, 10, 10}},
        {"canvas width zero", 0, 100, Rect{0, 0, 10, 10}},
        {"frame origin not a number", 100, 100, Rect{nan, 0, 10, 10}},
        {"negative frame height", 100, 100, Rect{0, 0, 10, -1}},
    };
    for (const Bad& b : bad) EXPECT_FALSE(MaskCanvasMapping::make(b.w, b.h, b.frame)) << b.why;
    EXPECT_TRUE(MaskCanvasMapping::make(100, 100, Rect{-50, -20, 10, 10})) << "a frame may start off the canvas";

    const MaskCanvasMapping g = geometry();
    // The picture's bottom-left corner is canvas pixel (100, 50): view (20, 90) in a 200 × 100 view.
    for (const auto& [p, v] : {std::pair{NormalizedPoint{0, 0}, Point{20, 90}}, std::pair{NormalizedPoint{1, 1}, Point{180, 10}}}) {
        EXPECT_NEAR(view(p).x, v.x, 1e-9);
        EXPECT_NEAR(view(p).y, v.y, 1e-9);
    }
    // Two of these coordinates lie far outside 0…1. They have to survive the round trip, so
    // neither direction may clamp to the picture.
    for (const NormalizedPoint p : {NormalizedPoint{0.25, 0.75}, NormalizedPoint{-1.5, 3}, NormalizedPoint{0, 0}}) {
        const Point v = g.viewPoint(p, kViewW, kViewH);
        // The way back takes fractions of the canvas with y up, so the view's y is divided by the
        // height and flipped. For (0.25, 0.75) the view point is (60, 30), which gives fractions
        // 0.3 and 0.7: canvas (300, 350), and from there (300 − 100) / 800 = 0.25.
        const NormalizedPoint back = g.normalizedPoint(v.x / kViewW, 1 - v.y / kViewH);
        EXPECT_NEAR(back.x, p.x, 1e-12);
        EXPECT_NEAR(back.y, p.y, 1e-12);
    }
}

TEST(MaskCanvasControl, TheSelectedComponentGetsItsShapeHandlesAndEveryOtherOnePin) {
    const NormalizedPoint a{0.2, 0.2}, b{0.6, 0.4}, c{0.4, 0.8};
    struct Row {
        const char* why;
        MaskComponent component;
        std::vector<Kind> kinds;
        std::vector<NormalizedPoint> at;
    };
    // It has the tool and the two points of a radial shape, yet the raster takes precedence and no
    // radius handles appear.
    MaskComponent raster = shape(MaskTool::radial, {a, b});
    raster.raster = MaskRaster::fromPNG(tinyGreyscalePng(), SubjectMaskSelection::subject);
    // A polygon's move handle sits at the mean of its vertices. Radial and rectangle store a
    // centre and a corner, and the handles lie at the centre plus and minus the distances between
    // them: centre (0.6, 0.4) with corner (0.2, 0.2) gives radii 0.4 and 0.2, so left is 0.2 and
    // right 1.0, although the corner lies to the left. The rectangle's left handle at −0.2 shows
    // that handles may leave the picture.
    const std::vector<Row> rows = {
        {"polygon of three", shape(MaskTool::polygon, {a, b, c}),
         {Kind::vertex(0), Kind::vertex(1), Kind::vertex(2), Kind::of(Case::move)},
         {a, b, c, {0.4, (0.2 + 0.4 + 0.8) / 3}}},
        {"polygon of two: invalid, so no handles", shape(MaskTool::polygon, {a, b}), {}, {}},
        {"linear", shape(MaskTool::linear, {a, b}),
         {Kind::of(Case::linearStart), Kind::of(Case::linearEnd), Kind::of(Case::move)},
         {a, b, {0.4, 0.3}}},
        {"linear of one point", shape(MaskTool::linear, {a}), {Kind::of(Case::pin)}, {a}},
        {"radial", shape(MaskTool::radial, {b, a}),
         {Kind::of(Case::radialLeft), Kind::of(Case::radialRight), Kind::of(Case::radialTop), Kind::of(Case::radialBottom),
          Kind::of(Case::move)},
         {{0.2, 0.4}, {1.0, 0.4}, {0.6, 0.6}, {0.6, 0.2}, b}},
        {"rectangle", shape(MaskTool::rectangle, {a, b}),
         {Kind::of(Case::radialLeft), Kind::of(Case::radialRight), Kind::of(Case::radialTop), Kind::of(Case::radialBottom),
          Kind::of(Case::move)},
         {{-0.2, 0.2}, {0.6, 0.2}, {0.2, 0.4}, {0.2, 0.0}, a}},
        {"brush", shape(MaskTool::brush, {a, b, c}), {Kind::of(Case::pin)}, {a}},
        {"no points", shape(MaskTool::brush, {}), {Kind::of(Case::pin)}, {{0.5, 0.5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const LayerMask mask = maskOf({row.component});
        const auto controls = MaskCanvasControl::controls({mask}, mask.id, row.component.id, kViewW, kViewH, geometry());
        EXPECT_EQ(kinds(controls), row.kinds);
        // Guards the indexing below, and for the invalid polygon it confirms that there is nothing
        // to loop over.
        ASSERT_EQ(controls.size(), row.at.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_NEAR(controls[i].position.x, view(row.at[i]).x, 1e-9) << i;
            EXPECT_NEAR(controls[i].position.y, view(row.at[i]).y, 1e-9) << i;
            EXPECT_TRUE(controls[i].selected);
        }
    }
    {
        const LayerMask mask = maskOf({raster});
        const auto controls = MaskCanvasControl::controls({mask}, mask.id, raster.id, kViewW, kViewH, geometry());
        EXPECT_EQ(kinds(controls), std::vector<Kind>{Kind::of(Case::pin)}) << "a raster only has its pin";
    }
}

TEST(MaskCanvasControl, UnselectedComponentsHaveOnePinAndRangesOrInvalidOnesNone) {
    const NormalizedPoint a{0.2, 0.2}, b{0.6, 0.4};
    MaskComponent linear = shape(MaskTool::linear, {a, b});
    MaskComponent radial = shape(MaskTool::radial, {a, b});
    radial.operation = MaskOperation::subtract;
    radial.isEnabled = true;
    // A colour or luminance range covers no particular place in the picture, so there is no point
    // at which to put a pin.
    MaskComponent range;
    range.colorRange = ColorRangeMask{};
    MaskComponent luminance;
    luminance.luminanceRange = LuminanceRangeMask{};
    MaskComponent invalid = shape(MaskTool::radial, {a, b});
    // This hardness is out of range, which makes the component invalid although its points would
    // do for a radial shape.
    invalid.hardness = 7;
    LayerMask first = maskOf({linear, range, invalid});
    LayerMask second = maskOf({radial, luminance});
    second.isEnabled = false;

    // Five components leave two pins: the linear one from the first mask and the radial one from
    // the second, in mask order. The two ranges and the invalid component drop out.
    const auto controls = MaskCanvasControl::controls({first, second}, std::nullopt, std::nullopt, kViewW, kViewH, geometry());
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].componentID, linear.id);
    EXPECT_EQ(controls[0].kind, Kind::of(Case::pin));
    EXPECT_NEAR(controls[0].position.x, view({0.4, 0.3}).x, 1e-9) << "a linear pin sits at its midpoint";
    EXPECT_FALSE(controls[0].selected);
    EXPECT_TRUE(controls[0].enabled);
    EXPECT_FALSE(controls[0].subtracts);
    EXPECT_EQ(controls[1].componentID, radial.id);
    EXPECT_EQ(controls[1].maskID, second.id);
    EXPECT_TRUE(controls[1].subtracts);
    // The component itself is enabled. The pin reports it as off because the mask around it is,
    // but it is still listed so that it can be picked.
    EXPECT_FALSE(controls[1].enabled) << "its mask is off";

    // A selection that names the component in another mask matches nothing.
    const auto crossed = MaskCanvasControl::controls({first, second}, second.id, linear.id, kViewW, kViewH, geometry());
    EXPECT_FALSE(crossed[0].selected);
    EXPECT_EQ(MaskCanvasControl::Kind::vertex(3).text(), "vertex(3)");
    EXPECT_EQ(Kind::of(Case::radialTop).text(), "radialTop");
}

TEST(MaskCanvasControl, HitOrderPrefersTheNearerOutsideTheTieWindow) {
    auto control = [](Kind kind, bool selected) {
        MaskCanvasControl c;
        c.kind = kind;
        c.selected = selected;
        return c;
    };
    // The three ranks that matter in a tie: a selected vertex goes before a selected move handle,
    // and both go before an unselected pin.
    const MaskCanvasControl selectedVertex = control(Kind::vertex(0), true), selectedMove = control(Kind::of(Case::move), true),
                            otherPin = control(Kind::of(Case::pin), false);
    struct Row {
        const char* why;
        MaskCanvasControl a;
        double da;
        MaskCanvasControl b;
        double db;
        double zoom;
        // The expected answer to whether control a, at distance da, goes before control b, at
        // distance db.
        bool first;
    };
    // Distances 3.000 and 3.005 count as equal at zoom 1, so rank decides. At zoom 4 the same gap
    // is wider than the window and the nearer pin wins. Rows with the arguments swapped check that
    // the answer swaps too, and two equal pins give false, as an ordering must when it compares an
    // item with itself.
    const Row rows[] = {
        {"tie: the selected one wins", otherPin, 3.000, selectedMove, 3.005, 1, false},
        {"tie, reversed", selectedMove, 3.005, otherPin, 3.000, 1, true},
        {"tie between selected: a vertex over a move", selectedMove, 3.000, selectedVertex, 3.005, 1, false},
        {"tie between selected, reversed", selectedVertex, 3.005, selectedMove, 3.000, 1, true},
        {"zoom 4 narrows the window: the nearer wins", otherPin, 3.000, selectedMove, 3.005, 4, true},
        {"clearly nearer", selectedVertex, 5, otherPin, 2, 1, false},
        {"two pins of one kind: neither first", otherPin, 1, otherPin, 1, 1, false},
    };
    for (const Row& r : rows) EXPECT_EQ(MaskCanvasControl::hitOrder(r.a, r.da, r.b, r.db, r.zoom), r.first) << r.why;
    EXPECT_FALSE(MaskCanvasControl::hitOrder(otherPin, 3.000, selectedMove, 3.005)) << "the monitor's fixed window ties";
}

// A drag over the identity geometry (canvas unit = normalised), unless given another.
MaskCanvasDrag dragOf(const MaskComponent& c, Kind kind, NormalizedPoint origin = {0, 0}) {
    return MaskCanvasDrag{Uuid::random(), Uuid::random(), c, kind, origin, *MaskCanvasMapping::make(1, 1, Rect{0, 0, 1, 1}), false};
}

TEST(MaskCanvasDrag, EachHandleReshapesItsComponentWithinTheCoordinateBounds) {
    const MaskComponent radial = shape(MaskTool::radial, {{0.5, 0.5}, {0.7, 0.6}});
    // The corner lies to the left of and below the centre, so a drag has to preserve a negative
    // offset on both axes.
    const MaskComponent leftCorner = shape(MaskTool::rectangle, {{0.5, 0.5}, {0.3, 0.4}});
    const MaskComponent polygon = shape(MaskTool::polygon, {{0, 0}, {1, 0}, {0.5, 1}});
    struct Row {
        const char* why;
        MaskCanvasDrag drag;
        NormalizedPoint pointer;
        std::vector<NormalizedPoint> expected;
    };
    // A radius handle changes one axis and ignores the pointer's other one. It measures the
    // distance from the centre and keeps the corner on its side: for radialTop, 0.8 − 0.5 = 0.3,
    // and the corner below the centre goes to 0.5 − 0.3 = 0.2. Coordinates stay within −4…5. A
    // move limits the shared offset and not the single points, so the polygon dragged by (10, −10)
    // shifts by (4, −4) and keeps its form.
    const std::vector<Row> rows = {
        {"radialLeft right of the centre keeps the corner's side", dragOf(radial, Kind::of(Case::radialLeft)), {0.6, 0.9},
         {{0.5, 0.5}, {0.6, 0.6}}},
        {"radialRight onto the centre leaves a hair", dragOf(radial, Kind::of(Case::radialRight)), {0.5, 0.2},
         {{0.5, 0.5}, {0.50001, 0.6}}},
        {"radialTop on a corner below", dragOf(leftCorner, Kind::of(Case::radialTop)), {0.9, 0.8},
         {{0.5, 0.5}, {0.3, 0.2}}},
        {"radialBottom clamps to the bounds", dragOf(radial, Kind::of(Case::radialBottom)), {0.5, -20},
         {{0.5, 0.5}, {0.7, 5}}},
        {"linearStart", dragOf(shape(MaskTool::linear, {{0, 0}, {1, 1}}), Kind::of(Case::linearStart)), {0.2, 0.3},
         {{0.2, 0.3}, {1, 1}}},
        {"linearEnd clamped", dragOf(shape(MaskTool::linear, {{0, 0}, {1, 1}}), Kind::of(Case::linearEnd)), {9, -9},
         {{0, 0}, {5, -4}}},
        {"vertex", dragOf(polygon, Kind::vertex(2)), {0.5, 2}, {{0, 0}, {1, 0}, {0.5, 2}}},
        {"vertex beyond the points", dragOf(polygon, Kind::vertex(3)), {0.5, 2}, polygon.points},
        {"pin moves nothing", dragOf(radial, Kind::of(Case::pin)), {0.1, 0.1}, radial.points},
        {"move from the press", dragOf(polygon, Kind::of(Case::move), {0.5, 0.5}), {0.6, 0.3},
         {{0.1, -0.2}, {1.1, -0.2}, {0.6, 0.8}}},
        {"move stops the whole shape at the bounds", dragOf(polygon, Kind::of(Case::move), {0, 0}), {10, -10},
         {{4, -4}, {5, -4}, {4.5, -3}}},
        {"a pointer at infinity", dragOf(radial, Kind::of(Case::radialLeft)), {kInf, 0.5}, radial.points},
        {"a single point cannot be dragged", dragOf(shape(MaskTool::linear, {{0.2, 0.2}}), Kind::of(Case::linearEnd)),
         {0.9, 0.9}, {{0.2, 0.2}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Applying returns a new component computed from the one stored in the drag, so successive
        // pointer positions do not add up.
        const MaskComponent out = r.drag.applied(r.pointer.x, r.pointer.y);
        ASSERT_EQ(out.points.size(), r.expected.size());
        for (std::size_t i = 0; i < out.points.size(); ++i) {
            EXPECT_NEAR(out.points[i].x, r.expected[i].x, 1e-12) << i;
            EXPECT_NEAR(out.points[i].y, r.expected[i].y, 1e-12) << i;
        }
        // Editing the points must leave the identity and the other settings alone, or the result
        // could no longer replace the component it came from.
        EXPECT_EQ(out.id, r.drag.component.id);
        EXPECT_EQ(out.hardness, r.drag.component.hardness);
    }
}

TEST(MaskCanvasDrag, MapsThePointerThroughTheGeometryItStartedWith) {
    // The picture fills the right half of a 200 × 100 canvas: unit x 0.75 is its middle.
    const MaskComponent linear = shape(MaskTool::linear, {{0, 0}, {1, 1}});
    MaskCanvasDrag drag = dragOf(linear, Kind::of(Case::linearEnd));
    // Pointer x 0.75 of 200 pixels is 150, and (150 − 100) / 100 = 0.5 within the picture. The
    // height is the full canvas, so y stays 0.25.
    drag.geometry = *MaskCanvasMapping::make(200, 100, Rect{100, 0, 100, 100});
    const MaskComponent out = drag.applied(0.75, 0.25);
    EXPECT_NEAR(out.points[1].x, 0.5, 1e-12);
    EXPECT_NEAR(out.points[1].y, 0.25, 1e-12);
}

}  // namespace
}  // namespace kavri
