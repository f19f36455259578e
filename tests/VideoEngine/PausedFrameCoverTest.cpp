/*
 * Checks the cover that shows a paused frame on a display layer, and the rule that decides when
 * such a frame may be shown. The cover is driven through its window, hidden and update calls while
 * a recording display logs what reaches it. The cover remembers its current frame, so the order of
 * these calls matters: a frame can be flushed when the cover goes away and queued again on return,
 * until it is cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VideoEngine/PausedFrameCover.hpp"

namespace kavri::videoengine {
namespace {

// A display layer that records what it is asked, and fails when told to.
struct RecordingDisplay final : CoverDisplay {
    std::vector<CoverSample> enqueued;
    std::vector<std::string> calls;
    bool failing = false;
    bool failed = false;
    bool visible = false;
    // The sample is recorded even when it is refused, so the log shows attempts and not successes.
    void enqueue(const CoverSample& sample) override {
        calls.push_back("enqueue");
        enqueued.push_back(sample);
        failed = failing;
    }
    void flush() override {
        calls.push_back("flush");
        // Clears the failure but not the switch that causes it; a test has to turn that off itself
        // before the next frame can succeed.
        failed = false;
    }
    bool hasFailed() const override { return failed; }
    // Fixed at false, so any flush in the log was prompted by a failure or by the cover going
    // away.
    bool needsFlushToResume() const override { return false; }
    // Visibility is kept out of the call log, so the expected lists name only queueing and
    // flushing.
    void setVisible(bool v) override { visible = v; }
};

av::PixelBuffer frame(av::ColorTags tags = {}) { return av::PixelBuffer(4, 2, av::PixelFormat::bgra8, tags); }

TEST(PausedFrameCover, QueuesEachDistinctFrameOnceWithIncreasingTimes) {
    RecordingDisplay display;
    PausedFrameCover cover(display);
    const av::PixelBuffer first = frame();
    cover.update(first, VideoColorMode::rec709);
    EXPECT_TRUE(display.enqueued.empty()) << "not in a window yet";
    cover.setInWindow(true);
    cover.update(first, VideoColorMode::rec709);
    av::PixelBuffer copy = first;  // the same pixels delivered again
    // The colour mode differs but the buffer is the same frame, so it must not be queued a second
    // time.
    cover.update(copy, VideoColorMode::pq);
    ASSERT_EQ(display.enqueued.size(), 1u);
    // Times count up from 1 with each queued frame; the repeated updates used none up.
    EXPECT_EQ(display.enqueued[0].presentationValue, 1);
    EXPECT_TRUE(display.enqueued[0].displaysImmediately);
    EXPECT_EQ(display.enqueued[0].buffer.colorTags, av::ColorTags::rec709()) << "untagged frames get the mode's tags";

    cover.update(frame(av::ColorTags::hlg()), VideoColorMode::rec709);
    ASSERT_EQ(display.enqueued.size(), 2u);
    EXPECT_EQ(display.enqueued[1].presentationValue, 2);
    EXPECT_EQ(display.enqueued[1].buffer.colorTags, av::ColorTags::hlg()) << "a tagged frame keeps its own tags";
    EXPECT_TRUE(display.visible);
}

TEST(PausedFrameCover, EmptiesTheLayerWhileHiddenOrAwayAndShowsTheSameFrameOnReturn) {
    struct Case {
        const char* why;
        void (PausedFrameCover::*away)(bool);
        bool awayValue;
    };
    // The two setters have opposite meanings, so each case carries the value that takes the cover
    // away, and its negation brings it back.
    for (const Case& c : {Case{"hidden", &PausedFrameCover::setHidden, true}, Case{"out of its window", &PausedFrameCover::setInWindow, false}}) {
        SCOPED_TRACE(c.why);
        RecordingDisplay display;
        PausedFrameCover cover(display);
        cover.setInWindow(true);
        cover.update(frame(), VideoColorMode::rec709);
        (cover.*c.away)(c.awayValue);
        EXPECT_EQ(display.calls, (std::vector<std::string>{"enqueue", "flush"}));
        (cover.*c.away)(!c.awayValue);
        // No update happens in between: the frame queued on return is the one the cover
        // remembered.
        EXPECT_EQ(display.calls, (std::vector<std::string>{"enqueue", "flush", "enqueue"}));
        cover.clear();
        (cover.*c.away)(c.awayValue);
        (cover.*c.away)(!c.awayValue);
        // The two are the first showing and the return; going away and back after clearing adds no
        // third.
        EXPECT_EQ(display.enqueued.size(), 2u) << "a cleared cover has nothing to show again";
    }
}

TEST(PausedFrameCover, HidesARefusedFrameAndFlushesBeforeTheNext) {
    RecordingDisplay display;
    PausedFrameCover cover(display);
    cover.setInWindow(true);
    display.failing = true;
    cover.update(frame(), VideoColorMode::rec709);
    EXPECT_FALSE(display.visible);
    display.failing = false;
    cover.update(frame(), VideoColorMode::rec709);
    // The flush must come between the two frames, because the display stays failed until it is
    // flushed.
    EXPECT_EQ(display.calls, (std::vector<std::string>{"enqueue", "flush", "enqueue"}));
    EXPECT_TRUE(display.visible);
}

TEST(PausedFrameCover, ShowsTheFrameOnlyOverItsItemNearThePlayhead) {
    const Uuid item = Uuid::random();
    struct Case {
        const char* why;
        std::optional<Uuid> current;
        bool transition;
        double shuttle, playhead, frameRate;
        bool shown;
    };
    // The paused frame sits at 10 s. Half a frame at 30 fps is 1/60 s, about 0.0167, so 10.016 is
    // shown and 10.017 is not. A rate of 0.5 is treated as 1, which allows 0.5 s and so accepts
    // 10.4. A transition frame ignores both distance and shuttling.
    const Case cases[] = {
        {"within half a frame at 30 fps", item, false, 0, 10.016, 30, true},
        {"past half a frame at 30 fps", item, false, 0, 10.017, 30, false},
        {"another item", Uuid::random(), false, 0, 10, 30, false},
        {"no item", std::nullopt, false, 0, 10, 30, false},
        {"shuttling", item, false, 1, 10, 30, false},
        {"a transition frame anywhere", item, true, 1, 12, 30, true},
        {"a rate below 2 counts as one frame a second", item, false, 0, 10.4, 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PausedVideoFrame paused{10.000, item, c.transition, frame(), VideoColorMode::rec709};
        EXPECT_EQ(showsPausedFrame(paused, c.current, c.shuttle, c.playhead, c.frameRate), c.shown);
    }
}

}  // namespace
}  // namespace kavri::videoengine
