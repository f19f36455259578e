/*
 * Drives composition requests through a test compositor and the passthrough compositor, and checks
 * how each request ends. A request carries an instruction, source frames by track, a render
 * context and a completion; the compositor works on it away from the test's thread and ends it
 * with a frame, an error or a cancellation. The completion adds the outcome to a Recorder, and the
 * tests wait there before they read results. GatedCompositor can also hold its first frame, so
 * that a cancellation meets work in progress.
 */
#include "Platform/AV/VideoCompositor.hpp"

#include "Platform/Foundation/Errors.hpp"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kavri::av;

namespace {

std::shared_ptr<const VideoCompositionInstruction> instruction(std::vector<TrackID> tracks) {
    return std::make_shared<TrackListInstruction>(MediaTimeRange::fromSeconds(0, 10), std::move(tracks));
}

VideoRenderContext context(int w = 4, int h = 2) { return VideoRenderContext{w, h, PixelFormat::bgra8, ColorTags::rec709(), MediaTime(1, 30)}; }

// Writes all four channels, alpha included, and goes through row() for each line, so it assumes
// nothing about the distance between rows.
PixelBuffer filled(int w, int h, std::uint8_t value) {
    PixelBuffer b(w, h, PixelFormat::bgra8);
    for (int y = 0; y < h; ++y) std::fill_n(b.row(0, y), 4 * w, value);
    return b;
}

// Records what it composes; the first frame can be held until the pipeline cancels.
class GatedCompositor final : public SerialVideoCompositor {
public:
    // Ends outstanding work while the mutex, the condition variable and the list still exist. They
    // are destroyed before the base class destructor runs, so a compose() still going by then
    // would use dead members.
    ~GatedCompositor() override { cancelAllPendingVideoCompositionRequests(); }

    std::mutex mutex;
    std::condition_variable changed;
    bool holdFirst = false;
    bool started = false;
    std::vector<MediaTime> composed;

protected:
    PixelBuffer compose(const VideoCompositionRequest& request, const kavri::dispatch::CancellationToken& token) override {
        std::unique_lock lock(mutex);
        composed.push_back(request.compositionTime());
        started = true;
        changed.notify_all();
        if (holdFirst && composed.size() == 1) {
            // The callback takes the mutex before it notifies. Otherwise a cancellation landing
            // between the predicate's check and the sleep could notify nobody, and the wait would
            // not wake.
            auto wake = token.onCancel([this] {
                std::lock_guard l(mutex);
                changed.notify_all();
            });
            changed.wait(lock, [&] { return token.isCancelled(); });
        }
        // The time 5 s stands for a frame that fails: the exception leaves compose() and has to
        // come out as the request's error outcome.
        if (request.compositionTime() == MediaTime(5, 1)) throw kavri::StudioError("합성 실패");
        // A held frame gets here after its cancellation too and still returns a buffer; the cancel
        // test expects that request to end as cancelled all the same.
        return request.renderContext().newPixelBuffer();
    }
};

struct Recorder {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<VideoCompositionRequest::Outcome> outcomes;
    VideoCompositionRequest::Completion completion() {
        // Captures this, so the recorder must outlive every request made with it: even a dropped
        // request completes, from its destructor. Notifying under the lock keeps a waiter from
        // returning, and perhaps destroying the recorder, before notify_all is done.
        return [this](const VideoCompositionRequest& r) {
            std::lock_guard lock(mutex);
            outcomes.push_back(r.outcome());
            ended.notify_all();
        };
    }
    // The count is a running total, since outcomes is never cleared: a test that has seen four
    // requests end waits for 5 to see the next one.
    void waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return outcomes.size() >= count; });
    }
};

}  // namespace

TEST(VideoCompositionRequest, EndsExactlyOnceAndAsCancelledWhenDropped) {
    Recorder recorder;
    {
        VideoCompositionRequest r(instruction({1}), {}, MediaTime(1, 30), context(), recorder.completion());
        // The first finish wins and returns true; the two later attempts return false and leave
        // both outcome and frame as they were.
        EXPECT_TRUE(r.finishWithComposedVideoFrame(filled(4, 2, 9)));
        EXPECT_FALSE(r.finishCancelledRequest());
        EXPECT_FALSE(r.finishWithError(std::make_exception_ptr(std::runtime_error("late"))));
        EXPECT_EQ(r.outcome(), VideoCompositionRequest::Outcome::frame);
        EXPECT_EQ(r.composedFrame()->row(0, 0)[0], 9);
    }
    { VideoCompositionRequest dropped(instruction({1}), {}, MediaTime(2, 30), context(), recorder.completion()); }
    // Two entries for two requests also show that destroying the finished one did not report it
    // again. Nothing is waited for, so completions must run before the finish call or the
    // destructor returns.
    EXPECT_EQ(recorder.outcomes, (std::vector{VideoCompositionRequest::Outcome::frame, VideoCompositionRequest::Outcome::cancelled}));
}

TEST(VideoCompositor, ComposesInOrderAndReportsErrors) {
    GatedCompositor compositor;
    Recorder recorder;
    std::vector<std::shared_ptr<VideoCompositionRequest>> requests;
    // The times are deliberately out of order: the compositor must follow the order of submission,
    // and the 3 after the failing 5 shows that an error does not stop the queue.
    for (int second : {1, 2, 5, 3}) {
        requests.push_back(std::make_shared<VideoCompositionRequest>(instruction({}), std::map<TrackID, PixelBuffer>{},
                                                                     MediaTime(second, 1), context(), recorder.completion()));
        compositor.startVideoCompositionRequest(requests.back());
    }
    recorder.waitFor(4);
    EXPECT_EQ(compositor.composed, (std::vector{MediaTime(1, 1), MediaTime(2, 1), MediaTime(5, 1), MediaTime(3, 1)}));
    EXPECT_EQ(requests[0]->outcome(), VideoCompositionRequest::Outcome::frame);
    // An ASSERT, because the next line rethrows error(), and rethrow_exception needs a non-null
    // pointer.
    ASSERT_EQ(requests[2]->outcome(), VideoCompositionRequest::Outcome::error);
    EXPECT_THROW(std::rethrow_exception(requests[2]->error()), kavri::StudioError);
    EXPECT_EQ(requests[3]->outcome(), VideoCompositionRequest::Outcome::frame);
}

TEST(VideoCompositor, CancelWaitsForTheFrameInProgressAndCancelsTheQueuedOnes) {
    GatedCompositor compositor;
    compositor.holdFirst = true;
    Recorder recorder;
    std::vector<std::shared_ptr<VideoCompositionRequest>> requests;
    for (int i = 0; i < 4; ++i) {
        requests.push_back(std::make_shared<VideoCompositionRequest>(instruction({1}), std::map<TrackID, PixelBuffer>{},
                                                                     MediaTime(i, 30), context(), recorder.completion()));
        compositor.startVideoCompositionRequest(requests.back());
    }
    {
        // Without this wait the cancellation could come before the first compose(), and composed
        // would be empty instead of holding one time. The lock is given up before cancelling,
        // since the held frame needs the mutex to wake.
        std::unique_lock lock(compositor.mutex);
        compositor.changed.wait(lock, [&] { return compositor.started; });
    }
    compositor.cancelAllPendingVideoCompositionRequests();  // returns once the held frame let go
    for (const auto& r : requests) EXPECT_EQ(r->outcome(), VideoCompositionRequest::Outcome::cancelled);
    EXPECT_EQ(compositor.composed.size(), 1u) << "queued requests must not be composed";

    // The next generation composes normally.
    auto after = std::make_shared<VideoCompositionRequest>(instruction({1}), std::map<TrackID, PixelBuffer>{}, MediaTime(9, 30),
                                                           context(), recorder.completion());
    // holdFirst is still set, but this is the second time composed, so the gate lets it through.
    compositor.startVideoCompositionRequest(after);
    recorder.waitFor(5);
    EXPECT_EQ(after->outcome(), VideoCompositionRequest::Outcome::frame);
}

// Every pixel of the shown picture is the source's (a nearest-neighbour copy when the sizes differ,
// the same picture when they match), tagged as the render context says; the request's own source
// keeps its tags.
TEST(PassthroughVideoCompositor, ShowsEveryPixelOfTheSourceInTheRenderContextsColourSignal) {
    auto compositor = PassthroughVideoCompositor::compositorClass().make();
    Recorder recorder;
    std::size_t count = 0;
    for (const auto& [sw, sh, rw, rh] : std::vector<std::array<int, 4>>{{5, 3, 5, 3}, {1, 1, 1, 1}, {3, 2, 7, 5}, {7, 5, 3, 2}}) {
        SCOPED_TRACE(::testing::Message() << sw << "x" << sh << " shown at " << rw << "x" << rh);
        PixelBuffer source(sw, sh, PixelFormat::bgra8, ColorTags::hlg());
        // x counts bytes, so neighbouring channels differ by 3, pixels by 12 and rows by 17. The
        // largest value, in the 7x5 picture, is 17*4 + 3*27 + 1 = 150, so nothing wraps.
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < 4 * sw; ++x) source.row(0, y)[x] = static_cast<std::uint8_t>(17 * y + 3 * x + 1);
        auto r = std::make_shared<VideoCompositionRequest>(instruction({2}), std::map<TrackID, PixelBuffer>{{2, source}}, MediaTime(0, 1),
                                                           context(rw, rh), recorder.completion());
        compositor->startVideoCompositionRequest(r);
        recorder.waitFor(++count);
        ASSERT_EQ(r->outcome(), VideoCompositionRequest::Outcome::frame);
        const PixelBuffer out = *r->composedFrame();
        ASSERT_EQ(out.width(), rw);
        ASSERT_EQ(out.height(), rh);
        EXPECT_EQ(out.colorTags, ColorTags::rec709());
        EXPECT_EQ(r->sourceFrameByTrackID(2)->colorTags, ColorTags::hlg());
        // The integer division picks the source pixel: 3 columns shown at 7 give 0 0 0 1 1 2 2,
        // and 7 shown at 3 give 0 2 4. At equal sizes it is the identity.
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(out.row(0, y)[4 * x + c], source.row(0, y * sh / rh)[4 * (x * sw / rw) + c]) << x << "," << y;
    }
}

TEST(PassthroughVideoCompositor, ShowsTheFirstDeliveredRequiredTrackScaledToTheRenderSize) {
    auto compositor = PassthroughVideoCompositor::compositorClass().make();
    std::map<TrackID, PixelBuffer> sources{{2, filled(2, 1, 200)}, {3, filled(4, 2, 50)}};
    Recorder recorder;
    std::size_t count = 0;
    struct Case { std::vector<TrackID> tracks; std::uint8_t expected; const char* why; };
    for (const Case& c : {Case{{1, 2, 3}, 200, "track 1 has no frame, track 2 is scaled up"}, Case{{3, 2}, 50, "instruction order"},
                          Case{{}, 0, "no track gives black"}}) {
        SCOPED_TRACE(c.why);
        auto r = std::make_shared<VideoCompositionRequest>(instruction(c.tracks), sources, MediaTime(0, 1), context(),
                                                           recorder.completion());
        compositor->startVideoCompositionRequest(r);
        recorder.waitFor(++count);
        ASSERT_EQ(r->outcome(), VideoCompositionRequest::Outcome::frame);
        const PixelBuffer out = *r->composedFrame();
        EXPECT_EQ(out.width(), 4);
        // The first byte of the last pixel in the bottom row. For the 2x1 source it is reached
        // only if the picture was stretched both ways: column 3*2/4 = 1, row 1*1/2 = 0.
        EXPECT_EQ(out.row(0, 1)[4 * 3], c.expected);
    }
}
