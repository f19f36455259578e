/*
 * Takes a keyframe through JSON and back, and checks which input is refused and what counts as
 * equal. The errors carry the path of the offending field, so the tests compare that as well as
 * the error type.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Motion/MotionKeyframe.hpp"

namespace kavri {
namespace {

TEST(MotionKeyframe, JsonRoundTripWritesTheCurveOnlyWhenPresent) {
    MotionKeyframe k;
    k.time = 1.25;
    k.x = -40;
    k.y = 12.5;
    k.scale = 1.5;
    k.opacity = 0.75;
    const Json plain = json::encode(k);
    // The six keys are id, time, x, y, scale and opacity; a missing curve is left out, not written
    // as null.
    EXPECT_EQ(plain.size(), 6u);
    EXPECT_FALSE(plain.contains("outgoingCurve"));
    EXPECT_EQ(json::decode<MotionKeyframe>(plain), k);

    k.outgoingCurve = MotionTimingCurve{0.42, 0, 0.58, 1};
    const Json curved = json::encode(k);
    EXPECT_EQ(curved["outgoingCurve"]["x2"], 0.58);
    EXPECT_EQ(json::decode<MotionKeyframe>(curved), k);
}

TEST(MotionKeyframe, DecodingRules) {
    const std::string id = "0A1B2C3D-0000-4000-8000-00000000000F";
    // extra goes in just before the closing brace, so it has to begin with its own comma.
    const auto decode = [&](const std::string& extra) {
        return json::decodeText<MotionKeyframe>(R"({"id":")" + id + R"(","time":0,"x":1,"y":2,"scale":1,"opacity":1)" +
                                                extra + "}");
    };
    EXPECT_FALSE(decode(R"(,"outgoingCurve":null)").outgoingCurve) << "null reads as absent";
    EXPECT_FALSE(decode(R"(,"futureKey":[1,2])").outgoingCurve) << "unknown keys are ignored";
    EXPECT_THROW(decode(R"(,"outgoingCurve":{"x1":0})"), JsonDecodingError) << "a present curve must be whole";
    EXPECT_EQ(json::encode(decode(""))["id"], id);

    try {
        json::decodeText<MotionKeyframe>(R"({"id":")" + id + R"(","time":null,"x":1,"y":2,"scale":1,"opacity":1})");
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::nullValue);
        EXPECT_EQ(e.path(), "time");
    }

    // JSON has no number for infinity, so encoding must fail.
    MotionKeyframe bad;
    bad.x = std::numeric_limits<double>::infinity();
    try {
        json::encode(bad);
        FAIL();
    } catch (const JsonEncodingError& e) {
        EXPECT_EQ(e.path(), "x");
    }
}

TEST(MotionKeyframe, EqualityComparesEveryField) {
    MotionKeyframe a;
    MotionKeyframe b = a;
    EXPECT_EQ(a, b);
    b.outgoingCurve = MotionTimingCurve::linear;
    EXPECT_NE(a, b) << "a linear curve differs from no curve";
    b = a;
    // The same motion under another identifier is still a different key.
    b.id = Uuid::random();
    EXPECT_NE(a, b);
    b = a;
    // Adding -0.0 leaves the value as it was, so the keys stay equal.
    b.opacity = -0.0 + a.opacity;
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace kavri
