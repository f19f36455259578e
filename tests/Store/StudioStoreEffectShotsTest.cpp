/*
 * Checks how the store picks the current effect shot and how the transport loops playback over it.
 * The selected shot comes first and the shot under the playhead stands in when nothing is
 * selected; the loop range follows from that, with observers placed at the shot's two ends. A fake
 * player keeps those observers and the seek completions, so a test decides when a boundary is
 * passed and when a seek lands. Forward playback wraps through boundaries and the end of the item,
 * reverse playback through timed steps on the queue.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "StoreHarness.hpp"
#include "Store/EditorTransport.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::test {
namespace {

// A player with boundary observers and an end of item the test fires, finishing seeks on demand.
struct LoopPlayer : TransportPlayer {
    std::uint64_t item = 1;
    double time = 0;
    double playingRate = 0;
    std::vector<double> plays;
    std::vector<std::pair<double, std::function<void(bool)>>> seeks;
    std::function<void(double)> periodic;
    std::map<Token, std::pair<double, std::function<void()>>> boundaries;
    std::function<void()> playedToEnd;
    // Boundary tokens start at 101 and so never meet 7, the fixed token of the periodic observer.
    // Removing one kind cannot remove the other.
    Token next = 100;

    std::uint64_t currentItem() const override { return item; }
    double currentTime() const override { return time; }
    double rate() const override { return playingRate; }
    // Accepts only rate 1, and only with an item. Reverse play is refused, so the transport has to
    // move backwards by seeking, which the last test relies on.
    bool canPlay(double r) const override { return item != 0 && r == 1; }
    void play(double r) override {
        playingRate = r;
        plays.push_back(r);
    }
    void pause() override { playingRate = 0; }
    // The time changes at once, but the completion is kept until finishSeeks, so a test can act
    // while a seek is still under way.
    void seek(double seconds, std::function<void(bool)> completion) override {
        time = seconds;
        seeks.emplace_back(seconds, std::move(completion));
    }
    Token addPeriodicTimeObserver(double, std::function<void(double)> block) override {
        periodic = std::move(block);
        return 7;
    }
    Token addBoundaryTimeObserver(std::vector<double> times, std::function<void()> block) override {
        // Keeps only the first time, so it expects one boundary per observer; at(0) throws on an
        // empty list.
        boundaries[++next] = {times.at(0), std::move(block)};
        return next;
    }
    void removeTimeObserver(Token token) override {
        if (token == 7) periodic = nullptr;
        boundaries.erase(token);
    }
    void setPlayedToEndHandler(std::function<void()> handler) override { playedToEnd = std::move(handler); }

    std::vector<double> boundaryTimes() const {
        std::vector<double> out;
        for (const auto& [token, b] : boundaries) out.push_back(b.first);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Playback passes the boundary at `t`.
    void pass(double t) {
        time = t;
        // Runs over a copy, because a callback may remove or place observers, which would break a
        // loop over the map itself. Times are compared exactly, so pass the same value the
        // boundary was placed with.
        auto copy = boundaries;
        for (auto& [token, b] : copy)
            if (b.first == t) b.second();
    }
    void finishSeeks() {
        // Takes the list out before calling anything. A completion that starts another seek adds
        // it to the emptied list, where it waits for the next finishSeeks.
        auto pending = std::move(seeks);
        seeks.clear();
        for (auto& [t, done] : pending) done(true);
    }
};

// Three 5 s shots C0, C1, C2 on V1 of a motion project at 30 fps.
struct ShotsHarness : StoreHarness {
    std::shared_ptr<LoopPlayer> fake = std::make_shared<LoopPlayer>();
    Uuid c0, c1, c2;
    ShotsHarness() {
        // The player has to be in place before makeStore, since the base harness has already built
        // a store without it.
        player = fake;
        makeStore();
        StudioProject p = makeThreeClipProject();
        p.workspace = Workspace::motion;
        c0 = p.clips[0].id;
        c1 = p.clips[1].id;
        c2 = p.clips[2].id;
        open(p);
        // Clears any selection left from opening, so each test starts with the playhead deciding
        // the current shot.
        store->selectedClip = std::nullopt;
    }
    EditorTransport& transport() { return store->editorTransport(); }
    std::optional<Uuid> current() const {
        std::optional<EffectWorkRange> r = store->currentEffectWorkRange();
        return r ? std::optional<Uuid>(r->clipID) : std::nullopt;
    }
};

TEST(EffectShots, SelectingAShotKeepsAPlayheadInsideItAndBringsOneOutsideToItsStart) {
    ShotsHarness h;
    h.store->playheadTime = 7.0;
    h.store->selectEffectShot(h.c1);
    EXPECT_EQ(*h.store->selectedClip, h.c1);
    EXPECT_EQ(*h.store->playheadTime, 7.0) << "already inside C1";
    struct Case { double playhead; double after; const char* why; };
    // A shot holds its start but not its end: C1 covers 5 up to but not including 10, so a
    // playhead at 10 already belongs to C2 and is brought back to 5. NaN is inside no shot and is
    // treated the same way.
    for (const Case& c : {Case{10.0, 5.0, "exactly at the shot's end"}, Case{2.0, 5.0, "before it"},
                          Case{std::numeric_limits<double>::quiet_NaN(), 5.0, "no playhead"}}) {
        SCOPED_TRACE(c.why);
        h.store->selectedClip = std::nullopt;
        h.store->playheadTime = c.playhead;
        h.store->selectEffectShot(h.c1);
        EXPECT_EQ(*h.store->playheadTime, c.after);
    }
    const std::optional<EffectWorkRange> r = h.store->currentEffectWorkRange();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (EffectWorkRange{h.c1, EffectWorkRange::Source::selection, 5, 10, 1.0 / 30}));
}

TEST(EffectShots, StepsMoveAlongTheShotListAndStopAtItsEnds) {
    ShotsHarness h;
    h.store->selectEffectShot(h.c0);
    h.store->stepEffectShot(-1);
    EXPECT_EQ(h.current(), h.c0) << "nothing before the first";
    h.store->stepEffectShot(+1);
    EXPECT_EQ(h.current(), h.c1);
    EXPECT_EQ(*h.store->playheadTime, 5.0);
    h.store->stepEffectShot(+1);
    h.store->stepEffectShot(+1);
    EXPECT_EQ(h.current(), h.c2) << "nothing after the last";
    // A step can cover more than one shot: two back from C2 lands on C0.
    h.store->stepEffectShot(-2);
    EXPECT_EQ(h.current(), h.c0);

    // The shot under the playhead, whatever is selected.
    h.store->playheadTime = 12.0;
    h.store->selectEffectShotAtPlayhead();
    EXPECT_EQ(*h.store->selectedClip, h.c2);
}

TEST(EffectShots, ShotCommandsRefuseOutsideTheMotionWorkspaceAndWhileBusy) {
    struct Case { const char* why; std::function<void(ShotsHarness&)> setUp; };
    for (const Case& c : {Case{"video workspace", [](ShotsHarness& h) {
                                   StudioProject p = *h.store->project;
                                   p.workspace = Workspace::video;
                                   h.store->project = p;
                               }},
                          Case{"busy", [](ShotsHarness& h) { h.store->isBusy = true; }}}) {
        SCOPED_TRACE(c.why);
        ShotsHarness h;
        // Selected before the commands are blocked. A command that got through would show as C2 or
        // C1 selected, or as the loop switched on.
        h.store->selectedClip = h.c0;
        c.setUp(h);
        h.store->selectEffectShot(h.c2);
        h.store->stepEffectShot(+1);
        h.store->setEffectLoopEnabled(true);
        EXPECT_EQ(*h.store->selectedClip, h.c0);
        EXPECT_FALSE(*h.store->effectLoopEnabled);
    }
    ShotsHarness h;
    h.store->selectEffectShot(Uuid::random());
    EXPECT_EQ(*h.store->selectedClip, std::nullopt) << "not a shot";
}

TEST(EffectShots, SelectionFollowsTheCurrentShot) {
    ShotsHarness h;
    h.store->playheadTime = 11.0;
    h.store->syncEffectSelectionToWorkRange();
    EXPECT_EQ(*h.store->selectedClip, h.c2) << "nothing selected: the shot under the playhead";
    // The playhead is still at 11 s, inside C2, but the selected C0 counts as the current shot, so
    // the sync has nothing to move.
    h.store->selectedClip = h.c0;
    h.store->syncEffectSelectionToWorkRange();
    EXPECT_EQ(*h.store->selectedClip, h.c0) << "already the current shot";
}

TEST(EffectLoop, LoopRangeIsTheCurrentShotWhileLoopingIsOnAndTheEditorShows) {
    ShotsHarness h;
    // The last shot ends at 15 s, so with nothing selected there is no range, and the request to
    // loop is turned down instead of being kept for later.
    h.store->playheadTime = 20.0;  // past every shot: no current shot
    h.store->setEffectLoopEnabled(true);
    EXPECT_FALSE(*h.store->effectLoopEnabled) << "no shot to loop over";
    h.store->selectEffectShot(h.c1);
    h.store->setEffectLoopEnabled(true);
    ASSERT_TRUE(*h.store->effectLoopEnabled);
    ASSERT_TRUE(h.store->effectLoopRange());
    EXPECT_EQ(h.store->effectLoopRange()->clipID, h.c1);
    EXPECT_EQ(h.fake->boundaryTimes(), (std::vector<double>{5, 10}));
    h.store->stepEffectShot(+1);
    EXPECT_EQ(h.store->effectLoopRange()->clipID, h.c2) << "the loop follows the shot";
    EXPECT_EQ(h.fake->boundaryTimes(), (std::vector<double>{10, 15}));
    // Showing the home screen only hides the range. Turning the loop off also has to take the
    // observers away, which the last check of this test covers.
    h.store->showingHome = true;
    EXPECT_FALSE(h.store->effectLoopRange());
    h.store->showingHome = false;
    h.store->setEffectLoopEnabled(false);
    EXPECT_FALSE(h.store->effectLoopRange());
    EXPECT_TRUE(h.fake->boundaries.empty());
}

TEST(EffectLoop, PlaybackReachingAnEndOfTheShotGoesOnFromItsOtherEnd) {
    ShotsHarness h;
    h.store->selectEffectShot(h.c1);
    h.store->setEffectLoopEnabled(true);
    h.fake->finishSeeks();
    h.store->isVideoLayoutPending = false;  // the player shows the timeline
    // Puts the player outside C1, which covers 5 to 10 s, so starting to play first has to seek to
    // 5.
    h.fake->time = 2.0;
    h.transport().shuttle(+1);
    ASSERT_FALSE(h.fake->seeks.empty());
    EXPECT_EQ(h.fake->seeks.back().first, 5.0) << "playing starts inside the shot";
    h.fake->finishSeeks();
    // Forgets the play calls made while starting, so the list below holds only the one that
    // resumes after the wrap.
    h.fake->plays.clear();

    h.fake->pass(10.0);
    ASSERT_EQ(h.fake->seeks.size(), 1u);
    EXPECT_EQ(h.fake->seeks.back().first, 5.0);
    EXPECT_EQ(h.fake->playingRate, 1) << "the loop does not pause";
    h.fake->finishSeeks();
    EXPECT_EQ(h.fake->plays, std::vector<double>{1}) << "and plays on at its rate once the seek lands";

    h.fake->pass(5.0);
    EXPECT_TRUE(h.fake->seeks.empty()) << "the start only turns reverse playback";

    // The item playing out inside the loop also wraps, even after the clock said it stopped.
    h.fake->playingRate = 0;
    // Reports the clock at the shot's end with the player at rate 0. The shuttle rate must stay 1,
    // because the end-of-item call that follows needs it to know that playback should wrap.
    h.fake->periodic(10.0);
    EXPECT_EQ(*h.store->shuttleRate, 1);
    h.fake->playedToEnd();
    ASSERT_EQ(h.fake->seeks.size(), 1u);
    EXPECT_EQ(h.fake->seeks.back().first, 5.0);
}

TEST(EffectLoop, ABoundaryOfAnOlderRangeOrDuringASeekDoesNothing) {
    ShotsHarness h;
    h.store->selectEffectShot(h.c1);
    h.store->setEffectLoopEnabled(true);
    h.transport().shuttle(+1);
    h.fake->finishSeeks();
    // A copy keeps the callbacks for C1 alive after the transport drops them, like a call that was
    // already on its way.
    auto stale = h.fake->boundaries;  // placed for C1
    // Sets the selection directly, so the observers are not placed again. The callback itself has
    // to notice that its range is no longer the current one.
    h.store->selectedClip = h.c2;     // the current shot changes without a refresh
    for (auto& [token, b] : stale)
        if (b.first == 10.0) b.second();
    EXPECT_TRUE(h.fake->seeks.empty());

    h.store->selectEffectShot(h.c1);
    h.transport().shuttle(+1);
    h.transport().seek(6.0, false);  // a seek under way
    // Counted after the seek to 6 s has started and before it lands. Passing the boundary now must
    // not add a second seek, which would override the one asked for.
    const std::size_t seeks = h.fake->seeks.size();
    h.fake->pass(10.0);
    EXPECT_EQ(h.fake->seeks.size(), seeks);
}

TEST(EffectLoop, ReversePlaybackOnTheSeekingPathWrapsToTheLastFrame) {
    ShotsHarness h;
    h.store->selectEffectShot(h.c1);
    h.store->setEffectLoopEnabled(true);
    // At rate -1, 0.65 s would take the playhead from 5.55 to 4.90, past the start at 5. It wraps
    // to 10 - 1/30, about 9.967, because 10 itself is outside the shot.
    h.store->playheadTime = 5.55;
    h.transport().shuttle(-1);
    h.queue->advance(0.65);
    EXPECT_NEAR(*h.store->playheadTime, 10.0 - 1.0 / 30, 1e-9) << "past the start: the shot's last frame";
    EXPECT_EQ(*h.store->shuttleRate, -1) << "and it keeps playing";
    h.transport().pause();
}

}  // namespace
}  // namespace kavri
