/*
 * Tests the stored form of retouch strokes and the settings around them. A selection is a tool
 * plus normalised points; isValid() judges its geometry, layerMask() turns a valid one into a
 * mask, and decoding refuses an invalid one. Strokes may omit their optional keys but not the
 * required ones, and detail settings are brought into range by sanitized().
 */
#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include "Retouch/RetouchStroke.hpp"

namespace kavri {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

RetouchSelectionCoverage coverage(PhotoSelectionTool shape, std::vector<NormalizedPoint> points, bool inverted = false) {
    return {shape, std::move(points), inverted};
}

// The corners stay within 0.1…0.9 on both axes, so only their number can make the polygon invalid.
std::vector<NormalizedPoint> regularPolygon(int n) {
    std::vector<NormalizedPoint> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        points.push_back({0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a)});
    }
    return points;
}

TEST(RetouchBrushMode, ClassifiesSourceAreaAndFrequencyModes) {
    EXPECT_TRUE(usesSourceArea(RetouchBrushMode::heal));
    EXPECT_TRUE(usesSourceArea(RetouchBrushMode::frequencyTexture));
    EXPECT_FALSE(usesSourceArea(RetouchBrushMode::dodge));
    EXPECT_FALSE(usesSourceArea(RetouchBrushMode::frequencyTone));
    // frequencyTone belongs to frequency separation yet uses no source area, so one answer cannot
    // be derived from the other.
    EXPECT_TRUE(isFrequencySeparation(RetouchBrushMode::frequencyTone));
    EXPECT_FALSE(isFrequencySeparation(RetouchBrushMode::clone));
    EXPECT_EQ(fromString<RetouchBrushMode>("frequencyTexture"), RetouchBrushMode::frequencyTexture);
    // Names match by exact case; an unknown one gives an empty optional, not an exception.
    EXPECT_EQ(fromString<RetouchBrushMode>("Heal"), std::nullopt);
}

TEST(RetouchSelectionCoverage, ValidityOfShapes) {
    using T = PhotoSelectionTool;
    struct Case {
        RetouchSelectionCoverage coverage;
        bool valid;
        const char* why;
    };
    // A rectangle is stored as its centre and one corner, so it extends as far on the opposite
    // side: centre 0.8 and corner 0.5 give a half width of 0.3 and reach 1.1, although both points
    // lie inside the picture. A polygon needs some area and may have at most 64 corners.
    const Case cases[] = {
        {coverage(T::rectangle, {{0.5, 0.5}, {0.9, 0.9}}), true, "spans 0.1 to 0.9"},
        {coverage(T::rectangle, {{0.8, 0.5}, {0.5, 0.6}}), false, "would reach x = 1.1"},
        {coverage(T::rectangle, {{0.4, 0.5}, {0.6, 0.5}}), false, "no height"},
        {coverage(T::rectangle, {{0.4, 0.5}, {0.6, 0.6}, {0.5, 0.5}}), false, "three points"},
        {coverage(T::ellipse, {{0.5, 0.5}}), false, "one point"},
        {coverage(T::ellipse, {{0.5, 0.5}, {0.7, 0.6}}), true, "ellipse"},
        {coverage(T::ellipse, {{0.5, 0.5}, {1.0000001, 0.6}}), false, "point beyond 1"},
        {coverage(T::polygon, {{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.9}}), false, "collinear polygon"},
        {coverage(T::polygon, {{0.1, 0.1}, {0.9, 0.1}, {0.5, 0.9}}), true, "triangle"},
        {coverage(T::polygon, regularPolygon(64)), true, "64 corners"},
        {coverage(T::polygon, regularPolygon(65)), false, "65 corners"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.coverage.isValid(), c.valid);
    }
}

TEST(RetouchSelectionCoverage, BecomesAOneComponentVisibilityMask) {
    const auto inverted = coverage(PhotoSelectionTool::ellipse, {{0.5, 0.5}, {0.7, 0.6}}, true);
    auto mask = inverted.layerMask();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->name, "선택 영역");
    EXPECT_EQ(mask->effect, MaskEffect::visibility);
    // The inversion is carried by the mask and not by its component, checked below; setting both
    // would cancel out.
    EXPECT_TRUE(mask->inverted);
    EXPECT_TRUE(mask->isEnabled);
    EXPECT_EQ(mask->adjustments, MaskAdjustments{});
    ASSERT_EQ(mask->components.size(), 1u);
    const MaskComponent& c = mask->components[0];
    EXPECT_EQ(c.tool, MaskTool::radial);
    EXPECT_EQ(c.hardness, 1);
    EXPECT_EQ(c.points, inverted.points);
    EXPECT_FALSE(c.inverted);
    EXPECT_TRUE(mask->isValid());
    // An incomplete selection yields no mask at all instead of an empty one.
    EXPECT_FALSE(coverage(PhotoSelectionTool::rectangle, {{0.5, 0.5}}).layerMask());
}

TEST(RetouchSelectionCoverage, DecodingStopsAtTheSixtyFifthPointAndRefusesInvalidShapes) {
    Json j = json::encode(coverage(PhotoSelectionTool::polygon, regularPolygon(64)));
    EXPECT_EQ(json::decode<RetouchSelectionCoverage>(j).points.size(), 64u);

    // The 65th entry has the wrong type on purpose: the expected message shows that the count is
    // checked before that entry is decoded.
    j["points"].push_back("not even a point");
    try {
        json::decode<RetouchSelectionCoverage>(j);
        // Reached only when decoding did not throw; without it the test would pass with nothing
        // checked.
        FAIL() << "65 points decoded";
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.path(), "points");
        EXPECT_EQ(e.detail(), "Too many selection points");
    }

    // Encoding does not check the shape, so an invalid selection can be written but not read back.
    Json flat = json::encode(coverage(PhotoSelectionTool::rectangle, {{0.4, 0.5}, {0.6, 0.5}}));
    try {
        json::decode<RetouchSelectionCoverage>(flat);
        FAIL() << "invalid coverage decoded";
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.path(), "points");
        EXPECT_EQ(e.detail(), "Invalid retouch selection");
    }
    flat.erase("inverted");
    EXPECT_THROW(json::decode<RetouchSelectionCoverage>(flat), JsonDecodingError);
}

TEST(RetouchStroke, OmitsAbsentOptionalKeysAndRequiresTheRest) {
    RetouchStroke bare;
    bare.center = {0.2, 0.3};
    bare.radius = 0.1;
    bare.strength = 0.8;
    bare.mode = RetouchBrushMode::dodge;
    Json j = json::encode(bare);
    for (const char* key : {"source", "autoSource", "hardness", "separationRadius", "selection"})
        EXPECT_FALSE(j.contains(key)) << key;
    EXPECT_EQ(json::decode<RetouchStroke>(j), bare);

    RetouchStroke full = bare;
    full.source = NormalizedPoint{0.6, 0.7};
    // An explicit false differs from an absent value and has to survive the round trip.
    full.autoSource = false;
    full.hardness = 0.52;
    full.separationRadius = 0.02;
    full.selection = coverage(PhotoSelectionTool::rectangle, {{0.5, 0.5}, {0.6, 0.6}});
    EXPECT_EQ(json::decode<RetouchStroke>(json::encode(full)), full);
    EXPECT_NE(full, bare);

    for (const char* key : {"center", "radius", "strength", "mode"}) {
        // Erasing from a fresh copy ties the failure to this one key.
        Json damaged = j;
        damaged.erase(key);
        EXPECT_THROW(json::decode<RetouchStroke>(damaged), JsonDecodingError) << key;
    }
    j["mode"] = "Heal";
    EXPECT_THROW(json::decode<RetouchStroke>(j), JsonDecodingError);
}

TEST(DetailRetouchSettings, SanitisesIntoRangesAndDetectsAdjustments) {
    DetailRetouchSettings wild{kInf, 3, -3, 7, -1, 4};
    const DetailRetouchSettings s = wild.sanitized();
    // Infinity falls back to 0 instead of a limit, while finite values stop at the nearest end of
    // their own range: 3 becomes 1, −3 becomes −2, 7 becomes 2, −1 becomes 0 and 4 becomes π.
    EXPECT_EQ(s, (DetailRetouchSettings{0, 1, -2, 2, 0, std::numbers::pi}));

    DetailRetouchSettings saturation;
    saturation.irisSaturation = 1.5;
    EXPECT_TRUE(saturation.hasAdjustments());
    // A value beyond the limit still counts as an adjustment, whereas the infinite redness below
    // counts as none.
    saturation.irisSaturation = 7;
    EXPECT_TRUE(saturation.hasAdjustments());
    DetailRetouchSettings onlyInfinite;
    onlyInfinite.eyeRedness = kInf;
    EXPECT_FALSE(onlyInfinite.hasAdjustments());
    EXPECT_FALSE(DetailRetouchSettings{}.hasAdjustments());

    Json j = json::encode(DetailRetouchSettings{0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
    EXPECT_EQ(j.size(), 6u);
    EXPECT_EQ(json::decode<DetailRetouchSettings>(j), (DetailRetouchSettings{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
    // Unlike the optional stroke keys, a missing irisHue is an error and gets no default.
    j.erase("irisHue");
    EXPECT_THROW(json::decode<DetailRetouchSettings>(j), JsonDecodingError);
}

}  // namespace
}  // namespace kavri
