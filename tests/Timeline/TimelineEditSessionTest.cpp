/*
 * Checks the clip lists and playheads that trim, ripple, roll, slip and slide give, and the
 * messages with which they refuse. A session is made from a project, the grabbed clip, an
 * operation, a playhead and a timing policy; apply() then turns a drag offset into a result,
 * rounding and limiting the offset on the way. Results are compared with the base project, which
 * stays the starting point however often apply() runs. Identifiers for split pieces, divided links
 * and cut keyframes belong to the session, so the tests find new pieces through it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Model/ProjectValidation.hpp"
#include "Timeline/LinkedClips.hpp"
#include "Timeline/TimelineEditSession.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

using Op = TimelineEditOperation;
using Edge = TimelineClipEdge;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr auto kFrames = TimelineEditTimingPolicy::frames;
constexpr auto kAudioSeconds = TimelineEditTimingPolicy::independentAudioSeconds;

// Makes a session for this one call, so nothing carries over between checks. Tests that look up
// new pieces or divided links keep a session of their own, because another session draws other
// identifiers.
TimelineEditResult applied(const StudioProject& p, const Uuid& id, Op op, double offset, double playhead = 0,
                           TimelineEditTimingPolicy policy = kFrames) {
    return TimelineEditSession(p, id, op, playhead, policy).apply(offset);
}

// Without a frame rate the offset is just clamped. With one, the result must be a whole number of
// frames inside the limits: -0.1 to 0.1 s at 30 frames a second allows -3 to 3 frames, and 0.05 s
// is 1.5 frames and becomes 2. The limits 0.01 to 0.02 s span 0.3 to 0.6 frames, which holds no
// whole number, so the call is refused.
TEST(TimelineEditSession, QuantisesOffsetsToWholeFramesOrClampsFreeOffsets) {
    struct Case {
        const char* name;
        double x, lower, upper;
        std::optional<int> fps;
        double expected;
        const char* message;
    };
    const Case cases[] = {
        {"clamped up to three frames", 0.5, -0.1, 0.1, 30, 0.1, ""},
        {"clamped down to three frames", -0.5, -0.1, 0.1, 30, -0.1, ""},
        {"half a frame rounds away from zero", 0.05, -kInf, kInf, 30, 2.0 / 30, ""},
        {"negative half frame rounds away from zero", -0.05, -kInf, kInf, 30, -2.0 / 30, ""},
        {"single-value range", 3, 0.2, 0.2, 25, 0.2, ""},
        {"free mode keeps the raw offset", 0.0123, -1, 1, std::nullopt, 0.0123, ""},
        {"free mode clamps", 5, -1, 1, std::nullopt, 1, ""},
        {"no whole frame fits", 0, 0.01, 0.02, 30, 0, kEditNoSourceFramesMessage},
        {"empty free range", 0, 1, 0, std::nullopt, 0, kEditNoSourceRangeMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.message) {
            EXPECT_EQ(refusal([&] { TimelineEditSession::quantizedDelta(c.x, c.lower, c.upper, c.fps); }), c.message);
        } else {
            EXPECT_DOUBLE_EQ(TimelineEditSession::quantizedDelta(c.x, c.lower, c.upper, c.fps), c.expected);
        }
    }
}

TEST(TimelineEditSession, OffsetsUnderHalfAFrameChangeNothingAndRunNoChecks) {
    TimelineFixture f(30);
    const Uuid video = f.asset(MediaKind::video, 60);
    const Uuid a = f.clip(video, TimelineMediaRole::video, 0, 0, 5);
    f.clip(video, TimelineMediaRole::video, 0, 4, 5);  // overlaps a
    // At 30 frames a second 0.016 s is 0.48 frames and rounds to 0, so even a track that already
    // overlaps comes back as it was. An offset of 0.017 s is 0.51 frames, rounds to 1 and meets
    // the overlap check.
    const auto still = applied(f.project, a, Op::trim(Edge::end), 0.016, 7);
    EXPECT_EQ(still.clips, f.project.clips);
    EXPECT_EQ(still.playhead, 7);
    EXPECT_EQ(refusal([&] { applied(f.project, a, Op::trim(Edge::end), 0.017); }), kEditTrackOverlapMessage);

    TimelineFixture g(30);
    const Uuid v = g.asset(MediaKind::video, 60);
    const Uuid b = g.clip(v, TimelineMediaRole::video, 0, 0, 5);
    // On a track without overlap the same 0.017 s lengthens the clip by exactly one frame, not by
    // the raw offset.
    EXPECT_DOUBLE_EQ(findClip(applied(g.project, b, Op::trim(Edge::end), 0.017).clips, b)->duration, 5 + 1.0 / 30);
}

TEST(TimelineEditSession, RefusesNonFiniteOffsetsMissingClipsAndInvalidBaseProjects) {
    TimelineFixture f;
    const Uuid video = f.asset(MediaKind::video, 60);
    const Uuid a = f.clip(video, TimelineMediaRole::video, 0, 0, 5);
    // Offsets that are not finite are refused before any rounding and share the message for a
    // missing clip.
    EXPECT_EQ(refusal([&] { applied(f.project, a, Op::trim(Edge::end), std::nan("")); }), kEditClipMissingMessage);
    EXPECT_EQ(refusal([&] { applied(f.project, a, Op::trim(Edge::end), kInf); }), kEditClipMissingMessage);
    EXPECT_EQ(refusal([&] { applied(f.project, Uuid::random(), Op::trim(Edge::end), 0); }), kEditClipMissingMessage);
    StudioProject broken = f.project;
    broken.frameRate = 0;
    // An offset of 0 does not excuse a missing clip or a broken project: both are still refused.
    // The project's own validation text must come through unchanged.
    EXPECT_EQ(refusal([&] { applied(broken, a, Op::trim(Edge::end), 0); }),
              refusal([&] { validate(broken); }));
    // Without this check the comparison above would also pass if neither call refused.
    EXPECT_NE(refusal([&] { validate(broken); }), "");
    // A non-finite playhead is stored as 0.
    EXPECT_EQ(TimelineEditSession(f.project, a, Op::trim(Edge::end), std::nan(""), kFrames).playhead(), 0);
}

// A trim is shortened to the nearest limit and not refused: the neighbour's edge, time 0, the
// source left beyond the clip, or the last remaining frame. Moving the start edge changes start,
// duration and sourceIn together, so the picture at the other edge stays the same.
TEST(TimelineEditSession, TrimStopsAtNeighboursSourceHandlesAndOneFrame) {
    struct Case {
        const char* name;
        // Fills the fixture and returns the clip to trim; the neighbours may be added before or
        // after it.
        std::function<Uuid(TimelineFixture&)> build;
        Edge edge;
        double delta;
        double start, duration, sourceIn;
    };
    const auto video = [](TimelineFixture& f, double length) { return f.asset(MediaKind::video, length); };
    const Case cases[] = {
        {"start left against a touching previous clip",
         [&](TimelineFixture& f) {
             const Uuid v = video(f, 60);
             f.clip(v, TimelineMediaRole::video, 0, 0, 5);
             // Ten seconds of source lie before the clip, so it is the touching neighbour that
             // holds the start at 5.
             return f.clip(v, TimelineMediaRole::video, 0, 5, 5, 10);
         },
         Edge::start, -2, 5, 5, 10},
        {"start left into a one-second gap with five seconds of head",
         [&](TimelineFixture& f) {
             const Uuid v = video(f, 60);
             f.clip(v, TimelineMediaRole::video, 0, 0, 4);
             // The head would allow 5 s but the gap just 1 s. Of the 3 s asked for, 1 s is done:
             // start 5 to 4, duration 5 to 6, sourceIn 5 to 4.
             return f.clip(v, TimelineMediaRole::video, 0, 5, 5, 5);
         },
         Edge::start, -3, 4, 6, 4},
        {"start left without previous clip stops at time 0",
         [&](TimelineFixture& f) { return f.clip(video(f, 60), TimelineMediaRole::video, 0, 0.6, 5, 3); },
         Edge::start, -2, 0, 5.6, 2.4},
        {"end right stops at two seconds of tail before a next clip three seconds away",
         [&](TimelineFixture& f) {
             const Uuid v = video(f, 10);
             f.clip(video(f, 60), TimelineMediaRole::video, 0, 8, 1);
             // The source is 10 s long and the clip uses 3 to 8, which leaves 2 s. The neighbour
             // at 8 would have allowed 3.
             return f.clip(v, TimelineMediaRole::video, 0, 0, 5, 3);
         },
         Edge::end, 5, 0, 7, 3},
        {"image end right stops at the next clip",
         [&](TimelineFixture& f) {
             f.clip(video(f, 60), TimelineMediaRole::video, 0, 8, 1);
             // A still has no source end, so the neighbour at 8 is the limit here, and without one
             // the clip grows by the full offset.
             return f.clip(f.asset(MediaKind::image, 0), TimelineMediaRole::video, 0, 0, 5);
         },
         Edge::end, 5, 0, 8, 0},
        {"image end right grows without a next clip",
         [&](TimelineFixture& f) { return f.clip(f.asset(MediaKind::image, 0), TimelineMediaRole::video, 0, 0, 5); },
         Edge::end, 100, 0, 105, 0},
        {"start of a ten-frame clip by twenty frames leaves one frame",
         [&](TimelineFixture& f) { return f.clip(video(f, 60), TimelineMediaRole::video, 0, 0, 0.4); },
         Edge::start, 0.8, 0.36, 0.04, 0.36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f(25);
        const Uuid id = c.build(f);
        // In the last case the clip has ten frames at 25 a second and the trim asks for twenty.
        // Nine are taken, 0.36 s, and one frame of 0.04 s stays.
        const auto result = applied(f.project, id, Op::trim(c.edge), c.delta);
        const TimelineClip* clip = findClip(result.clips, id);
        ASSERT_NE(clip, nullptr);
        EXPECT_NEAR(clip->start, c.start, 1e-9);
        EXPECT_NEAR(clip->duration, c.duration, 1e-9);
        EXPECT_NEAR(clip->sourceIn, c.sourceIn, 1e-9);
        // A trim changes clips in place and neither adds nor removes any.
        EXPECT_EQ(result.clips.size(), f.project.clips.size());
    }
}

// Free movement needs three things at once: the audio timing policy, a clip without a link, and an
// end trim or a slip. If one is missing, the offset is rounded to frames, so a sound linked to a
// picture keeps its edges on the frame grid.
TEST(TimelineEditSession, OnlyAnUnlinkedAudioEndOrSlipMovesByLessThanAFrame) {
    TimelineFixture f(25);
    const Uuid sound = f.asset(MediaKind::audio, 60);
    const Uuid video = f.asset(MediaKind::video, 60);
    const Uuid alone = f.clip(sound, TimelineMediaRole::audio, 0, 0, 5, 1);
    const Uuid link = Uuid::random();
    const Uuid linked = f.clip(video, TimelineMediaRole::audio, 1, 0, 5, 0, link);
    f.clip(video, TimelineMediaRole::video, 0, 0, 5, 0, link);

    EXPECT_DOUBLE_EQ(findClip(applied(f.project, alone, Op::trim(Edge::end), 0.0123, 0, kAudioSeconds).clips, alone)->duration,
                     5.0123);
    // Free trimming has a minimum length of its own, 1/60000 s, in place of the one frame that
    // limits the other trims.
    EXPECT_NEAR(findClip(applied(f.project, alone, Op::trim(Edge::end), -10, 0, kAudioSeconds).clips, alone)->duration,
                1.0 / 60000, 1e-12);
    // A slip to the left shows later source, so sourceIn grows by the amount of the negative
    // offset.
    EXPECT_DOUBLE_EQ(findClip(applied(f.project, alone, Op::slip(), -0.0123, 0, kAudioSeconds).clips, alone)->sourceIn,
                     1.0123);
    // The start edge, the frames policy and a linked clip are frame-quantised.
    EXPECT_DOUBLE_EQ(findClip(applied(f.project, alone, Op::trim(Edge::start), 0.03, 0, kAudioSeconds).clips, alone)->start,
                     0.04);
    EXPECT_DOUBLE_EQ(findClip(applied(f.project, alone, Op::trim(Edge::end), 0.0123, 0, kFrames).clips, alone)->duration, 5);
    const auto linkedResult = applied(f.project, linked, Op::trim(Edge::end), -0.03, 0, kAudioSeconds);
    EXPECT_DOUBLE_EQ(findClip(linkedResult.clips, linked)->duration, 4.96);
}

TEST(TimelineEditSession, SourceHandlesAllowHalfAFrameOfOverrun) {
    TimelineFixture f(25);
    const Uuid video = f.asset(MediaKind::video, 10);
    const Uuid within = f.clip(video, TimelineMediaRole::video, 0, 0, 5.02, 5);          // 0.5 frame past the end
    const Uuid beyond = f.clip(video, TimelineMediaRole::video, 1, 0, 5.0208, 5);        // 0.52 frame
    const Uuid still = f.clip(f.asset(MediaKind::image, 0), TimelineMediaRole::video, 2, 0, 5);
    const Uuid raw = f.clip(f.asset(MediaKind::raw, 0), TimelineMediaRole::video, 3, 0, 5);
    TimelineClip adjustment;
    adjustment.isAdjustmentLayer = true;
    TimelineClip orphan;
    orphan.assetID = Uuid::random();
    const TimelineEditSession session(f.project, within, Op::trim(Edge::end), 0, kFrames);
    const double g = 0.04;
    // The first number is the source before the clip, the second what is left after it. This clip
    // ends at 10.02 in a 10 s source, exactly half a frame over, which counts as rounding: the
    // tail is 0 and not negative. At 10.0208 the overrun is 0.52 frames and the clip is refused.
    EXPECT_EQ(session.sourceHandles(*findClip(f.project.clips, within), g), (std::pair<double, double>{5, 0}));
    EXPECT_EQ(refusal([&] { session.sourceHandles(*findClip(f.project.clips, beyond), g); }), kEditSourceOverrunMessage);
    // Stills, raw images and adjustment layers have no running source, so both handles are
    // infinite and never limit an edit.
    for (const TimelineClip* c : {findClip(f.project.clips, still), findClip(f.project.clips, raw),
                                  static_cast<const TimelineClip*>(&adjustment)})
        EXPECT_EQ(session.sourceHandles(*c, g), (std::pair<double, double>{kInf, kInf}));
    // A clip that names an asset the project does not have must not fall into the unlimited case
    // above.
    EXPECT_EQ(refusal([&] { session.sourceHandles(orphan, g); }), kEditSourceMissingMessage);
}

TEST(TimelineEditSession, TrackNeighboursSkipTheOtherRoleAndPreferEarlierListEntries) {
    TimelineFixture f;
    const Uuid video = f.asset(MediaKind::video, 60);
    const Uuid first = f.clip(video, TimelineMediaRole::video, 0, 1, 2);
    f.clip(video, TimelineMediaRole::video, 0, 2, 1);  // ends at 3 like `first`, later in the list
    f.clip(video, TimelineMediaRole::audio, 0, 4, 2);  // same track number, other role
    const Uuid edited = f.clip(video, TimelineMediaRole::video, 0, 5, 2);
    const Uuid after = f.clip(video, TimelineMediaRole::video, 0, 9, 1);
    f.edit(first).start = 1;
    f.edit(first).duration = 2;
    const TimelineEditSession session(f.project, edited, Op::trim(Edge::end), 0, kFrames);
    // Both earlier video clips end at 3, so the tie goes to the one that comes first in the list.
    // The audio clip from 4 to 6 is nearer but has the other role; counting it would give a wrong
    // limit.
    const auto n = session.trackNeighbors(*findClip(f.project.clips, edited));
    ASSERT_TRUE(n.previous && n.next);
    EXPECT_EQ(n.previous->id, first);
    EXPECT_EQ(n.next->id, after);
}

// The offset is limited by the grabbed clip alone and then applied to its linked clips. A linked
// clip that cannot follow the whole way makes the edit fail; the offset is not shortened to suit
// it, which would hide why the drag stopped.
TEST(TimelineEditSession, LinkedClipsFollowATrimOrRefuseIt) {
    struct Case {
        const char* name;
        double delta;
        double audioStart, audioDuration, audioSourceIn;
        const char* message;
    };
    // In the refused cases the picture itself has room, so the linked sound is the cause. Its
    // start would become -0.5, its sourceIn 1 - 2 = -1, or its duration 1 - 1 = 0.
    const Case cases[] = {
        {"follows a start trim, source advanced through its own rate", 1, 2, 6, 4, ""},
        {"cannot start before 0", -1, 0.5, 6, 4, kEditLinkedRangeMessage},
        {"cannot take source before 0", -1, 2, 6, 1, kEditLinkedRangeMessage},
        {"cannot become shorter than a frame", 1, 2, 1, 4, kEditLinkedRangeMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f(25);
        const Uuid media = f.asset(MediaKind::video, 60);
        const Uuid link = Uuid::random();
        const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 2, 6, 4, link);
        const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, c.audioStart, c.audioDuration, c.audioSourceIn, link);
        // At rate 2 one second of timeline uses two seconds of source, so the sound's sourceIn
        // goes from 4 to 6 while the picture's goes from 4 to 5.
        f.edit(sound).playbackRate = 2;
        if (*c.message) {
            EXPECT_EQ(refusal([&] { applied(f.project, picture, Op::trim(Edge::start), c.delta); }), c.message);
            continue;
        }
        const auto result = applied(f.project, picture, Op::trim(Edge::start), c.delta);
        const TimelineClip* a = findClip(result.clips, sound);
        EXPECT_DOUBLE_EQ(a->start, 3);
        EXPECT_DOUBLE_EQ(a->duration, 5);
        EXPECT_DOUBLE_EQ(a->sourceIn, 6);
        EXPECT_DOUBLE_EQ(findClip(result.clips, picture)->sourceIn, 5);
    }
}

TEST(TimelineEditSession, AStillFollowerAdvancesItsAnimationOriginOnce) {
    TimelineFixture f(25);
    const Uuid link = Uuid::random();
    const Uuid picture = f.clip(f.asset(MediaKind::video, 60), TimelineMediaRole::video, 0, 0, 5, 2, link);
    const Uuid still = f.clip(f.asset(MediaKind::image, 0), TimelineMediaRole::video, 1, 0, 5, 0, link);
    const auto result = applied(f.project, picture, Op::trim(Edge::start), 1);
    const TimelineClip* s = findClip(result.clips, still);
    EXPECT_DOUBLE_EQ(s->start, 1);
    EXPECT_DOUBLE_EQ(s->duration, 4);
    // A still has no source time to advance, so the second that was cut goes into maskTimeOffset
    // instead. The value 1 shows that it was added once and not once for each step of the edit.
    EXPECT_EQ(s->sourceIn, 0);
    EXPECT_EQ(s->maskTimeOffset, 1.0);
    // Extending the head of a still follower moves the origin back, never below 0.
    const auto back = applied(TimelineEditSession(f.project, picture, Op::trim(Edge::start), 0, kFrames).project(),
                              picture, Op::trim(Edge::start), 0);
    EXPECT_EQ(back.clips, f.project.clips);
}

TEST(TimelineEditSession, AFollowerRunningIntoItsTrackNeighbourIsRefusedByTheResultCheck) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 2, 6, 0, link);
    f.clip(media, TimelineMediaRole::audio, 0, 2, 6, 0, link);
    f.clip(media, TimelineMediaRole::audio, 0, 8, 2, 0);
    // The picture has nothing after it and may grow to 9. Its linked sound then runs over the clip
    // at 8, which the grabbed clip's own neighbours do not reveal, so the finished list has to be
    // checked as a whole.
    EXPECT_EQ(refusal([&] { applied(f.project, picture, Op::trim(Edge::end), 1); }), kTrackOverlapMessage);
}

// Trimming the start by 0.08 s removes the range from 10 to 10.08 on all tracks and closes the
// gap. Clips before it stay, clips after it move left by 0.08, clips inside it vanish and clips
// across it are split in two.
TEST(TimelineEditSession, RippleShorteningCutsTheRangeFromEveryTrack) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid edited = f.clip(media, TimelineMediaRole::video, 0, 10, 5, 5);
    const Uuid spanning = f.clip(media, TimelineMediaRole::video, 1, 9, 2, 0);
    // Runs from 10.02 to 10.06, wholly inside the removed range.
    const Uuid sliver = f.clip(media, TimelineMediaRole::video, 2, 10.02, 0.04, 0);
    const Uuid later = f.clip(media, TimelineMediaRole::video, 3, 12, 1, 0);
    const Uuid before = f.clip(media, TimelineMediaRole::audio, 0, 0, 10, 0);

    const TimelineEditSession session(f.project, edited, Op::ripple(Edge::start), 10.04, kFrames);
    const auto result = session.apply(0.08);
    EXPECT_EQ(result.clips.size(), f.project.clips.size());  // one piece more, one sliver less
    EXPECT_EQ(findClip(result.clips, sliver), nullptr);
    const TimelineClip* e = findClip(result.clips, edited);
    // The trimmed clip still starts at 10, because what follows the cut moves left onto its old
    // start. The cut shows in its duration and sourceIn.
    EXPECT_NEAR(e->start, 10, 1e-9);
    EXPECT_NEAR(e->duration, 4.92, 1e-9);
    EXPECT_NEAR(e->sourceIn, 5.08, 1e-9);
    const TimelineClip* head = findClip(result.clips, spanning);
    EXPECT_NEAR(head->start, 9, 1e-9);
    EXPECT_NEAR(head->duration, 1, 1e-9);
    // The first piece of a split clip keeps the identifier; the second gets the one the session
    // drew for it. It resumes at source 1.08, as the clip had played 1 s before the cut and 0.08 s
    // was removed.
    const TimelineClip* tail = findClip(result.clips, session.splitIDs().at(spanning));
    ASSERT_NE(tail, nullptr);
    EXPECT_NEAR(tail->start, 10, 1e-9);
    EXPECT_NEAR(tail->duration, 0.92, 1e-9);
    EXPECT_NEAR(tail->sourceIn, 1.08, 1e-9);
    EXPECT_NEAR(findClip(result.clips, later)->start, 11.92, 1e-9);
    EXPECT_EQ(*findClip(result.clips, before), *findClip(f.project.clips, before));
    // A playhead inside the removed range falls back to the start of the range, here from 10.04 to
    // 10. One behind the range moves with the clips, from 12 to 11.92.
    EXPECT_DOUBLE_EQ(result.playhead, 10);
    EXPECT_NEAR(TimelineEditSession(f.project, edited, Op::ripple(Edge::start), 12, kFrames).apply(0.08).playhead, 11.92,
                1e-9);

    // The same offset twice gives the same identifiers; a drag back gives the base clips.
    EXPECT_EQ(session.apply(0.08).clips, result.clips);
    // Each call starts from the base project, so offsets do not add up over a drag.
    EXPECT_EQ(session.apply(0).clips, f.project.clips);

    // End edge: the head of the clip remains with its identifier.
    const auto shortened = TimelineEditSession(f.project, edited, Op::ripple(Edge::end), 0, kFrames).apply(-1);
    EXPECT_NEAR(findClip(shortened.clips, edited)->duration, 4, 1e-9);
    EXPECT_EQ(findClip(shortened.clips, later)->start, 12);  // before the removed range [14, 15)
    EXPECT_EQ(shortened.clips.size(), f.project.clips.size());
}

TEST(TimelineEditSession, RippleGivesTheMovedPartOfADividedGroupANewLink) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid edited = f.clip(media, TimelineMediaRole::video, 0, 10, 5, 5);
    const Uuid link = Uuid::random();
    const Uuid stays = f.clip(media, TimelineMediaRole::video, 1, 0, 5, 0, link);
    const Uuid moves = f.clip(media, TimelineMediaRole::audio, 1, 12, 2, 0, link);
    const Uuid otherLink = Uuid::random();
    const Uuid wholeA = f.clip(media, TimelineMediaRole::video, 2, 20, 2, 0, otherLink);
    const Uuid wholeB = f.clip(media, TimelineMediaRole::audio, 2, 20, 2, 0, otherLink);
    const TimelineEditSession session(f.project, edited, Op::ripple(Edge::start), 0, kFrames);
    // Removes 10 to 11. The first linked pair is divided by this: the clip at 0 stays while the
    // clip at 12 moves to 11, so the moved one gets a new link. The pair at 20 moves as a whole
    // and stays linked as before.
    const auto result = session.apply(1);
    EXPECT_EQ(findClip(result.clips, stays)->linkID, link);
    EXPECT_EQ(findClip(result.clips, moves)->linkID, session.splitLinkIDs().at(link));
    EXPECT_EQ(findClip(result.clips, wholeA)->linkID, otherLink);
    EXPECT_EQ(findClip(result.clips, wholeB)->linkID, otherLink);
}

// Pulling the start edge to the left cannot move it into earlier clips, so the edit opens a gap at
// the edit point and fills it with source from before the clip. All members of the linked group
// grow by the same gap, which is why they must share the edit point and why the shortest head sets
// the size.
TEST(TimelineEditSession, RippleLengtheningOpensAGapAndGrowsTheWholeGroup) {
    struct Case {
        const char* name;
        double audioStart, audioSourceIn;
        double gap;  // expected gap, 0 when refused
        const char* message;
    };
    const Case cases[] = {
        {"pair sharing the edit point", 5, 3, 1, ""},
        {"smallest head in the group bounds the gap", 5, 0.6, 0.6, ""},
        {"member without head refuses", 5, 0, 0, kEditLinkedRangeMessage},
        {"members with different edit points refuse", 5.5, 3, 0, kRippleLinkedEdgeMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f(25);
        const Uuid media = f.asset(MediaKind::video, 60);
        const Uuid link = Uuid::random();
        const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 5, 5, 3, link);
        // Both members end at 10 whatever the sound's start, so just the start edges differ in the
        // case that is refused for it.
        const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, c.audioStart, 10 - c.audioStart, c.audioSourceIn, link);
        const Uuid later = f.clip(media, TimelineMediaRole::video, 1, 6, 2);
        // Runs from 3 to 7 across the edit point at 5. The first 2 s stay, and the rest starts
        // again behind the gap at source second 2.
        const Uuid crossing = f.clip(media, TimelineMediaRole::audio, 1, 3, 4);
        const TimelineEditSession session(f.project, picture, Op::ripple(Edge::start), 7, kFrames);
        if (*c.message) {
            EXPECT_EQ(refusal([&] { session.apply(-1); }), c.message);
            continue;
        }
        const auto result = session.apply(-1);
        for (const Uuid& id : {picture, sound}) {
            const TimelineClip* m = findClip(result.clips, id);
            const TimelineClip* o = findClip(f.project.clips, id);
            // The start stays at 5 although the clip got longer: the added source fills the gap,
            // and the old first frame now plays at 5 + gap. With a head of 0.6 s the gap is 0.6
            // and sourceIn reaches 0.
            EXPECT_DOUBLE_EQ(m->start, 5);
            EXPECT_NEAR(m->duration, o->duration + c.gap, 1e-9);
            EXPECT_NEAR(m->sourceIn, o->sourceIn - c.gap, 1e-9);
            EXPECT_EQ(m->linkID, link);
        }
        EXPECT_NEAR(findClip(result.clips, later)->start, 6 + c.gap, 1e-9);
        EXPECT_NEAR(findClip(result.clips, crossing)->duration, 2, 1e-9);
        const TimelineClip* tail = findClip(result.clips, session.splitIDs().at(crossing));
        ASSERT_NE(tail, nullptr);
        EXPECT_NEAR(tail->start, 5 + c.gap, 1e-9);
        EXPECT_NEAR(tail->sourceIn, 2, 1e-9);
        EXPECT_NEAR(result.playhead, 7 + c.gap, 1e-9);
    }
}

// The clips with the identifiers a session draws when it is made (pieces, divided links, keyframes
// at cut points) put back to what they were drawn for, so that two sessions' results compare.
std::vector<TimelineClip> withDrawnIDsUndone(const CowList<TimelineClip>& clips, const TimelineEditSession& session) {
    // Maps each drawn identifier to what it replaced. Two sessions draw different ones, so without
    // this equal results would compare as different.
    std::unordered_map<Uuid, Uuid> back;
    for (const auto& [base, split] : session.splitIDs()) back[split] = base;
    for (const auto& [link, split] : session.splitLinkIDs()) back[split] = link;
    // Keyframes made at a cut have no original to go back to, so both ends get the same default
    // identifier.
    for (const auto& [clip, ids] : session.boundaryIDs()) {
        back[ids.first] = Uuid();
        back[ids.second] = Uuid();
    }
    auto undone = [&](Uuid& id) {
        if (auto it = back.find(id); it != back.end()) id = it->second;
    };
    // Works on a copy, so the list that was passed in, which the caller may still hold, keeps its
    // identifiers.
    std::vector<TimelineClip> out = clips.toVector();
    for (TimelineClip& clip : out) {
        undone(clip.id);
        if (clip.linkID) undone(*clip.linkID);
        for (MotionKeyframe& key : clip.keyframes) undone(key.id);
    }
    return out;
}

// A drag applies one session many times while the caller still holds earlier results, and may
// change a result it holds. Every step must give what a new session gives for the offset, and no
// step may change a result handed out before.
TEST(TimelineEditSession, RippleDragStepsMatchANewSessionAndLeaveHeldResultsAlone) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 600);
    const Uuid edited = f.clip(media, TimelineMediaRole::video, 0, 10, 5, 5);
    f.clip(media, TimelineMediaRole::video, 1, 2, 1);                    // before the edit: stays shared
    f.clip(media, TimelineMediaRole::video, 1, 13, 4, 1);                // crossing the edit point
    // Twelve clips on three tracks, each starting 3 s after the last on its track, so they move
    // with the ripple and never overlap.
    for (int i = 0; i < 12; ++i) f.clip(media, TimelineMediaRole::video, 2 + i % 3, 16 + i, 1, 0);  // follow
    // With a keyframe on the clip, a cut also has to handle keyframes at its edges, which brings
    // the session's boundary identifiers into the comparison.
    f.edit(edited).keyframes = {MotionKeyframe{}};

    // Says which earlier results are still held when the next step runs. A step that changed
    // shared clips in place would go unnoticed with no result held and show up with the others.
    enum class Holding { previousOnly, everything, nothing, changedByTheCaller };
    struct Case {
        const char* name;
        Op operation;
        Holding holding;
    };
    const Case cases[] = {
        {"end edge, the previous result held", Op::ripple(Edge::end), Holding::previousOnly},
        {"end edge, every result held", Op::ripple(Edge::end), Holding::everything},
        {"end edge, no result held", Op::ripple(Edge::end), Holding::nothing},
        {"start edge, the previous result held", Op::ripple(Edge::start), Holding::previousOnly},
        {"start edge, held results changed", Op::ripple(Edge::start), Holding::changedByTheCaller},
    };
    // Back and forth by a frame, still, lengthening and shortening again, repeats.
    const double offsets[] = {-1, -1.04, -1, -1.04, 0, 0.48, 0.52, -2, -2, -1.04, 1, -1, -0.04, -1.04};
    // The offsets are whole frames at 25 a second, such as -1.04 for 26 frames, so rounding leaves
    // them alone and neighbouring steps really differ by one frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineEditSession session(f.project, edited, c.operation, 12, kFrames);
        // Today's step: a session of its own for the offset, its drawn identifiers set aside.
        auto fresh = [&](double offset) {
            // A new session has no earlier steps behind it, so it gives the expected result for
            // the offset alone. Its identifiers are undone with its own maps before the
            // comparison.
            const TimelineEditSession own(f.project, edited, c.operation, 12, kFrames);
            TimelineEditResult result = own.apply(offset);
            return std::pair{withDrawnIDsUndone(result.clips, own), result.playhead};
        };
        std::vector<std::pair<double, CowList<TimelineClip>>> held;
        for (double offset : offsets) {
            SCOPED_TRACE(offset);
            TimelineEditResult result = session.apply(offset);
            const auto [expectedClips, expectedPlayhead] = fresh(offset);
            // Compared before the caller's changes below, so a later step also fails here if those
            // changes leaked back into the session.
            EXPECT_EQ(withDrawnIDsUndone(result.clips, session), expectedClips);
            EXPECT_DOUBLE_EQ(result.playhead, expectedPlayhead);
            switch (c.holding) {
                // Drops the older results and falls through to hold the newest, so exactly one is
                // held.
                case Holding::previousOnly: held.clear(); [[fallthrough]];
                case Holding::everything: held.emplace_back(offset, result.clips); break;
                case Holding::nothing: break;
                // Adds 100 to the start of each clip at 15 or later in the caller's copy, which
                // puts it far from any place a step could give it.
                case Holding::changedByTheCaller:
                    // The caller writes into its own copy of every moved clip.
                    for (std::size_t i = 0; i < result.clips.size(); ++i)
                        if (result.clips[i].start >= 15) result.clips.mutableAt(i).start += 100;
                    held.emplace_back(offset, result.clips);
                    break;
            }
        }
        // These results were changed on purpose and cannot match a new session. The check is that
        // no start lies between 15 and 100: one found there would mean that a later step had
        // written over the caller's change.
        if (c.holding == Holding::changedByTheCaller) {
            for (const auto& [offset, clips] : held)
                for (const TimelineClip& clip : clips) EXPECT_FALSE(clip.start >= 15 && clip.start < 100);
            continue;
        }
        // Checks the held results again after the last step, so a change made to them at any point
        // in the drag is found.
        for (const auto& [offset, clips] : held) {
            SCOPED_TRACE(offset);
            EXPECT_EQ(withDrawnIDsUndone(clips, session), fresh(offset).first);
        }
    }
}

TEST(TimelineEditSession, RollMovesTheCutBetweenTouchingClips) {
    TimelineFixture f(30);
    const Uuid media = f.asset(MediaKind::video, 10);
    const Uuid left = f.clip(media, TimelineMediaRole::video, 0, 0, 4, 5);   // 1 s of tail
    const Uuid right = f.clip(media, TimelineMediaRole::video, 0, 4, 4, 3);  // 3 s of head
    // Starts two frames after the right clip ends, so there is no shared cut to roll at that edge.
    const Uuid apart = f.clip(media, TimelineMediaRole::video, 0, 8 + 2.0 / 30, 1, 0);
    struct Case {
        double delta, leftDuration, rightStart, rightSourceIn;
    };
    // Rolling right is limited by the left clip's 1 s of tail, so 5 becomes 1. Rolling left is
    // limited by the right clip's 3 s of head, so -5 becomes -3 and its sourceIn reaches 0.
    for (const Case& c : {Case{5, 5, 5, 4}, Case{-5, 1, 1, 0}, Case{0.5, 4.5, 4.5, 3.5}}) {
        SCOPED_TRACE(c.delta);
        const auto result = applied(f.project, left, Op::roll(Edge::end), c.delta);
        EXPECT_NEAR(findClip(result.clips, left)->duration, c.leftDuration, 1e-9);
        EXPECT_NEAR(findClip(result.clips, right)->start, c.rightStart, 1e-9);
        // The two clips together always cover 0 to 8: what one gains, the other loses, and no
        // other clip has to move.
        EXPECT_NEAR(findClip(result.clips, right)->duration, 8 - c.leftDuration, 1e-9);
        EXPECT_NEAR(findClip(result.clips, right)->sourceIn, c.rightSourceIn, 1e-9);
    }
    // The same cut grabbed from the right clip's start edge.
    EXPECT_NEAR(findClip(applied(f.project, right, Op::roll(Edge::start), 5).clips, left)->duration, 5, 1e-9);
    EXPECT_EQ(refusal([&] { applied(f.project, right, Op::roll(Edge::end), 0.5); }), kRollNeedsTouchingMessage);
    // The left clip starts at 0 and has no clip before it, so its start edge has no cut either.
    EXPECT_EQ(refusal([&] { applied(f.project, left, Op::roll(Edge::start), 0.5); }), kRollNeedsTouchingMessage);
    EXPECT_NE(findClip(f.project.clips, apart), nullptr);
}

TEST(TimelineEditSession, SlipMovesTheSourceUnderTheClipWithinItsHandles) {
    TimelineFixture f(25);
    const Uuid shortMedia = f.asset(MediaKind::video, 10);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid clip = f.clip(shortMedia, TimelineMediaRole::video, 0, 0, 7, 2);  // head 2, tail 1
    const Uuid image = f.clip(f.asset(MediaKind::image, 0), TimelineMediaRole::video, 1, 0, 5);
    const Uuid link = Uuid::random();
    const Uuid fast = f.clip(media, TimelineMediaRole::video, 2, 0, 5, 10, link);
    f.edit(fast).playbackRate = 2;
    const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, 0, 5, 10, link);

    EXPECT_EQ(refusal([&] { applied(f.project, image, Op::slip(), 1); }), kSlipNeedsTimedMessage);
    // A slip to the right shows earlier source. The 2 s of head limit 5 to 2 and bring sourceIn to
    // 0; in the other direction the 1 s of tail limits -5 to -1 and gives 3.
    EXPECT_DOUBLE_EQ(findClip(applied(f.project, clip, Op::slip(), 5).clips, clip)->sourceIn, 0);
    EXPECT_DOUBLE_EQ(findClip(applied(f.project, clip, Op::slip(), -5).clips, clip)->sourceIn, 3);
    // The shared offset is timeline time and goes through each clip's own rate: the fast clip
    // moves 2 s in its source, from 10 to 8, and the sound 1 s, from 10 to 9.
    const auto result = applied(f.project, fast, Op::slip(), 1);
    EXPECT_DOUBLE_EQ(findClip(result.clips, fast)->sourceIn, 8);
    EXPECT_DOUBLE_EQ(findClip(result.clips, sound)->sourceIn, 9);
    EXPECT_EQ(findClip(result.clips, fast)->start, 0);

    // A slip that changes the source drops the processing range; one clamped to nothing keeps it.
    TimelineFixture g(25);
    const Uuid m = g.asset(MediaKind::audio, 60);
    const Uuid processed = g.clip(m, TimelineMediaRole::audio, 0, 0, 5, 0);
    g.edit(processed).audioProcessingRange = AudioProcessingRange{m, 0, 20};
    // With sourceIn at 0 there is no head, so a slip of 1 is limited to 0 and the range survives.
    // A slip of -1 moves sourceIn to 1.
    EXPECT_TRUE(findClip(applied(g.project, processed, Op::slip(), 1).clips, processed)->audioProcessingRange);
    EXPECT_FALSE(findClip(applied(g.project, processed, Op::slip(), -1).clips, processed)->audioProcessingRange);
}

// A slide moves the clip on the timeline without changing its source. The clip before grows or
// shrinks at its end and the clip after does the opposite at its start, so both neighbours must
// touch and their handles set the limits.
TEST(TimelineEditSession, SlideMovesAClipBetweenTouchingNeighbours) {
    TimelineFixture f(25);
    const Uuid shortMedia = f.asset(MediaKind::video, 10);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid before = f.clip(shortMedia, TimelineMediaRole::video, 0, 0, 3, 6);   // 1 s of tail
    const Uuid link = Uuid::random();
    const Uuid middle = f.clip(media, TimelineMediaRole::video, 0, 3, 3, 0, link);
    const Uuid after = f.clip(shortMedia, TimelineMediaRole::video, 0, 6, 3, 0.5);  // 0.5 s of head
    const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, 3, 3, 0, link);
    struct Case {
        double delta, moved;
    };
    // The 0.5 s head of `after` holds 12.5 frames: the range rounds inward to 12.
    for (const Case& c : {Case{2, 1}, Case{-2, -0.48}}) {
        SCOPED_TRACE(c.delta);
        // Moving right uses the tail of the clip before, so 2 becomes 1. Moving left uses the head
        // of the clip after, so -2 becomes -12 frames, or -0.48 s. The linked sound moves by the
        // same amount.
        const auto result = applied(f.project, middle, Op::slide(), c.delta);
        EXPECT_NEAR(findClip(result.clips, before)->duration, 3 + c.moved, 1e-9);
        EXPECT_NEAR(findClip(result.clips, middle)->start, 3 + c.moved, 1e-9);
        EXPECT_EQ(findClip(result.clips, middle)->sourceIn, 0);
        EXPECT_NEAR(findClip(result.clips, after)->start, 6 + c.moved, 1e-9);
        EXPECT_NEAR(findClip(result.clips, after)->duration, 3 - c.moved, 1e-9);
        EXPECT_NEAR(findClip(result.clips, after)->sourceIn, 0.5 + c.moved, 1e-9);
        EXPECT_NEAR(findClip(result.clips, sound)->start, 3 + c.moved, 1e-9);
    }
    // The last clip has a neighbour on one side only, and a slide needs both.
    EXPECT_EQ(refusal([&] { applied(f.project, after, Op::slide(), 0.5); }), kSlideNeedsNeighborsMessage);
    TimelineFixture g(25);
    const Uuid m = g.asset(MediaKind::video, 60);
    g.clip(m, TimelineMediaRole::video, 0, 0, 3, 5);
    const Uuid gapped = g.clip(m, TimelineMediaRole::video, 0, 3, 3, 5);
    // Starts 0.04 s after the middle clip ends. At 25 frames a second that is a gap of one full
    // frame, which no longer counts as touching.
    g.clip(m, TimelineMediaRole::video, 0, 6.04, 3, 5);
    EXPECT_EQ(refusal([&] { applied(g.project, gapped, Op::slide(), 0.5); }), kSlideNeedsNeighborsMessage);
}

TEST(TimelineEditSession, ClampsThePlayheadAndReportsThePreviewTime) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid clip = f.clip(media, TimelineMediaRole::video, 0, 10, 4);
    const Uuid sound = f.clip(f.asset(MediaKind::audio, 60), TimelineMediaRole::audio, 0, 10, 4);
    // The playhead is limited by the clips after the edit: the picture now ends at 13 but the
    // sound still at 14, so 90 becomes 14.
    EXPECT_DOUBLE_EQ(applied(f.project, clip, Op::trim(Edge::end), -1, 90).playhead, 14);  // the sound ends last
    EXPECT_DOUBLE_EQ(applied(f.project, clip, Op::trim(Edge::end), -1, -3).playhead, 0);
    const TimelineEditSession end(f.project, clip, Op::trim(Edge::end), 0, kFrames);
    // The last visible frame of a clip that ends at 14 starts one frame earlier, at 14 - 0.04. A
    // preview at 14 itself would already be past the clip. For the start edge the first frame is
    // at the edge, 10.
    EXPECT_NEAR(end.previewTime(f.project.clips, 1), 13.96, 1e-9);
    EXPECT_EQ(TimelineEditSession(f.project, clip, Op::trim(Edge::start), 0, kFrames).previewTime(f.project.clips, 1), 10);
    // An audio clip has no picture at its edge and a slip moves no edge, so both give back the
    // time passed as the second argument.
    EXPECT_EQ(TimelineEditSession(f.project, sound, Op::trim(Edge::end), 0, kFrames).previewTime(f.project.clips, 1), 1);
    EXPECT_EQ(TimelineEditSession(f.project, clip, Op::slip(), 0, kFrames).previewTime(f.project.clips, 1), 1);
}

TEST(TimelineEditSession, DerivedClipsCutFadesAutomationAndKeyframes) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid id = f.clip(media, TimelineMediaRole::video, 0, 10, 10, 5);
    TimelineClip& c = f.edit(id);
    c.fadeIn = 2;
    c.fadeOut = 3;
    c.keyframes = {MotionKeyframe{}, MotionKeyframe{}};
    c.keyframes[0].time = 0;
    // One keyframe sits at each end of the clip, so cutting both ends leaves neither of them in
    // the kept part.
    c.keyframes[1].time = 10;
    const TimelineEditSession session(f.project, id, Op::trim(Edge::end), 0, kFrames);
    const TimelineClip base = *findClip(f.project.clips, id);
    // The numbers are the seconds cut from the head, the new duration and the new start. With
    // nothing cut, the clip comes back unchanged, keyframes and fades included.
    EXPECT_EQ(session.derivedClip(base, std::nullopt, 0, 10, 10), base);

    // Keeps seconds 1 to 8 of the old 10. The head moves sourceIn from 5 to 6 and shortens the
    // fade-in from 2 to 1; the tail shortens the fade-out from 3 to 1, so each fade still ends or
    // begins at the same source moment.
    const TimelineClip cut = session.derivedClip(base, std::nullopt, 1, 7, 11);  // 1 s off the head, 2 s off the tail
    EXPECT_DOUBLE_EQ(cut.sourceIn, 6);
    EXPECT_DOUBLE_EQ(cut.fadeIn, 1);
    EXPECT_DOUBLE_EQ(cut.fadeOut, 1);
    ASSERT_EQ(cut.keyframes.size(), 2u);
    // The cut ends get new keyframes in place of the lost ones. Their identifiers come from the
    // session, the first for the head and the second for the tail, so they are the same for each
    // step of a drag.
    EXPECT_EQ(cut.keyframes.front().id, session.boundaryIDs().at(id).first);
    EXPECT_EQ(cut.keyframes.back().id, session.boundaryIDs().at(id).second);

    // A negative head cut adds source in front: sourceIn goes from 5 to 3, while the fade-in keeps
    // its length. The identifier passed in replaces the clip's own, as a split piece needs.
    const TimelineClip extended = session.derivedClip(base, Uuid::random(), -2, 12, 8);
    EXPECT_DOUBLE_EQ(extended.sourceIn, 3);
    EXPECT_DOUBLE_EQ(extended.fadeIn, 2);
    EXPECT_NE(extended.id, id);
    // Going back 20 s from source second 5 would give -15; both the source and the start stop at
    // 0.
    EXPECT_DOUBLE_EQ(session.derivedClip(base, std::nullopt, -20, 30, -5).sourceIn, 0);
    EXPECT_DOUBLE_EQ(session.derivedClip(base, std::nullopt, -20, 30, -5).start, 0);
}

}  // namespace
}  // namespace kavri
