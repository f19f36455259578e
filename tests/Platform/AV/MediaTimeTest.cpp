/*
 * Checks times kept as a whole number over a timescale, and the ranges built from them. Results
 * are compared with exact equality, since sums and comparisons of fractions should lose nothing;
 * rounding comes in where seconds, samples or a coarser scale are involved. Invalid, indefinite
 * and infinite times go through the same operators, and what cannot be computed comes back as an
 * invalid value that the caller has to test for.
 */
#include "Platform/AV/MediaTime.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kavri::av::MediaTime;
using kavri::av::MediaTimeRange;
using kavri::av::MediaTimeRounding;

TEST(MediaTime, ComparesRationalValuesExactly) {
    EXPECT_EQ(MediaTime(1, 2), MediaTime(2, 4));
    EXPECT_EQ(MediaTime(30000, 60000), MediaTime(24, 48));
    EXPECT_LT(MediaTime(1001, 30000), MediaTime(1, 29));
    EXPECT_GT(MediaTime(1001, 24000), MediaTime(1000, 24000));
    // Values large enough that a 64-bit cross product would overflow still compare exactly.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() / 3;
    // The two differ by a billionth of a second at about 3.07e9 seconds, where neighbouring
    // doubles lie some 5e-7 apart, so a comparison by way of seconds() would call them equal.
    EXPECT_LT(MediaTime(big, 1000000007), MediaTime(big + 1, 1000000007));
    EXPECT_LT(MediaTime::negativeInfinity(), MediaTime(-big, 1));
    EXPECT_GT(MediaTime::positiveInfinity(), MediaTime(big, 1));
    EXPECT_NE(MediaTime::invalid(), MediaTime::zero());
    // A zero timescale makes a time invalid, and unlike NaN two invalid times are equal.
    EXPECT_EQ(MediaTime::invalid(), MediaTime(5, 0));
}

TEST(MediaTime, AddsAndSubtractsOnACommonTimescale) {
    // The ntsc case meets on a scale of 240000: the frame becomes 8008 and the sample 5, giving
    // 8013 and 8003.
    struct Case { MediaTime a, b, sum, difference; const char* why; };
    for (const Case& c : {
             Case{MediaTime(1, 2), MediaTime(1, 3), MediaTime(5, 6), MediaTime(1, 6), "thirds and halves"},
             Case{MediaTime(1001, 30000), MediaTime(1, 48000), MediaTime(8013, 240000), MediaTime(8003, 240000), "ntsc frame and a sample"},
             Case{MediaTime(7, 60000), MediaTime(3, 60000), MediaTime(10, 60000), MediaTime(4, 60000), "same timescale"},
         }) {
        SCOPED_TRACE(c.why);
        MediaTime s = c.a + c.b;
        EXPECT_EQ(s, c.sum);
        EXPECT_EQ(c.a - c.b, c.difference);
        EXPECT_EQ(s - c.b, c.a) << s.description();
    }
    EXPECT_EQ(MediaTime(1001, 30000) * 30, MediaTime(1001, 1000));
    EXPECT_EQ(-MediaTime(3, 4), MediaTime(-3, 4));
}

TEST(MediaTime, PropagatesSpecialKinds) {
    EXPECT_FALSE((MediaTime::invalid() + MediaTime(1, 2)).isValid());
    EXPECT_TRUE((MediaTime::indefinite() + MediaTime(1, 2)).isIndefinite());
    EXPECT_EQ(MediaTime::positiveInfinity() - MediaTime(5, 1), MediaTime::positiveInfinity());
    EXPECT_FALSE((MediaTime::positiveInfinity() + MediaTime::negativeInfinity()).isValid());
    // A sum past 64 bits becomes invalid and does not wrap to a negative time.
    EXPECT_FALSE((MediaTime(std::numeric_limits<std::int64_t>::max(), 1) + MediaTime(1, 1)).isValid());
    EXPECT_TRUE(std::isnan(MediaTime::indefinite().seconds()));
}

TEST(MediaTime, ConvertsSecondsToTheNearestMultipleOfTheTimescale) {
    struct Case { double seconds; std::int64_t value; };
    // The fifth case is 0.505 of a tick, which rounds to 1 where cutting off would give 0.
    for (const Case& c : {Case{0.0, 0}, Case{1.0 / 3.0, 20000}, Case{0.1, 6000}, Case{2.5, 150000},
                          Case{1.0 / 120000.0 * 1.01, 1}, Case{-0.5, -30000}, Case{12345.678, 740740680}}) {
        MediaTime t = MediaTime::fromSeconds(c.seconds);
        EXPECT_EQ(t.timescale, 60000);
        EXPECT_EQ(t.value, c.value) << c.seconds;
    }
    EXPECT_FALSE(MediaTime::fromSeconds(std::nan("")).isValid());
    EXPECT_EQ(MediaTime::fromSeconds(INFINITY), MediaTime::positiveInfinity());
    // A third of a second is 3.33 tenths; for the negative one, rounding down would give -4.
    EXPECT_EQ(MediaTime(1, 3).convertScale(10, MediaTimeRounding::down).value, 3);
    EXPECT_EQ(MediaTime(1, 3).convertScale(10, MediaTimeRounding::up).value, 4);
    EXPECT_EQ(MediaTime(-1, 3).convertScale(10, MediaTimeRounding::towardZero).value, -3);
}

TEST(MediaTime, CountsSamplePositionsAt48kHzIn64Bits) {
    EXPECT_EQ(MediaTime(1001, 30000).samplePosition(), 1602);  // 1601.6 rounds up
    EXPECT_EQ(MediaTime::fromSeconds(1.0).samplePosition(), 48000);
    // Twenty days of sound is beyond 32 bits of samples.
    const std::int64_t twentyDays = 20LL * 86400 * 48000;
    EXPECT_EQ(MediaTime::fromSamples(twentyDays).samplePosition(), twentyDays);
    EXPECT_EQ(MediaTime(20LL * 86400 * 60000, 60000).samplePosition(), twentyDays);
    // 24000 samples at 16 kHz last 1.5 s, which is 72000 at 48 kHz.
    EXPECT_EQ(MediaTime::fromSamples(24000, 16000).samplePosition(), 72000);
    EXPECT_FALSE(MediaTime::invalid().samplePosition().has_value());
}

TEST(MediaTimeRange, IntersectsAndContainsHalfOpenSpans) {
    MediaTimeRange a = MediaTimeRange::fromSeconds(1.0, 2.0);  // [1, 3)
    MediaTimeRange b = MediaTimeRange::fromSeconds(2.0, 5.0);  // [2, 7)
    EXPECT_EQ(a.intersection(b), MediaTimeRange::fromSeconds(2.0, 1.0));
    // [1, 3) and [3, 4) only touch, and the end of a range is not part of it.
    EXPECT_TRUE(a.intersection(MediaTimeRange::fromSeconds(3.0, 1.0)).isEmpty());
    EXPECT_TRUE(a.containsTime(MediaTime(1, 1)));
    EXPECT_FALSE(a.containsTime(MediaTime(3, 1)));
    // One tick of 1/60000 before the end is still inside.
    EXPECT_TRUE(a.containsTime(MediaTime(179999, 60000)));
    EXPECT_TRUE(b.containsRange(MediaTimeRange::fromSeconds(2.0, 5.0)));
    EXPECT_FALSE(b.containsRange(a));
    EXPECT_EQ(MediaTimeRange::fromStartEnd(MediaTime(1, 2), MediaTime(3, 4)).duration, MediaTime(1, 4));
    // An infinite duration gives a range with no end.
    MediaTimeRange open{MediaTime::zero(), MediaTime::positiveInfinity()};
    EXPECT_TRUE(open.containsRange(b));
    EXPECT_EQ(open.intersection(b), b);
    EXPECT_FALSE((MediaTimeRange{MediaTime(1, 1), MediaTime(-1, 1)}).isValid());
}
