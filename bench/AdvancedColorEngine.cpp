// Advanced colour on a 24-megapixel photo (6000 x 4000), rendered to the 8-bit preview bitmap:
// every stage at once (mixer, curves, grading wheels, two point colours, perceptual saturation
// with gamut roll-off) and the mixer alone; against the same render without advanced colour and
// one plain read-and-write pass over the float pixels, all with the same threads. The printed
// ratio is (render with advanced colour − render without) ÷ plain pass.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <cstdio>
#include <string>

#include "BenchSupport.hpp"
#include "Color/AdvancedColorEngine.hpp"
#include "Platform/Imaging/ImageContext.hpp"

using namespace kavri;
using imaging::Color;
using imaging::PixelRect;
using imaging::WorkingPixels;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A photo-like picture: hues all round the wheel over a lightness ramp, with fine grain.
const std::shared_ptr<const WorkingPixels>& photo() {
    static const std::shared_ptr<const WorkingPixels> picture = [] {
        auto b = std::make_shared<WorkingPixels>(PixelRect{0, 0, kWidth, kHeight});
        tbb::parallel_for(0, kHeight, [&](int y) {
            for (int x = 0; x < kWidth; ++x) {
                const float grain = float((x * 7919 + y * 104729) % 97) / 97.0f * 0.04f - 0.02f;
                const float t = float(x) / kWidth, l = 0.1f + 0.8f * float(y) / kHeight;
                b->row(y)[x] = {l * (0.5f + 0.5f * t) + grain, l * (1.0f - 0.6f * t) + grain, l * (0.3f + 0.6f * t * t) + grain, 1};
            }
        });
        return b;
    }();
    return picture;
}

AdvancedColorSettings allStages() {
    AdvancedColorSettings s;
    for (HSLBandAdjustment& b : s.mixer) {
        b.hue = 8;
        b.saturation = -0.2;
        b.luminance = 0.1;
    }
    s.curves.master = {{0, 0.02}, {0.25, 0.2}, {0.75, 0.82}, {1, 1}};
    s.curves.blue = {{0, 0.05}, {1, 0.95}};
    s.grading.shadows = {210, 0.2, 0.05};
    s.grading.highlights = {40, 0.15, -0.05};
    PointColorAdjustment skin;
    skin.sample = {0.85, 0.6, 0.45};
    skin.saturation = -0.2;
    PointColorAdjustment sky;
    sky.sample = {0.3, 0.5, 0.9};
    sky.hue = 10;
    s.pointColors = {skin, sky};
    s.perceptual = PerceptualColorSettings{1.2, 0.5};
    return s;
}

AdvancedColorSettings mixerOnly() {
    AdvancedColorSettings s;
    s.mixer[0].hue = 20;
    s.mixer[5].saturation = 0.3;
    return s;
}

using kavri::bench::withThreads;

void BM_PlainReadWritePass(benchmark::State& state) {
    const WorkingPixels& src = *photo();
    WorkingPixels dst(src.rect);
    withThreads(int(state.range(0)), [&] {
        for (auto _ : state) kavri::bench::copyPixels(src, dst);
    });
}

// range(1): 0 = no advanced colour, 1 = every stage, 2 = the mixer alone.
void BM_PreviewRender(benchmark::State& state) {
    const imaging::ImageContext context;
    const imaging::Image source = imaging::Image::fromPixels(photo());
    std::optional<AdvancedColorSettings> settings;
    if (state.range(1) == 1) settings = allStages();
    if (state.range(1) == 2) settings = mixerOnly();
    withThreads(int(state.range(0)), [&] {
        for (auto _ : state) {
            const imaging::Image graded = AdvancedColorEngine::apply(settings, source);
            imaging::Bitmap frame = context.render(graded, graded.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::displayP3);
            benchmark::DoNotOptimize(frame.data.data());
        }
    });
}

}  // namespace

// range(0): threads, 0 = all cores, 1 = one core.
BENCHMARK(BM_PlainReadWritePass)->ArgNames({"threads"})->Args({0})->Args({1})->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewRender)->ArgNames({"threads", "stages"})->ArgsProduct({{0, 1}, {0, 1, 2}})->MinWarmUpTime(0.5)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavri::bench::TimesByName times;
    benchmark::RunSpecifiedBenchmarks(&times);
    for (const char* threads : {"0", "1"}) {
        const std::string t = std::string("threads:") + threads;
        const double pass = times("BM_PlainReadWritePass/" + t + "/repeats:3");
        const double without = times("BM_PreviewRender/" + t + "/stages:0/min_warmup_time:0.500/repeats:3");
        for (const char* stages : {"1", "2"}) {
            const double with = times("BM_PreviewRender/" + t + "/stages:" + stages + "/min_warmup_time:0.500/repeats:3");
            if (pass > 0 && without > 0 && with > 0)
                std::printf("%s, %s: render %.1f ms, without advanced colour %.1f ms, plain pass %.2f ms, ratio %.1f (median)\n",
                            stages[0] == '1' ? "every stage" : "mixer alone", threads[0] == '0' ? "all cores" : "one core", with,
                            without, pass, (with - without) / pass);
        }
    }
    return 0;
}
