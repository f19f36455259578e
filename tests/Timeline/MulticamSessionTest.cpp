/*
 * Pins down the rules of a multicam session: which frames all its sources share, which angle shows
 * at a time, and how cuts are inserted, carried to another frame rate and turned into timeline
 * clips. The tests start from one valid session of 10 s and change a single thing, mostly in
 * tables of edits. The assets are plain values with made-up paths, so no media is read. Cuts hold
 * a frame number and an angle id, while times are in seconds, so many expected values follow from
 * multiplying or dividing by the frame rate. Refusals are compared by their message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Timeline/MulticamSession.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

MediaAsset videoAsset(const char* name, double duration = 60) {
    MediaAsset a;
    a.name = name;
    a.path = std::string("/media/") + name + ".mov";
    a.kind = MediaKind::video;
    a.width = 1920;
    a.height = 1080;
    a.duration = duration;
    a.hasAudio = true;
    return a;
}

MediaAsset audioAsset(const char* name, double duration = 60) {
    MediaAsset a = videoAsset(name, duration);
    a.kind = MediaKind::audio;
    a.width = 0;
    a.height = 0;
    return a;
}

// Three angles and a sound recording, all usable over 0…10 s of common time at 30 fps.
MulticamSession tenSeconds(std::size_t angleCount = 3) {
    // At most five angles, the number of names. The assets last 60 s while only 10 s are used,
    // which lets tests shift offsets and ranges without running past a source's end.
    MulticamSession s;
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (std::size_t i = 0; i < angleCount; ++i) s.angles.push_back({videoAsset(names[i]), 0, 0, 10});
    s.audio = {audioAsset("sound"), 0, 0, 10};
    s.frameRate = 30;
    return s;
}

// Turns a refusal into its text and success into an empty string, so both fit in one table column.
// Other exception types pass through and fail the test.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

TEST(MulticamSession, CommonRangeAndFrameCount) {
    struct Case {
        const char* why;
        std::function<void(MulticamSession&)> edit;
        std::int64_t frames;
    };
    // Frames are counted downward with a small tolerance: 10 - 1e-8 s is 299.9999997 frames and
    // still counts as 300, but 10 - 5e-7 s is 299.999985 and gives 299.
    const Case cases[] = {
        {"10 s at 30 fps", [](MulticamSession&) {}, 300},
        {"1e-8 s shorter still counts the last frame", [](MulticamSession& s) { s.angles[1].upper = 10 - 1e-8; }, 300},
        {"5e-7 s shorter loses it", [](MulticamSession& s) { s.angles[1].upper = 10 - 5e-7; }, 299},
        {"offsets narrow the common range",
         [](MulticamSession& s) {
             // Common time is source time minus offset, so the upper end of 10 becomes 8, and 8 ×
             // 30 = 240 frames.
             s.angles[0].offset = 2;  // shows source 2…10 at common 0…8
             s.angles[0].lower = 2;
         },
         240},
        {"an empty common range", [](MulticamSession& s) { s.angles[0].lower = 10; }, 0},
        {"an inverted range", [](MulticamSession& s) { s.audio.upper = -5; }, 0},
        {"216,001 frames",
         [](MulticamSession& s) {
             // Too many frames yield 0 here, the same answer as an empty range, and not a capped
             // count.
             s.frameRate = 120;
             for (auto* a : {&s.angles[0], &s.angles[1], &s.angles[2], &s.audio}) a->upper = 216001.0 / 120;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MulticamSession s = tenSeconds();
        c.edit(s);
        EXPECT_EQ(s.frameCount(), c.frames);
    }
    MulticamSession shifted = tenSeconds();
    shifted.angles[0].offset = 2;
    shifted.angles[0].lower = 3;
    // The shifted angle covers 3 - 2 = 1 to 10 - 2 = 8, the others 0 to 10. The latest start and
    // the earliest end win.
    EXPECT_DOUBLE_EQ(shifted.commonStart(), 1);
    EXPECT_DOUBLE_EQ(shifted.commonEnd(), 8);
}

TEST(MulticamSession, ValidationNamesTheBrokenRule) {
    // Broken session rules share the first message and broken cut rules the second, so a caller
    // learns the group but not the exact rule.
    const std::string a = kMulticamSessionMessage, b = kMulticamCutsMessage;
    struct Case {
        const char* why;
        std::function<void(MulticamSession&)> edit;
        std::string message;
    };
    // The accepted offset of 120 s moves lower, upper and duration along with it, which keeps the
    // audio at 0 to 10 s of common time. A duration may fall short of upper by 0.000005 s but not
    // by 0.00002 s. With 300 frames the last valid cut is at 299, and two cuts on the same frame
    // count as out of order.
    const Case cases[] = {
        {"a sound session", [](MulticamSession&) {}, ""},
        {"one angle", [](MulticamSession& s) { s.angles.resize(1); }, a},
        {"five angles", [](MulticamSession& s) { s = tenSeconds(5); }, a},
        {"the same asset twice", [](MulticamSession& s) { s.angles[1].asset.id = s.angles[0].asset.id; }, a},
        {"frame rate 0", [](MulticamSession& s) { s.frameRate = 0; }, a},
        {"frame rate 121", [](MulticamSession& s) { s.frameRate = 121; }, a},
        {"an audio file as a video angle", [](MulticamSession& s) { s.angles[2].asset.kind = MediaKind::audio; }, a},
        {"a photo as the audio", [](MulticamSession& s) { s.audio.asset.kind = MediaKind::image; }, a},
        {"an offset of 120 s", [](MulticamSession& s) { s.audio.offset = 120; s.audio.lower = 120; s.audio.upper = 130; s.audio.asset.duration = 200; }, ""},
        {"an offset beyond 120 s", [](MulticamSession& s) { s.angles[0].offset = 120.0000001; }, a},
        {"an offset that is not finite", [](MulticamSession& s) { s.angles[0].offset = std::nan(""); }, a},
        {"upper past the duration", [](MulticamSession& s) { s.angles[0].asset.duration = 10 - 0.00002; }, a},
        {"upper within 0.00001 s of the duration", [](MulticamSession& s) { s.angles[0].asset.duration = 10 - 0.000005; }, ""},
        {"a negative lower", [](MulticamSession& s) { s.angles[0].lower = -1; }, a},
        {"1,801 s at 100 fps",
         [](MulticamSession& s) {
             // 1,801 s at 100 fps are 180,100 frames, fewer than the count that makes frameCount()
             // give 0, so it is the length in seconds that is refused.
             s.frameRate = 100;
             for (auto* x : {&s.angles[0], &s.angles[1], &s.angles[2], &s.audio}) {
                 x->upper = 1801;
                 // The duration grows with upper, or the rule about reaching past the source would
                 // be the one broken.
                 x->asset.duration = 1801;
             }
         },
         a},
        {"a cut past the end", [](MulticamSession& s) { s.cuts = {{300, s.angles[1].id()}}; }, b},
        {"a cut to the audio only", [](MulticamSession& s) { s.cuts = {{10, s.audio.id()}}; }, b},
        {"cuts out of order", [](MulticamSession& s) { s.cuts = {{20, s.angles[1].id()}, {20, s.angles[2].id()}}; }, b},
        {"a negative frame", [](MulticamSession& s) { s.cuts = {{-1, s.angles[1].id()}}; }, b},
        {"20,001 cuts",
         [](MulticamSession& s) {
             for (int i = 0; i < 20001; ++i) s.cuts.push_back({i, s.angles[i % 2].id()});
         },
         b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MulticamSession s = tenSeconds();
        c.edit(s);
        EXPECT_EQ(failure([&] { s.validate(); }), c.message);
    }
}

TEST(MulticamSession, AngleAtATimeFollowsTheEffectiveCuts) {
    MulticamSession s = tenSeconds();
    const Uuid first = s.angles[0].id(), second = s.angles[1].id();
    // Without cuts, the effective list still has one entry: the first angle from frame 0.
    EXPECT_EQ(s.effectiveCuts(), (std::vector<MulticamCut>{{0, first}}));
    // Finite times outside the range are pulled to its nearest end, so -3 and 99 still find an
    // angle.
    for (double t : {-3.0, 0.0, 5.0, 10.0, 99.0}) EXPECT_EQ(s.angleID(t), first) << t;
    // Infinity isn't clamped like 99 above but has no angle at all.
    EXPECT_EQ(s.angleID(std::numeric_limits<double>::infinity()), std::nullopt);

    s.cuts = {{60, second}};
    // The stored cuts start at frame 60, so a cut to the first angle is put in front to cover
    // frames 0 to 59.
    EXPECT_EQ(s.effectiveCuts(), (std::vector<MulticamCut>{{0, first}, {60, second}}));
    // 1.99 × 30 = 59.7 falls in frame 59: a time belongs to the frame it lies in, not to the
    // nearest one.
    EXPECT_EQ(s.angleID(1.99), first);
    EXPECT_EQ(s.angleID(2.0), second) << "frame 60 starts at 2 s";
    EXPECT_EQ(s.angleID(100), second) << "past the end is the last frame";
    s.cuts = {{0, second}};
    // A cut at frame 0 already covers the start, so nothing is put in front of it.
    EXPECT_EQ(s.effectiveCuts(), s.cuts);

    MulticamSession empty = tenSeconds();
    // Lower now equals upper, which leaves no common frame and so nothing to clamp a time to.
    empty.angles[0].lower = 10;
    EXPECT_EQ(empty.angleID(1), std::nullopt);
}

TEST(MulticamSession, InsertingCuts) {
    struct Case {
        const char* why;
        std::vector<std::pair<std::int64_t, int>> before;  // (frame, angle index)
        int angle;                                         // index; -1 the audio angle
        double time;
        std::vector<std::pair<std::int64_t, int>> after;
    };
    // An accepted cut first makes the leading cut explicit, then replaces or adds its frame, then
    // drops cuts that repeat the angle before them. With {30, 1}, {60, 2} and angle 2 at 1 s,
    // frame 30 becomes 2 and the cut at 60 goes as a repeat. A refused one leaves the list
    // untouched, without even the leading cut. 9.999 × 30 = 299.97 goes to frame 299, as times
    // round down.
    const Case cases[] = {
        {"a switch at 1 s", {}, 1, 1.0, {{0, 0}, {30, 1}}},
        {"a switch to the angle showing only makes frame 0 explicit", {}, 0, 1.0, {{0, 0}}},
        {"the frame of an existing cut is replaced", {{30, 1}, {60, 0}}, 2, 1.0, {{0, 0}, {30, 2}, {60, 0}}},
        {"a replacement equal to the next angle takes its place", {{30, 1}, {60, 2}}, 2, 1.0, {{0, 0}, {30, 2}}},
        {"a replacement equal to the angle before disappears", {{30, 1}, {60, 2}}, 0, 1.0, {{0, 0}, {60, 2}}},
        {"a time equal to the length changes nothing", {{30, 1}}, 2, 10.0, {{30, 1}}},
        {"a negative time changes nothing", {{30, 1}}, 2, -0.5, {{30, 1}}},
        {"an angle that is only the audio changes nothing", {{30, 1}}, -1, 2.0, {{30, 1}}},
        {"the last frame", {}, 2, 9.999, {{0, 0}, {299, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MulticamSession s = tenSeconds();
        for (auto [frame, index] : c.before) s.cuts.push_back({frame, s.angles[index].id()});
        // The audio's id stands for an id that belongs to the session but isn't among its angles.
        s.insertCut(c.angle < 0 ? s.audio.id() : s.angles[c.angle].id(), c.time);
        std::vector<MulticamCut> expected;
        for (auto [frame, index] : c.after) expected.push_back({frame, s.angles[index].id()});
        EXPECT_EQ(s.cuts, expected);
    }
    // A switch back to the first angle right after the start merges with the leading cut.
    MulticamSession s = tenSeconds();
    s.cuts = {{30, s.angles[1].id()}, {60, s.angles[0].id()}};
    // The effective list is first, second, first at frames 0, 30 and 60. Replacing the middle one
    // leaves three equal neighbours, which shrink to the leading cut.
    s.insertCut(s.angles[0].id(), 1.0);
    EXPECT_EQ(s.cuts, (std::vector<MulticamCut>{{0, s.angles[0].id()}}));
}

TEST(MulticamSession, CarryingCutsOverToANewFrameRate) {
    struct Case {
        const char* why;
        std::int64_t fromRate, toRate;
        std::vector<std::pair<std::int64_t, int>> cuts;
        std::vector<std::pair<std::int64_t, int>> expected;
    };
    // Frames are scaled by the ratio of the rates and rounded to the nearest. From 30 to 24, frame
    // 16 becomes 12.8 and so 13. From 60 to 24, frame 1 becomes 0.4 and so 0, replacing the cut
    // there. From 30 to 15, frame 1 becomes 0.5 and rounds up to 1, where frame 2 also lands and
    // wins; its angle then repeats the leading one.
    const Case cases[] = {
        {"30 to 24 fps", 30, 24, {{0, 0}, {15, 1}, {16, 2}}, {{0, 0}, {12, 1}, {13, 2}}},
        {"60 to 24 fps: a later cut on the same frame wins", 60, 24, {{0, 0}, {1, 1}, {2, 2}}, {{0, 1}, {1, 2}}},
        {"without a leading cut", 30, 30, {{45, 1}}, {{0, 0}, {45, 1}}},
        {"repeats merge", 30, 15, {{0, 0}, {1, 1}, {2, 0}}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MulticamSession previous = tenSeconds();
        previous.frameRate = c.fromRate;
        for (auto [frame, index] : c.cuts) previous.cuts.push_back({frame, previous.angles[index].id()});
        // Copying keeps the asset ids, and the cuts can only be carried over if their angles are
        // found again.
        MulticamSession next = previous;
        next.cuts.clear();
        next.frameRate = c.toRate;
        next.carryOverCuts(previous);
        std::vector<MulticamCut> expected;
        for (auto [frame, index] : c.expected) expected.push_back({frame, previous.angles[index].id()});
        EXPECT_EQ(next.cuts, expected);
    }

    const std::string refusal = kMulticamCarryOverMessage;
    MulticamSession previous = tenSeconds();
    // Frame 240 is at 8 s, while the shortened session below ends at 5 s.
    previous.cuts = {{240, previous.angles[2].id()}};
    MulticamSession shorter = previous;
    shorter.cuts.clear();
    for (auto* a : {&shorter.angles[0], &shorter.angles[1], &shorter.angles[2], &shorter.audio}) a->upper = 5;
    EXPECT_EQ(failure([&] { shorter.carryOverCuts(previous); }), refusal) << "a cut beyond the new end";
    // The refusal leaves the list as it was instead of holding the cuts that would still fit.
    EXPECT_TRUE(shorter.cuts.empty());
    MulticamSession fewer = previous;
    fewer.cuts.clear();
    // Removes the third angle, the one the remaining cut points to.
    fewer.angles.pop_back();
    EXPECT_EQ(failure([&] { fewer.carryOverCuts(previous); }), refusal) << "an angle no longer chosen";
}

// A 24 fps video project with the session's assets.
StudioProject projectFor(const MulticamSession& s) {
    StudioProject p;
    p.workspace = Workspace::video;
    // The rate is the session's own, since placement refuses a project with a different one. It is
    // 30 unless a test changes the session first.
    p.frameRate = s.frameRate;
    // Angles go in first and the audio last; the placement cases rely on this when they rename
    // asset 0 or remove the last asset.
    for (const MulticamAngle& a : s.angles) p.assets.push_back(a.asset);
    p.assets.push_back(s.audio.asset);
    return p;
}

TEST(MulticamSession, PlacesOneVideoClipPerCutOverOneAudioClip) {
    MulticamSession s = tenSeconds();
    s.frameRate = 24;
    s.angles[1].offset = 1.5;
    // With the offset of 1.5, source 1.5 to 11.5 is common 0 to 10, so the shared length stays 240
    // frames at 24 fps.
    s.angles[1].lower = 1.5;
    s.angles[1].upper = 11.5;
    s.cuts = {{48, s.angles[1].id()}, {120, s.angles[2].id()}};
    ASSERT_EQ(s.frameCount(), 240);
    const StudioProject p = projectFor(s);
    const MulticamFileSignature signature{1234, Date(700000000.5)};
    // 10.02 × 24 = 240.48 snaps to frame 240, so the placement starts at 10.0 s. Only the second
    // angle is given a signature.
    const auto clips = s.timelineClips(p, 2, 1, {{s.angles[1].id(), signature}}, 10.02);
    ASSERT_EQ(clips.size(), 4u);
    struct Expected {
        Uuid asset;
        double start, sourceIn, duration;
    };
    // The second clip starts at 10 + 48 / 24 = 12, reads from 2 + 1.5 = 3.5 in its source and
    // lasts (120 - 48) / 24 = 3 s. The video clips follow without gaps, and the audio is one clip
    // after them.
    const Expected expected[] = {
        {s.angles[0].id(), 10.0, 0.0, 2.0},
        {s.angles[1].id(), 12.0, 3.5, 3.0},
        {s.angles[2].id(), 15.0, 5.0, 5.0},
        {s.audio.id(), 10.0, 0.0, 10.0},
    };
    for (std::size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clips[i].assetID, expected[i].asset);
        EXPECT_NEAR(clips[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR(clips[i].sourceIn, expected[i].sourceIn, 1e-9);
        EXPECT_NEAR(clips[i].duration, expected[i].duration, 1e-9);
        EXPECT_EQ(clips[i].linkID, std::nullopt);
        EXPECT_EQ(clips[i].name, p.asset(expected[i].asset)->name);
    }
    EXPECT_EQ(clips[3].mediaRole, TimelineMediaRole::audio);
    EXPECT_EQ(clips[3].track, 1);
    EXPECT_FALSE(clips[3].multicam.has_value());
    const MulticamClipReference& reference = *clips[0].multicam;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(clips[i].track, 2);
        EXPECT_EQ(clips[i].mediaRole, TimelineMediaRole::video);
        EXPECT_EQ(*clips[i].multicam, reference) << "one reference per placement";
        EXPECT_TRUE(reference.isValid(clips[i]));
    }
    ASSERT_EQ(reference.angles.size(), 3u);
    EXPECT_EQ(reference.angles[1].offset, 1.5);
    EXPECT_EQ(reference.angles[1].fileSignature, signature);
    EXPECT_EQ(reference.angles[0].fileSignature, std::nullopt);
    // This is the full length of the asset, not the 10 s the session uses.
    EXPECT_EQ(reference.angles[0].sourceDuration, 60);
    EXPECT_EQ(reference.effectTimeOffset, 0);
    // Placing the same session again gives a new session id, so two placements on one timeline
    // stay distinguishable.
    EXPECT_NE(s.timelineClips(p, 2, 1, {}, 10.02)[0].multicam->sessionID, reference.sessionID);

    // No cuts: one clip over the whole length; a half frame snaps up.
    MulticamSession plain = tenSeconds();
    plain.frameRate = 24;
    const auto whole = plain.timelineClips(projectFor(plain), 0, 0, {}, 240.5 / 24);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_NEAR(whole[0].start, 241.0 / 24, 1e-12);
    EXPECT_NEAR(whole[0].duration, 10, 1e-12);
    EXPECT_EQ(whole[0].assetID, plain.angles[0].id());
}

TEST(MulticamSession, PlacementRefusesAChangedProjectOrBusyTracks) {
    const std::string stale = kMulticamPlacementStaleMessage, tracks = kMulticamPlacementTracksMessage;
    const auto clipOn = [](const Uuid& asset, std::int64_t track, double start, double duration,
                           std::optional<TimelineMediaRole> role) {
        TimelineClip c;
        c.assetID = asset;
        c.track = track;
        c.start = start;
        c.duration = duration;
        c.mediaRole = role;
        return c;
    };
    struct Case {
        const char* why;
        std::function<void(StudioProject&, std::int64_t& video, std::int64_t& audio, double& at)> edit;
        std::string message;
    };
    const MulticamSession s = tenSeconds();
    const Uuid a0 = s.angles[0].id(), sound = s.audio.id();
    // The placement is 10 s long and starts at 20 s unless an edit moves it. 172,800 s are 48
    // hours, so starting 5 s before that is refused because the end would lie beyond. An existing
    // clip from 15 s may overlap the start by 0.000001 s but not by 0.00001 s.
    const Case cases[] = {
        {"free tracks", [](auto&, auto&, auto&, auto&) {}, ""},
        {"another frame rate", [](StudioProject& p, auto&, auto&, auto&) { p.frameRate = 25; }, stale},
        {"the photo workspace", [](StudioProject& p, auto&, auto&, auto&) { p.workspace = Workspace::image; }, stale},
        {"a negative time", [](auto&, auto&, auto&, double& at) { at = -1; }, stale},
        {"beyond 48 hours", [](auto&, auto&, auto&, double& at) { at = 172800 - 5; }, stale},
        {"a renamed asset", [](StudioProject& p, auto&, auto&, auto&) { p.assets.mutableAt(0).name = "새 이름"; }, stale},
        {"a removed audio asset", [](StudioProject& p, auto&, auto&, auto&) { p.assets.pop_back(); }, stale},
        {"video track 16", [](auto&, std::int64_t& v, auto&, auto&) { v = 16; }, tracks},
        {"audio track -1", [](auto&, auto&, std::int64_t& a, auto&) { a = -1; }, tracks},
        {"a clip ending exactly at the start",
         [&](StudioProject& p, auto&, auto&, auto&) { p.clips.push_back(clipOn(a0, 0, 15, 5, TimelineMediaRole::video)); }, ""},
        {"a clip ending 1e-6 s after the start",
         [&](StudioProject& p, auto&, auto&, auto&) { p.clips.push_back(clipOn(a0, 0, 15, 5.000001, TimelineMediaRole::video)); },
         ""},
        {"a clip ending 1e-5 s after the start",
         [&](StudioProject& p, auto&, auto&, auto&) { p.clips.push_back(clipOn(a0, 0, 15, 5.00001, TimelineMediaRole::video)); },
         tracks},
        {"an audio clip on the video track's index",
         [&](StudioProject& p, auto&, auto&, auto&) { p.clips.push_back(clipOn(sound, 0, 20, 5, TimelineMediaRole::audio)); }, tracks},
        {"a video clip on the audio track's index",
         [&](StudioProject& p, auto&, auto&, auto&) { p.clips.push_back(clipOn(a0, 1, 20, 5, TimelineMediaRole::video)); }, ""},
        {"a clip of a deleted asset counts as video",
         [&](StudioProject& p, auto&, auto&, auto&) { p.clips.push_back(clipOn(Uuid::random(), 0, 25, 1, std::nullopt)); },
         "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StudioProject p = projectFor(s);
        // Both indexes start at 0, yet video and audio tracks are counted separately: an audio
        // clip on 0 meets the new audio clip, while a video clip on 1 meets nothing.
        std::int64_t video = 0, audio = 0;
        double at = 20;
        c.edit(p, video, audio, at);
        // Compared after the call as well, so the project must be unchanged whether the placement
        // succeeds or is refused.
        const StudioProject before = p;
        const std::string message = failure([&] { s.timelineClips(p, video, audio, {}, at); });
        // The star accepts whichever refusal comes first, as long as there is one.
        if (c.message == "*") {
            EXPECT_FALSE(message.empty());
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(p, before);
    }
}

TEST(MulticamSession, PreviewProjectShowsTheAnglesInQuadrants) {
    MulticamSession s = tenSeconds();
    // The third angle now covers common -0.5 to 10. The other sources begin at 0, so the length
    // stays 10 s and this angle's clip starts at 0.5 in its source.
    s.angles[2].offset = 0.5;
    s.angles[2].upper = 10.5;
    s.angles[2].asset.duration = 60;
    StudioProject from = projectFor(s);
    from.colorSettings = ProjectColorSettings{};
    const StudioProject preview = s.previewProject(from);
    EXPECT_EQ(preview.canvasWidth, 960);
    EXPECT_EQ(preview.canvasHeight, 540);
    EXPECT_EQ(preview.frameRate, 30);
    EXPECT_EQ(preview.workspace, Workspace::video);
    EXPECT_NE(preview.id, from.id);
    EXPECT_EQ(preview.colorSettings, from.colorSettings);
    EXPECT_EQ(preview.assets, from.assets);
    ASSERT_EQ(preview.clips.size(), 4u);
    // 240 and 135 are a quarter of the canvas width and height, which puts each half-size picture
    // in the middle of its quadrant. Three angles leave the fourth one empty.
    const double positions[][2] = {{-240, -135}, {240, -135}, {-240, 135}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each angle needs its own track because the clips cover the same time.
        EXPECT_EQ(preview.clips[i].track, static_cast<std::int64_t>(i));
        EXPECT_EQ(preview.clips[i].scale, 0.5);
        EXPECT_EQ(preview.clips[i].x, positions[i][0]);
        EXPECT_EQ(preview.clips[i].y, positions[i][1]);
        EXPECT_NEAR(preview.clips[i].duration, 10, 1e-12);
    }
    EXPECT_EQ(preview.clips[2].sourceIn, 0.5);
    EXPECT_EQ(preview.clips[3].mediaRole, TimelineMediaRole::audio);
    EXPECT_EQ(preview.clips[3].assetID, s.audio.id());
}

}  // namespace
}  // namespace kavri
