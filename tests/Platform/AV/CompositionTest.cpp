/*
 * Checks how composition tracks edit their list of segments, each of which maps a target range on
 * the track to a source range, or is empty. Tests insert and scale ranges, then compare segments,
 * durations and the source time found through segmentAt. No media is opened: the sources are plain
 * descriptions with made-up names. Times are compared for equality, so splitting and scaling must
 * be exact.
 */
#include "Platform/AV/Composition.hpp"

#include "Platform/AV/MediaError.hpp"

#include <gtest/gtest.h>

using namespace kavri::av;

namespace {

MediaTime s(double seconds) { return MediaTime::fromSeconds(seconds); }
MediaTimeRange r(double start, double duration) { return MediaTimeRange::fromSeconds(start, duration); }
// The default length of 100 seconds limits what may be inserted, which the test of wrong
// insertions relies on.
SourceTrack video(const std::string& name, double length = 100) { return SourceTrack{name, MediaType::video, 0, r(0, length)}; }

}  // namespace

TEST(Composition, ChoosesFreeTrackIdentifiersAndKeepsPreferredOnes) {
    Composition c;
    EXPECT_EQ(c.addMutableTrack(MediaType::video)->trackID(), 1);
    EXPECT_EQ(c.addMutableTrack(MediaType::audio, 7)->trackID(), 7);
    // A preferred identifier that is taken is not an error: the track gets the next free one
    // instead.
    EXPECT_EQ(c.addMutableTrack(MediaType::video, 7)->trackID(), 2);  // 7 is taken
    // Identifiers come in the order the tracks were added, not sorted.
    EXPECT_EQ(c.trackIDs(), (std::vector<TrackID>{1, 7, 2}));
    EXPECT_EQ(c.tracks(MediaType::video).size(), 2u);
    EXPECT_EQ(c.track(7)->mediaType(), MediaType::audio);
    EXPECT_EQ(c.track(3), nullptr);
}

TEST(Composition, InsertPlacesSourceAtTimeWithEmptyLeadAndPushesLaterSegments) {
    Composition c;
    CompositionTrack* t = c.addMutableTrack(MediaType::video);
    t->insertTimeRange(r(10, 2), video("a"), s(3));  // a[10,12) at 3
    // The track was empty, so the time from 0 to 3 is filled with an empty segment. Segments thus
    // follow on from each other starting at zero.
    ASSERT_EQ(t->segments().size(), 2u);
    EXPECT_TRUE(t->segments()[0].isEmpty());
    EXPECT_EQ(t->segments()[0].target, r(0, 3));
    EXPECT_EQ(t->segments()[1].target, r(3, 2));
    EXPECT_EQ(t->duration(), s(5));

    // Inserting inside a segment splits it; the tail moves later by the inserted length.
    t->insertTimeRange(r(0, 1), video("b"), s(4));
    // Now an empty lead at 0 to 3, a[10,11) at 3, b at 4 and a[11,12) at 5. The two parts of a
    // together still cover the source range first inserted.
    ASSERT_EQ(t->segments().size(), 4u);
    EXPECT_EQ(t->segments()[1].sourceRange, r(10, 1));
    EXPECT_EQ(t->segments()[2].source->path, "b");
    EXPECT_EQ(t->segments()[2].target, r(4, 1));
    EXPECT_EQ(t->segments()[3].sourceRange, r(11, 1));
    EXPECT_EQ(t->segments()[3].target, r(5, 1));
    EXPECT_EQ(c.duration(), s(6));

    const CompositionSegment* at = t->segmentAt(s(5.5));
    ASSERT_NE(at, nullptr);
    // Half a second into the segment at 5 to 6, whose source starts at 11, gives 11.5.
    EXPECT_EQ(at->sourceTime(s(5.5)), s(11.5));
    // Ranges leave out their end, so the track's duration itself has no segment, whereas a time in
    // the empty lead below does find one.
    EXPECT_EQ(t->segmentAt(s(6)), nullptr);
    EXPECT_TRUE(t->segmentAt(s(1))->isEmpty());
}

TEST(Composition, ScaleStretchesSourceLinearlyAndMovesTheRest) {
    Composition c;
    CompositionTrack* t = c.addMutableTrack(MediaType::video);
    t->insertTimeRange(r(10, 10), video("a"), s(2));  // plays 10..20 at 2..12
    // Time 12 is where the track ends, so b is appended and nothing is split.
    t->insertTimeRange(r(0, 1), video("b"), s(12));
    t->scaleTimeRange(r(2, 10), s(5));                // double speed
    ASSERT_EQ(t->segments().size(), 3u);
    EXPECT_EQ(t->segments()[1].target, r(2, 5));
    EXPECT_EQ(t->segments()[2].target, r(7, 1));
    struct Case { double at; double source; };
    // Source time is 10 + (at - 2) * 10 / 5, so 4.5 maps to 15 and 6.99 to 19.98.
    for (const Case& k : {Case{2, 10}, Case{3, 12}, Case{4.5, 15}, Case{6.99, 19.98}}) {
        SCOPED_TRACE(k.at);
        EXPECT_EQ(t->segmentAt(s(k.at))->sourceTime(s(k.at)), s(k.source));
    }

    // A one-second carrier stretched over a long clip, as stills and pads use it.
    CompositionTrack* carrier = c.addMutableTrack(MediaType::video);
    carrier->insertTimeRange(r(0, 1), video("carrier", 1), s(4));
    // The third of a second given as a double has to become exactly 1/3, or the sum below would
    // not be equal. The duration includes the empty four seconds before the carrier.
    carrier->scaleTimeRange(r(4, 1), s(1.0 / 3));
    EXPECT_EQ(carrier->duration(), s(4) + MediaTime(1, 3));
}

TEST(Composition, ScalingPartOfASegmentSplitsItExactly) {
    Composition c;
    CompositionTrack* t = c.addMutableTrack(MediaType::audio);
    const SourceTrack a{"a", MediaType::audio, 0, r(0, 10)};
    t->insertTimeRange(r(0, 10), a, s(0));
    t->scaleTimeRange(r(4, 2), s(6));  // 4..6 becomes 4..10
    // Cut at both ends of the scaled range: 0 to 4 stays, source 4 to 6 now fills 4 to 10, and
    // source 6 to 10 moves to 10 to 14 at its old speed. Scaling changes target ranges and leaves
    // source ranges as they were.
    ASSERT_EQ(t->segments().size(), 3u);
    EXPECT_EQ(t->segments()[1].target, r(4, 6));
    EXPECT_EQ(t->segments()[1].sourceRange, r(4, 2));
    EXPECT_EQ(t->segments()[2].target, r(10, 4));
    EXPECT_EQ(t->segments()[2].sourceRange, r(6, 4));
}

TEST(Composition, RefusesWrongInsertions) {
    Composition c;
    CompositionTrack* t = c.addMutableTrack(MediaType::video);
    struct Case { MediaTimeRange range; SourceTrack source; const char* why; };
    // The second case ends at 101 seconds, one past the 100 that video gives its source.
    for (const Case& k : {Case{r(0, 0), video("a"), "empty range"}, Case{r(99, 2), video("a"), "beyond the source"},
                          Case{r(0, 1), SourceTrack{"a", MediaType::audio, 0, r(0, 5)}, "audio into video"},
                          Case{MediaTimeRange{}, video("a"), "invalid range"}}) {
        SCOPED_TRACE(k.why);
        EXPECT_THROW(t->insertTimeRange(k.range, k.source, s(0)), MediaError);
    }
    // The cases share one track, so this shows that none of the refused insertions left a segment
    // behind.
    EXPECT_TRUE(t->segments().empty());
}

TEST(Composition, NamesEachSourceFileOnce) {
    Composition c;
    CompositionTrack* t = c.addMutableTrack(MediaType::video);
    t->insertTimeRange(r(0, 1), video("a"), s(0));
    t->insertTimeRange(r(0, 1), video("b"), s(1));
    c.addMutableTrack(MediaType::video)->insertTimeRange(r(2, 1), video("a"), s(0));
    // The duration is that of the longest track, 2 seconds, not the sum over both tracks.
    EXPECT_EQ(c.duration(), s(2));
    // File a is used on both tracks with different ranges but is listed once, at the place where
    // it first appears.
    EXPECT_EQ(c.sourcePaths(), (std::vector<std::string>{"a", "b"}));
}
