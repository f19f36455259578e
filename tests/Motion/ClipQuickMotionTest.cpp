/*
 * Checks how a clip's entrance and exit motion is computed and edited. An effect turns an amount
 * from 0 to 1 into an offset, scale and opacity; a motion turns time within a clip into that
 * amount, falling during the entrance and rising during the exit. A motion takes one of three
 * forms: plain, cut with a clock that remembers the uncut clip, or with explicit phase timings.
 * Splitting and setting a phase can move a motion from one form to another.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Motion/ClipQuickMotion.hpp"

namespace kavri {
namespace {

QuickMotionEffect effect(MotionPresetKind kind, double duration, double distance = 0.5, bool fade = false) {
    return QuickMotionEffect{kind, duration, distance, 1920, 1080, fade, MotionTimingCurve::linear};
}

void expectOffset(const QuickMotionOffset& actual, const QuickMotionOffset& expected) {
    EXPECT_NEAR(actual.dx, expected.dx, 1e-9);
    EXPECT_NEAR(actual.dy, expected.dy, 1e-9);
    EXPECT_NEAR(actual.scale, expected.scale, 1e-9);
    EXPECT_NEAR(actual.opacity, expected.opacity, 1e-9);
}

// A motion with every field spelled out; the rest absent.
ClipQuickMotion motion(std::optional<QuickMotionEffect> entrance = std::nullopt,
                       std::optional<QuickMotionEffect> exit = std::nullopt,
                       std::optional<double> clockOffset = std::nullopt,
                       std::optional<double> clockDuration = std::nullopt,
                       std::optional<QuickMotionPhaseTiming> entranceTiming = std::nullopt,
                       std::optional<QuickMotionPhaseTiming> exitTiming = std::nullopt) {
    return ClipQuickMotion{entrance, exit, clockOffset, clockDuration, entranceTiming, exitTiming};
}

// Catches StudioError and nothing else, so another exception fails the test by itself. A call that
// does not throw yields no message and so fails the comparison with the expected text.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

TEST(QuickMotionEffect, OffsetPerKind) {
    struct Case { MotionPresetKind kind; double distance; bool fade; QuickMotionOffset atHalf; };
    // Movement is amount times distance times the reference side: 0.5 times 0.5 times 1920 is 480
    // to the left, and 0.5 times 1 times 1080 is 540 for bottom, as a negative dy. small first
    // finds its full-strength scale, 1 - distance but at least 0.05, and then blends: distance 2
    // gives 1 - 0.5 times 0.95, or 0.525. large grows instead, to 1 + 0.5 times 1, or 1.5.
    for (const Case& c : {
             Case{MotionPresetKind::left, 0.5, false, {-480, 0, 1, 1}},
             Case{MotionPresetKind::right, 0.5, true, {480, 0, 1, 0.5}},
             Case{MotionPresetKind::bottom, 1, false, {0, -540, 1, 1}},
             Case{MotionPresetKind::fade, 0.5, false, {0, 0, 1, 0.5}},
             Case{MotionPresetKind::small, 0.5, false, {0, 0, 0.75, 1}},
             Case{MotionPresetKind::small, 2, false, {0, 0, 0.525, 1}},
             Case{MotionPresetKind::large, 1, false, {0, 0, 1.5, 1}},
         }) {
        SCOPED_TRACE(std::string(toString(c.kind)));
        expectOffset(effect(c.kind, 1, c.distance, c.fade).offset(0.5), c.atHalf);
        // An amount below 0 counts as 0, so the effect is at rest, which {} stands for.
        expectOffset(effect(c.kind, 1, c.distance, c.fade).offset(-3), {});
    }
    EXPECT_NEAR(effect(MotionPresetKind::small, 1, 2).offset(1).scale, 0.05, 1e-12) << "never below 0.05";
    EXPECT_DOUBLE_EQ(effect(MotionPresetKind::fade, 1, 0, false).offset(1).opacity, 0) << "fade ignores the flag";
}

TEST(QuickMotionEffect, Validity) {
    struct Case { QuickMotionEffect e; bool valid; const char* why; };
    QuickMotionEffect badCurve = effect(MotionPresetKind::left, 1);
    badCurve.curve.x1 = 2;
    QuickMotionEffect tooWide = effect(MotionPresetKind::left, 1);
    tooWide.referenceWidth = 268435457;
    // The limits themselves are valid: 86,400 seconds and a distance of 2 pass, and the tested
    // values just above them are refused.
    for (const Case& c : {Case{effect(MotionPresetKind::left, 1), true, "plain"},
                          Case{effect(MotionPresetKind::left, 0), false, "no duration"},
                          Case{effect(MotionPresetKind::left, 86400), true, "a day"},
                          Case{effect(MotionPresetKind::left, 86401), false, "more than a day"},
                          Case{effect(MotionPresetKind::left, 1, 2), true, "largest distance"},
                          Case{effect(MotionPresetKind::left, 1, 2.01), false, "distance above 2"},
                          Case{tooWide, false, "reference wider than 2^28"}, Case{badCurve, false, "bad curve"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.e.isValid(), c.valid);
    }
}

TEST(ClipQuickMotion, PlainEntranceSlidesInFromTheLeft) {
    const ClipQuickMotion m = motion(effect(MotionPresetKind::left, 1));
    // An entrance starts fully displaced and moves home: 0.5 times 1920 is 960 to the left at time
    // 0, half of that halfway through its one second, and rest from 1 on. A time that is not a
    // number also gives rest.
    expectOffset(m.sample(0, 4), {-960, 0, 1, 1});
    expectOffset(m.sample(0.5, 4), {-480, 0, 1, 1});
    expectOffset(m.sample(1, 4), {});
    expectOffset(m.sample(3, 4), {});
    expectOffset(m.sample(std::numeric_limits<double>::quiet_NaN(), 4), {});

    const ClipQuickMotion fading = motion(effect(MotionPresetKind::left, 1, 0.5, true));
    EXPECT_DOUBLE_EQ(fading.sample(0.5, 4).opacity, 0.5);
}

TEST(ClipQuickMotion, PhasesShrinkToFitTheClip) {
    const ClipQuickMotion both = motion(effect(MotionPresetKind::left, 3), effect(MotionPresetKind::right, 3));
    // The two phases ask for 6 seconds in a 4-second clip, so they shrink to 2 each and meet
    // without overlapping. A lone exit of 3 seconds in a 2-second clip, below, takes the whole
    // clip.
    EXPECT_EQ(both.activeRange(MotionPresetPhase::entrance, 4), (ClipQuickMotion::Range{0, 2}));
    EXPECT_EQ(both.activeRange(MotionPresetPhase::exit, 4), (ClipQuickMotion::Range{2, 4}));

    ClipQuickMotion exitOnly;
    exitOnly.exit = effect(MotionPresetKind::fade, 3);
    EXPECT_EQ(exitOnly.activeRange(MotionPresetPhase::exit, 2), (ClipQuickMotion::Range{0, 2}));
    EXPECT_EQ(exitOnly.activeRange(MotionPresetPhase::entrance, 2), std::nullopt);
    expectOffset(exitOnly.sample(2, 2), {0, 0, 1, 0});
    EXPECT_DOUBLE_EQ(quickMotionActiveDuration(exitOnly, MotionPresetPhase::exit, 2), 2);
    EXPECT_DOUBLE_EQ(quickMotionActiveDuration(std::nullopt, MotionPresetPhase::exit, 2), 0);
}

TEST(ClipQuickMotion, ValidityOfTheThreeForms) {
    const QuickMotionEffect e = effect(MotionPresetKind::left, 1);
    // The rules behind the rows: a clock needs both an offset and a duration above 0; phase
    // timings and a clock exclude each other; and once timings are used, each effect needs its
    // timing and each timing its effect. An empty motion is valid.
    struct Case { ClipQuickMotion m; bool valid; const char* why; };
    for (const Case& c : {
             Case{motion(), true, "empty"},
             Case{motion(e, e), true, "plain"},
             Case{motion(e, std::nullopt, 2.0, 10.0), true, "clock"},
             Case{motion(e, std::nullopt, 2.0), false, "clock offset without duration"},
             Case{motion(e, std::nullopt, std::nullopt, 10.0), false, "clock duration without offset"},
             Case{motion(e, std::nullopt, 0.0, 0.0), false, "empty clock"},
             Case{motion(e, std::nullopt, std::nullopt, std::nullopt, QuickMotionPhaseTiming{0, 1}), true, "phase timing"},
             Case{motion(e, std::nullopt, 0.0, 1.0, QuickMotionPhaseTiming{0, 1}), false, "timings with a clock"},
             Case{motion(e, std::nullopt, std::nullopt, std::nullopt, QuickMotionPhaseTiming{0, 1}, QuickMotionPhaseTiming{1, 1}),
                  false, "exit timing without exit"},
             Case{motion(e, e, std::nullopt, std::nullopt, QuickMotionPhaseTiming{0, 1}), false, "exit without timing"},
             Case{motion(e, std::nullopt, std::nullopt, std::nullopt, QuickMotionPhaseTiming{-2e12, 1}), false, "start too far"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.m.isValid(), c.valid);
    }
    // An invalid motion samples as rest and has a maximum scale of 1; neither call throws.
    const ClipQuickMotion invalid = motion(e, std::nullopt, 2.0);
    expectOffset(invalid.sample(0, 4), {});
    EXPECT_DOUBLE_EQ(invalid.maximumScale(), 1);
}

TEST(ClipQuickMotion, CutPiecesKeepTheMotionOfTheUncutClip) {
    const ClipQuickMotion m = motion(effect(MotionPresetKind::left, 1), effect(MotionPresetKind::right, 1));
    // The arguments are the start, the end and the full length of the uncut clip. The exit runs
    // from 9 to 10 there, which the piece from 0 to 4 does not reach, so the piece has no exit
    // range.
    const ClipQuickMotion first = m.split(0, 4, 10);
    EXPECT_EQ(first.clockOffset, 0);
    EXPECT_EQ(first.clockDuration, 10);
    EXPECT_EQ(first.activeRange(MotionPresetPhase::exit, 4), std::nullopt);
    EXPECT_EQ(first.activeRange(MotionPresetPhase::entrance, 4), (ClipQuickMotion::Range{0, 1}));

    const ClipQuickMotion second = m.split(4, 10, 10);
    EXPECT_EQ(second.clockOffset, 4);
    EXPECT_EQ(second.clockDuration, 10);
    EXPECT_EQ(second.activeRange(MotionPresetPhase::entrance, 6), std::nullopt);
    // Ranges are in the piece's own time: the uncut 9 to 10 less the offset of 4.
    EXPECT_EQ(second.activeRange(MotionPresetPhase::exit, 6), (ClipQuickMotion::Range{5, 6}));
    for (double t : {4.5, 5.0, 9.2, 9.7})
        expectOffset(second.sample(t - 4, 6), m.sample(t, 10));

    // Phase timings hold their own start, so cutting 2 seconds off the front just moves it from 0
    // to -2. The fade then lies wholly before the piece, yet its timing is kept.
    const ClipQuickMotion timed = motion(effect(MotionPresetKind::fade, 1), std::nullopt, std::nullopt,
                                                  std::nullopt, QuickMotionPhaseTiming{0, 1})
                                      .split(2, 10, 10);
    EXPECT_FALSE(timed.clockOffset) << "phase timings move instead of a clock";
    EXPECT_EQ(timed.entranceTiming, (QuickMotionPhaseTiming{-2, 1}));
    EXPECT_EQ(messageOf([&] { m.split(4, 4, 10); }), "모션의 분할 구간이 올바르지 않습니다.");
    EXPECT_EQ(messageOf([&] { m.split(0, 11, 10); }), "모션의 분할 구간이 올바르지 않습니다.");
    EXPECT_EQ(messageOf([&] { motion(std::nullopt, std::nullopt, 1.0).split(0, 1, 2); }),
              "시작·끝 모션의 시간·거리·곡선 값을 확인하세요.");
}

TEST(ClipQuickMotion, SettingAPhase) {
    const ClipQuickMotion plain = motion(effect(MotionPresetKind::left, 1));
    const ClipQuickMotion withExit = plain.setting(effect(MotionPresetKind::fade, 2), MotionPresetPhase::exit, 3);
    EXPECT_EQ(withExit.exit, effect(MotionPresetKind::fade, 2));
    EXPECT_FALSE(withExit.exitTiming) << "a plain motion only swaps the effect";

    const ClipQuickMotion clocked = plain.split(1, 4, 5);
    // Setting a phase on a cut piece replaces the clock with phase timings. The clock offset of 1
    // turns the entrance start into 0 - 1 = -1, and the 5-second exit is shortened to the 3-second
    // clip, so it starts at 0.
    const ClipQuickMotion timed = clocked.setting(effect(MotionPresetKind::large, 5), MotionPresetPhase::exit, 3);
    EXPECT_FALSE(timed.clockOffset);
    EXPECT_FALSE(timed.clockDuration);
    EXPECT_EQ(timed.exitTiming, (QuickMotionPhaseTiming{0, 3})) << "limited to the clip";
    EXPECT_EQ(timed.entranceTiming, (QuickMotionPhaseTiming{-1, 1})) << "the entrance keeps its clock timing";

    const ClipQuickMotion longEntrance = timed.setting(effect(MotionPresetKind::left, 5), MotionPresetPhase::entrance, 3);
    EXPECT_EQ(longEntrance.entranceTiming, (QuickMotionPhaseTiming{0, 3}));
    // Effect and timing have to go together, since a timing without its effect makes the motion
    // invalid.
    const ClipQuickMotion removed = timed.setting(std::nullopt, MotionPresetPhase::exit, 3);
    EXPECT_FALSE(removed.exit);
    EXPECT_FALSE(removed.exitTiming);
    EXPECT_TRUE(removed.setting(std::nullopt, MotionPresetPhase::entrance, 3).isEmpty());

    EXPECT_EQ(messageOf([&] { plain.setting(effect(MotionPresetKind::left, 1), MotionPresetPhase::exit, 0); }),
              "시작·끝 모션의 시간이 올바르지 않습니다.");
    EXPECT_EQ(messageOf([&] { plain.setting(effect(MotionPresetKind::left, 0), MotionPresetPhase::exit, 2); }),
              "시작·끝 모션의 시간이 올바르지 않습니다.");
}

TEST(ClipQuickMotion, ScalingAndClockShifts) {
    const ClipQuickMotion m = motion(effect(MotionPresetKind::left, 1), std::nullopt, 2.0, 10.0);
    const ClipQuickMotion doubled = m.scaled(2);
    EXPECT_DOUBLE_EQ(doubled.entrance->duration, 2);
    EXPECT_EQ(doubled.clockOffset, 4);
    EXPECT_EQ(doubled.clockDuration, 20);
    EXPECT_EQ(messageOf([&] { m.scaled(0); }), "모션의 재생 시간이 올바르지 않습니다.");
    EXPECT_EQ(messageOf([&] { m.scaled(std::numeric_limits<double>::infinity()); }), "모션의 재생 시간이 올바르지 않습니다.");
    // 1 second stretched 100,000 times passes the 86,400-second limit, so the factor itself is
    // accepted but the resulting motion is not.
    EXPECT_EQ(messageOf([&] { m.scaled(100000); }), "시작·끝 모션의 시간·거리·곡선 값을 확인하세요.")
        << "the stretched entrance is longer than a day";

    const ClipQuickMotion output = m.scaledToOutput(0.5, 2);
    // Output scaling acts on the reference size: 1920 times 0.5 and 1080 times 2. As movement is a
    // share of that size, it scales along.
    EXPECT_DOUBLE_EQ(output.entrance->referenceWidth, 960);
    EXPECT_DOUBLE_EQ(output.entrance->referenceHeight, 2160);
    EXPECT_EQ(messageOf([&] { m.scaledToOutput(-1, 1); }), "모션의 출력 크기가 올바르지 않습니다.");

    // Moving the clock on by 1.5 gives 2 + 1.5 = 3.5. A plain motion has no clock and comes back
    // unchanged. Phase timings move the other way, since a later clock means the phase began
    // earlier: 0 - 0.5 = -0.5.
    EXPECT_EQ(m.offsettingClock(1.5).clockOffset, 3.5);
    const ClipQuickMotion plain = motion(effect(MotionPresetKind::left, 1));
    EXPECT_EQ(plain.offsettingClock(3), plain);
    const ClipQuickMotion timed = motion(effect(MotionPresetKind::left, 1), std::nullopt, std::nullopt, std::nullopt,
                                QuickMotionPhaseTiming{0, 1});
    EXPECT_EQ(timed.offsettingClock(0.5).entranceTiming, (QuickMotionPhaseTiming{-0.5, 1}));
}

TEST(ClipQuickMotion, MaximumScaleMultipliesOnlyWhenPhasesMayOverlap) {
    const QuickMotionEffect half = effect(MotionPresetKind::large, 1, 0.5);
    const QuickMotionEffect whole = effect(MotionPresetKind::large, 1, 1);
    // Plain phases do not overlap, so the larger of 1.5 and 2 counts. With timings both can act at
    // the same moment, and the scales multiply: 1.5 times 2 is 3. A small entrance stays at or
    // below 1, the scale at rest.
    EXPECT_DOUBLE_EQ((motion(half, whole).maximumScale()), 2);
    EXPECT_DOUBLE_EQ((motion(half, whole, std::nullopt, std::nullopt, QuickMotionPhaseTiming{0, 1},
                                      QuickMotionPhaseTiming{0, 1})
                          .maximumScale()),
                     3);
    EXPECT_DOUBLE_EQ((motion(effect(MotionPresetKind::small, 1)).maximumScale()), 1);
}

TEST(ClipQuickMotion, JsonRoundTripAndRefusals) {
    const ClipQuickMotion m = motion(effect(MotionPresetKind::bottom, 1.5, 0.25, true), std::nullopt, std::nullopt,
                            std::nullopt, QuickMotionPhaseTiming{-0.5, 1.5});
    const Json j = json::encode(m);
    EXPECT_FALSE(j.contains("exit"));
    EXPECT_FALSE(j.contains("clockOffset"));
    EXPECT_EQ(j["entrance"]["kind"], "bottom");
    EXPECT_EQ(json::decode<ClipQuickMotion>(j), m);
    EXPECT_EQ(json::decodeText<ClipQuickMotion>(R"({"exit":null})"), motion());

    Json far = j;
    // 3 exceeds the largest distance of 2. The error carries the path of the whole effect,
    // entrance, and not of the single field.
    far["entrance"]["distance"] = 3;
    try {
        json::decode<ClipQuickMotion>(far);
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.path(), "entrance");
        EXPECT_EQ(e.detail(), "Invalid quick-motion duration, distance, canvas reference or timing curve");
    }
    try {
        // The value can be read, but an offset without a duration does not form a valid motion, so
        // the detail speaks of the whole recipe.
        json::decodeText<ClipQuickMotion>(R"({"clockOffset":1})");
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.detail(), "Invalid quick-motion recipe or split clock");
    }
    Json unknownKind = j;
    unknownKind["entrance"]["kind"] = "up";
    EXPECT_THROW(json::decode<ClipQuickMotion>(unknownKind), JsonDecodingError);
    EXPECT_EQ(json::decodeText<QuickMotionPhaseTiming>(R"({"start":5,"duration":-1})"), (QuickMotionPhaseTiming{5, -1}))
        << "a timing alone is read without range rules";
}

}  // namespace
}  // namespace kavri
