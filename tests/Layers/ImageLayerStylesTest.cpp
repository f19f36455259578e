/*
 * Checks the record that holds a layer's effects: its default values, its JSON form, its limits
 * and what counts as neutral. Nearly every test begins with a default record, which is both valid
 * and neutral, changes one or a few fields and looks at the outcome. The tables pair a lambda that
 * makes the change with a text that names the case when it fails. Validity and neutrality are
 * separate questions, and a record can be neutral without being valid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Layers/ImageLayerStyles.hpp"

namespace kavri {
namespace {

// NaN compares false with every bound, so a limit written as "below the minimum or above the
// maximum" would let it pass. The cases that use it catch that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

ImageLayerStyles roundTrip(const ImageLayerStyles& styles) {
    return json::decode<ImageLayerStyles>(json::encode(styles));
}

TEST(ImageLayerStyles, DefaultRecordIsValidNeutralAndHoldsTheDocumentedDefaults) {
    ImageLayerStyles s;
    EXPECT_TRUE(s.isValid());
    EXPECT_TRUE(s.isNeutral());
    EXPECT_EQ(s, ImageLayerStyles{});
    EXPECT_EQ(s.stroke.position, LayerStrokePosition::outside);
    // The two shadows start with equal values, and so do the two glows. A new default for one has
    // to be given to the other as well.
    EXPECT_EQ(s.innerShadow, s.dropShadow);
    EXPECT_EQ(s.innerGlow, s.outerGlow);
    EXPECT_EQ(s.colorOverlay.color, (RGBColor{0.25, 0.5, 1.0}));
    ASSERT_EQ(s.gradientOverlay.stops.size(), 2u);
    // The default stops carry fixed ids instead of random ones, so two default records built
    // separately hold the same data.
    EXPECT_EQ(s.gradientOverlay.stops[0].id.toString(), "A05B8E3F-445A-4BCC-AB44-010000000001");
    EXPECT_EQ(s.gradientOverlay.stops[1].id.toString(), "A05B8E3F-445A-4BCC-AB44-010000000002");
    EXPECT_EQ(s.gradientOverlay.stops[1].color, (RGBColor{1, 1, 1}));
}

TEST(ImageLayerStyles, EncodesEveryFieldAndDecodesBackEqual) {
    ImageLayerStyles s;
    s.fillOpacity = 0.4;
    s.stroke.isEnabled = true;
    s.stroke.position = LayerStrokePosition::center;
    s.dropShadow.x = -12.5;
    // Joins the two default stops, which gives the 3 counted below.
    s.gradientOverlay.stops.push_back({Uuid::random(), 0.5, {0.1, 0.2, 0.3}});
    s.destinationLuminance = {0.1, 0.2, 0.8, 0.9};
    Json j = json::encode(s);
    // The key counts catch a field left out of both encoding and decoding. A round trip alone
    // would miss it whenever the field holds its default.
    EXPECT_EQ(j.size(), 11u);
    EXPECT_EQ(j["stroke"]["position"], "center");
    EXPECT_EQ(j["stroke"].size(), 5u);
    EXPECT_EQ(j["dropShadow"].size(), 7u);
    EXPECT_EQ(j["gradientOverlay"]["stops"].size(), 3u);
    EXPECT_EQ(roundTrip(s), s);
}

TEST(ImageLayerStyles, DecodingIsStrictInsideEveryStyleRecord) {
    const Json full = json::encode(ImageLayerStyles{});
    struct Case {
        std::function<void(Json&)> damage;
        const char* why;
    };
    const Case cases[] = {
        {[](Json& j) { j.erase("destinationLuminance"); }, "missing top-level key"},
        {[](Json& j) { j["stroke"].erase("width"); }, "missing nested key"},
        {[](Json& j) { j["stroke"]["position"] = "Outside"; }, "unknown stroke position"},
        {[](Json& j) { j["fillOpacity"] = "1"; }, "number written as text"},
        {[](Json& j) { j["gradientOverlay"]["stops"][0].erase("id"); }, "stop without id"},
        {[](Json& j) { j["outerGlow"]["color"] = nullptr; }, "null colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case damages its own copy, so no damage carries over to the next.
        Json j = full;
        c.damage(j);
        EXPECT_THROW(json::decode<ImageLayerStyles>(j), JsonDecodingError);
    }
    // Strictness covers missing keys and wrong values only. An unknown key is ignored and the rest
    // of the record still loads.
    Json extra = full;
    extra["futureKey"] = 3;
    EXPECT_EQ(json::decode<ImageLayerStyles>(extra), ImageLayerStyles{});
}

TEST(ImageLayerStyles, EncodingRefusesANonFiniteValue) {
    ImageLayerStyles s;
    // JSON has no number for infinity, so encoding throws here and writes no text.
    s.outerGlow.blur = kInf;
    EXPECT_THROW(json::encode(s), JsonEncodingError);
}

TEST(ImageLayerStyles, ValidityFollowsTheLimitsOfEachEffect) {
    struct Case {
        std::function<void(ImageLayerStyles&)> change;
        bool valid;
        const char* why;
    };
    // Several cases sit on both sides of a limit: width 250 passes and 250.0001 fails. Effects
    // that are switched off are checked too, which is why a red of 1.5 fails although the overlay
    // was not enabled. Minus zero passes because it compares equal to 0.
    const Case cases[] = {
        {[](auto& s) { s.stroke.width = 250; }, true, "stroke width 250"},
        {[](auto& s) { s.stroke.width = 250.0001; }, false, "stroke width above 250"},
        {[](auto& s) { s.dropShadow.x = -500; }, true, "shadow offset -500"},
        {[](auto& s) { s.dropShadow.x = -500.5; }, false, "shadow offset beyond -500"},
        {[](auto& s) { s.innerShadow.blur = 0; }, true, "blur 0"},
        {[](auto& s) { s.innerShadow.spread = -0.1; }, false, "negative spread"},
        {[](auto& s) { s.outerGlow.opacity = kNaN; }, false, "NaN opacity"},
        {[](auto& s) { s.innerGlow.spread = 250; }, true, "glow spread 250"},
        {[](auto& s) { s.colorOverlay.color.red = 1.5; }, false, "disabled overlay with red 1.5"},
        {[](auto& s) { s.colorOverlay.color.green = -0.0; }, true, "minus zero counts as 0"},
        {[](auto& s) { s.gradientOverlay.angle = 180; }, true, "angle 180"},
        {[](auto& s) { s.gradientOverlay.angle = -180; }, true, "angle -180"},
        {[](auto& s) { s.gradientOverlay.angle = 180.5; }, false, "angle 180.5"},
        {[](auto& s) { s.fillOpacity = 1.01; }, false, "fill opacity above 1"},
        {[](auto& s) { s.sourceLuminance = {0, 0.2, 0.1, 1}; }, false, "feathers out of order"},
        {[](auto& s) { s.sourceLuminance = {0.4, 0.4, 0.4, 0.4}; }, true, "a single level"},
        {[](auto& s) { s.destinationLuminance.white = kInf; }, false, "infinite white"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ImageLayerStyles s;
        c.change(s);
        EXPECT_EQ(s.isValid(), c.valid);
    }
}

TEST(ImageLayerStyles, GradientStopsNeedTwoToEightDistinctWellSpacedStops) {
    // Clears the default stops first, as they would add to the count. Each stop gets a random id,
    // so ids clash only where a test makes them.
    auto gradient = [](std::vector<double> locations) {
        LayerGradientOverlayStyle g;
        g.stops.clear();
        for (double l : locations) g.stops.push_back({Uuid::random(), l, {0, 0, 0}});
        return g;
    };
    EXPECT_FALSE(gradient({0.5}).isValid());
    EXPECT_TRUE(gradient({0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875}).isValid());
    // The gaps of 0.1 are wide enough, so the count of nine alone makes this fail.
    EXPECT_FALSE(gradient({0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}).isValid());
    // A gap of 0.0009 is too small, while the gap of 0.001 in the next case passes. That case sits
    // on the limit, so rounding in the subtraction matters.
    EXPECT_FALSE(gradient({0.3, 0.3009}).isValid());
    EXPECT_TRUE(gradient({0.3, 0.301}).isValid());
    EXPECT_TRUE(gradient({1.0, 0.0}).isValid()) << "only the sorted gaps count";
    EXPECT_FALSE(gradient({0, 1.2}).isValid());

    // Both locations are fine, which leaves the shared id as the only reason to fail.
    LayerGradientOverlayStyle twins = gradient({0.2, 0.8});
    twins.stops[1].id = twins.stops[0].id;
    EXPECT_FALSE(twins.isValid());
}

TEST(ImageLayerStyles, NeutralityIgnoresEverythingWhenSwitchedOffAndNothingOtherwise) {
    // The main switch is off, so the enabled stroke, the lower fill opacity and the red of 7 have
    // no effect on neutrality. Validity still looks at the red and refuses it.
    ImageLayerStyles off;
    off.isEnabled = false;
    off.stroke.isEnabled = true;
    off.fillOpacity = 0.2;
    off.colorOverlay.color.red = 7;
    EXPECT_TRUE(off.isNeutral());
    EXPECT_FALSE(off.isValid());

    ImageLayerStyles s;
    s.fillOpacity = 0.999;
    EXPECT_FALSE(s.isNeutral());
    s = {};
    s.innerGlow.isEnabled = true;
    EXPECT_FALSE(s.isNeutral());
    s = {};
    s.sourceLuminance.white = 0.9;
    EXPECT_FALSE(s.isNeutral());
    s = {};
    s.stroke.width = 100;  // a changed value of a switched-off effect changes nothing
    EXPECT_TRUE(s.isNeutral());
}

TEST(ImageLayerStyles, NaNNeverCompareEqual) {
    ImageLayerStyles a;
    a.dropShadow.blur = kNaN;
    // Comparing the record with itself shows that equality goes by the values and takes no
    // shortcut for the same object.
    EXPECT_NE(a, a);
}

}  // namespace
}  // namespace kavri
