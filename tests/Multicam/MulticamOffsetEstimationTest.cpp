/*
 * Checks how the time offset between two recordings is found from their loudness, given as one
 * value per 5 ms bin. Synthetic loudness with a known shift goes through the whole estimate, which
 * must return that shift with high confidence, or nothing when the input is unusable or the best
 * lag is not unique. The later tests call the steps below it directly: averaging bins into blocks,
 * picking the most variable window and correlating a section. The generator is seeded, so every
 * run sees the same numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Multicam/MulticamOffsetEstimation.hpp"

namespace kavri {
namespace {

// Loudness that changes every 50 ms (10 bins) at random, reproducibly: speech-like enough that
// one lag stands out.
std::vector<float> randomLoudness(std::size_t bins, std::uint32_t seed) {
    std::vector<float> values(bins);
    std::uint32_t state = seed;
    float level = 0;
    for (std::size_t i = 0; i < bins; ++i) {
        if (i % 10 == 0) {
            // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on
            // every platform.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly, and dividing by 2^24 puts the level in the
            // range from 0 up to, but not including, 1. The values are thus never negative, which
            // the estimate would refuse.
            level = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        }
        values[i] = level;
    }
    return values;
}

// The angle's file holds the reference's sound `shiftBins` later (other sound before it).
std::vector<float> shifted(const std::vector<float>& reference, std::size_t shiftBins) {
    // The filler uses a seed of its own, so it does not resemble the reference and add a second
    // good lag. A shift of 0 gives an exact copy.
    std::vector<float> angle = randomLoudness(shiftBins, 99);
    angle.insert(angle.end(), reference.begin(), reference.end());
    return angle;
}

TEST(MulticamOffsetEstimation, FindsAShiftedCopyOfTheReference) {
    const std::vector<float> reference = randomLoudness(3000, 7);  // 15 s
    struct Case {
        const char* why;
        std::size_t shiftBins;
        double referenceStart;
        double angleStart;
        double expected;
    };
    // The result is the lag plus the angle's start minus the reference's start. In the last row
    // 600 bins of 5 ms make 3 s, and 3 + 5 - 2 = 6.
    const Case cases[] = {
        {"3 s later in the angle's file", 600, 0, 0, 3.0},
        {"in step", 0, 0, 0, 0.0},
        {"the starts differ as well", 600, 2.0, 5.0, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto match = estimateMulticamOffset(reference, shifted(reference, c.shiftBins), c.referenceStart,
                                                  c.angleStart, {});
        ASSERT_TRUE(match.has_value());
        EXPECT_NEAR(match->offset, c.expected, kMulticamEnvelopeBin);
        EXPECT_GT(match->confidence, 0.99);
        // Rounding may push a perfect correlation slightly above 1, hence the small allowance.
        EXPECT_LE(match->confidence, 1.0 + 1e-9);
    }
}

TEST(MulticamOffsetEstimation, GivesNoMatchForUnsuitableInput) {
    const std::vector<float> reference = randomLoudness(3000, 7);
    const std::vector<float> angle = shifted(reference, 600);
    using Edit = std::function<void(std::vector<float>& r, std::vector<float>& a, double& rs, double& as)>;
    struct Case {
        const char* why;
        Edit edit;
    };
    // Each edit spoils one thing in a pair that otherwise matches. 799 bins are 3.995 s, and 30
    // minutes are 360,000 bins, so 360,002 is just too long. The unrelated angle has the same 3600
    // bins as the shifted one, which leaves its content as the sole reason for refusal.
    const Case cases[] = {
        {"a reference of 799 bins", [](auto& r, auto&, auto&, auto&) { r.resize(799); }},
        {"an angle longer than 30 minutes", [](auto&, auto& a, auto&, auto&) { a.resize(360002, 0.5f); }},
        {"a negative value", [](auto& r, auto&, auto&, auto&) { r[10] = -0.1f; }},
        {"a value that is not finite", [](auto&, auto& a, auto&, auto&) { a[5] = std::numeric_limits<float>::infinity(); }},
        {"a start that is not finite", [](auto&, auto&, auto& rs, auto&) { rs = std::nan(""); }},
        {"a silent first half of the reference",
         [](auto& r, auto&, auto&, auto&) { std::fill(r.begin(), r.begin() + 1500, 0.0f); }},
        {"a silent angle", [](auto&, auto& a, auto&, auto&) { std::fill(a.begin(), a.end(), 0.0f); }},
        {"an unrelated angle", [](auto&, auto& a, auto&, auto&) { a = randomLoudness(3600, 12345); }},
        {"starts 1920.001 s apart", [](auto&, auto&, auto&, auto& as) { as = 1920.001; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The edits resize and overwrite their input, so each row works on copies.
        std::vector<float> r = reference, a = angle;
        double rs = 0, as = 0;
        c.edit(r, a, rs, as);
        EXPECT_FALSE(estimateMulticamOffset(r, a, rs, as, {}).has_value());
    }
}

TEST(MulticamOffsetEstimation, RefusesAPeakThatRepeatsFarAway) {
    // Sound that repeats every 2 s matches equally well 2 s away from the true lag.
    std::vector<float> period = randomLoudness(400, 3);
    std::vector<float> reference;
    // Eight periods of 400 bins make 16 s. With a shift of 300 bins the true lag is 1.5 s, but 3.5
    // s lines up whole periods just as well, so no single answer can be given.
    for (int i = 0; i < 8; ++i) reference.insert(reference.end(), period.begin(), period.end());
    EXPECT_FALSE(estimateMulticamOffset(reference, shifted(reference, 300), 0, 0, {}).has_value());
}

TEST(MulticamOffsetEstimation, StopsAtACheckpointThatThrows) {
    const std::vector<float> reference = randomLoudness(3000, 7);
    int calls = 0;
    const auto stop = [&calls] {
        // Throwing on the third call shows that the checkpoint is called repeatedly during the
        // work and that its exception reaches the caller unchanged.
        if (++calls == 3) throw std::runtime_error("stop");
    };
    EXPECT_THROW(estimateMulticamOffset(reference, shifted(reference, 600), 0, 0, stop), std::runtime_error);
}

TEST(MulticamOffsetEstimation, BlocksAndWindows) {
    std::vector<float> bins(45, 1.0f);
    // A block is 20 bins: bins 0 to 19 average 1, and bins 20 to 39 average 3.
    for (std::size_t i = 20; i < 40; ++i) bins[i] = 3.0f;
    EXPECT_EQ(multicamBlockAverages(bins), (std::vector<float>{1.0f, 3.0f})) << "the last 5 bins are dropped";

    struct Case {
        const char* why;
        std::vector<float> values;
        std::size_t lo, hi, width;
        std::optional<std::pair<std::size_t, std::size_t>> expected;
    };
    // Windows are half-open, so {4, 8} covers indexes 4 to 7. In the last row the jump from 0 to 9
    // lies before the range, and the four ones inside it have no variance, so there is no window.
    const Case cases[] = {
        {"the varying stretch", {1, 1, 1, 1, 0, 5, 0, 5}, 0, 8, 4, std::pair<std::size_t, std::size_t>{4, 8}},
        {"equal variances: the earlier start", {0, 5, 0, 5, 0, 5}, 0, 6, 2, std::pair<std::size_t, std::size_t>{0, 2}},
        {"nothing varies", {2, 2, 2, 2}, 0, 4, 2, std::nullopt},
        {"a range shorter than the window", {0, 5, 0}, 0, 3, 4, std::nullopt},
        {"only the range counts", {0, 9, 1, 1, 1, 1}, 2, 6, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(multicamMostVariableWindow(c.values, c.lo, c.hi, c.width), c.expected);
    }
}

TEST(MulticamOffsetEstimation, CorrelationNeedsEnoughOverlapAndVariation) {
    std::vector<float> x(40);
    // A ramp that restarts every 7 values varies within any overlap used here, so the refusal at
    // 20 comes from the overlap alone.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i % 7);
    EXPECT_NEAR(*multicamSectionCorrelation(x, 0, 40, x, 0), 1.0, 1e-12);
    EXPECT_FALSE(multicamSectionCorrelation(x, 0, 40, x, 20).has_value()) << "20 of 40 overlap, 24 needed";
    EXPECT_TRUE(multicamSectionCorrelation(x, 0, 40, x, 16).has_value()) << "24 of 40 overlap";
    const std::vector<float> flat(40, 1.0f);
    // A flat signal has zero variance and the correlation would divide by zero, so no value is
    // returned.
    EXPECT_FALSE(multicamSectionCorrelation(x, 0, 40, flat, 0).has_value());
}

}  // namespace
}  // namespace kavri
