/*
 * Covers the CaptionTypography record: its defaults, the bounds validate enforces, the weight
 * table and the JSON form. The bounds cases start from a default record, change one or a few
 * members and ask passes() whether validate throws. The coding test encodes one record to JSON,
 * then damages copies of it and expects decoding to fail.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "Captions/CaptionTypography.hpp"

namespace kavri {
namespace {

// A NaN compares false with every number, so a bound written as "below low or above high" would
// let it through; the NaN colour case catches that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns validate's throw into a bool. A refusal must carry the one shared message whichever member
// is wrong, and an exception of another type is not caught here, so it fails the test.
bool passes(const CaptionTypography& t) {
    try {
        t.validate();
        return true;
    } catch (const StudioError& e) {
        EXPECT_STREQ(e.what(), kCaptionTypographyMessage);
        return false;
    }
}

TEST(CaptionTypography, DefaultsMatchTheNewRecordAndPass) {
    // Three of these numbers also appear in the field tests, where a style without typography
    // shows 1.35, 2.5 and 62; change them together.
    const CaptionTypography t;
    EXPECT_EQ(t.fontFamily, "");
    EXPECT_EQ(t.weight, CaptionTypographyWeight::regular);
    EXPECT_EQ(t.lineSpacing, 1.35);
    EXPECT_EQ(t.fill, (RGBColor{1, 1, 1}));
    EXPECT_EQ(t.strokeWidth, 2.5);
    EXPECT_EQ(t.strokeOpacity, 0.85);
    EXPECT_EQ(t.shadowOpacity, 0.7);
    EXPECT_EQ(t.shadowY, 1);
    EXPECT_EQ(t.backgroundOpacity, 0.62);
    EXPECT_EQ(t.backgroundPadding, 6);
    EXPECT_TRUE(passes(t));
}

TEST(CaptionTypography, ValidationBoundsHoldWhateverIsSwitchedOff) {
    using Edit = std::function<void(CaptionTypography&)>;
    struct Case { Edit edit; bool valid; const char* why; };
    // Bounds include their ends, so tracking passes at -20 and fails at -20.5. Switching the
    // stroke or the shadow off does not excuse its numbers: strokeWidth 20.1 is refused with
    // strokeEnabled false. Minus zero passes because it compares equal to 0.
    const Case cases[] = {
        {[](auto& t) { t.fontFamily = Text(std::string(256, 'f')); }, true, "256-character family"},
        {[](auto& t) { t.fontFamily = Text(std::string(257, 'f')); }, false, "257-character family"},
        {[](auto& t) { t.fontFamily = Text("Noto\tSans"); }, false, "tab in the family"},
        {[](auto& t) { t.fontFamily = Text("Noto\xE2\x80\x8DSans"); }, false, "zero-width joiner"},
        {[](auto& t) { t.fontFamily = Text("Noto\xC2\xAD" "Sans"); }, false, "soft hyphen"},
        {[](auto& t) { t.fontFamily = Text("본고딕"); }, true, "Korean family"},
        {[](auto& t) { t.tracking = -20; }, true, "tracking -20"},
        {[](auto& t) { t.tracking = 100; }, true, "tracking 100"},
        {[](auto& t) { t.tracking = -20.5; }, false, "tracking -20.5"},
        {[](auto& t) { t.lineSpacing = 0.8; }, true, "spacing 0.8"},
        {[](auto& t) { t.lineSpacing = 3; }, true, "spacing 3"},
        {[](auto& t) { t.lineSpacing = 0.79; }, false, "spacing 0.79"},
        {[](auto& t) { t.fill.green = 1.0001; }, false, "fill above 1"},
        {[](auto& t) { t.backgroundColor.blue = kNaN; }, false, "NaN colour"},
        {[](auto& t) { t.shadow.red = -0.0; }, true, "minus zero colour"},
        {[](auto& t) { t.fillOpacity = 1.01; }, false, "opacity above 1"},
        {[](auto& t) { t.strokeWidth = 20; }, true, "stroke 20"},
        {[](auto& t) { t.strokeWidth = 20.1; t.strokeEnabled = false; }, false, "stroke 20.1, switched off"},
        {[](auto& t) { t.shadowX = -100; }, true, "shadow x -100"},
        {[](auto& t) { t.shadowX = -100.5; t.shadowEnabled = false; }, false, "shadow x -100.5, switched off"},
        {[](auto& t) { t.shadowBlur = 100; t.backgroundPadding = 0; t.backgroundRadius = 100; }, true, "box ends"},
        {[](auto& t) { t.backgroundRadius = -1; }, false, "negative radius"},
        {[](auto& t) { t.shadowY = INFINITY; }, false, "infinite shadow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CaptionTypography t;
        c.edit(t);
        EXPECT_EQ(passes(t), c.valid);
    }
}

TEST(CaptionTypography, WeightTraitsAndRawValues) {
    struct Case { CaptionTypographyWeight weight; const char* raw; double trait; };
    for (const Case& c : {Case{CaptionTypographyWeight::regular, "regular", 0.0},
                          Case{CaptionTypographyWeight::medium, "medium", 0.23},
                          Case{CaptionTypographyWeight::semibold, "semibold", 0.3},
                          Case{CaptionTypographyWeight::bold, "bold", 0.4},
                          Case{CaptionTypographyWeight::heavy, "heavy", 0.56}}) {
        SCOPED_TRACE(c.raw);
        // The coding test below reads a weight back by this same string, so renaming one makes
        // stored records with the old name unreadable.
        EXPECT_EQ(toString(c.weight), c.raw);
        EXPECT_EQ(fontWeightTrait(c.weight), c.trait);
    }
}

TEST(CaptionTypography, CodingWritesAndRequiresAll21Keys) {
    CaptionTypography t;
    t.fontFamily = Text("Noto Sans CJK KR");
    t.weight = CaptionTypographyWeight::semibold;
    // Three different channel values, so that a mix-up between channels shows.
    t.stroke = {0.1, 0.2, 0.3};
    const Json j = json::encode(t);
    EXPECT_EQ(j.size(), 21u);
    EXPECT_EQ(j["stroke"], (Json{{"red", 0.1}, {"green", 0.2}, {"blue", 0.3}}));
    EXPECT_EQ(json::decode<CaptionTypography>(j), t);

    for (const auto& [key, value] : j.items()) {
        SCOPED_TRACE(key);
        // Erases from a copy, since removing a key from j would disturb the loop running over it.
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(json::decode<CaptionTypography>(missing), JsonDecodingError);
    }
    Json black = j;
    // A name outside the five raw values is refused rather than replaced by a default.
    black["weight"] = "black";
    EXPECT_THROW(json::decode<CaptionTypography>(black), JsonDecodingError);
    Json semibold = j;
    semibold["weight"] = "semibold";
    EXPECT_EQ(json::decode<CaptionTypography>(semibold).weight, CaptionTypographyWeight::semibold);
    Json noBlue = j;
    noBlue["fill"].erase("blue");
    EXPECT_THROW(json::decode<CaptionTypography>(noBlue), JsonDecodingError);
}

}  // namespace
}  // namespace kavri
