/*
 * Tests playback control against a scripted player and a queue whose clock the tests advance by
 * hand, so nothing waits for real time. The transport either hands a rate to the player or, if the
 * player can't play it, steps the playhead itself from queued work. The fake records seeks without
 * finishing them, which lets a test choose the moment and order of completion. Later tests use the
 * same harness without a player for clamping, frame steps, edit points and splitting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "StoreHarness.hpp"
#include "Store/EditorTransport.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::test {
namespace {

// A player that plays only the rates it is told, and finishes seeks when the test says so.
struct FakePlayer : TransportPlayer {
    // Zero stands for nothing loaded, and canPlay then refuses whatever rate is asked.
    std::uint64_t item = 1;
    double time = 0;
    double playingRate = 0;
    // Rates are matched exactly. By default just normal forward speed plays, so a test has to add
    // others or it gets the stepping fallback.
    std::set<double> playable{1.0};
    std::vector<std::pair<double, std::function<void(bool)>>> seeks;
    std::function<void(double)> periodic;

    std::uint64_t currentItem() const override { return item; }
    double currentTime() const override { return time; }
    double rate() const override { return playingRate; }
    bool canPlay(double r) const override { return item != 0 && playable.contains(r); }
    void play(double r) override { playingRate = r; }
    void pause() override { playingRate = 0; }
    // The clock jumps at once but the completion is only stored. The seek stays in flight until a
    // test calls it.
    void seek(double seconds, std::function<void(bool)> completion) override {
        time = seconds;
        seeks.emplace_back(seconds, std::move(completion));
    }
    // Ignores the interval and keeps a single observer; a test calls it directly to act as the
    // player's clock.
    Token addPeriodicTimeObserver(double, std::function<void(double)> block) override {
        periodic = std::move(block);
        return 7;
    }
    void removeTimeObserver(Token) override { periodic = nullptr; }
};

struct TransportHarness : StoreHarness {
    std::shared_ptr<FakePlayer> fake = std::make_shared<FakePlayer>();
    explicit TransportHarness(bool withPlayer = true) {
        if (withPlayer) {
            // The player has to be in place before the store is made again, and the project is
            // opened after that, since the new store starts without it.
            player = fake;
            makeStore();
        }
        open(makeThreeClipProject());  // 15 s of clips at 30 fps
    }
    EditorTransport& transport() { return store->editorTransport(); }
};

TEST(EditorTransport, ShuttleKeysClimbTheRateLadderAndReverseStartsOver) {
    TransportHarness h;
    h.fake->playable = {1, 2, 4, 8, -1};
    std::vector<double> rates;
    for (int press = 0; press < 5; ++press) {
        h.transport().shuttle(+1);
        rates.push_back(*h.store->shuttleRate);
        EXPECT_EQ(h.fake->playingRate, rates.back());
    }
    h.transport().shuttle(-1);
    rates.push_back(*h.store->shuttleRate);
    // The fifth press stays at 8, the top of the ladder. Reverse then begins at -1 instead of
    // stepping down from 8 to 4.
    EXPECT_EQ(rates, (std::vector<double>{1, 2, 4, 8, 8, -1}));
    h.transport().togglePlayback();
    EXPECT_EQ(*h.store->shuttleRate, 0);
    EXPECT_EQ(h.fake->playingRate, 0);
    h.transport().togglePlayback();
    EXPECT_EQ(*h.store->shuttleRate, 1) << "playing is shuttling forward at 1";
}

TEST(EditorTransport, RatesThePlayerCannotPlayStepThePlayheadTenTimesASecond) {
    TransportHarness h;
    h.store->playheadTime = 3.0;
    h.fake->item = 0;  // nothing loaded: even rate 1 seeks its way forward
    h.transport().shuttle(-1);
    EXPECT_EQ(*h.store->status, EditorTransport::kReverseFallbackStatus);
    EXPECT_EQ(*h.store->shuttleRate, -1);
    // At rate -1 each of the ten steps in a second moves 0.1 s, which takes the playhead from 3 to
    // 2.
    h.queue->advance(1.0);
    EXPECT_NEAR(*h.store->playheadTime, 2.0, 1e-9);
    h.queue->advance(5.0);
    EXPECT_EQ(*h.store->playheadTime, 0.0) << "stops at the start";
    EXPECT_EQ(*h.store->shuttleRate, 0);
    // Reaching zero must also stop the stepping; a step still queued would keep firing on a
    // stopped transport.
    EXPECT_EQ(h.queue->pendingCount(), 0u);

    h.transport().shuttle(+1);
    // The second press raises the rate to 2, so half a second of stepping covers 1 s.
    h.transport().shuttle(+1);
    EXPECT_EQ(*h.store->status, EditorTransport::kFastFallbackStatus);
    h.queue->advance(0.5);
    EXPECT_NEAR(*h.store->playheadTime, 1.0, 1e-9);
    h.transport().pause();
    h.queue->advance(1.0);
    EXPECT_NEAR(*h.store->playheadTime, 1.0, 1e-9) << "pausing ends the stepping";
}

TEST(EditorTransport, PlayingFromTheEndStartsAtZero) {
    TransportHarness h;
    // 15 s is the end of the three clips, so there is nothing left to play from here.
    h.fake->time = 15.0;
    h.transport().shuttle(+1);
    EXPECT_EQ(*h.store->playheadTime, 0.0);
    ASSERT_FALSE(h.fake->seeks.empty());
    EXPECT_EQ(h.fake->seeks.back().first, 0.0);
}

TEST(EditorTransport, SeeksClampAndStepsLandOnWholeFrames) {
    TransportHarness h(false);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double to; double expected; };
    for (const Case& c : {Case{-3, 0}, Case{99, 15}, Case{inf, 15}, Case{7.25, 7.25}}) {
        h.transport().seek(c.to, true);
        EXPECT_EQ(*h.store->playheadTime, c.expected) << c.to;
    }
    h.transport().seek(1.016, true);
    // 1.016 s at 30 fps is frame 30.48, which counts as frame 30. One step forward gives 31, and
    // five back from there give 26.
    h.transport().stepFrames(1);
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 31.0 / 30.0);
    h.transport().stepFrames(-5);
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 26.0 / 30.0);
}

TEST(EditorTransport, OnlyTheLatestSeekClearsTheSeekInFlight) {
    TransportHarness h;
    h.transport().seek(2.0, true);
    h.transport().seek(4.0, true);
    ASSERT_EQ(h.fake->seeks.size(), 2u);
    h.fake->time = 9.0;  // the player's clock is not trusted while a seek is in flight
    EXPECT_EQ(h.transport().currentTime(), 4.0);
    // Finishing the older seek must not end the wait, or the clock's 9 would show through while
    // the seek to 4 is still running.
    h.fake->seeks[0].second(true);
    EXPECT_EQ(h.transport().currentTime(), 4.0) << "the first completion is stale";
    h.fake->seeks[1].second(true);
    EXPECT_EQ(h.transport().currentTime(), 9.0);

    h.store->isVideoLayoutPending = true;
    h.transport().seek(6.0, true);
    EXPECT_EQ(h.fake->seeks.size(), 2u) << "a pending layout presents the playhead itself";
    // The player's clock still says 9, so the 6 comes from the playhead.
    EXPECT_EQ(h.transport().currentTime(), 6.0);
}

TEST(EditorTransport, ThePlayersClockMovesThePlayheadAndItsStopEndsTheShuttle) {
    TransportHarness h;
    h.transport().shuttle(+1);
    ASSERT_TRUE(h.fake->periodic);
    h.fake->periodic(3.5);
    EXPECT_EQ(*h.store->playheadTime, 3.5);
    EXPECT_EQ(*h.store->shuttleRate, 1);
    // The rate is zeroed before the clock reports, because the transport takes a stopped player at
    // that report as the end of the shuttle.
    h.fake->playingRate = 0;  // reached the end
    h.fake->periodic(15.0);
    EXPECT_EQ(*h.store->playheadTime, 15.0);
    EXPECT_EQ(*h.store->shuttleRate, 0);
    // A time that is not a number is dropped and leaves the playhead where it was.
    h.fake->periodic(std::nan(""));
    EXPECT_EQ(*h.store->playheadTime, 15.0);
}

TEST(EditorTransport, NothingPlaysOutsideTimelineWorkspacesOrWithoutClips) {
    TransportHarness h;
    StudioProject empty = *h.store->project;
    empty.clips = {};
    h.open(empty);
    h.transport().shuttle(+1);
    EXPECT_EQ(*h.store->shuttleRate, 0);
    StudioProject photo = makeThreeClipProject();
    // This project has clips, so the workspace alone has to prevent playback; the case above had
    // the workspace but no clips.
    photo.workspace = Workspace::image;
    h.open(photo);
    h.transport().shuttle(+1);
    EXPECT_EQ(*h.store->shuttleRate, 0);
}

TEST(EditorTransport, EditPointsAreClipEdgesHalfAFrameAway) {
    TransportHarness h(false);  // clips at 0–5, 5–10, 10–15; 30 fps
    struct Case { double from; int direction; double expected; };
    // Half a frame is about 0.017 s. From 4.99 the edge at 5 is only 0.01 away and is skipped for
    // 10, and from 5.01 going back it is skipped for 0. With no edge left in that direction the
    // playhead stays.
    for (const Case& c : {Case{0, +1, 5}, Case{5, +1, 10}, Case{4.99, +1, 10}, Case{7, -1, 5}, Case{5.01, -1, 0},
                          Case{15, +1, 15}, Case{0, -1, 0}}) {
        h.transport().seek(c.from, true);
        h.store->seekToEditPoint(c.direction);
        EXPECT_EQ(*h.store->playheadTime, c.expected) << c.from << " " << c.direction;
    }
    StudioProject empty = *h.store->project;
    empty.clips = {};
    h.open(empty);
    h.store->seekToEditPoint(+1);
    EXPECT_EQ(*h.store->playheadTime, 0.0);
}

TEST(EditorTransport, SplitAtThePlayheadSelectsTheRightPieceOrReportsWhyNot) {
    TransportHarness h(false);
    StudioStore& s = *h.store;
    s.selectedClip = std::nullopt;
    s.error = std::string("이전 오류");
    // Without a clip id the split falls back on the selection. With neither, it returns early and
    // even the old error stays.
    s.splitSelectedClipAtPlayhead(std::nullopt, 7.0);
    EXPECT_EQ(s.project->clips.size(), 3u) << "nothing selected: nothing happens";
    EXPECT_EQ(*s.error, std::optional<std::string>("이전 오류"));

    const Uuid middle = s.project->clips[1].id;
    s.selectedClip = middle;
    s.splitSelectedClipAtPlayhead(std::nullopt, 7.0);
    ASSERT_EQ(s.project->clips.size(), 4u);
    EXPECT_EQ(*s.error, std::nullopt);
    ASSERT_TRUE(s.selectedClip->has_value());
    EXPECT_NE(**s.selectedClip, middle);
    // Copied into one vector so that both iterators of the search belong to the same container.
    const std::vector<TimelineClip> clips = s.project->clips.toVector();
    auto right = std::find_if(clips.begin(), clips.end(), [&](const TimelineClip& c) { return c.id == **s.selectedClip; });
    ASSERT_NE(right, clips.end());
    EXPECT_NEAR(right->start, 7.0, 1e-9);

    // The id is passed explicitly because the selection has moved to the right piece. The clip
    // named here now ends at 7, far from 40.
    s.splitSelectedClipAtPlayhead(middle, 40.0);
    EXPECT_TRUE(s.error->has_value()) << "a time outside the clip is refused with the split's message";
    EXPECT_EQ(s.project->clips.size(), 4u);
}

}  // namespace
}  // namespace kavri::test
