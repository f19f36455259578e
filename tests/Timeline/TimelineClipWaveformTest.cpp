/*
 * Checks how a clip's sound becomes bars in a timeline box: source peaks are scaled by the clip's
 * gain at that time and drawn within the visible stretch. The helpers give a source of constant
 * level and a plain audio clip, so the expected heights and positions follow from simple
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Timeline/TimelineClipWaveform.hpp"

namespace kavri {
namespace {

// A source of `seconds` whose every bin peaks at `level`.
AudioWaveform steady(double seconds, float level) {
    // At 100 bins a second, 20 seconds make 2000 bins.
    return AudioWaveform::fromBins(std::vector<float>(static_cast<std::size_t>(seconds * 100), level), 100, seconds);
}

TimelineClip soundClip(double duration) {
    TimelineClip c;
    c.mediaRole = TimelineMediaRole::audio;
    c.duration = duration;
    return c;
}

TEST(TimelineClipWaveform, ScalesThePeaksAndNeverOutgrowsTheBox) {
    TimelineClip clip = soundClip(10);
    TimelineClipWaveform::Bars half = TimelineClipWaveform::bars(clip, steady(20, 0.5f), 100, 42, 0, 100);
    ASSERT_FALSE(half.x.empty());
    // With H = 20, a level of 0.5 gives 10. Volume 3 raises it to 1.5, which is cut to 20; volume
    // 0.0001 would give 0.001 and is lifted to 0.5 on each side of the middle.
    EXPECT_DOUBLE_EQ(half.halfHeight[0], 20 * 0.5) << "H = 42 / 2 - 1";
    clip.volume = 3;
    TimelineClipWaveform::Bars loud = TimelineClipWaveform::bars(clip, steady(20, 0.5f), 100, 42, 0, 100);
    EXPECT_DOUBLE_EQ(loud.halfHeight[0], 20) << "a level of 1 or more fills the height";
    clip.volume = 0.0001;
    EXPECT_DOUBLE_EQ(TimelineClipWaveform::bars(clip, steady(20, 0.5f), 100, 42, 0, 100).halfHeight[0], 0.5)
        << "anything audible shows at least a 1-point mark";
}

TEST(TimelineClipWaveform, FadesAutomationAndSilenceShapeTheGain) {
    TimelineClip clip = soundClip(10);
    clip.fadeIn = 2;
    clip.fadeOut = 1;
    // A quarter of the 2 s fade-in has passed at 0.5 s, and a quarter of the 1 s fade-out is left
    // at 9.75 s.
    EXPECT_DOUBLE_EQ(TimelineClipWaveform::gain(clip, 0.5), 0.25);
    EXPECT_DOUBLE_EQ(TimelineClipWaveform::gain(clip, 9.75), 0.25);
    clip.audioAutomation = ClipAudioAutomation{};
    clip.audioAutomation->manual = {AudioGainPoint{Uuid::random(), 0, 0.5}};
    EXPECT_DOUBLE_EQ(TimelineClipWaveform::gain(clip, 5), 0.5);
    clip.audioAutomation->isEnabled = false;
    EXPECT_DOUBLE_EQ(TimelineClipWaveform::gain(clip, 5), 1) << "switched-off automation counts as none";
    clip.isEnabled = false;
    EXPECT_DOUBLE_EQ(TimelineClipWaveform::gain(clip, 5), 0);
    clip.isEnabled = true;
    // A volume that is not a number counts as silence, so it cannot reach the bar heights.
    clip.volume = std::nan("");
    EXPECT_DOUBLE_EQ(TimelineClipWaveform::gain(clip, 5), 0);
    TimelineClip silent = soundClip(10);
    EXPECT_TRUE(TimelineClipWaveform::bars(silent, steady(20, 0), 100, 42, 0, 100).x.empty());
}

TEST(TimelineClipWaveform, ASpedUpClipReadsTwiceTheSource) {
    // Loud in the source's second half only: at speed 2 the box's right half shows it.
    std::vector<float> bins(2000, 0.0f);
    std::fill(bins.begin() + 1000, bins.end(), 0.5f);
    AudioWaveform source = AudioWaveform::fromBins(bins, 100, 20);
    TimelineClip clip = soundClip(10);
    clip.playbackRate = 2;
    TimelineClipWaveform::Bars bars = TimelineClipWaveform::bars(clip, source, 100, 42, 0, 100);
    ASSERT_FALSE(bars.x.empty());
    // The loud part starts at source second 10, which speed 2 puts at clip second 5, or x = 50;
    // one point is left for the bar's width. At normal speed the clip ends before that second and
    // draws nothing.
    EXPECT_GE(bars.x.front(), 49.0);
    clip.playbackRate.reset();
    EXPECT_TRUE(TimelineClipWaveform::bars(clip, source, 100, 42, 0, 100).x.empty());
}

TEST(TimelineClipWaveform, DrawsAtMost8192BarsOverTheVisibleStretchOnly) {
    TimelineClip clip = soundClip(100);
    TimelineClipWaveform::Bars wide = TimelineClipWaveform::bars(clip, steady(200, 0.5f), 40000, 42, 10000, 30000);
    // The bar width grows to keep the count down: 20000 visible points over 8192 bars make about
    // 2.44 each. The limits below allow one bar of overhang at either side.
    EXPECT_DOUBLE_EQ(wide.width, 20000.0 / 8192);
    EXPECT_LE(wide.x.size(), 8193u);
    EXPECT_GE(wide.x.front(), 10000 - wide.width);
    EXPECT_LE(wide.x.back(), 30000 + wide.width);
    // A clip without length and a box without width give no bars.
    EXPECT_TRUE(TimelineClipWaveform::bars(soundClip(0), steady(2, 0.5f), 100, 42, 0, 100).x.empty());
    EXPECT_TRUE(TimelineClipWaveform::bars(clip, steady(2, 0.5f), 0, 42, 0, 100).x.empty());
}

}  // namespace
}  // namespace kavri
