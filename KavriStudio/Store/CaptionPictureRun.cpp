/*
 * Writes a batch of caption pictures on worker tasks, limited by task count and by frame memory.
 * writeCaptionPictures sets up a PictureRun, whose fill launches jobs in order; each task returns
 * through complete, which frees its share, reports the picture, launches more and checks whether
 * the run is over. Stopping is one-way: nothing more is launched, but the result waits until the
 * last running task has returned.
 */
#include "Store/CaptionPictureRun.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "Captions/CaptionPicture.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Task.hpp"

namespace kavri {

void renderCaptionPNG(const CaptionStyle& style, int width, int height, const std::string& path) {
    writeCaptionPNG(style, width, height, path, false);
}

namespace {

// The memory a picture being written holds: its whole frame as 8-bit RGBA, once drawn and once
// more while it is encoded.
std::size_t pictureBytes(const CaptionPictureJob& job) {
    // A 1920 × 1080 picture counts 1920 · 1080 · 4 · 2 = 16,588,800 bytes, so 16 fit into the 256
    // MiB limit; at 3840 × 2160 only 4 do. Converting before multiplying keeps the product out of
    // int, and sizes below 1 count as 1.
    return std::size_t(std::max(job.width, 1)) * std::size_t(std::max(job.height, 1)) * 4 * 2;
}

// The state of one run; main thread only. The tasks' completions hold it, so it lives until the
// last picture has come back.
struct PictureRun : std::enable_shared_from_this<PictureRun> {
    std::vector<CaptionPictureJob> jobs;
    CaptionPictureWriter writer;
    dispatch::CancellationToken cancel;
    std::function<void(std::size_t)> written;
    std::function<void(dispatch::Outcome<void>)> finished;
    std::size_t parallel = 1;
    std::size_t next = 0;
    std::map<std::size_t, dispatch::Task<void>> running;
    std::size_t bytesInFlight = 0;
    // The failed picture with the lowest position so far, and its error.
    std::optional<std::pair<std::size_t, std::exception_ptr>> failure;
    bool stopped = false;
    // Whether a cancellation stopped the run; it stays false if a failure was recorded first.
    bool cancelled = false;
    dispatch::CancellationRegistration onCancel;

    void start() {
        std::weak_ptr<PictureRun> weak = weak_from_this();
        std::shared_ptr<dispatch::MainQueue> main = dispatch::MainQueue::shared();
        // The handler posts to the main queue so that the run's state changes only there. It holds
        // the run weakly, because the run itself owns the registration.
        onCancel = cancel.onCancel([weak, main] {
            main->post([weak] {
                if (auto run = weak.lock()) run->stop(true);
            });
        });
        fill();
        // With no jobs there is no completion to end the run, so success is reported from here.
        finishWhenIdle();
    }

    // Starts pictures while the cores and the memory allow; one always runs, however large.
    void fill() {
        // Reads the token directly, as the posted stop may still be waiting in the main queue.
        if (cancel.isCancelled()) stop(true);
        while (!stopped && next < jobs.size() && running.size() < parallel &&
               (running.empty() || bytesInFlight + pictureBytes(jobs[next]) <= kCaptionPictureBytesInFlight))
            launch(next++);
    }

    void launch(std::size_t index) {
        bytesInFlight += pictureBytes(jobs[index]);
        // The task gets its own copies and never reads the run's members from the worker thread.
        CaptionPictureJob job = jobs[index];
        CaptionPictureWriter write = writer;
        auto self = shared_from_this();
        running.emplace(index, dispatch::Task<void>::run(
                                   [job = std::move(job), write, whole = cancel](const dispatch::CancellationToken& token) {
                                       whole.throwIfCancelled();
                                       write(job.style, job.width, job.height, job.path);
                                       // A task cancelled while it was writing comes back as
                                       // cancelled even though its file was written.
                                       token.throwIfCancelled();
                                   },
                                   [self, index](dispatch::Outcome<void> outcome) { self->complete(index, std::move(outcome)); }));
    }

    void complete(std::size_t index, dispatch::Outcome<void> outcome) {
        // The slot and the bytes are released first, so that the fill below can use them.
        running.erase(index);
        bytesInFlight -= pictureBytes(jobs[index]);
        if (outcome.isCancelled()) {
            stop(true);
        } else if (outcome.hasError()) {
            fail(index, outcome.error());
        } else if (!stopped) {
            if (cancel.isCancelled()) {
                stop(true);
            } else {
                try {
                    // Not reached for pictures that come back after the run has stopped. Whatever
                    // `written` throws ends the run: Cancelled as a cancellation, anything else as
                    // a failure of this picture.
                    written(index);
                } catch (const dispatch::Cancelled&) {
                    stop(true);
                } catch (...) {
                    fail(index, std::current_exception());
                }
            }
        }
        fill();
        finishWhenIdle();
    }

    void fail(std::size_t index, std::exception_ptr error) {
        // If picture 5 fails and picture 2, still running, then fails with its own error, the run
        // reports picture 2.
        if (!failure || index < failure->first) failure = std::make_pair(index, std::move(error));
        stop(false);
    }

    // Cancels what is being written; the run ends once every task has come back.
    void stop(bool byCancellation) {
        // Tasks cancelled because of a failure also arrive here as cancellations; the recorded
        // failure keeps them from changing the result.
        if (byCancellation && !failure) cancelled = true;
        if (stopped) return;
        stopped = true;
        for (auto& [index, task] : running) task.cancel();
    }

    void finishWhenIdle() {
        if (!running.empty() || !finished) return;
        if (!stopped && next < jobs.size()) return;
        auto done = std::move(finished);
        // Emptied before the call, so the result is delivered once.
        finished = nullptr;
        onCancel.reset();
        if (failure) done(dispatch::Outcome<void>::failure(failure->second));
        else if (cancelled || stopped) done(dispatch::Outcome<void>::cancelled());
        else done(dispatch::Outcome<void>::success());
    }
};

}  // namespace

void writeCaptionPictures(std::vector<CaptionPictureJob> jobs, CaptionPictureWriter writer,
                          dispatch::CancellationToken cancel, std::function<void(std::size_t)> written,
                          std::function<void(dispatch::Outcome<void>)> finished, std::size_t parallel) {
    if (cancel.isCancelled()) return finished(dispatch::Outcome<void>::cancelled());
    auto run = std::make_shared<PictureRun>();
    run->jobs = std::move(jobs);
    run->writer = writer ? std::move(writer) : CaptionPictureWriter(renderCaptionPNG);
    run->cancel = std::move(cancel);
    run->written = written ? std::move(written) : [](std::size_t) {};
    run->finished = std::move(finished);
    // hardware_concurrency may return 0. A limit of 0 would launch nothing and the run would never
    // finish.
    run->parallel = parallel > 0 ? parallel : std::max<std::size_t>(1, std::thread::hardware_concurrency());
    run->start();
}

}  // namespace kavri
