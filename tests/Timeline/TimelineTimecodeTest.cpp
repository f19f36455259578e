/*
 * Checks the timecode text for ordinary times, bad input and extreme frame rates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Timeline/TimelineTimecode.hpp"

namespace kavri {
namespace {

TEST(TimelineTimecode, FormatsHoursMinutesSecondsAndFrames) {
    struct Case {
        double seconds;
        int fps;
        const char* text;
    };
    // 0.02 s at 25 fps is half a frame and rounds up to 1. A rate below 1 counts as 1, so 1.5 s
    // becomes 2; 240 counts as 120, giving 60 frames.
    const Case cases[] = {
        {0, 30, "00:00:00:00"},          {1.5, 30, "00:00:01:15"},      {3661.5, 24, "01:01:01:12"},
        {0.02, 25, "00:00:00:01"},       {-4, 30, "00:00:00:00"},       {std::nan(""), 30, "00:00:00:00"},
        {1.5, 0, "00:00:02:00"},         {1.5, -5, "00:00:02:00"},      {1.5, 240, "00:00:01:60"},
        {360000, 30, "100:00:00:00"},    {1e300, 30, "--:--:--:--"},    {INFINITY, 30, "00:00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.fps);
        EXPECT_EQ(timelineTimecode(c.seconds, c.fps), c.text);
    }
}

}  // namespace
}  // namespace kavri
