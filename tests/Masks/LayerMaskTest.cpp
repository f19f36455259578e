/*
 * Pins down how layer masks and their components behave: starting values, validity limits, display
 * names, JSON form and tracking bounds. The two validity tests are table driven: a row mutates a
 * default object, which is itself valid, so the outcome can be put down to that one change. The
 * JSON tests encode a filled object, decode it and compare, then damage copies of the encoded form
 * to see decoding throw. Validity and decoding are separate stages here: out-of-range numbers are
 * refused by isValid(), while missing required keys and unknown enum strings fail in json::decode.
 * The tests share no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Masks/LayerMask.hpp"

namespace kavri {
namespace {

// Comparisons with NaN are false, so a limit written as "below minimum or above maximum" would let
// it through. The rows using this value catch that mistake.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds n distinct points well inside the picture, so a row using them turns on their number
// alone. x climbs by 0.01, reaching 0.74 for n = 65, and y stays between 0.2 and 0.22 because the
// squares modulo 7 never exceed 4. A shorter list is a prefix of a longer one.
std::vector<NormalizedPoint> pointsCount(std::size_t n) {
    std::vector<NormalizedPoint> points;
    for (std::size_t i = 0; i < n; ++i) points.push_back({0.1 + 0.01 * double(i), 0.2 + 0.005 * double(i * i % 7)});
    return points;
}

TEST(LayerMask, NewValuesHoldTheDocumentedDefaults) {
    LayerMask mask;
    EXPECT_EQ(mask.name, "마스크");
    EXPECT_TRUE(mask.isEnabled);
    EXPECT_EQ(mask.effect, MaskEffect::adjustments);
    EXPECT_TRUE(mask.components.empty());
    EXPECT_FALSE(mask.inverted);
    EXPECT_EQ(mask.feather, 0);
    EXPECT_EQ(mask.density, 1);
    EXPECT_EQ(mask.adjustments, (MaskAdjustments{0, 1, 1, 0, 0, 1, 0, 0, std::nullopt, std::nullopt}));
    EXPECT_TRUE(mask.isValid());
    // Two separately constructed masks must get different ids, so the default id is generated per
    // object rather than being a constant.
    EXPECT_NE(LayerMask{}.id, LayerMask{}.id);

    MaskComponent c;
    EXPECT_EQ(c.tool, MaskTool::brush);
    EXPECT_EQ(c.operation, MaskOperation::add);
    EXPECT_TRUE(c.points.empty());
    EXPECT_EQ(c.radius, 0.05);
    EXPECT_EQ(c.hardness, 0.6);
    EXPECT_EQ(c.opacity, 1);
    // The optionals are tested for presence, not for their value: an isEnabled holding false would
    // still fail this line. Absence is the default, and the encoder relies on it to leave the keys
    // out.
    EXPECT_FALSE(c.inverted || c.isEnabled || c.flow || c.animation || c.raster || c.automaticVideo || c.label ||
                 c.colorRange || c.luminanceRange);
    EXPECT_TRUE(c.isValid());
}

TEST(MaskComponent, ValidityRules) {
    // One row: change edits a fresh default component, valid is the expected verdict, and why
    // labels a failure.
    struct Case {
        std::function<void(MaskComponent&)> change;
        bool valid;
        const char* why;
    };
    // Limits are probed on both sides where that matters: 3 and 64 polygon points pass while 2 and
    // 65 fail, and coordinate 5 passes while 5.0001 fails. Lambdas that edit a nested range first
    // assign the optional, and the comma operator guarantees that happens before the arrow
    // dereferences it.
    const Case cases[] = {
        {[](auto& c) { c.radius = 2; }, true, "radius 2"},
        {[](auto& c) { c.radius = 0; }, false, "radius 0"},
        {[](auto& c) { c.hardness = 0; }, true, "hardness 0"},
        {[](auto& c) { c.hardness = 1; }, true, "hardness 1"},
        {[](auto& c) { c.opacity = kNaN; }, false, "NaN opacity"},
        {[](auto& c) { c.flow = 1.2; }, false, "flow above 1"},
        {[](auto& c) { c.tool = MaskTool::polygon, c.points = pointsCount(2); }, false, "polygon with 2 points"},
        {[](auto& c) { c.tool = MaskTool::polygon, c.points = pointsCount(3); }, true, "polygon with 3 points"},
        {[](auto& c) { c.tool = MaskTool::polygon, c.points = pointsCount(64); }, true, "polygon with 64 points"},
        {[](auto& c) { c.tool = MaskTool::polygon, c.points = pointsCount(65); }, false, "polygon with 65 points"},
        {[](auto& c) { c.points = {{-4, 5}}; }, true, "corner of the editable area"},
        {[](auto& c) { c.points = {{5.0001, 0}}; }, false, "beyond 5"},
        {[](auto& c) { c.points = {{0, kNaN}}; }, false, "NaN point"},
        {[](auto& c) { c.colorRange = ColorRangeMask{}, c.luminanceRange = LuminanceRangeMask{}; }, false, "two ranges"},
        {[](auto& c) { c.colorRange = ColorRangeMask{}; }, true, "colour range"},
        {[](auto& c) { c.luminanceRange = LuminanceRangeMask{0.6, 0.4, 0.1}; }, false, "inverted luminance range"},
        {[](auto& c) { c.colorRange = ColorRangeMask{}, c.colorRange->hueWidth = 181; }, false, "hue width 181"},
        {[](auto& c) { c.colorRange = ColorRangeMask{}, c.colorRange->hueWidth = -1; }, false, "hue width -1"},
        {[](auto& c) { c.colorRange = ColorRangeMask{}, c.colorRange->sample = RGBColor{1.1, 0, 0}; },
         false, "sample beyond 1"},
        {[](auto& c) { c.automaticVideo = VideoAutomaticMask{}; }, true, "automatic video"},
        {[](auto& c) { c.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::people, 2}; },
         false, "automatic video revision 2"},
        {[](auto& c) { c.automaticVideo = VideoAutomaticMask{}, c.points = {{0.5, 0.5}}; }, false,
         "automatic video with a point"},
        {[](auto& c) { c.animation = MaskAnimation{}; }, true, "empty animation"},
        {[](auto& c) {
             c.points = pointsCount(2);
             // The single keyframe holds three points against the component's two. The first two
             // are identical in both lists, so the count is the mismatch.
             c.animation = MaskAnimation{{{0, pointsCount(3)}}, {}, std::nullopt};
         },
         false, "keyframe point count differs from the component"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        // Constructed inside the loop so that no row inherits an earlier row's change.
        MaskComponent c;
        k.change(c);
        EXPECT_EQ(c.isValid(), k.valid);
    }
}

TEST(LayerMask, ValidityRules) {
    struct Case {
        std::function<void(LayerMask&)> change;
        bool valid;
        const char* why;
    };
    // Feather includes its upper limit of 0.5, and minus zero passes because it compares equal to
    // zero. Plain adjustments such as warmth have no range, though NaN is still refused, while the
    // nested detail and colour settings enforce limits of their own.
    const Case cases[] = {
        {[](auto& m) { m.feather = 0.5; }, true, "feather 0.5"},
        {[](auto& m) { m.feather = 0.5000001; }, false, "feather above 0.5"},
        {[](auto& m) { m.feather = -0.0; }, true, "feather minus zero"},
        {[](auto& m) { m.density = -0.0; }, true, "density minus zero"},
        {[](auto& m) { m.density = -0.01; }, false, "negative density"},
        {[](auto& m) { m.adjustments.exposure = kNaN; }, false, "NaN exposure"},
        {[](auto& m) { m.adjustments.warmth = 1e9; }, true, "no range on plain adjustments"},
        {[](auto& m) { m.adjustments.localDetail = LocalDetailSettings{0, 1.5, 0}; }, false, "clarity 1.5"},
        {[](auto& m) { m.adjustments.advancedColor = AdvancedColorSettings{}; }, true, "advanced colour"},
        {[](auto& m) {
             AdvancedColorSettings colour;
             colour.pointColors.push_back(PointColorAdjustment{});
             // An out-of-range hue two levels down must make the whole mask invalid, which shows
             // that validity is passed up from nested settings.
             colour.pointColors.back().hue = 500;
             m.adjustments.advancedColor = colour;
         },
         false, "invalid advanced colour"},
        {[](auto& m) { m.components = {MaskComponent{}, MaskComponent{}}; }, true, "two components"},
        {[](auto& m) {
             MaskComponent c;
             // Copying c copies its id, giving two equal ids. The row before builds two separate
             // components, which get different ids and pass.
             m.components = {c, c};
         },
         false, "duplicate component ids"},
        {[](auto& m) {
             MaskComponent c;
             // Just past the accepted range: the component table allows radius 2. The mask must
             // reject it through its component.
             c.radius = 3;
             m.components = {c};
         },
         false, "an invalid component"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        LayerMask m;
        k.change(m);
        EXPECT_EQ(m.isValid(), k.valid);
    }
}

// Sources are added from lowest to highest priority without clearing earlier ones, so each new
// name proves precedence: tool, luminance range, colour range, automatic video, then label.
TEST(MaskComponent, DisplayNameTakesTheFirstMatch) {
    MaskComponent c;
    c.tool = MaskTool::rectangle;
    EXPECT_EQ(c.displayName(), "사각형");
    c.luminanceRange = LuminanceRangeMask{};
    EXPECT_EQ(c.displayName(), "밝기 범위");
    c.colorRange = ColorRangeMask{};
    EXPECT_EQ(c.displayName(), "색상 범위");
    c.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::foreground, 1};
    EXPECT_EQ(c.displayName(), "피사체 자동");
    c.label = Text("");
    EXPECT_EQ(c.displayName(), "");
    MaskComponent people;
    // A default automatic mask selects people, hence a different name from the foreground case
    // above.
    people.automaticVideo = VideoAutomaticMask{};
    EXPECT_EQ(people.displayName(), "인물 자동");
    // No label, range or automatic mask is set on these components, so the name falls through to
    // the tool. Rectangle was covered at the start.
    for (auto [tool, name] : {std::pair{MaskTool::brush, "브러시"}, std::pair{MaskTool::linear, "선형"},
                              std::pair{MaskTool::radial, "방사형"}, std::pair{MaskTool::polygon, "다각형"}}) {
        MaskComponent t;
        t.tool = tool;
        EXPECT_EQ(t.displayName(), name);
    }
}

TEST(MaskComponent, OptionalKeysAreWrittenOnlyWhenPresentAndAbsentDiffersFromDefault) {
    MaskComponent c;
    c.points = {{0.1, 0.2}, {0.3, 0.4}};
    Json j = json::encode(c);
    for (const char* key : {"inverted", "isEnabled", "flow", "animation", "raster", "automaticVideo", "label",
                            "colorRange", "luminanceRange"})
        EXPECT_FALSE(j.contains(key)) << key;
    EXPECT_EQ(json::decode<MaskComponent>(j), c);

    MaskComponent enabled = c;
    // An explicit true is not equal to an absent value, so code must not normalise one into the
    // other when comparing or saving.
    enabled.isEnabled = true;
    EXPECT_NE(enabled, c);
    MaskComponent full = c;
    // Present but false values must survive the round trip. An encoder that skipped falsy values
    // would bring them back as absent and break the equality below.
    full.inverted = false;
    full.isEnabled = false;
    full.flow = 0.5;
    full.label = Text("하늘");
    full.colorRange = ColorRangeMask{};
    full.animation = MaskAnimation{{{1, c.points}}, {}, NormalizedPoint{0.5, 0.5}};
    EXPECT_EQ(json::decode<MaskComponent>(json::encode(full)), full);

    for (const char* key : {"id", "tool", "operation", "points", "radius", "hardness", "opacity"}) {
        // Copied afresh from j on each pass, so exactly one key is missing when decoding is
        // expected to throw.
        Json damaged = j;
        damaged.erase(key);
        EXPECT_THROW(json::decode<MaskComponent>(damaged), JsonDecodingError) << key;
    }
    Json unknownTool = j;
    unknownTool["tool"] = "lasso";
    EXPECT_THROW(json::decode<MaskComponent>(unknownTool), JsonDecodingError);
}

TEST(LayerMask, RoundTripsWithEveryKeyRequired) {
    LayerMask m;
    m.name = Text("얼굴");
    m.effect = MaskEffect::visibility;
    m.inverted = true;
    m.feather = 0.1;
    m.adjustments.localDetail = LocalDetailSettings{0.1, 0.2, 0.3};
    m.adjustments.advancedColor = AdvancedColorSettings{};
    m.adjustments.advancedColor->curvesEnabled = false;
    MaskComponent range;
    range.luminanceRange = LuminanceRangeMask{};
    m.components = {range, MaskComponent{}};
    Json j = json::encode(m);
    // Matches the nine keys in the loop below. Adding a key to the encoding breaks this count, a
    // reminder to extend that list too.
    EXPECT_EQ(j.size(), 9u);
    EXPECT_EQ(j["effect"], "visibility");
    EXPECT_EQ(json::decode<LayerMask>(j), m);
    for (const char* key : {"id", "name", "isEnabled", "effect", "components", "inverted", "feather", "density",
                            "adjustments"}) {
        Json damaged = j;
        damaged.erase(key);
        EXPECT_THROW(json::decode<LayerMask>(damaged), JsonDecodingError) << key;
    }
    Json noDetail = j;
    // The two optional settings are made absent in different ways, one by a missing key and one by
    // null, and both must decode to an empty optional.
    noDetail["adjustments"].erase("localDetail");
    noDetail["adjustments"]["advancedColor"] = nullptr;
    const LayerMask plain = json::decode<LayerMask>(noDetail);
    EXPECT_FALSE(plain.adjustments.localDetail);
    EXPECT_FALSE(plain.adjustments.advancedColor);
    Json noSharpness = j;
    // Unlike those optionals, a plain adjustment is required, so a missing one throws instead of
    // falling back to its default.
    noSharpness["adjustments"].erase("sharpness");
    EXPECT_THROW(json::decode<LayerMask>(noSharpness), JsonDecodingError);
}

TEST(MaskSelectionRecords, CodeTheirKeys) {
    VideoAutomaticMask automatic{VideoAutomaticMaskSelection::foreground, 1};
    EXPECT_EQ(json::encode(automatic), Json::parse(R"({"revision":1,"selection":"foreground"})"));
    EXPECT_EQ(json::decode<VideoAutomaticMask>(json::encode(automatic)), automatic);
    EXPECT_THROW(json::decode<VideoAutomaticMask>(Json::parse(R"({"selection":"people"})")), JsonDecodingError);
    // 4294967297 is 2^32 + 1. Narrowed to 32 bits it would become 1, an accepted revision, so the
    // field must keep the full value for isValid() to refuse it.
    EXPECT_EQ(json::decode<VideoAutomaticMask>(Json::parse(R"({"selection":"people","revision":4294967297})")).revision,
              4294967297)
        << "read whole, so validation refuses it rather than decoding";
    EXPECT_THROW(json::decode<VideoAutomaticMask>(Json::parse(R"({"selection":"pets","revision":1})")),
                 JsonDecodingError);
    // The two values differ in selection alone, so the hash has to take it into account.
    EXPECT_NE(std::hash<VideoAutomaticMask>{}(automatic),
              std::hash<VideoAutomaticMask>{}(VideoAutomaticMask{VideoAutomaticMaskSelection::people, 1}));

    ColorRangeMask unsampled;
    EXPECT_FALSE(json::encode(unsampled).contains("sample"));
    EXPECT_EQ(json::decode<ColorRangeMask>(json::encode(unsampled)), unsampled);
    ColorRangeMask sampled;
    sampled.sample = RGBColor{0.2, 0.4, 0.6};
    EXPECT_EQ(json::decode<ColorRangeMask>(json::encode(sampled)), sampled);
    EXPECT_NE(sampled, unsampled);

    LuminanceRangeMask luminance{0.1, 0.9, 0.2};
    EXPECT_EQ(json::decode<LuminanceRangeMask>(json::encode(luminance)), luminance);
    // The extra parentheses keep the preprocessor from splitting the braced initialiser at its
    // commas.
    EXPECT_FALSE((LuminanceRangeMask{0.1, kNaN, 0.2}).isValid());
}

TEST(MaskComponent, TrackingBoundsFollowTheShapeAndClipToThePicture) {
    auto component = [](MaskTool tool, std::vector<NormalizedPoint> points) {
        MaskComponent c;
        c.tool = tool;
        c.points = std::move(points);
        return c;
    };
    // For a radial shape the first point is the centre and the second sets the half extents: |0.6
    // - 0.5| = 0.1 and |0.7 - 0.5| = 0.2, giving x from 0.4 to 0.6 and y from 0.3 to 0.7.
    // Subtraction rounds, hence the tolerance.
    auto radial = component(MaskTool::radial, {{0.5, 0.5}, {0.6, 0.7}}).trackingBounds();
    // ASSERT rather than EXPECT, because the following lines dereference the optional and must not
    // run when it is empty.
    ASSERT_TRUE(radial);
    EXPECT_NEAR(radial->x, 0.4, 1e-12);
    EXPECT_NEAR(radial->y, 0.3, 1e-12);
    EXPECT_NEAR(radial->width, 0.2, 1e-12);
    EXPECT_NEAR(radial->height, 0.4, 1e-12);

    auto brush = component(MaskTool::brush, {{-0.2, 0.1}, {0.3, 0.5}, {0.1, 0.2}}).trackingBounds();
    ASSERT_TRUE(brush);
    // The points span x from -0.2 to 0.3, clipped on the left to 0, and y from 0.1 to 0.5. The
    // default brush radius of 0.05 does not widen the box.
    EXPECT_EQ(*brush, (Rect{0, 0.1, 0.3, 0.4}));

    EXPECT_FALSE(component(MaskTool::brush, {{1.1, 0.1}, {1.5, 0.5}}).trackingBounds()) << "wholly off the picture";
    // Clipping at x = 1 leaves 1 - 0.986 = 0.014. The height is still 0.8, so too little width
    // alone is enough to give no bounds.
    EXPECT_FALSE(component(MaskTool::polygon, {{0.986, 0.1}, {1.3, 0.5}, {1.2, 0.9}}).trackingBounds())
        << "0.014 wide once clipped";
    EXPECT_FALSE(component(MaskTool::rectangle, {{0.5, 0.5}}).trackingBounds()) << "one point";
    // Two points spanning 0.2 each way, so the empty result comes from the colour range and not
    // from too few points or too small a box.
    MaskComponent range = component(MaskTool::rectangle, {{0.5, 0.5}, {0.7, 0.7}});
    range.colorRange = ColorRangeMask{};
    EXPECT_FALSE(range.trackingBounds());
}

}  // namespace
}  // namespace kavri
