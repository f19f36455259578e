// The full adjustment pipeline (exposure, contrast, saturation, white balance, highlights and
// shadows, vignette, a 33³ LUT and detailed noise reduction) on a 24-megapixel photo, at preview
// size (2560 pixels on the long side, as the preview decodes it) and at full size, rendered to the
// 8-bit preview bitmap (drawn over the frame before last, as the preview does); against one plain
// read-and-write pass over the same pixels with the same threads. The ratio is pipeline time ÷ pass time; the preview frame's milliseconds are printed too.
// The pipeline rows render every frame from scratch; the drag rows move one slider a frame, so a
// slider after the noise filter reads the engine's kept filtered picture.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "BenchSupport.hpp"
#include "ImageEngine/ImageEngine.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

using namespace kavri;
using imaging::Color;
using imaging::WorkingPixels;
using imaging::PixelRect;

namespace {

struct Size {
    int width, height;
};
constexpr Size kFull{6000, 4000};
constexpr Size kPreview{2560, 1707};

Size sizeOf(int which) { return which == 0 ? kPreview : kFull; }

// A photo-like picture: smooth gradients with fine grain, opaque.
const std::shared_ptr<const WorkingPixels>& photo(int which) {
    static std::map<int, std::shared_ptr<const WorkingPixels>> pictures;
    auto& p = pictures[which];
    if (!p) {
        Size s = sizeOf(which);
        auto b = std::make_shared<WorkingPixels>(PixelRect{0, 0, s.width, s.height});
        tbb::parallel_for(0, s.height, [&](int y) {
            for (int x = 0; x < s.width; ++x) {
                float grain = float((x * 7919 + y * 104729) % 97) / 97.0f * 0.04f - 0.02f;
                b->row(y)[x] = {0.2f + 0.6f * x / s.width + grain, 0.3f + 0.4f * y / s.height + grain, 0.25f + grain, 1};
            }
        });
        p = b;
    }
    return p;
}

// One file per process, removed at exit: two runs at once must not read each other's half-written table.
struct CubeFile {
    std::string path = (std::filesystem::temp_directory_path() / ("kavri-bench-look-" + std::to_string(getpid()) + ".cube")).string();
    ~CubeFile() { std::filesystem::remove(path); }
};

const std::string& cubePath() {
    static CubeFile cubeFile;
    static std::string path = [] {
        std::string file = cubeFile.path;
        std::ofstream out(file);
        out << "LUT_3D_SIZE 33\n";
        for (int b = 0; b < 33; ++b)
            for (int g = 0; g < 33; ++g)
                for (int r = 0; r < 33; ++r)
                    out << std::pow(r / 32.0, 1.1) << ' ' << g / 32.0 << ' ' << std::pow(b / 32.0, 0.9) << '\n';
        return file;
    }();
    return path;
}

Adjustments fullAdjustments() {
    Adjustments a;
    a.exposure = 0.3;
    a.contrast = 1.1;
    a.saturation = 1.2;
    a.temperature = 5200;
    a.tint = 6;
    a.highlights = 0.8;
    a.shadows = 0.2;
    a.vignette = 0.4;
    a.lutPath = Text(cubePath());
    a.noiseReductionSettings = NoiseReductionSettings{true, 0.35, 0.35, 0.5};
    return a;
}

using kavri::bench::withThreads;

void BM_PlainReadWritePass(benchmark::State& state) {
    const WorkingPixels& src = *photo(int(state.range(0)));
    WorkingPixels dst(src.rect);
    withThreads(int(state.range(1)), [&] {
        for (auto _ : state) {
            tbb::parallel_for(0, src.rect.height, [&](int y) { std::memcpy(dst.row(y), src.row(y), sizeof(Color) * src.rect.width); });
            benchmark::DoNotOptimize(dst.pixels.data());
            benchmark::ClobberMemory();
        }
    });
}

// The preview's last two frames: the canvas shows the latest while the next one is drawn, over the
// bytes of the one before, as the photo preview renderer hands them back (the plain pass, too,
// writes into memory it has already).
struct Frames {
    imaging::Bitmap shown, before;
};

void renderFrame(ImageEngine& engine, const imaging::Image& source, const Adjustments& adjustments, Frames& frames) {
    imaging::Image adjusted = engine.applyAdjustments(source, adjustments);
    imaging::Bitmap frame = engine.context().render(adjusted, adjusted.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::displayP3,
                                                    true, std::move(frames.before.data));
    benchmark::DoNotOptimize(frame.data.data());
    frames.before = std::move(frames.shown);
    frames.shown = std::move(frame);
}

// Every frame from scratch: the engine's kept noise-filtered pictures are dropped before each one.
void BM_AdjustmentPipeline(benchmark::State& state) {
    auto engine = ImageEngine::make();
    imaging::Image source = imaging::Image::fromPixels(photo(int(state.range(0))));
    const Adjustments adjustments = fullAdjustments();
    engine->cube(cubePath());
    Frames frames;
    withThreads(int(state.range(1)), [&] {
        // Untimed: the first two frames of a preview take fresh memory, the later ones draw over them.
        for (int i = 0; i < 2; ++i) renderFrame(*engine, source, adjustments, frames);
        for (auto _ : state) {
            engine->clearStageCache();
            renderFrame(*engine, source, adjustments, frames);
        }
    });
}

// A slider dragged: one value changes every frame, everything else stays. range(2): 0 = exposure
// (before the noise filter, which then runs every frame), 1 = vignette (after it: the filtered
// picture is kept from the second frame on), 2 = nothing (the same frame rendered again).
void BM_AdjustmentPipelineDrag(benchmark::State& state) {
    auto engine = ImageEngine::make();
    imaging::Image source = imaging::Image::fromPixels(photo(int(state.range(0))));
    const int slider = int(state.range(2));
    Adjustments adjustments = fullAdjustments();
    engine->cube(cubePath());
    int frame = 0;
    Frames frames;
    withThreads(int(state.range(1)), [&] {
        // The drag's first two frames, untimed: the first streams through the filter, the second
        // keeps the filtered picture (BM_AdjustmentPipelineKeepingFrame times that one).
        renderFrame(*engine, source, adjustments, frames);
        renderFrame(*engine, source, adjustments, frames);
        for (auto _ : state) {
            const double step = 0.01 * (frame++ % 50);
            if (slider == 0) adjustments.exposure = 0.3 + step;
            if (slider == 1) adjustments.vignette = 0.4 + step;
            renderFrame(*engine, source, adjustments, frames);
        }
    });
}

// The second frame with the same settings before the filter, which renders the filtered picture
// whole and keeps it: what the first step of a drag costs.
void BM_AdjustmentPipelineKeepingFrame(benchmark::State& state) {
    auto engine = ImageEngine::make();
    imaging::Image source = imaging::Image::fromPixels(photo(int(state.range(0))));
    const Adjustments adjustments = fullAdjustments();
    engine->cube(cubePath());
    Frames frames;
    withThreads(int(state.range(1)), [&] {
        for (auto _ : state) {
            state.PauseTiming();
            engine->clearStageCache();
            renderFrame(*engine, source, adjustments, frames);
            state.ResumeTiming();
            renderFrame(*engine, source, adjustments, frames);
        }
    });
}

}  // namespace

// range(0): 0 = preview size, 1 = full size; range(1): threads, 0 = all cores, 1 = one core.
BENCHMARK(BM_PlainReadWritePass)->ArgNames({"size", "threads"})->ArgsProduct({{0, 1}, {0, 1}})->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
// A warm-up first: the first frames of a size fill the render memory that later frames reuse.
BENCHMARK(BM_AdjustmentPipeline)->ArgNames({"size", "threads"})->ArgsProduct({{0, 1}, {0, 1}})->MinWarmUpTime(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustmentPipelineKeepingFrame)->ArgNames({"size", "threads"})->ArgsProduct({{0}, {0, 1}})->MinWarmUpTime(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
// range(2): the dragged slider, 0 = exposure, 1 = vignette, 2 = none.
BENCHMARK(BM_AdjustmentPipelineDrag)->ArgNames({"size", "threads", "slider"})->ArgsProduct({{0}, {0, 1}, {0, 1, 2}})->MinWarmUpTime(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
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
    for (const char* size : {"0", "1"})
        for (const char* threads : {"0", "1"}) {
            std::string args = std::string("size:") + size + "/threads:" + threads;
            double pass = reporter.median["BM_PlainReadWritePass/" + args], pipeline = reporter.median["BM_AdjustmentPipeline/" + args];
            if (pass > 0 && pipeline > 0)
                std::printf("%s, %s: pipeline %.1f ms, plain pass %.2f ms, ratio %.1f (median)\n",
                            size[0] == '0' ? "preview 2560 x 1707" : "full 6000 x 4000", threads[0] == '0' ? "all cores" : "one core",
                            pipeline, pass, pipeline / pass);
        }
    for (const char* threads : {"0", "1"}) {
        const double pass = reporter.median[std::string("BM_PlainReadWritePass/size:0/threads:") + threads];
        const double keeping = reporter.median[std::string("BM_AdjustmentPipelineKeepingFrame/size:0/threads:") + threads];
        if (pass > 0 && keeping > 0)
            std::printf("preview 2560 x 1707, %s, the frame that keeps the filtered picture: %.1f ms, ratio %.1f (median)\n",
                        threads[0] == '0' ? "all cores" : "one core", keeping, keeping / pass);
        for (auto [slider, name] : {std::pair{"0", "exposure"}, std::pair{"1", "vignette"}, std::pair{"2", "nothing"}}) {
            const double drag = reporter.median[std::string("BM_AdjustmentPipelineDrag/size:0/threads:") + threads + "/slider:" + slider];
            if (pass > 0 && drag > 0)
                std::printf("preview 2560 x 1707, %s, dragging %s: %.1f ms a frame, ratio %.1f (median)\n",
                            threads[0] == '0' ? "all cores" : "one core", name, drag, drag / pass);
        }
    }
    return 0;
}
