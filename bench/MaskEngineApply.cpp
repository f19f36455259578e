// One adjustment mask (an ellipse, a brush stroke and a subtracted gradient, feathered, +0.5 EV)
// applied to a UHD picture, against one plain read-and-write pass over the same memory, on all
// cores; the ratio is masked render time ÷ copy time.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "BenchSupport.hpp"
#include "Masks/MaskEngine.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

using namespace kavri;
using namespace kavri::imaging;

namespace {

// Both benchmarks work on frames of this one size, so their times can be divided: the source
// picture is built once and shared, each benchmark writes into its own buffer of the same extent,
// and main pairs the medians by name.
constexpr int kWidth = 3840, kHeight = 2160;

// Built on the first call and shared after that. The benchmarks call it before their timed loops,
// so filling the gradient is never measured.
const std::shared_ptr<const WorkingPixels>& sourcePixels() {
    static auto src = [] {
        auto b = std::make_shared<WorkingPixels>(PixelRect{0, 0, kWidth, kHeight});
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) b->row(y)[x] = {x / float(kWidth), y / float(kHeight), 0.5f, 1};
        return std::shared_ptr<const WorkingPixels>(b);
    }();
    return src;
}

// Points are fractions of the picture. The stroke has 41 points, x running from 0.1 to 0.9 while y
// climbs from 0.3 to 0.3875 and drops back every eight points.
LayerMask benchMask(double feather) {
    MaskComponent ellipse;
    ellipse.tool = MaskTool::radial;
    ellipse.points = {{0.5, 0.5}, {0.8, 0.9}};
    MaskComponent stroke;
    stroke.radius = 0.03;
    for (int i = 0; i <= 40; ++i) stroke.points.push_back({0.1 + 0.02 * i, 0.3 + 0.1 * ((i % 8) / 8.0)});
    MaskComponent gradient;
    gradient.tool = MaskTool::linear;
    gradient.operation = MaskOperation::subtract;
    gradient.points = {{0.5, 0.2}, {0.5, 0.6}};
    LayerMask mask;
    mask.components = {ellipse, stroke, gradient};
    mask.feather = feather;
    mask.adjustments.exposure = 0.5;
    return mask;
}

void BM_PlainReadWritePass(benchmark::State& state) {
    const WorkingPixels& src = *sourcePixels();
    WorkingPixels dst(src.rect);
    for (auto _ : state) {
        // Each task writes only its own row, so the rows need no locking.
        tbb::parallel_for(0, kHeight, [&](int y) { std::memcpy(dst.row(y), src.row(y), sizeof(Color) * kWidth); });
        benchmark::DoNotOptimize(dst.pixels.data());
        // Makes the copied bytes count as observed, so the compiler cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
}

// A fresh engine per render, so the mask is built every time (no cached mask picture).
void BM_AppliedMask(benchmark::State& state) {
    const Image picture = Image::fromPixels(sourcePixels());
    // The argument is a whole percentage: 5 becomes a feather of 0.05.
    const LayerMask mask = benchMask(state.range(0) / 100.0);
    // Allocated outside the loop, so the timing covers masking and rendering but not the buffer.
    WorkingPixels dst(PixelRect{0, 0, kWidth, kHeight});
    for (auto _ : state) {
        MaskEngine engine;
        renderInto(engine.applyMasks(picture, {mask}), dst);
        benchmark::DoNotOptimize(dst.pixels.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_PlainReadWritePass)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument's name becomes part of the reported name ("feather%:5"), and main looks the medians
// up by that text.
BENCHMARK(BM_AppliedMask)->ArgName("feather%")->Arg(0)->Arg(5)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Keeps the median of each benchmark's repetitions while still printing the usual console
    // table. Keys are the function name, a slash and the arguments.
    struct Collect : benchmark::ConsoleReporter {
        std::map<std::string, double> median;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& r : runs)
                if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                    median[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // This benchmark has no arguments, so its key ends at the slash. A benchmark left out by a
    // filter reads as 0 here, which the check on base keeps out of the division.
    const double base = reporter.median["BM_PlainReadWritePass/"];
    for (const char* feather : {"0", "5"}) {
        const double masked = reporter.median[std::string("BM_AppliedMask/feather%:") + feather];
        if (base > 0) std::printf("ratio masked render / plain pass, feather %s%% = %.2f median\n", feather, masked / base);
    }
    return 0;
}
