/*
 * Checks sound output and playback clocks without a sound device, moving time by hand so that
 * exact frame counts can be expected. The null output is driven through a shared manual clock, the
 * clock's blocking waits are tested from two threads, and the system factory must yield an output
 * that is not real time.
 */
#include "Platform/AV/SoundOutput.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace kavri::av;

TEST(NullSoundOutput, PlaysInStepWithItsClockAndPullsWhatItPlays) {
    auto clock = std::make_shared<ManualPlaybackClock>();
    clock->advance(10);  // the output counts from its own start, not from the clock's zero
    NullSoundOutput output(clock);
    std::int64_t pulled = 0;
    float last = -1;
    output.start([&](float* s, std::int64_t n) {
        // A frame is two interleaved floats, so n frames fill 2 * n values.
        for (std::int64_t i = 0; i < 2 * n; ++i) s[i] = 0.25f;
        last = s[2 * n - 1];
        pulled += n;
    });
    EXPECT_EQ(output.playedFrames(), 0);
    clock->advance(0.5);
    EXPECT_EQ(output.playedFrames(), 24000);
    EXPECT_EQ(pulled, 24000);
    EXPECT_EQ(last, 0.25f);
    // One frame's duration: 24000 + 1 must not be lost to floating-point rounding.
    clock->advance(1.0 / 48000);
    EXPECT_EQ(output.playedFrames(), 24001);
    output.stop();
    clock->advance(1);
    EXPECT_EQ(output.playedFrames(), 24001) << "a stopped output holds its count";
    EXPECT_FALSE(output.isRealTime());
}

TEST(PlaybackClock, ManualClockWakesWaitersAsItPassesTheirTimeAndStopsOnRequest) {
    ManualPlaybackClock clock;
    std::stop_source stop;
    bool reached = false, stopped = true;
    std::thread waiter([&] { reached = clock.waitUntil(1.0, stop.get_token()); });
    std::thread cancelled([&] { stopped = clock.waitUntil(5.0, stop.get_token()); });
    // Both threads must be blocked before time moves, or a late one would find its time already
    // passed.
    ASSERT_TRUE(clock.waitForWaiters(2));
    clock.advance(0.5);
    clock.advance(0.5);
    waiter.join();
    EXPECT_TRUE(reached);
    // Requested only after the first join, since both waits share this stop source.
    stop.request_stop();
    cancelled.join();
    EXPECT_FALSE(stopped);

    SteppingPlaybackClock stepping;
    EXPECT_TRUE(stepping.waitUntil(3.0, {}));
    EXPECT_EQ(stepping.now(), 3.0);
}

TEST(SoundOutput, FallsBackToTheNullOutputWithoutADeviceOrApplication) {
    // Tests run without a Qt application, as headless runs do.
    std::shared_ptr<SoundOutput> output = makeSystemSoundOutput();
    ASSERT_TRUE(output);
    EXPECT_FALSE(output->isRealTime());
}
