/*
 * Exercises the source monitor against real generated media: opening, seeking, stepping, marking
 * In and Out, appending to the timeline and shuttling. Decoding finishes outside the virtual
 * clock, so most tests act, wait until the controller is ready again, and only then read its
 * selection or cursor. Marks on video snap to the edges of the frame under the cursor, while marks
 * on sound are computed directly from the sample rate. The store owns the controller, and changes
 * to the store's workspace, home screen or project can close it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/GeneratedMediaFiles.hpp"
#include "Media/MediaAssetProbe.hpp"
#include "Store/SourceMonitorController.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// A video-workspace project holding a generated movie (15 frames at 30 fps, with sound) and tone.
struct MonitorHarness : StoreHarness, GeneratedMediaFiles {
    MediaAsset movieAsset;
    MediaAsset toneAsset;
    // Both assets are probed from generated files, so durations and sample rate are real. The same
    // values go into the project, which lets tests open them by id.
    MonitorHarness() {
        movieAsset = makeMediaAsset(movie("shot.mp4"));
        movieAsset.name = "촬영본";
        toneAsset = makeMediaAsset(tone("tone.wav"));
        StudioProject p;
        p.workspace = Workspace::video;
        p.frameRate = 30;
        p.assets = {movieAsset, toneAsset};
        open(p);
    }
    // The first star reads the stored shared pointer and the second the controller behind it, so a
    // monitor must already exist.
    SourceMonitorController& monitor() { return **store->sourceMonitor; }
    template <class Done>
    void settleUntil(Done done) {
        // Due work runs first, and then the loop waits for work that other threads post, such as a
        // decoder's answer. A failed wait leaves only this function, so the calling test carries
        // on.
        queue->runUntilIdle();
        while (!done()) {
            ASSERT_TRUE(queue->waitForWork());
            queue->runUntilIdle();
        }
    }
    void openAndLoad(const MediaAsset& asset) {
        store->openSourceMonitor(asset.id);
        // This waits for loading alone; tests that go on to seek or mark call whenIdle() as well.
        settleUntil([&] { return !*monitor().loading; });
    }
    void whenIdle() {
        settleUntil([&] { return monitor().isReady(); });
    }
};

TEST(SourceMonitorController, OpensOnlyTimedMediaOfATimelineWorkspace) {
    struct Case {
        const char* why;
        std::function<void(MonitorHarness&)> arrange;
        bool photo;
    };
    for (const Case& c : std::vector<Case>{
             {"a photo", [](MonitorHarness&) {}, true},
             {"while busy", [](MonitorHarness& h) { h.store->isBusy = true; }, false},
             {"in a photo workspace", [](MonitorHarness& h) { h.store->switchWorkspace(Workspace::image); }, false},
         }) {
        SCOPED_TRACE(c.why);
        MonitorHarness h;
        MediaAsset photo = makeAsset(MediaKind::image);
        StudioProject p = *h.store->project;
        // The photo belongs to the project, so its refusal is due to its kind and not to an
        // unknown id.
        p.assets.push_back(photo);
        h.open(p);
        c.arrange(h);
        h.store->openSourceMonitor(c.photo ? photo.id : h.movieAsset.id);
        // A refused open may leave no controller at all, so the pointer is tested before monitor()
        // follows it.
        const bool shown = *h.store->sourceMonitor && *h.monitor().windowShown;
        EXPECT_FALSE(shown);
    }
}

TEST(SourceMonitorController, LoadsTheWholeFileAsTheFirstSelectionAndKeepsMarksPerAsset) {
    MonitorHarness h;
    h.openAndLoad(h.movieAsset);
    SourceMonitorController& m = h.monitor();
    EXPECT_TRUE(*m.windowShown);
    EXPECT_EQ(*m.error, std::nullopt);
    ASSERT_TRUE(m.selection->has_value());
    // Fifteen frames at 30 fps last 0.5 s, so the first selection covers the whole file.
    EXPECT_NEAR((*m.selection)->range.end, 0.5, 1e-6);
    EXPECT_EQ(h.count("pause"), 1) << "the program monitor pauses";
    h.whenIdle();

    // In on the frame under 0.11 s (frame 3: 0.1…0.1333), Out on the frame under 0.25 s (frame 7).
    m.seek(0.11);
    h.whenIdle();
    m.markIn();
    h.whenIdle();
    m.seek(0.25);
    h.whenIdle();
    // In takes the start of its frame and Out the end, so both marked frames stay inside the
    // range: frame 7 ends at 8/30 ≈ 0.2667 s, not at the cursor's 0.25.
    m.markOut();
    h.whenIdle();
    EXPECT_NEAR((*m.selection)->range.start, 0.1, 1e-6);
    EXPECT_NEAR((*m.selection)->range.end, 8.0 / 30, 1e-6);

    // The test goes on using m after this close and the later one, which works only as long as the
    // store keeps the same controller.
    m.close(false, true);
    EXPECT_FALSE(*m.windowShown);
    EXPECT_FALSE(m.asset->has_value());
    h.openAndLoad(h.movieAsset);
    EXPECT_NEAR((*m.selection)->range.start, 0.1, 1e-6) << "closing by the window keeps the range";
    h.whenIdle();
    EXPECT_NEAR(*m.cursor, 0.1, 1e-6) << "the monitor opens at the range's start";

    h.store->closeSourceMonitor(true);  // as opening another project does
    h.openAndLoad(h.movieAsset);
    EXPECT_DOUBLE_EQ((*m.selection)->range.start, 0) << "the ranges were forgotten";
}

TEST(SourceMonitorController, StepsFramesExactlyAndClampsAtTheEnds) {
    MonitorHarness h;
    h.openAndLoad(h.movieAsset);
    SourceMonitorController& m = h.monitor();
    h.whenIdle();
    m.seek(0.05);  // inside frame 1
    h.whenIdle();
    // The step counts from the frame under the cursor, not from the cursor's time: 0.05 s lies in
    // frame 1, so one step forward lands on the start of frame 2 at 2/30 s, not on 0.05 + 1/30.
    m.stepFrames(1);
    h.whenIdle();
    EXPECT_NEAR(*m.cursor, 2.0 / 30, 1e-6);
    m.stepFrames(-5);
    h.whenIdle();
    EXPECT_NEAR(*m.cursor, 0, 1e-6) << "five frames back from the third frame stop at the first";
    // A seek moves the cursor at once, clamped to the file, so no wait is needed before checking:
    // −3 becomes 0 and 99 becomes the duration, 0.5.
    m.seek(-3);
    EXPECT_DOUBLE_EQ(*m.cursor, 0);
    m.seek(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(*m.cursor, 0) << "not a number: nothing happens";
    m.seek(99);
    EXPECT_NEAR(*m.cursor, 0.5, 1e-6);
}

// A 30 fps clip of 100 frames, each showing its own number: 90 steps forward land on 90 exact
// frame starts, and the player shows each step's own frame (a frame start of k/30 s has no exact
// nanosecond, and a seek to the one below it showed the frame before on every third step).
TEST(SourceMonitorController, EachOfNinetyFrameStepsShowsItsOwnFrame) {
    MonitorHarness h;
    av::MovieWriterSettings settings;
    settings.width = 64;
    settings.height = 32;
    settings.frameDuration = av::MediaTime(1, 30);
    const std::string path = h.media.file("numbered.mp4");
    testing::writeIndexMovie(path, settings, 100);
    const MediaAsset numbered = makeMediaAsset(path);
    StudioProject p = *h.store->project;
    p.assets.push_back(numbered);
    // The project is opened again because the monitor is asked for the asset by id, and the new
    // file must be in the project for that.
    h.open(p);
    h.openAndLoad(numbered);
    SourceMonitorController& m = h.monitor();
    // The frame of the player's position is on screen once the seek has finished.
    auto shown = [&m]() -> std::optional<std::int64_t> {
        const std::optional<av::PresentedFrame> frame = m.player().newestPresentedFrame();
        // A frame whose time differs from the player's position is left over from before the seek.
        // Returning nothing for it keeps the wait going, so an old picture is not taken for the
        // new one.
        if (!frame || frame->time != m.player().currentTime()) return std::nullopt;
        return testing::readIndex(frame->buffer);
    };
    h.settleUntil([&] { return m.isReady() && shown().has_value(); });
    ASSERT_EQ(shown(), 0);
    // Failing steps are collected instead of stopping at the first, so a failure shows their
    // pattern, such as every third step.
    std::vector<int> wrong;
    for (int step = 1; step <= 90; ++step) {
        m.stepFrames(1);
        h.settleUntil([&] { return m.isReady() && shown().has_value(); });
        EXPECT_NEAR(*m.cursor, step / 30.0, 1e-6) << "step " << step;
        // The cursor and the picture are checked separately: at step 45 the cursor must read 1.5 s
        // and the decoded picture must carry the number 45.
        if (shown() != step) wrong.push_back(step);
    }
    EXPECT_EQ(wrong, std::vector<int>{}) << "steps that showed another frame";
}

TEST(SourceMonitorController, MarksSoundArithmeticallyByOneSamplePeriod) {
    MonitorHarness h;
    h.openAndLoad(h.toneAsset);
    SourceMonitorController& m = h.monitor();
    h.whenIdle();
    m.seek(0.25);
    h.whenIdle();
    m.markOut();
    // The tone has 48000 samples a second, so Out lies one sample after the cursor. The result is
    // read without waiting, because no frame has to be looked up.
    EXPECT_NEAR((*m.selection)->range.end, 0.25 + 1.0 / 48000, 1e-9);
    m.markIn();
    EXPECT_NEAR((*m.selection)->range.start, 0.25, 1e-9);
    m.seek(0.1);
    h.whenIdle();
    // Out lands just after 0.1 while In is still at 0.25, which would turn the range around.
    m.markOut();  // before In: In goes back to 0
    EXPECT_DOUBLE_EQ((*m.selection)->range.start, 0);
    m.clearRange();
    EXPECT_NEAR((*m.selection)->range.end, 0.5, 1e-6);
}

TEST(SourceMonitorController, DropsAMarkOvertakenByASeek) {
    MonitorHarness h;
    std::vector<std::function<void(dispatch::Outcome<SourceFrameBounds>)>> pending;
    SourceMonitorController::Options options;
    options.resolveFrame = [&](std::string, double, double, std::function<void(dispatch::Outcome<SourceFrameBounds>)> done) {
        pending.push_back(std::move(done));
        return dispatch::Task<SourceFrameBounds>();
    };
    h.store->sourceMonitor = std::make_shared<SourceMonitorController>(*h.store, options);
    h.monitor().open(h.movieAsset);
    h.settleUntil([&] { return !*h.monitor().loading; });
    h.whenIdle();
    SourceMonitorController& m = h.monitor();
    m.markIn();
    EXPECT_TRUE(*m.marking);
    EXPECT_FALSE(m.timelinePayload().has_value()) << "no drag while marking";
    m.seek(0.3);
    ASSERT_EQ(pending.size(), 1u);
    // Had this answer counted, In would have moved to 0.2. The seek to 0.3 came first, so the
    // range keeps its start at 0 and marking has ended.
    pending[0](dispatch::Outcome<SourceFrameBounds>::success({0.2, 0.25}));
    EXPECT_DOUBLE_EQ((*m.selection)->range.start, 0) << "the late frame changes nothing";
    EXPECT_FALSE(*m.marking);
}

TEST(SourceMonitorController, AppendsTheRangeAfterTheFirstTracksClips) {
    MonitorHarness h;
    // The first track ends at 0.4 s and track 2 at 3 s, so the start of the appended clip tells
    // which track was measured.
    TimelineClip earlier = makeClip(h.movieAsset, 0, 0.4);
    earlier.mediaRole = TimelineMediaRole::video;
    TimelineClip elsewhere = makeClip(h.movieAsset, 0, 3);
    elsewhere.mediaRole = TimelineMediaRole::video;
    elsewhere.track = 2;
    StudioProject p = *h.store->project;
    p.clips = {earlier, elsewhere};
    h.open(p);
    h.openAndLoad(h.movieAsset);
    h.whenIdle();
    SourceMonitorController& m = h.monitor();
    // 0.2 s is the start of frame 6, so In stays there; with Out untouched at 0.5 the appended
    // clip lasts 0.3 s.
    m.seek(0.2);
    h.whenIdle();
    m.markIn();
    h.whenIdle();
    m.appendToTimeline();
    const StudioProject& now = *h.store->project;
    // The two clips already there are followed by the picture at position 2 and its sound at
    // position 3, joined by a shared link id.
    ASSERT_EQ(now.clips.size(), 4u) << "picture with its linked sound";
    EXPECT_NEAR(now.clips[2].start, 0.4, 1e-9);
    EXPECT_NEAR(now.clips[2].sourceIn, 0.2, 1e-6);
    EXPECT_NEAR(now.clips[2].duration, 0.3, 1e-6);
    EXPECT_EQ(now.clips[2].linkID, now.clips[3].linkID);
    EXPECT_EQ(now.clips[3].mediaRole, TimelineMediaRole::audio);
}

TEST(SourceMonitorController, ClosesWhenItsGroundChanges) {
    struct Case {
        const char* why;
        std::function<void(MonitorHarness&)> change;
        bool keepsRange;
    };
    for (const Case& c : std::vector<Case>{
             {"the workspace switches", [](MonitorHarness& h) { h.store->switchWorkspace(Workspace::audio); }, true},
             {"the home screen shows", [](MonitorHarness& h) { h.store->showingHome = true; }, false},
             {"the file is removed", [](MonitorHarness& h) {
                  StudioProject p = *h.store->project;
                  p.assets.erase(p.assets.begin());
                  // The project is assigned directly, without open(), so the monitor has to notice
                  // by itself that its asset, the first in the list, is gone.
                  h.store->project = p;
              }, false},
         }) {
        SCOPED_TRACE(c.why);
        MonitorHarness h;
        h.openAndLoad(h.movieAsset);
        h.whenIdle();
        h.monitor().clearRange();
        SourceSelection narrowed = **h.monitor().selection;
        // The range is written straight into the selection, so the 0.2 found after reopening can
        // only have been remembered from here.
        narrowed.range.start = 0.2;
        h.monitor().selection = narrowed;
        c.change(h);
        EXPECT_FALSE(*h.monitor().windowShown);
        EXPECT_FALSE(h.monitor().context().has_value());
        // Going back to the video workspace and reopening the file must bring the range back. The
        // other cases check the closing alone.
        if (c.keepsRange) {
            h.store->switchWorkspace(Workspace::video);
            h.openAndLoad(h.movieAsset);
            EXPECT_NEAR((*h.monitor().selection)->range.start, 0.2, 1e-9);
        }
    }
}

TEST(SourceMonitorController, ShuttlesThroughDoublingRates) {
    struct Case {
        double from;
        int direction;
        double to;
    };
    // Pressing the same direction doubles the rate up to 8 and then holds it. Pressing the other
    // way, or starting below normal speed, gives plain 1 or −1: 8 turns into −1 and not 4, and 0.3
    // into 1 and not 0.6.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 2}, Case{2, 1, 4}, Case{4, 1, 8}, Case{8, 1, 8}, Case{8, -1, -1},
                          Case{-1, -1, -2}, Case{-8, -1, -8}, Case{-2, 1, 1}, Case{0, -1, -1}, Case{0.3, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " " << c.direction);
        EXPECT_DOUBLE_EQ(SourceMonitorController::nextShuttleRate(c.from, c.direction), c.to);
    }
}

TEST(SourceMonitorController, StepsThroughTheFileAtFasterRatesAndStopsAtTheEnd) {
    MonitorHarness h;
    h.openAndLoad(h.movieAsset);
    h.whenIdle();
    SourceMonitorController& m = h.monitor();
    m.seek(0.05);
    h.whenIdle();
    m.rate = 1.0;  // as if playing: the next press doubles
    m.shuttle(1);
    EXPECT_DOUBLE_EQ(*m.rate, 2);
    // Each tick seeks once, and moves the cursor when it does. A tick that finds its seek still in
    // flight waits for the next; either way the clock moves on only once a seek's answer is back,
    // however long the decoder takes on a busy machine.
    std::vector<double> cursors;
    // The limit of 1000 ticks ends the test if the shuttle never stops by itself.
    for (int tick = 0; tick < 1000 && *m.rate != 0; ++tick) {
        const double before = *m.cursor;
        h.queue->advance(SourceMonitorController::kShuttleInterval);
        if (*m.cursor != before) cursors.push_back(*m.cursor);
        // Once the shuttle has stopped there may be no seek left to answer, so waiting for one
        // would fail the test.
        if (*m.rate == 0) break;
        ASSERT_TRUE(h.queue->waitForWork()) << "the seek never answered";
        h.queue->runUntilIdle();
    }
    ASSERT_GE(cursors.size(), 2u);
    EXPECT_NEAR(cursors[0], 0.25, 1e-9) << "0.1 s at twice the speed";
    for (std::size_t i = 1; i < cursors.size(); ++i) {
        // Undoing the start and the rate gives the clock time, which must be a whole number of 0.1
        // s ticks: 0.45 gives 0.2, or two ticks. The next position, 0.65, is cut to 0.5 and would
        // give 2.25 ticks, so the end of the file is left out of this check.
        const double elapsed = (cursors[i] - 0.05) / 2;  // the position follows the clock at rate 2
        if (cursors[i] < (*m.asset)->duration - 1e-9) {
            EXPECT_NEAR(elapsed * 10, std::round(elapsed * 10), 1e-6);
        }
        EXPECT_GE(cursors[i], cursors[i - 1]);
    }
    EXPECT_DOUBLE_EQ(*m.rate, 0) << "the shuttle stops at the end by itself";
    EXPECT_NEAR(*m.cursor, 0.5, 1e-6);
}

TEST(SourceMonitorController, WritesMonitorTimes) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Minutes run on past 59 instead of turning into hours: 3725.5 s is 62 × 60 + 5.5, written
    // 62:05.500. Half a millisecond rounds up, negative and not-a-number times read as zero, and a
    // time too large to write becomes dashes.
    for (const Case& c : {Case{0, "00:00.000"}, Case{-3, "00:00.000"}, Case{std::nan(""), "00:00.000"},
                          Case{1.5, "00:01.500"}, Case{65.25, "01:05.250"}, Case{3725.5, "62:05.500"},
                          Case{6000, "100:00.000"}, Case{0.0005, "00:00.001"}, Case{1e300, "--:--.---"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatMonitorTimecode(c.seconds), c.text);
    }
}

}  // namespace
}  // namespace kavri::test
