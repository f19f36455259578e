// Lining up one camera angle against the fixed audio by its sound: the offset estimation on the
// 5 ms loudness envelopes of a 10-minute and a 30-minute take (the longest a synchronisation
// accepts), the camera's sound starting 3.2 s later in its file. Baseline: a plain FFT
// cross-correlation of the same two envelopes (OpenCV's DFT, padded to a power of two), searched
// for its peak within ±120 s. Both single-threaded.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Multicam/MulticamOffsetEstimation.hpp"

namespace kavri {
namespace {

std::vector<float> loudness(std::size_t bins, std::uint32_t seed) {
    std::vector<float> values(bins);
    std::uint32_t state = seed;
    float level = 0;
    for (std::size_t i = 0; i < bins; ++i) {
        if (i % 10 == 0) {
            state = state * 1664525u + 1013904223u;
            level = static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        }
        values[i] = level;
    }
    return values;
}

struct Pair {
    std::vector<float> reference;
    std::vector<float> angle;
};

const Pair& pairOf(int minutes) {
    static const auto make = [](int m) {
        Pair p;
        p.reference = loudness(static_cast<std::size_t>(m) * 12000, 7);
        p.angle = loudness(640, 99);  // 3.2 s of other sound first
        p.angle.insert(p.angle.end(), p.reference.begin(), p.reference.end() - 640);
        return p;
    };
    static const Pair ten = make(10), thirty = make(30);
    return minutes == 10 ? ten : thirty;
}

void EstimateOffset(benchmark::State& state) {
    cv::setNumThreads(1);
    const Pair& p = pairOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto match = estimateMulticamOffset(p.reference, p.angle, 0, 0, {});
        if (!match || std::abs(match->offset - 3.2) > 0.006) state.SkipWithError("wrong offset");
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(EstimateOffset)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void FftCrossCorrelation(benchmark::State& state) {
    cv::setNumThreads(1);
    const Pair& p = pairOf(static_cast<int>(state.range(0)));
    const int n = cv::getOptimalDFTSize(static_cast<int>(p.reference.size() + p.angle.size()));
    for (auto _ : state) {
        cv::Mat a = cv::Mat::zeros(1, n, CV_32F), b = cv::Mat::zeros(1, n, CV_32F);
        std::copy(p.reference.begin(), p.reference.end(), a.ptr<float>());
        std::copy(p.angle.begin(), p.angle.end(), b.ptr<float>());
        cv::Mat fa, fb, product, correlation;
        cv::dft(a, fa, cv::DFT_COMPLEX_OUTPUT);
        cv::dft(b, fb, cv::DFT_COMPLEX_OUTPUT);
        cv::mulSpectrums(fb, fa, product, 0, true);
        cv::idft(product, correlation, cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
        // Lag q (angle bin = reference bin + q) sits at index q, negative lags wrapped to the end.
        const float* values = correlation.ptr<float>();
        int best = 0;
        float bestValue = -1e30f;
        for (int q = -24000; q <= 24000; ++q) {
            const float v = values[q >= 0 ? q : n + q];
            if (v > bestValue) {
                bestValue = v;
                best = q;
            }
        }
        if (std::abs(best * 0.005 - 3.2) > 0.006) state.SkipWithError("wrong offset");
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(FftCrossCorrelation)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavri

BENCHMARK_MAIN();
