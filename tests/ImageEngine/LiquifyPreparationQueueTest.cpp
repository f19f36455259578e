/*
 * Tests the delayed, single-slot queue that warms up liquify previews, first alone and then inside
 * an ImageEngine. The queue gets its timer as a function, and ManualClock supplies one that merely
 * stores the runs, so no test sleeps. A test schedules or cancels jobs, fires the stored runs by
 * hand and then looks at what ran and at the queue's state. The engine test uses the queue's
 * generation and pending job to see whether a project was accepted for preparation.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "ImageEngine/ImageEngine.hpp"
#include "ImageEngine/LiquifyPreparationQueue.hpp"

namespace kavri {
namespace {

// Armed runs wait here until the test fires them: time passes only when the test says so.
struct ManualClock {
    // One request to the timer: the delay is recorded for checking but does not influence when or
    // in which order runs fire.
    struct Armed {
        double delay;
        std::function<void()> run;
    };
    std::vector<Armed> armed;
    LiquifyPreparationQueue::Arm arm() {
        // The function captures this, so the clock must neither move nor die while a queue can
        // still arm a run. The tests declare the clock before the queue or engine, which destroys
        // it after them.
        return [this](double delay, std::function<void()> run) { armed.push_back({delay, std::move(run)}); };
    }
    void fireNext() {
        ASSERT_FALSE(armed.empty());
        // The run is moved out and erased before it is called, because it may arm another one:
        // that push_back can reallocate the vector and would leave a reference into it dangling.
        Armed next = std::move(armed.front());
        armed.erase(armed.begin());
        next.run();
    }
};

TEST(LiquifyPreparationQueue, ABurstRunsOnceWithTheNewestJob) {
    ManualClock clock;
    LiquifyPreparationQueue queue(0.2, clock.arm());
    std::vector<int> ran;
    // job is captured by value, so the recorded 3 shows which job survived: later requests replace
    // the waiting job without arming again.
    for (int job = 1; job <= 3; ++job) queue.schedule([&, job](const auto&) { ran.push_back(job); });
    ASSERT_EQ(clock.armed.size(), 1u) << "only the first request of the burst arms a run";
    EXPECT_EQ(clock.armed[0].delay, 0.2);
    clock.fireNext();
    EXPECT_EQ(ran, (std::vector<int>{3}));
    EXPECT_FALSE(queue.isScheduled());
    EXPECT_TRUE(clock.armed.empty());
}

TEST(LiquifyPreparationQueue, CancellingDropsTheWaitingJobAndStopsARunningOne) {
    ManualClock clock;
    LiquifyPreparationQueue queue(0.2, clock.arm());
    bool ran = false;
    queue.schedule([&](const auto&) { ran = true; });
    queue.cancel();
    // Cancelling does not take back the armed run. It still fires, finds no job and leaves the
    // queue idle.
    clock.fireNext();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(queue.isScheduled());

    // A request while a job runs: the running job sees its generation stale, the new one is armed
    // again once the running job returned.
    std::vector<bool> checks;
    queue.schedule([&](const LiquifyPreparationQueue::IsCancelled& isCancelled) {
        checks.push_back(isCancelled());
        // The second request arrives from inside the running job. The first check before it reads
        // false, the one after it true, which gives the expected pair.
        queue.schedule([&](const auto&) { checks.push_back(true); });
        checks.push_back(isCancelled());
    });
    clock.fireNext();
    EXPECT_EQ(checks, (std::vector<bool>{false, true}));
    ASSERT_EQ(clock.armed.size(), 1u);
    clock.fireNext();
    EXPECT_EQ(checks.size(), 3u);
}

TEST(LiquifyPreparationQueue, ADelayThatIsNotAPositiveNumberIsZero) {
    EXPECT_EQ(LiquifyPreparationQueue(-1).delay(), 0);
    EXPECT_EQ(LiquifyPreparationQueue(std::numeric_limits<double>::quiet_NaN()).delay(), 0);
    EXPECT_EQ(LiquifyPreparationQueue(0.2).delay(), 0.2);
}

TEST(LiquifyPreparation, OnlyEligibleRequestsAreScheduled) {
    ManualClock clock;
    ImageEngine::Options options;
    // The engine's own queue now arms its runs on the manual clock, so nothing is prepared until
    // the loop at the end fires them.
    options.liquifyPreparationArm = clock.arm();
    auto engine = ImageEngine::make(options);
    StudioProject base;
    base.workspace = Workspace::image;
    MediaAsset asset;
    asset.path = Text("/nonexistent.png");
    base.assets.push_back(asset);
    ImageLayer target;
    target.assetID = asset.id;
    ImageLayer other;
    other.assetID = asset.id;
    base.layers.push_back(target);
    base.layers.push_back(other);
    struct Case {
        std::function<void(StudioProject&)> change;
        int maxDimension;
        bool scheduled;
        const char* why;
    };
    // Each row edits a copy of a base project that is eligible as it stands, so the one change
    // decides the outcome. The size limit is inclusive: 2560 is the last size allowed and 2561 is
    // refused.
    for (const Case& c : {Case{[](StudioProject&) {}, 1800, true, "eligible"},
                          Case{[](StudioProject& p) { p.workspace = Workspace::video; }, 1800, false, "a timeline workspace"},
                          Case{[](StudioProject&) {}, 0, false, "no preview size"},
                          Case{[](StudioProject&) {}, 2561, false, "above 2560"},
                          Case{[](StudioProject& p) { p.layers.mutableAt(0).isVisible = false; }, 1800, false, "a hidden target"},
                          Case{[](StudioProject& p) { p.layers.mutableAt(0).liquifyAmount = 0; }, 1800, false, "no liquify amount"},
                          Case{[](StudioProject& p) { p.layers.mutableAt(1).adjustments.skinSmoothing = 0.1; }, 1800, false,
                               "skin smoothing on another visible layer"},
                          Case{[](StudioProject& p) { p.layers.mutableAt(1).retouchStrokes = std::vector<RetouchStroke>{{}}; },
                               1800, false, "a retouch stroke"},
                          Case{[](StudioProject& p) {
                                   // The same smoothing that blocked preparation on a visible
                                   // layer is set here on a hidden one, so the pair of rows shows
                                   // that visibility decides.
                                   p.layers.mutableAt(1).isVisible = false;
                                   p.layers.mutableAt(1).adjustments.skinSmoothing = 0.1;
                               },
                               1800, true, "hidden layers do not count"}}) {
        SCOPED_TRACE(c.why);
        StudioProject p = base;
        c.change(p);
        // A waiting dummy job gives a refusal something to drop. Without it, hasPendingJob would
        // be false after a refusal even if prepareLiquify had left older work in place.
        engine->liquifyPreparation().schedule([](const auto&) {});
        std::uint64_t generation = engine->liquifyPreparation().generation();
        engine->prepareLiquify(p, target.id, c.maxDimension, std::nullopt);
        // Exactly one step: a refused request must also make earlier jobs stale, since their
        // project is no longer the current one.
        EXPECT_EQ(engine->liquifyPreparation().generation(), generation + 1) << "scheduling and refusing both move on";
        EXPECT_EQ(engine->liquifyPreparation().hasPendingJob(), c.scheduled);
    }
    // The scheduled warm-up runs on the queue and fails silently on the missing photo.
    engine->prepareLiquify(base, target.id, 1800, std::nullopt);
    while (!clock.armed.empty()) clock.fireNext();
    EXPECT_FALSE(engine->liquifyPreparation().isScheduled());
}

}  // namespace
}  // namespace kavri
