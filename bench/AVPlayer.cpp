// Playing a two-track 1080p30 H.264 composition (both tracks decoded for every frame, as a
// layered picture needs) through the pass-through compositor to the null sound output, as fast
// as the pipeline allows, against decoding the same two files one after the other with the frame
// reader. Also the median time of an exact seek while paused, against the frame reader's exact
// frame at the same times, and of stepping back one frame at a time while paused (three steps
// from each of a few exact seeks), against one frame at 30 fps.
#include "BenchSupport.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace kavri::av;

namespace {

kavri::testing::TempFolder* folder = nullptr;
std::string pathA, pathB;
constexpr int kFrames = 150;  // 5 s at 30 frames per second
constexpr double kFrameRate = 30;
// The benchmarks leave their results here for main to print. Zero means that no result was
// recorded, and main then omits the lines that need it. The two frame rates keep the best
// iteration, while the medians are overwritten and so come from the last one.
double playerFps = 0, decodeFps = 0, seekMedian = 0, frameAtMedian = 0, stepBackMedian = 0, stepBackReaderMedian = 0;
// Seek completions and the end-of-play handler are waited for by draining this queue, so main
// installs it before any benchmark makes a player.
std::shared_ptr<kavri::dispatch::ManualMainQueue> mainQueue;

// Builds a new item for each player: two video tracks and two audio tracks, all starting at zero,
// with one instruction that lists both video tracks for the full 5 s. Both files must already be
// written.
std::shared_ptr<PlayerItem> makeItem() {
    auto c = std::make_shared<Composition>();
    const MediaTimeRange whole = MediaTimeRange::fromSeconds(0, 5);
    CompositionTrack* first = c->addMutableTrack(MediaType::video);
    first->insertTimeRange(whole, kavri::testing::sourceTrack(pathA, MediaType::video), MediaTime::zero());
    CompositionTrack* second = c->addMutableTrack(MediaType::video);
    second->insertTimeRange(whole, kavri::testing::sourceTrack(pathB, MediaType::video), MediaTime::zero());
    const TrackID a = first->trackID(), b = second->trackID();
    AudioMix mix;
    for (const std::string& path : {pathA, pathB}) {
        CompositionTrack* t = c->addMutableTrack(MediaType::audio);
        // The sound is cut to the 5 s of the pictures, so longer audio in a file can't extend the
        // composition past its last frame. Shorter audio keeps its own length.
        t->insertTimeRange(kavri::testing::sourceTrack(path, MediaType::audio).timeRange.intersection(whole), kavri::testing::sourceTrack(path, MediaType::audio),
                           MediaTime::zero());
        mix.inputParameters.emplace_back(t->trackID());
        mix.inputParameters.back().setVolumeRamp(1, 0.5f, whole);
    }
    VideoComposition video;
    video.renderWidth = 1920;
    video.renderHeight = 1080;
    video.frameDuration = MediaTime(1, 30);
    video.instructions.push_back(std::make_shared<TrackListInstruction>(whole, std::vector<TrackID>{a, b}));
    video.customVideoCompositorClass = PassthroughVideoCompositor::compositorClass();
    return std::make_shared<PlayerItem>(c, video, mix);
}

void BM_DecodeBothFilesWithFrameReader(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int frames = 0;
        for (const std::string& path : {pathA, pathB}) {
            // The reader is opened inside the timed span, so the cost of opening both files counts
            // towards the decoding rate.
            FrameReader reader(path);
            while (std::optional<VideoFrame> f = reader.nextFrame()) {
                benchmark::DoNotOptimize(f->buffer.data());
                ++frames;
            }
        }
        const double s = kavri::bench::secondsSince(start);
        state.SetIterationTime(s);
        // Two decoded pictures make one frame of the two-track composition.
        decodeFps = std::max(decodeFps, frames / 2.0 / s);
    }
}

void BM_PlayTwoTrackComposition(benchmark::State& state) {
    for (auto _ : state) {
        auto sink = std::make_shared<kavri::bench::CountingSink>();
        Player player(PlayerOptions{std::make_shared<NullSoundOutput>(std::make_shared<SteppingPlaybackClock>()), sink});
        player.replaceCurrentItem(makeItem());
        bool ready = false;
        // Seeking to the start and waiting for it keeps loading the item and preparing the first
        // picture out of the measured time. The lambda holds a reference to a local, so the wait
        // must finish before that local goes away.
        player.seek(MediaTime::zero(), MediaTime::zero(), MediaTime::zero(), [&](bool) { ready = true; });
        kavri::bench::drainUntil(*mainQueue, [&] { return ready; });
        bool ended = false;
        player.setPlayedToEndHandler([&] { ended = true; });
        // Counted after the seek, so the picture the seek has already shown is left out of the
        // total.
        const int before = sink->frames;
        auto start = std::chrono::steady_clock::now();
        player.play();
        kavri::bench::drainUntil(*mainQueue, [&] { return ended; });
        const double s = kavri::bench::secondsSince(start);
        state.SetIterationTime(s);
        const int shown = sink->frames - before;
        // With the first picture shown before play, 150 frames leave 149 to arrive. Any other
        // count fails the run, because dropped frames would make the player look faster than it
        // is.
        if (shown != kFrames - 1) state.SkipWithError("frames were lost");
        playerFps = std::max(playerFps, shown / s);
    }
}

// 21 different times from 0.1 s to 4.6 s in a scattered order (8 and 21 have no common factor),
// each one to five frames into its frame so that rounding never moves it to a neighbour.
std::vector<MediaTime> seekTimes() {
    std::vector<MediaTime> times;
    // The multiplier visits the slots in the order 0, 8, 16, 3, 11 and so on, giving about 0.104,
    // 1.818, 3.533 and 0.747 s. The seeks therefore jump both ways, and reading on from the last
    // position isn't enough to serve them.
    for (int i = 0; i < 21; ++i) times.push_back(MediaTime::fromSeconds(0.1 + 4.5 * ((i * 8) % 21) / 21.0 + 0.004));
    return times;
}

// Where the step-back runs start: inside groups of pictures and just after a keyframe (2 s).
std::vector<MediaTime> stepBackStarts() {
    std::vector<MediaTime> times;
    // Starting at 2.054 s, in frame 61, the three steps land in frames 60, 59 and 58, so they
    // cross the keyframe at 2 s into the group before it. The earliest start, 0.804 s, stays well
    // above zero after three steps.
    for (double s : {1.7, 3.9, 0.8, 2.05, 4.5, 2.9}) times.push_back(MediaTime::fromSeconds(s + 0.004));
    return times;
}
constexpr int kStepsBack = 3;

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty. An even
// count yields the upper of the two middle values: for 18 latencies that is index 9.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One player serves all the seeks of an iteration and each is timed by itself. The first may also
// bear the cost of loading the item, but a median over 21 values isn't decided by one slow seek.
void BM_ExactSeekWhilePaused(benchmark::State& state) {
    for (auto _ : state) {
        Player player(PlayerOptions{std::make_shared<NullSoundOutput>(std::make_shared<SteppingPlaybackClock>()), nullptr});
        player.replaceCurrentItem(makeItem());
        std::vector<double> latencies;
        double total = 0;
        for (const MediaTime& t : seekTimes()) {
            bool done = false;
            auto start = std::chrono::steady_clock::now();
            player.seek(t, MediaTime::zero(), MediaTime::zero(), [&](bool) { done = true; });
            // The next seek starts only after this one has completed, so no request can overtake
            // or replace another and each latency belongs to a single seek.
            kavri::bench::drainUntil(*mainQueue, [&] { return done; });
            latencies.push_back(kavri::bench::secondsSince(start));
            total += latencies.back();
        }
        state.SetIterationTime(total);
        seekMedian = median(latencies);
    }
}

void BM_ExactFrameWithFrameReader(benchmark::State& state) {
    for (auto _ : state) {
        // Both readers are opened before the timing and kept for all the times, like the player in
        // the seek benchmark.
        FrameReader a(pathA), b(pathB);
        std::vector<double> latencies;
        double total = 0;
        for (const MediaTime& t : seekTimes()) {
            auto start = std::chrono::steady_clock::now();
            // One latency covers the frame from both files, since a composition frame needs both
            // pictures.
            benchmark::DoNotOptimize(a.frameAt(t).buffer.data());
            benchmark::DoNotOptimize(b.frameAt(t).buffer.data());
            latencies.push_back(kavri::bench::secondsSince(start));
            total += latencies.back();
        }
        state.SetIterationTime(total);
        frameAtMedian = median(latencies);
    }
}

void BM_StepBackWhilePaused(benchmark::State& state) {
    for (auto _ : state) {
        Player player(PlayerOptions{std::make_shared<NullSoundOutput>(std::make_shared<SteppingPlaybackClock>()), nullptr});
        player.replaceCurrentItem(makeItem());
        std::vector<double> latencies;
        double total = 0;
        for (const MediaTime& start : stepBackStarts()) {
            bool done = false;
            // This seek only sets the starting position; its time is not recorded.
            player.seek(start, MediaTime::zero(), MediaTime::zero(), [&](bool) { done = true; });
            kavri::bench::drainUntil(*mainQueue, [&] { return done; });
            for (int step = 1; step <= kStepsBack; ++step) {
                done = false;
                auto begin = std::chrono::steady_clock::now();
                // Each target is counted from the start and not from the previous step, so
                // rounding can't add up. Six starts with three steps each give 18 latencies.
                player.seek(start - MediaTime(step, 30), MediaTime::zero(), MediaTime::zero(), [&](bool) { done = true; });
                kavri::bench::drainUntil(*mainQueue, [&] { return done; });
                latencies.push_back(kavri::bench::secondsSince(begin));
                total += latencies.back();
            }
        }
        state.SetIterationTime(total);
        stepBackMedian = median(latencies);
    }
}

void BM_StepBackWithFrameReader(benchmark::State& state) {
    for (auto _ : state) {
        FrameReader a(pathA), b(pathB);
        std::vector<double> latencies;
        double total = 0;
        for (const MediaTime& start : stepBackStarts()) {
            // Brings both readers to the starting frame untimed, so that the steps measure only
            // the way back from it, as they do for the player.
            benchmark::DoNotOptimize(a.frameAt(start).buffer.data());
            benchmark::DoNotOptimize(b.frameAt(start).buffer.data());
            for (int step = 1; step <= kStepsBack; ++step) {
                auto begin = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(a.frameAt(start - MediaTime(step, 30)).buffer.data());
                benchmark::DoNotOptimize(b.frameAt(start - MediaTime(step, 30)).buffer.data());
                latencies.push_back(kavri::bench::secondsSince(begin));
                total += latencies.back();
            }
        }
        state.SetIterationTime(total);
        stepBackReaderMedian = median(latencies);
    }
}

// Manual time makes the library report what each benchmark passes to SetIterationTime, which
// leaves out the setup inside the loop, such as making a player and its item.
BENCHMARK(BM_DecodeBothFilesWithFrameReader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayTwoTrackComposition)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactFrameWithFrameReader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactSeekWhilePaused)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBackWithFrameReader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBackWhilePaused)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    folder = new kavri::testing::TempFolder;
    pathA = folder->file("a-1080p.mp4");
    pathB = folder->file("b-1080p.mp4");
    // Both movies must exist before the benchmarks run. They have 150 frames each, which fills the
    // 5 s that makeItem inserts.
    kavri::bench::writeTestMovie(pathA, "testsrc2", kFrames);
    kavri::bench::writeTestMovie(pathB, "smptehdbars", kFrames);
    mainQueue = std::make_shared<kavri::dispatch::ManualMainQueue>();
    // Keeps the queue that was installed before, so that it can be put back at the end.
    auto previous = kavri::dispatch::MainQueue::install(mainQueue);
    benchmark::RunSpecifiedBenchmarks();
    if (playerFps > 0)
        std::printf("player: %.1f frames/s = %.2f x real time of the 30 fps file (target >= 4)\n", playerFps, playerFps / kFrameRate);
    // Needs both benchmarks to have run, as a filter on the command line may select just one.
    // Above 1, the player delivers composition frames faster than the plain reader decodes them.
    if (playerFps > 0 && decodeFps > 0)
        std::printf("ratio player/frame-reader decode of both files (frames of the composition per second): %.2f\n", playerFps / decodeFps);
    // The median is in seconds, so multiplying by 30 turns it into frames: 0.020 s prints as 20.0
    // ms and 0.60 of a frame.
    if (seekMedian > 0)
        std::printf("exact seek while paused, median: %.1f ms = %.2f of one frame at 30 fps (target < 0.9)\n", seekMedian * 1000,
                    seekMedian * kFrameRate);
    if (seekMedian > 0 && frameAtMedian > 0)
        std::printf("ratio frame-reader exact frames of both tracks/player seek (median): %.2f\n", frameAtMedian / seekMedian);
    if (stepBackMedian > 0)
        std::printf("step back one frame while paused, median: %.1f ms = %.2f of one frame at 30 fps (target < 0.45)\n",
                    stepBackMedian * 1000, stepBackMedian * kFrameRate);
    // The reader's time is divided by the player's, so a value above 1 means that the player steps
    // back faster.
    if (stepBackMedian > 0 && stepBackReaderMedian > 0)
        std::printf("ratio frame-reader step back on both tracks/player step back (median): %.2f\n",
                    stepBackReaderMedian / stepBackMedian);
    kavri::dispatch::MainQueue::install(previous);
    benchmark::Shutdown();
    // Deleted last, when no player or reader is left that could still have the movies open.
    delete folder;
    return 0;
}
