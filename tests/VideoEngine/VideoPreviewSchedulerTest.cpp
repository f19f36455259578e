/*
 * Drives a preview scheduler step by step on a test main queue, then compares timeline layouts
 * built from edited projects. In the scheduler tests a request is submitted, running the queue
 * starts its preparation, and the test later calls the kept callback and runs the queue again so
 * that the outcome arrives. Time moves when a test advances the queue, which makes the spacing
 * between starts checkable. The layout test needs no queue: it edits copies of one project and
 * compares the results with the layout of the original.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VideoEngine/VideoPreviewLayout.hpp"
#include "VideoEngine/VideoPreviewScheduler.hpp"
#include "support/ModelFixtures.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::videoengine {
namespace {

using Scheduler = VideoPreviewScheduler<std::string, std::string>;

// A scheduler whose preparations the test finishes by hand.
struct Recorder {
    std::vector<std::string> prepared;
    // Filled in step with prepared, so index i means the same request in both vectors; finish
    // relies on that pairing.
    std::vector<std::function<void(Scheduler::Outcome)>> running;
    std::vector<std::string> completed;
    int idleCalls = 0;
    // Declared after the containers its callbacks write to, so those exist before it and are
    // destroyed after it. The lambdas hold this, so a Recorder must stay where it was built and
    // not be copied or moved.
    std::shared_ptr<Scheduler> scheduler = Scheduler::make(
        [this](const std::string& r, std::function<void(Scheduler::Outcome)> done) {
            prepared.push_back(r);
            running.push_back(std::move(done));
        },
        [this](const std::string& r, Scheduler::Outcome o) { completed.push_back(r + "=" + std::get<std::string>(o)); },
        [this] { ++idleCalls; }, 1.0 / 60);
    // at() throws when preparation i has not started, which turns a missing start into a failed
    // test. Request "a" gets the outcome "a!", recorded as "a=a!".
    void finish(std::size_t i) { running.at(i)(Scheduler::Outcome{prepared.at(i) + "!"}); }
};

TEST(VideoPreviewScheduler, PreparesOneAtATimeNewestFirstAtMostSixtyTimesASecond) {
    test::ScopedMainQueue queue;
    Recorder r;
    r.scheduler->submit("a");
    queue->runUntilIdle();
    EXPECT_EQ(r.prepared, std::vector<std::string>{"a"});

    r.scheduler->submit("b");
    r.scheduler->submit("c");  // b is dropped unseen
    queue->runUntilIdle();
    EXPECT_EQ(r.prepared.size(), 1u);  // a is still running

    r.finish(0);
    queue->runUntilIdle();
    EXPECT_EQ(r.completed, std::vector<std::string>{"a=a!"});
    EXPECT_EQ(r.prepared.size(), 1u);  // the next start waits for 1/60 s after a's start
    // One full interval is enough for c. Had b kept its place, it would show up here instead.
    queue->advance(1.0 / 60);
    EXPECT_EQ(r.prepared, (std::vector<std::string>{"a", "c"}));

    r.finish(1);
    queue->runUntilIdle();
    EXPECT_EQ(r.completed, (std::vector<std::string>{"a=a!", "c=c!"}));
    // One idle call in total for two completed requests: the end of a does not count while c
    // waits.
    EXPECT_EQ(r.idleCalls, 1);
    EXPECT_FALSE(r.scheduler->isRunning());
}

TEST(VideoPreviewScheduler, DropsTheOutcomeAndTheWaitingRequestOnInvalidate) {
    test::ScopedMainQueue queue;
    Recorder r;
    r.scheduler->submit("a");
    queue->runUntilIdle();
    r.scheduler->submit("b");
    // At this point a is being prepared and b waits. The callback of a still arrives below and has
    // to be ignored.
    r.scheduler->invalidate();
    r.finish(0);
    // A whole second is far more than the 1/60 s spacing, so b would have started by now if it
    // were still waiting.
    queue->advance(1);
    EXPECT_TRUE(r.completed.empty());
    EXPECT_EQ(r.prepared, std::vector<std::string>{"a"});
    EXPECT_EQ(r.idleCalls, 1);

    r.scheduler->submit("c");  // a new request after the invalidation is prepared and completed
    queue->advance(1);
    // Index 1, because b was dropped before its preparation and c is therefore the second entry.
    r.finish(1);
    queue->runUntilIdle();
    EXPECT_EQ(r.completed, std::vector<std::string>{"c=c!"});
}

TEST(VideoPreviewLayout, ChangesOnlyWithTheTimelineStructure) {
    const StudioProject base = makeThreeClipProject();
    const VideoPreviewLayout layout = VideoPreviewLayout::make(base);
    ASSERT_EQ(layout.clips.size(), 3u);
    EXPECT_EQ(layout.assets.size(), 1u);

    struct Case {
        const char* why;
        std::function<void(StudioProject&)> edit;
        bool sameLayout;
    };
    // The edits marked true leave the layout equal; default audio settings count as no change. The
    // others alter when or from where a clip plays, the frame rate, the colours or the asset
    // itself.
    const Case cases[] = {
        {"moved on the canvas", [](StudioProject& p) { p.clips.mutableAt(0).x = 40; }, true},
        {"opacity", [](StudioProject& p) { p.clips.mutableAt(1).opacity = 0.5; }, true},
        {"an unused asset", [](StudioProject& p) { p.assets.push_back(MediaAsset{}); }, true},
        {"neutral audio effects", [](StudioProject& p) { p.clips.mutableAt(0).audioEffects = ClipAudioSettings{}; }, true},
        {"moved in time", [](StudioProject& p) { p.clips.mutableAt(2).start = 20; }, false},
        {"trimmed", [](StudioProject& p) { p.clips.mutableAt(0).sourceIn = 1; }, false},
        {"other track", [](StudioProject& p) { p.clips.mutableAt(0).track = 3; }, false},
        {"speed", [](StudioProject& p) { p.clips.mutableAt(0).playbackRate = 2; }, false},
        {"frame rate", [](StudioProject& p) { p.frameRate = 60; }, false},
        {"colour mode", [](StudioProject& p) { p.colorSettings = ProjectColorSettings{VideoColorMode::pq, ImagePreviewProfile::displayP3}; }, false},
        {"renamed asset", [](StudioProject& p) { p.assets.mutableAt(0).name = "w.mov"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new copy per case keeps edits from adding up, so a difference comes from that one
        // edit.
        StudioProject p = base;
        c.edit(p);
        EXPECT_EQ(VideoPreviewLayout::make(p) == layout, c.sameLayout);
    }
}

}  // namespace
}  // namespace kavri::videoengine
