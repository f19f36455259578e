/*
 * Pins down which clip an effect works on and at which times. The input is a project, an
 * optionally selected clip and a playhead time; resolve answers with a clip, its span, the frame
 * length and whether the selection or the playhead chose it. A usable selection wins, and the
 * playhead is consulted when there is none. The tests build small projects through the fixture,
 * alter clips in place where it has no argument for a property, and then compare the answer.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Timeline/EffectWorkRange.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

using Source = EffectWorkRange::Source;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reduces the answer to the clip's identifier, with nullopt when nothing was resolved, so one
// comparison covers both outcomes in the table-driven tests.
std::optional<Uuid> resolved(const StudioProject& p, std::optional<Uuid> selected, double t) {
    std::optional<EffectWorkRange> range = EffectWorkRange::resolve(p, selected, t);
    return range ? std::optional<Uuid>(range->clipID) : std::nullopt;
}

std::vector<Uuid> ids(const std::vector<TimelineClip>& clips) {
    std::vector<Uuid> out;
    for (const TimelineClip& c : clips) out.push_back(c.id);
    return out;
}

TEST(EffectWorkRange, FrameDurationFollowsUsableFrameRatesElseThirtyPerSecond) {
    struct Case { std::int64_t rate; double duration; };
    // A rate of 120 is still used as it is, while 0, -5 and 240 all give 1/30 s. An unusable rate
    // therefore neither divides by zero nor produces a negative frame.
    for (const Case& c : {Case{25, 0.04}, Case{1, 1.0}, Case{120, 1.0 / 120}, Case{0, 1.0 / 30}, Case{240, 1.0 / 30}, Case{-5, 1.0 / 30}}) {
        SCOPED_TRACE(c.rate);
        TimelineFixture f(30);
        f.project.frameRate = c.rate;
        EXPECT_DOUBLE_EQ(effectFrameDuration(f.project), c.duration);
    }
}

TEST(EffectWorkRange, OffsetsStayBetweenTheShotStartAndItsLastFrame) {
    const EffectWorkRange r{Uuid::random(), Source::selection, 2, 3, 0.04};
    struct Case { double offset; double time; };
    // The last frame of the shot starts at 3 - 0.04 = 2.96, so an offset of 5 is held there and
    // not at the end, where no frame begins. Infinity goes to the start and not to the last frame:
    // an offset that isn't finite counts as no offset, rather than as a very large one.
    for (const Case& c : {Case{-1, 2}, Case{0.5, 2.5}, Case{5, 2.96}, Case{kNaN, 2}, Case{std::numeric_limits<double>::infinity(), 2}}) {
        SCOPED_TRACE(c.offset);
        EXPECT_NEAR(r.time(c.offset), c.time, 1e-12);
    }
    // This shot lasts 0.01 s, less than one frame. The end minus a frame would be 1.97, before the
    // shot begins, so the last frame start is held at 2 and every offset leads there.
    const EffectWorkRange tiny{Uuid::random(), Source::selection, 2, 2.01, 0.04};
    EXPECT_DOUBLE_EQ(tiny.lastFrameStart(), 2);
    for (double o : {-1.0, 0.0, 0.005, 9.0}) EXPECT_DOUBLE_EQ(tiny.time(o), 2);
}

// Shots are picture and caption clips of the video role with a usable span, ordered by start,
// then track, then the identifier's text; sound, damaged clips and nothing else are left out.
TEST(EffectWorkRange, ShotsAreOrderedByStartTrackAndIdentifierText) {
    TimelineFixture f(30);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid tone = f.asset(MediaKind::audio, 60);
    const Uuid late = f.clip(media, TimelineMediaRole::video, 0, 5, 2);
    const Uuid upper = f.clip(media, TimelineMediaRole::video, 2, 0, 2);
    const Uuid lower = f.clip(media, TimelineMediaRole::video, 0, 0, 2);
    f.clip(tone, TimelineMediaRole::audio, 0, 0, 2);
    const Uuid damaged = f.clip(media, TimelineMediaRole::video, 1, 3, 0);
    f.edit(damaged).duration = -1;
    // Moved to -0.5 it would still cover 0 to 0.5 s, yet a start below zero alone keeps it out of
    // the list.
    const Uuid negative = f.clip(media, TimelineMediaRole::video, 1, 3, 1);
    f.edit(negative).start = -0.5;
    const Uuid caption = f.clip(media, TimelineMediaRole::video, 3, 1, 2);
    f.edit(caption).caption = CaptionStyle{};
    // Same start and track: the identifiers' text decides.
    Uuid twinA = f.clip(media, TimelineMediaRole::video, 1, 8, 1);
    Uuid twinB = f.clip(media, TimelineMediaRole::video, 1, 8, 1);
    // The identifiers are random, so the swap puts the two names into text order. Without it the
    // expected list would be right only on some runs.
    if (twinB.toString() < twinA.toString()) std::swap(twinA, twinB);
    // Here lower and upper both start at 0 and are parted by tracks 0 and 2. The caption at 1 s
    // precedes late at 5 s although its track is higher, because the start is compared first.
    EXPECT_EQ(ids(effectShots(f.project)), (std::vector<Uuid>{lower, upper, caption, late, twinA, twinB}));
}

TEST(EffectWorkRange, PlayheadFindsTheShotFromItsStartUpToJustBeforeItsEnd) {
    TimelineFixture f(30);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid a = f.clip(media, TimelineMediaRole::video, 0, 0, 5);
    const Uuid b = f.clip(media, TimelineMediaRole::video, 0, 5, 5);
    struct Case { double t; std::optional<Uuid> shot; const char* why; };
    // The time 4.9999995 lies half a microsecond before B, close enough to count as inside it; A
    // matches as well, and the later start wins. After the end at 10 s the slack is half a frame,
    // 1/60 s or about 0.0167 s, so 10.01 still finds B and 10.02 finds nothing.
    for (const Case& c : {Case{5, b, "at B's start"}, Case{4.9999995, b, "inside B's slack and A's"}, Case{4.99, a, "inside A"},
                          Case{10, b, "the timeline's end"}, Case{10.01, b, "within half a frame after it"},
                          Case{10.02, std::nullopt, "more than half a frame after it"}, Case{kNaN, std::nullopt, "no time"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(resolved(f.project, std::nullopt, c.t), c.shot);
    }
    const std::optional<EffectWorkRange> r = EffectWorkRange::resolve(f.project, std::nullopt, 6);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (EffectWorkRange{b, Source::playhead, 5, 10, 1.0 / 30}));
}

TEST(EffectWorkRange, PlayheadPicksTheTopTrackThenTheLatestStartAndSkipsWhatIsNotSeen) {
    TimelineFixture f(30);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid photo = f.asset(MediaKind::image, 0);
    f.clip(media, TimelineMediaRole::video, 0, 0, 10);
    const Uuid top = f.clip(photo, TimelineMediaRole::video, 2, 2, 4);
    const Uuid laterOnTop = f.clip(photo, TimelineMediaRole::video, 2, 3, 4);
    // At 3.5 s both photos on track 2 are visible (2 to 6 s and 3 to 7 s), so the later start
    // decides. At 2.5 s only the first one has begun, and it beats the movie on track 0.
    EXPECT_EQ(resolved(f.project, std::nullopt, 3.5), laterOnTop);
    EXPECT_EQ(resolved(f.project, std::nullopt, 2.5), top);

    // A title, a disabled clip, an adjustment layer, a clip with its asset gone and a clip on a
    // switched-off track are shots but never under the playhead.
    TimelineFixture g(30);
    const Uuid movie = g.asset(MediaKind::video, 60);
    const Uuid under = g.clip(movie, TimelineMediaRole::video, 0, 0, 10);
    const Uuid title = g.clip(movie, TimelineMediaRole::video, 1, 0, 10);
    g.edit(title).caption = CaptionStyle{};
    g.edit(title).isTitle = true;
    const Uuid disabled = g.clip(movie, TimelineMediaRole::video, 2, 0, 10);
    g.edit(disabled).isEnabled = false;
    const Uuid layer = g.clip(Uuid::random(), TimelineMediaRole::video, 3, 0, 10);
    g.edit(layer).isAdjustmentLayer = true;
    g.clip(Uuid::random(), TimelineMediaRole::video, 4, 0, 10);
    g.clip(movie, TimelineMediaRole::video, 5, 0, 10);
    g.project.trackStates = CowList<TimelineTrackState>{TimelineTrackState{TimelineMediaRole::video, 5, false}};
    EXPECT_EQ(resolved(g.project, std::nullopt, 4), under);
    // The six are the clip beneath plus the five that the playhead passes over. Listing shots and
    // looking under the playhead filter differently, and a change to one must not leak into the
    // other.
    EXPECT_EQ(effectShots(g.project).size(), 6u);
    // Selected, each of them is worked on itself.
    for (const Uuid& id : {title, disabled, layer}) {
        // The time is again 4, where the playhead alone gives the clip beneath, so these answers
        // can only come from the selection.
        const std::optional<EffectWorkRange> r = EffectWorkRange::resolve(g.project, id, 4);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->clipID, id);
        EXPECT_EQ(r->source, Source::selection);
    }
}

TEST(EffectWorkRange, SelectedSoundStandsForItsTopmostLinkedPictureElseThePlayhead) {
    TimelineFixture f(30);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid under = f.clip(media, TimelineMediaRole::video, 0, 0, 10);
    f.clip(media, TimelineMediaRole::video, 1, 0, 5, 0, link);
    const Uuid v3 = f.clip(media, TimelineMediaRole::video, 3, 0, 5, 0, link);
    const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, 0, 5, 0, link);
    const Uuid lonely = f.clip(media, TimelineMediaRole::audio, 1, 0, 5);
    // At 7 s the linked clips have already ended, at 5 s, so the picture on track 3 is reached
    // through the link and not through the playhead. It is preferred to the linked picture on
    // track 1.
    const std::optional<EffectWorkRange> r = EffectWorkRange::resolve(f.project, sound, 7);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->clipID, v3);
    EXPECT_EQ(r->source, Source::selection);
    // This sound has no link and so no picture to stand for it; the playhead at 7 s then finds the
    // long clip on track 0.
    const std::optional<EffectWorkRange> fallback = EffectWorkRange::resolve(f.project, lonely, 7);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->clipID, under);
    EXPECT_EQ(fallback->source, Source::playhead);
    EXPECT_EQ(resolved(f.project, Uuid::random(), 7), under) << "an unknown selection falls back too";
}

}  // namespace
}  // namespace kavri
