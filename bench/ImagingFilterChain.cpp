// Six fused per-pixel filters over a UHD picture against one plain read-and-write pass over the
// same memory; the ratio is chain time ÷ copy time (target: at most 2).
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <cstring>
#include <functional>
#include <map>

#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

using namespace kavri::imaging;

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

const std::shared_ptr<const PixelBuffer>& sourcePixels() {
    static auto src = [] {
        auto b = std::make_shared<PixelBuffer>(PixelRect{0, 0, kWidth, kHeight});
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) b->row(y)[x] = {x / float(kWidth), y / float(kHeight), 0.5f, 1};
        return std::shared_ptr<const PixelBuffer>(b);
    }();
    return src;
}

// The first `count` filters of the chain (six for the measured figure).
Image chain(int count) {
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

void BM_PlainReadWritePass(benchmark::State& state) {
    const PixelBuffer& src = *sourcePixels();
    PixelBuffer dst(src.rect);
    for (auto _ : state) {
        tbb::parallel_for(0, kHeight, [&](int y) { std::memcpy(dst.row(y), src.row(y), sizeof(Color) * kWidth); });
        benchmark::DoNotOptimize(dst.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * sizeof(Color) * 2);
}

void BM_SixFilterChain(benchmark::State& state) {
    Image img = chain(int(state.range(0)));
    PixelBuffer dst(PixelRect{0, 0, kWidth, kHeight});
    for (auto _ : state) {
        renderInto(img, dst);
        benchmark::DoNotOptimize(dst.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * sizeof(Color) * 2);
}

}  // namespace

BENCHMARK(BM_PlainReadWritePass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SixFilterChain)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Collect : benchmark::ConsoleReporter {
        std::map<std::string, double> t;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& r : runs) t[r.benchmark_name()] = r.GetAdjustedRealTime();
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double base = reporter.t["BM_PlainReadWritePass/real_time"], chain = reporter.t["BM_SixFilterChain/6/real_time"];
    if (base > 0) std::printf("ratio chain / plain pass = %.2f (target <= 2.0)\n", chain / base);
    return 0;
}
