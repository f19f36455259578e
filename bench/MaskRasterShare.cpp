// Evaluating a mask that holds a 4 MB raster and a keyframed shape, as the renderer does for every
// mask of every frame. Baseline: one copy of the raster's bytes (what each evaluation cost while
// copies of a raster duplicated them). Single-threaded on both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "GeneratedProject.hpp"
#include "Masks/LayerMask.hpp"

namespace kavri {
namespace {

const LayerMask& heavyMask() {
    static const LayerMask mask = [] {
        MaskComponent matte;
        matte.raster = MaskRaster::fromPNG(bench::noiseMaskPng(), SubjectMaskSelection::subject);
        MaskComponent keyed;
        keyed.tool = MaskTool::polygon;
        keyed.points = {{0.2, 0.2}, {0.8, 0.2}, {0.5, 0.8}};
        keyed.animation = MaskAnimation{{{0, keyed.points}, {2, {{0.3, 0.2}, {0.9, 0.3}, {0.5, 0.9}}}}, {}, std::nullopt};
        LayerMask m;
        m.components = {matte, keyed};
        return m;
    }();
    return mask;
}

void EvaluateMaskWithRaster(benchmark::State& state) {
    const LayerMask& mask = heavyMask();
    double time = 0;
    for (auto _ : state) {
        LayerMask evaluated = mask.evaluated(time);
        benchmark::DoNotOptimize(evaluated.components.data());
        time = time < 2 ? time + 0.04 : 0;
    }
    state.counters["rasterBytes"] = static_cast<double>(mask.components[0].raster->pngData().size());
}
BENCHMARK(EvaluateMaskWithRaster)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void CopyRasterBytes(benchmark::State& state) {
    const Bytes& png = heavyMask().components[0].raster->pngData();
    for (auto _ : state) {
        Bytes copy = png;
        benchmark::DoNotOptimize(copy.data.data());
    }
}
BENCHMARK(CopyRasterBytes)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    return kavri::bench::runAndReport(argc, argv, [](const auto& times) {
        if (auto r = kavri::bench::ratioOf(times, "CopyRasterBytes", "EvaluateMaskWithRaster"))
            std::printf("one copy of the raster's bytes costs %.1f mask evaluations\n", *r);
    });
}
