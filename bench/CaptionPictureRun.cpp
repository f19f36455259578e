// The pictures of a 500-cue subtitle import on a 1080p canvas: drawn by the caption run on the
// worker pool (one task per picture, results back on the main queue), against the same 500
// pictures drawn one after another by the same writer on the calling thread, once with the
// imaging library's own loops on one core (one thread) and once on every core (one after
// another, as a run without the pool would draw them). Ratios = those times / the pool's.
// The pool also runs at 4K (its arguments are the canvas width and height), where the run's
// memory bound holds fewer pictures in flight; run one size alone to read its peak memory.
#include "BenchSupport.hpp"
#include "Captions/CaptionPicture.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"
#include "Store/CaptionPictureRun.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <tbb/global_control.h>

#include <cstdio>
#include <optional>
#include <thread>

namespace {

constexpr int kCues = 500;
constexpr int kWidth = 1920;  // the canvas of the serial baselines and of the ratios
constexpr int kHeight = 1080;
kavri::testing::TempFolder* folder = nullptr;
double poolSeconds = 0, oneThreadSeconds = 0, oneAfterAnotherSeconds = 0;

std::vector<kavri::CaptionPictureJob> jobs(const std::string& prefix, int width = kWidth, int height = kHeight) {
    std::vector<kavri::CaptionPictureJob> out;
    for (int i = 0; i < kCues; ++i) {
        kavri::CaptionStyle style;
        style.text = kavri::Text("자막 " + std::to_string(i + 1) + "번째 문장입니다\nSecond line " + std::to_string(i));
        style.background = i % 3 == 0;
        out.push_back({style, width, height, folder->file(prefix + std::to_string(i + 1) + ".png")});
    }
    return out;
}

// range(0): the threads the imaging loops may use (1, or 0 for every core).
void BM_CaptionPicturesOneAfterAnother(benchmark::State& state) {
    std::optional<tbb::global_control> cores;
    if (state.range(0) > 0) cores.emplace(tbb::global_control::max_allowed_parallelism, std::size_t(state.range(0)));
    const std::vector<kavri::CaptionPictureJob> list = jobs("serial ");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const kavri::CaptionPictureJob& job : list) kavri::renderCaptionPNG(job.style, job.width, job.height, job.path);
        const double seconds = kavri::bench::secondsSince(start);
        (state.range(0) > 0 ? oneThreadSeconds : oneAfterAnotherSeconds) = seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["pictures/s"] = benchmark::Counter(double(kCues) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// range(0) × range(1): the canvas.
void BM_CaptionPicturesWorkerPool(benchmark::State& state) {
    auto queue = std::make_shared<kavri::dispatch::ManualMainQueue>();
    auto previous = kavri::dispatch::MainQueue::install(queue);
    const int width = int(state.range(0)), height = int(state.range(1));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::optional<kavri::dispatch::Outcome<void>> outcome;
        kavri::writeCaptionPictures(jobs("pool ", width, height), kavri::renderCaptionPNG, {}, [](std::size_t) {},
                                    [&](kavri::dispatch::Outcome<void> o) { outcome = std::move(o); });
        kavri::bench::drainUntil(*queue, [&] { return outcome.has_value(); });
        const double seconds = kavri::bench::secondsSince(start);
        if (width == kWidth && height == kHeight) poolSeconds = seconds;
        if (!outcome->hasValue()) state.SkipWithError("the run failed");
        state.SetIterationTime(seconds);
    }
    state.counters["pictures/s"] = benchmark::Counter(double(kCues) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = double(std::thread::hardware_concurrency());
    kavri::dispatch::MainQueue::install(previous);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the font database the caption renderer lays text out with
    benchmark::Initialize(&argc, argv);
    folder = new kavri::testing::TempFolder;
    benchmark::RegisterBenchmark("BM_CaptionPicturesOneAfterAnother", BM_CaptionPicturesOneAfterAnother)
        ->Arg(1)->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CaptionPicturesWorkerPool", BM_CaptionPicturesWorkerPool)
        ->Args({kWidth, kHeight})->Args({3840, 2160})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    if (poolSeconds > 0 && oneThreadSeconds > 0 && oneAfterAnotherSeconds > 0)
        std::printf("500 pictures at %dx%d: one thread %.0f ms, one after another on every core %.0f ms, worker pool "
                    "%.0f ms (%u threads); ratios %.2f and %.2f\n",
                    kWidth, kHeight, oneThreadSeconds * 1000, oneAfterAnotherSeconds * 1000, poolSeconds * 1000,
                    std::thread::hardware_concurrency(), oneThreadSeconds / poolSeconds, oneAfterAnotherSeconds / poolSeconds);
    benchmark::Shutdown();
    delete folder;
    return 0;
}
