/*
 * Pins down how face adjustment amounts are limited, judged, validated and stored. Three paths
 * treat an out-of-range amount differently: clamped() repairs it, validate() throws, and reading
 * JSON keeps it as it stands. hasAdjustments() must agree before and after clamping, so unusable
 * numbers count as no adjustment. The last test covers setPortraitSettings(), which stores a
 * clamped copy and zeroes the older separate fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Retouch/PhotoFaceAdjustmentValues.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Finite amounts are cut to 0…1, but NaN and both infinities take the field's fallback instead:
// +infinity gives smoothing 0, not 1, and −infinity gives definition 0.65, where −2 gives 0.
TEST(PhotoFaceAdjustmentValues, ClampsEachAmountToItsLimitAndFallback) {
    struct Case {
        double in, smoothing, definition;
    };
    const Case cases[] = {
        {kNaN, 0, 0.65}, {kInf, 0, 0.65}, {-kInf, 0, 0.65}, {-0.3, 0, 0}, {-2, 0, 0},
        {1.7, 1, 1},     {1, 1, 1},       {0.4, 0.4, 0.4},  {3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        PhotoFaceAdjustmentValues v;
        v.smoothing = v.blemishes = v.tone = v.brightness = v.eyes = v.jaw = c.in;
        v.definition = c.in;
        const PhotoFaceAdjustmentValues out = v.clamped();
        for (double amount : {out.smoothing, out.blemishes, out.tone, out.brightness, out.eyes, out.jaw})
            EXPECT_EQ(amount, c.smoothing);
        EXPECT_EQ(out.definition, c.definition);
        // Equality can hold here only because no NaN is left, since NaN differs from itself.
        EXPECT_EQ(out.clamped(), out) << "clamping is idempotent";
    }
}

// These amounts are signed, so the range is −1…1, and non-finite input falls back to 0: −3 becomes
// −1 and 2 becomes 1. Link flags pass through; linkEyeHeight is not set here and shows the default
// true.
TEST(PhotoFaceLiquifySettings, ClampsAmountsToPlusMinusOneAndKeepsLinks) {
    PhotoFaceLiquifySettings s;
    s.leftEyeSize = kNaN;
    s.rightEyeSize = kInf;
    s.noseWidth = -3;
    s.smile = 2;
    s.mouthWidth = -1;
    s.mouthHeight = 1;
    s.linkEyeSize = false;
    s.linkEyeTilt = false;
    const PhotoFaceLiquifySettings c = s.clamped();
    EXPECT_EQ(c.leftEyeSize, 0);
    EXPECT_EQ(c.rightEyeSize, 0);
    EXPECT_EQ(c.noseWidth, -1);
    EXPECT_EQ(c.smile, 1);
    EXPECT_EQ(c.mouthWidth, -1);
    EXPECT_EQ(c.mouthHeight, 1);
    EXPECT_FALSE(c.linkEyeSize);
    EXPECT_TRUE(c.linkEyeHeight);
    EXPECT_FALSE(c.linkEyeTilt);
}

TEST(PhotoFaceAdjustmentValues, HasAdjustmentsIgnoresDefinitionAndUnusableAmounts) {
    struct Case {
        double smoothing, definition, liquifySmile;
        bool expected;
        const char* why;
    };
    // The value after clamping decides. 5 becomes 1 and counts, −0.5 becomes 0 and does not, and
    // the subnormal shows that the comparison with 0 has no tolerance. Liquify amounts count in
    // both directions.
    const Case cases[] = {
        {0, 0.65, 0, false, "default record"},
        {0, 1, 0, false, "definition alone"},
        {kInf, 0.65, 0, false, "infinite smoothing"},
        {5, 0.65, 0, true, "smoothing above the limit"},
        {-0.5, 0.65, 0, false, "negative smoothing"},
        {std::numeric_limits<double>::denorm_min(), 0.65, 0, true, "smallest subnormal"},
        {0, 0.65, -0.0001, true, "one liquify amount"},
        {0, 0.65, kNaN, false, "NaN liquify amount"},
        {0, 0.65, 40, true, "large liquify amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PhotoFaceAdjustmentValues v;
        v.smoothing = c.smoothing;
        v.definition = c.definition;
        v.liquify.smile = c.liquifySmile;
        EXPECT_EQ(v.hasAdjustments(), c.expected);
        EXPECT_EQ(v.clamped().hasAdjustments(), c.expected) << "the clamped copy gives the same answer";
    }
    PhotoFaceAdjustmentValues jaw;
    jaw.jaw = 0.01;
    EXPECT_TRUE(jaw.hasAdjustments());
    PhotoFaceLiquifySettings unlinked;
    // Link flags alone make the record unequal to the default without counting as an adjustment.
    unlinked.linkEyeSize = unlinked.linkEyeHeight = unlinked.linkEyeWidth = unlinked.linkEyeTilt = false;
    EXPECT_FALSE(unlinked.hasAdjustments());
    EXPECT_NE(unlinked, PhotoFaceLiquifySettings{});
}

TEST(PhotoFaceAdjustmentValues, ValidateThrowsTheSameMessageForEveryField) {
    auto message = [](const PhotoFaceAdjustmentValues& v) -> std::string {
        try {
            v.validate();
        } catch (const StudioError& e) {
            return e.what();
        }
        return "";
    };
    PhotoFaceAdjustmentValues ok;
    ok.smoothing = 1;
    // Negative zero compares equal to 0, so it lies inside the range; the limits themselves are
    // allowed too.
    ok.definition = -0.0;
    ok.liquify.smile = -1;
    ok.liquify.noseHeight = 1;
    EXPECT_EQ(message(ok), "");

    PhotoFaceAdjustmentValues nan;
    // NaN is neither below nor above a limit, so a check written only with those two comparisons
    // would let it through.
    nan.smoothing = kNaN;
    EXPECT_EQ(message(nan), "인물 보정 값이 범위를 벗어났습니다.");
    PhotoFaceAdjustmentValues definition;
    definition.definition = 1.01;
    EXPECT_EQ(message(definition), "인물 보정 값이 범위를 벗어났습니다.");
    PhotoFaceAdjustmentValues liquify;
    liquify.liquify.lowerLip = -1.0000001;
    EXPECT_EQ(message(liquify), "인물 보정 값이 범위를 벗어났습니다.");
}

TEST(PhotoFaceAdjustmentValues, ReadsMissingKeysAsDefaultsAndWritesEveryKey) {
    const auto empty = json::decode<PhotoFaceAdjustmentValues>(Json::object());
    EXPECT_EQ(empty, PhotoFaceAdjustmentValues{});
    Json written = json::encode(empty);
    // Six amounts, definition and the nested liquify object make 8 keys. Defaults are written out
    // too, so a new field changes these counts.
    EXPECT_EQ(written.size(), 8u);
    EXPECT_EQ(written["liquify"].size(), 20u);
    EXPECT_EQ(written["definition"], 0.65);
    EXPECT_EQ(written["liquify"]["linkEyeTilt"], true);

    // A null reads like a missing key, and keys missing inside liquify keep their defaults too.
    Json partial = Json::parse(R"({"smoothing":1.5,"definition":null,"liquify":{"smile":0.5,"linkEyeWidth":false}})");
    const auto read = json::decode<PhotoFaceAdjustmentValues>(partial);
    EXPECT_EQ(read.smoothing, 1.5) << "reading does not clamp";
    EXPECT_EQ(read.definition, 0.65);
    EXPECT_EQ(read.liquify.smile, 0.5);
    EXPECT_FALSE(read.liquify.linkEyeWidth);
    EXPECT_TRUE(read.liquify.linkEyeSize);
    EXPECT_EQ(json::encode(read)["smoothing"], 1.5);

    // A missing key is tolerated but a wrong type is not: text for a number and 1 for a boolean
    // are both refused.
    EXPECT_THROW(json::decode<PhotoFaceAdjustmentValues>(Json::parse(R"({"eyes":"high"})")), JsonDecodingError);
    EXPECT_THROW(json::decode<PhotoFaceAdjustmentValues>(Json::parse(R"({"liquify":{"linkEyeSize":1}})")),
                 JsonDecodingError);

    PhotoFaceAdjustmentValues bad;
    // JSON has no NaN, so encoding must fail rather than write something else.
    bad.tone = kNaN;
    EXPECT_THROW(json::encode(bad), JsonEncodingError);
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

// Minimal record with the members setPortraitSettings() writes to. The older fields start above 0
// so that clearing them is visible.
struct PortraitAdjustments {
    double skinSmoothing = 0.4;
    std::optional<PhotoFaceAdjustmentValues> portraitSettings;
    double eyeEnhancement = 0.3;
    double jawSlimming = 0.2;
};

TEST(PhotoFaceAdjustmentValues, StoringClampsAndClearsTheOlderFields) {
    PortraitAdjustments adjustments;
    PhotoFaceAdjustmentValues values;
    values.smoothing = 1.4;
    values.eyes = 0.5;
    setPortraitSettings(adjustments, values);
    ASSERT_TRUE(adjustments.portraitSettings);
    EXPECT_EQ(adjustments.portraitSettings->smoothing, 1);
    EXPECT_EQ(adjustments.portraitSettings->eyes, 0.5);
    EXPECT_EQ(adjustments.skinSmoothing, 0);
    EXPECT_EQ(adjustments.eyeEnhancement, 0);
    EXPECT_EQ(adjustments.jawSlimming, 0);
}

}  // namespace
}  // namespace kavri
