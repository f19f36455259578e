// The scopes' histogram pass (waveforms, parade and vectors with their pictures) over a full
// 512 × 288 sample grid, against a plain single-pass histogram of the same samples (256 bins each
// of R′, G′, B′ and Y′) on the same one thread; the ratio is plain ÷ ours. The whole snapshot of a
// 1080p and a 2160p frame (reduction and conversion included) is timed on all cores beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.hpp"
#include "Store/VideoScopesEngine.hpp"

using namespace kavri;

namespace {

constexpr int kWidth = 512, kHeight = 288;

const std::vector<float>& samples() {
    static const std::vector<float> s = [] {
        std::vector<float> out;
        out.reserve(std::size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                out.insert(out.end(), {float(x) / kWidth, float((x * 7 + y * 13) % 256) / 255, float(y) / kHeight * 1.1f - 0.05f, 1});
        return out;
    }();
    return s;
}

void BM_PlainHistogram(benchmark::State& state) {
    const std::vector<float>& s = samples();
    for (auto _ : state) {
        std::array<std::array<std::uint32_t, 256>, 4> bins{};
        for (std::size_t i = 0; i < s.size(); i += 4) {
            const float r = s[i], g = s[i + 1], b = s[i + 2];
            const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
            auto bin = [](float v) { return std::size_t(std::clamp(int(v * 255 + 0.5f), 0, 255)); };
            ++bins[0][bin(r)];
            ++bins[1][bin(g)];
            ++bins[2][bin(b)];
            ++bins[3][bin(y)];
        }
        benchmark::DoNotOptimize(bins.data());
    }
}

void BM_ScopeAnalysis(benchmark::State& state) {
    const std::vector<float>& s = samples();
    for (auto _ : state) {
        VideoScopeSnapshot snapshot = VideoScopesEngine::analyze(s, kWidth, kHeight, ScopeSignal::rec709);
        benchmark::DoNotOptimize(snapshot.sampleCount);
    }
}

void BM_ScopeSnapshot(benchmark::State& state) {
    const double width = double(state.range(0)), height = width * 9 / 16;
    const imaging::Image frame = imaging::Image::linearGradient({0, 0}, {0, 0.2f, 0.9f, 1}, {width, height}, {1.0f, 0.6f, 0.1f, 1})
                                     .cropped({0, 0, width, height});
    VideoScopesEngine engine;
    for (auto _ : state) {
        VideoScopeSnapshot snapshot = engine.snapshot(frame, ScopeSignal::rec709);
        benchmark::DoNotOptimize(snapshot.sampleCount);
    }
}

}  // namespace

BENCHMARK(BM_PlainHistogram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScopeAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScopeSnapshot)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter("BM_PlainHistogram"), ours = reporter("BM_ScopeAnalysis");
    if (ours > 0) std::printf("one core: ratio plain histogram / scope analysis = %.2f\n", plain / ours);
    return 0;
}
