// Six fused per-pixel filters over a UHD picture against one plain read-and-write pass over the
// same memory, on all cores and on one core; the ratio is chain time ÷ copy time (targets: at most 1.5
// on all cores, 2 on one).
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "BenchSupport.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

using namespace kavri::imaging;

namespace {

// Times a growing chain of colour filters and a parallel row copy over one shared gradient
// picture, then prints how many times longer six filters take than the copy. Both benchmarks write
// into a buffer allocated before timing starts, and the picture is built on first use, also
// outside the timed loop. A local reporter collects times under names made of function and
// arguments, and main rebuilds those same names to look up each pair once the runs have ended.
constexpr int kWidth = 3840, kHeight = 2160;

const std::shared_ptr<const WorkingPixels>& sourcePixels() {
    static auto src = [] {
        auto b = std::make_shared<WorkingPixels>(PixelRect{0, 0, kWidth, kHeight});
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) b->row(y)[x] = {x / float(kWidth), y / float(kHeight), 0.5f, 1};
        return std::shared_ptr<const WorkingPixels>(b);
    }();
    return src;
}

// The first `count` filters of the chain (six for the measured figure).
Image chain(int count) {
    // Takes a count from 0 to 6, the length of the step array. At 0 the source picture comes back
    // unfiltered, so that row times rendering alone.
    Image img = Image::fromPixels(sourcePixels());
    ColorMatrixVectors m;
    m.r = {0.9f, 0.1f, 0, 0};
    const std::function<Image(const Image&)> steps[] = {
        [](const Image& i) { return exposureAdjust(i, 0.3f); },
        [](const Image& i) { return temperatureAndTint(i, {5000, 5}, {6500, 0}); },
        [m](const Image& i) { return colorMatrix(i, m); },
        [](const Image& i) { return colorControls(i, 1.1f, 0.02f, 1.05f); },
        [](const Image& i) { return highlightShadowAdjust(i, 0.8f, 0.2f); },
        [](const Image& i) { return colorInvert(i); },
    };
    for (int k = 0; k < count; ++k) img = steps[k](img);
    return img;
}

using kavri::bench::withThreads;

void BM_PlainReadWritePass(benchmark::State& state) {
    const WorkingPixels& src = *sourcePixels();
    WorkingPixels dst(src.rect);
    withThreads(int(state.range(0)), [&] {
        for (auto _ : state) {
            tbb::parallel_for(0, kHeight, [&](int y) { std::memcpy(dst.row(y), src.row(y), sizeof(Color) * kWidth); });
            // These two calls make the compiler treat the copied pixels as read, so it can't drop
            // a copy whose result is otherwise unused.
            benchmark::DoNotOptimize(dst.pixels.data());
            benchmark::ClobberMemory();
        }
    });
    // Counts each pixel twice, once read and once written: 3840 × 2160 × 16 bytes × 2 is about 265
    // MB per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * sizeof(Color) * 2);
}

void BM_SixFilterChain(benchmark::State& state) {
    // The chain is put together once, before timing; the loop measures renderInto alone.
    Image img = chain(int(state.range(0)));
    WorkingPixels dst(PixelRect{0, 0, kWidth, kHeight});
    withThreads(int(state.range(1)), [&] {
        for (auto _ : state) {
            renderInto(img, dst);
            benchmark::DoNotOptimize(dst.pixels.data());
            benchmark::ClobberMemory();
        }
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * sizeof(Color) * 2);
}

}  // namespace

// Threads 0 = all cores, 1 = one core. Each case is repeated; the ratios use the median and the
// fastest repetition, since other work on the machine only ever adds time.
BENCHMARK(BM_PlainReadWritePass)->ArgName("threads")->Arg(0)->Arg(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
// Eight cases: 0 to 6 filters on all cores, where the step between rows shows what each filter
// adds, and six filters on one core. Wall time is needed because the work is spread over several
// threads.
BENCHMARK(BM_SixFilterChain)
    ->ArgNames({"filters", "threads"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), {0}})
    ->Args({6, 1})
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Collect : benchmark::ConsoleReporter {
        std::map<std::string, double> median, fastest;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& r : runs) {
                std::string name = r.run_name.function_name + "/" + r.run_name.args;
                if (r.run_type == Run::RT_Aggregate) {
                    if (r.aggregate_name == "median") median[name] = r.GetAdjustedRealTime();
                    // Other aggregates are skipped too: a standard deviation is also a run here,
                    // and would pass for the fastest time.
                    continue;
                }
                double& f = fastest[name];
                // A new entry starts at 0, which means no time yet. Repetitions of 9, 7 and 8 ms
                // leave 9, then 7, then 7.
                f = f > 0 ? std::min(f, r.GetAdjustedRealTime()) : r.GetAdjustedRealTime();
            }
            // Without this call the usual results table would not be printed.
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* threads : {"0", "1"}) {
        std::string base = std::string("BM_PlainReadWritePass/threads:") + threads;
        std::string chain = std::string("BM_SixFilterChain/filters:6/threads:") + threads;
        const bool all = threads[0] == '0';
        // Looking up a pass that was filtered out on the command line yields 0, so its line is
        // skipped and nothing is divided by zero.
        if (reporter.median[base] > 0 && reporter.fastest[base] > 0)
            std::printf("ratio chain / plain pass, %s = %.2f median, %.2f fastest (target <= %.1f)\n", all ? "all cores" : "one core",
                        reporter.median[chain] / reporter.median[base], reporter.fastest[chain] / reporter.fastest[base], all ? 1.5 : 2.0);
    }
    return 0;
}
