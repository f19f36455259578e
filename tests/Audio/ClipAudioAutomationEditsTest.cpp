/*
 * Checks the edits on a clip's manual gain points, which are kept in time order and addressed by
 * id, and the conversion between gain and decibels. Moves hold a point between its neighbours and
 * within the clip, so that dragging never changes the order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Audio/ClipAudioAutomationEdits.hpp"

namespace kavri {
namespace {

TEST(ClipAudioAutomationEdits, MovesAPointWithoutPassingItsNeighbours) {
    struct Case {
        const char* why;
        std::size_t index;
        double time, gain;
        double expectedTime, expectedGain;
    };
    const double s = kManualPointSpacing;
    // The points start at 2, 4 and 6 s in a 10 s clip, so the middle one may lie from 2 + s to 6 -
    // s, and the outer ones may reach 0 and 10. Gains are held within 0 to 4. A time that is not a
    // number falls to the lower bound, and such a gain becomes 0.
    const Case cases[] = {
        {"inside its neighbours", 1, 3, 2, 3, 2},
        {"past the next point", 1, 9, 1, 6 - s, 1},
        {"before the previous point", 1, 0, 1, 2 + s, 1},
        {"the first point below 0", 0, -4, 1, 0, 1},
        {"the last point past the clip", 2, 20, 1, 10, 1},
        {"a gain above the maximum", 1, 3, 9, 3, 4},
        {"a negative gain", 1, 3, -1, 3, 0},
        {"a time that is not a number", 1, std::nan(""), 1, 2 + s, 1},
        {"a gain that is not a number", 1, 3, std::nan(""), 3, 0},
    };
    for (const Case& c : cases) {
        ClipAudioAutomation a;
        a.manual = {{Uuid::random(), 2, 1}, {Uuid::random(), 4, 1}, {Uuid::random(), 6, 1}};
        const Uuid id = a.manual[c.index].id;
        moveManualPoint(a, id, c.time, c.gain, 10);
        EXPECT_EQ(a.manual[c.index].id, id) << c.why;
        EXPECT_DOUBLE_EQ(a.manual[c.index].time, c.expectedTime) << c.why;
        EXPECT_DOUBLE_EQ(a.manual[c.index].gain, c.expectedGain) << c.why;
    }
    ClipAudioAutomation crowded;
    // The neighbours are just s apart, so the lower bound 1 + s lies above the upper bound 1. The
    // move is dropped whole, with the valid new gain of 3 left out too.
    crowded.manual = {{Uuid::random(), 1, 1}, {Uuid::random(), 1 + s / 2, 1}, {Uuid::random(), 1 + s, 1}};
    const ClipAudioAutomation before = crowded;
    moveManualPoint(crowded, crowded.manual[1].id, 1, 3, 10);
    EXPECT_EQ(crowded, before) << "bounds that cross change nothing";
    // An id that matches no point is ignored.
    moveManualPoint(crowded, Uuid::random(), 1, 3, 10);
    EXPECT_EQ(crowded, before);
}

TEST(ClipAudioAutomationEdits, InsertsInTimeOrderAndRemovesById) {
    ClipAudioAutomation a;
    const AudioGainPoint late{Uuid::random(), 5, 1}, early{Uuid::random(), 1, 0.5}, middle{Uuid::random(), 3, 2};
    for (const AudioGainPoint& p : {late, early, middle}) insertManualPoint(a, p);
    EXPECT_EQ(a.manual, (std::vector<AudioGainPoint>{early, middle, late}));
    removeManualPoint(a, middle.id);
    EXPECT_EQ(a.manual, (std::vector<AudioGainPoint>{early, late}));
}

TEST(ClipAudioAutomationEdits, ShowsAndReadsDecibels) {
    EXPECT_DOUBLE_EQ(displayDecibels(1), 0);
    EXPECT_NEAR(displayDecibels(2), 6.0206, 1e-4);
    // -60 is the floor of the display: a gain of 1e-9 would be -180 dB, and zero or negative gains
    // have no logarithm to show.
    for (double g : {0.0, -1.0, 1e-9, std::nan("")}) EXPECT_DOUBLE_EQ(displayDecibels(g), -60) << g;
    // The floor reads back as silence, not as the 0.001 that the formula would give for -60 dB.
    EXPECT_DOUBLE_EQ(gainOfDecibels(-60), 0);
    EXPECT_DOUBLE_EQ(gainOfDecibels(-80), 0);
    EXPECT_NEAR(gainOfDecibels(6), std::pow(10.0, 0.3), 1e-12);
}

}  // namespace
}  // namespace kavri
