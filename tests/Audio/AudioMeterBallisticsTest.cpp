/*
 * Feeds levels to AudioMeterBallistics::update and reads the resulting bars, holds and clip lights
 * from display. Each update takes optional levels, a gain, the current time and the step in
 * seconds, so the tests set the clock themselves and wait for nothing. Without levels the bars and
 * holds fall, while the clip lights and the channel count stay.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Audio/AudioMeterBallistics.hpp"

namespace kavri {
namespace {

AudioPCMLevels levelsOf(double peak, double rms = 0, int channels = 2) { return {peak, peak, rms, rms, channels}; }

TEST(AudioMeterBallistics, ConvertsLinearLevelsToDecibelsWithAFloor) {
    struct Case { double linear; double decibels; };
    // 0.0001 would be -80 dB and is raised to the floor of -60. Zero, negative and non-finite
    // levels also give the floor, so an infinite input does not show as a full bar.
    for (const Case& c : {Case{1, 0}, Case{0.5, -6.0206}, Case{2, 6.0206}, Case{0.001, -60}, Case{0.0001, -60},
                          Case{0, -60}, Case{-1, -60}, Case{std::nan(""), -60},
                          Case{std::numeric_limits<double>::infinity(), -60}}) {
        SCOPED_TRACE(c.linear);
        EXPECT_NEAR(meterDecibels(c.linear), c.decibels, 1e-4);
    }
}

TEST(AudioMeterBallistics, ScalesByTheGainAndShowsRMSUnsmoothed) {
    struct Case { double peak; double rms; double gain; double left; double leftRMS; };
    // A gain of 0.5 lowers peak and RMS alike by 6.02 dB, and a gain of 0 sends both to the floor.
    for (const Case& c : {Case{0.5, 0.25, 1, -6.0206, -12.0412}, Case{0.5, 0.25, 0.5, -12.0412, -18.0618},
                          Case{0.5, 0.25, 0, -60, -60}}) {
        SCOPED_TRACE(c.gain);
        AudioMeterBallistics b;
        b.update(levelsOf(c.peak, c.rms), c.gain, 10, 1.0 / 30);
        EXPECT_NEAR(b.display.left, c.left, 1e-4);
        EXPECT_NEAR(b.display.right, c.left, 1e-4);
        EXPECT_NEAR(b.display.leftRMS, c.leftRMS, 1e-4);
        EXPECT_NEAR(b.display.leftHold, c.left, 1e-4);
    }
}

TEST(AudioMeterBallistics, BarsFallAt45AndHoldsWaitTwoSecondsThenFallAt15DecibelsPerSecond) {
    AudioMeterBallistics b;
    const double step = 0.125;  // exact in binary, so the 2-second edge is exact
    double now = 100;
    b.update(levelsOf(1), 1, now, step);
    ASSERT_EQ(b.display.left, 0);
    // Traced: after 0.5 s the bar is at -0.5 * 45 = -22.5. At 2.5 s the hold has fallen for 0.5 s,
    // to -7.5. At 7 s it would be at -75 but stops at the floor.
    struct Expect { double after; double bar; double hold; };
    // After a full-scale peak, silence: the bar reaches the floor after 4/3 s; the hold stays 2 s, then falls.
    const Expect expectations[] = {{0.5, -22.5, 0}, {1.0, -45, 0}, {1.5, -60, 0}, {2.0, -60, 0}, {2.5, -60, -7.5},
                                   {3.0, -60, -15}, {7.0, -60, -60}};
    double elapsed = 0;
    for (const Expect& e : expectations) {
        while (elapsed < e.after - 1e-9) {
            now += step;
            elapsed += step;
            b.update(std::nullopt, 1, now, step);
        }
        SCOPED_TRACE(e.after);
        EXPECT_NEAR(b.display.left, e.bar, 1e-6);
        EXPECT_NEAR(b.display.leftHold, e.hold, 1e-6);
    }
}

TEST(AudioMeterBallistics, AnEqualPeakRefreshesTheHoldTime) {
    AudioMeterBallistics b;
    b.update(levelsOf(0.5), 1, 10, 0.1);
    // The same level again restarts the two seconds at 11.5. Counted from the first peak, the hold
    // would already be falling at 13.
    b.update(levelsOf(0.5), 1, 11.5, 0.1);
    b.update(std::nullopt, 1, 13, 0.1);  // 1.5 s after the refresh: still held
    EXPECT_NEAR(b.display.leftHold, -6.0206, 1e-4);
    b.update(std::nullopt, 1, 13.6, 0.1);  // past 2 s: falls by 1.5 dB
    EXPECT_NEAR(b.display.leftHold, -7.5206, 1e-4);
}

TEST(AudioMeterBallistics, LatchesTheClipLightOfEachSideAtFullScaleAfterGain) {
    AudioMeterBallistics b;
    b.update(AudioPCMLevels{0.6, 0.3, 0, 0, 2}, 1, 1, 0.03);
    EXPECT_FALSE(b.display.leftClipped);
    b.update(AudioPCMLevels{0.6, 0.3, 0, 0, 2}, 2, 2, 0.03);  // left reaches 1.2 after gain
    EXPECT_TRUE(b.display.leftClipped);
    EXPECT_FALSE(b.display.rightClipped);
    // A hundred updates without levels let the bar sink to the floor, so the light is shown not to
    // depend on the present level.
    for (int i = 0; i < 100; ++i) b.update(std::nullopt, 1, 3 + i, 0.15);
    EXPECT_TRUE(b.display.leftClipped) << "stays lit through quiet passages";
}

TEST(AudioMeterBallistics, TakesTheChannelCountOnlyFromLevels) {
    AudioMeterBallistics b;
    b.update(levelsOf(0.1, 0, 6), 1, 1, 0.03);
    EXPECT_EQ(b.display.channels, 6);
    // An update without levels carries no channel count, so the last known 6 must remain instead
    // of returning to the idle value of 2.
    b.update(std::nullopt, 1, 2, 0.03);
    EXPECT_EQ(b.display.channels, 6);
    EXPECT_EQ(AudioMeterDisplay::idle().channels, 2);
}

}  // namespace
}  // namespace kavri
