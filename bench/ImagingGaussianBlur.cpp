// Gaussian blur of σ = 20 on a 1080p RGBA float picture against OpenCV's GaussianBlur with the
// same 121-tap kernel (3σ each side) and transparent borders; the ratio is OpenCV ÷ ours
// (target: at least 1).
#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <map>

#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

using namespace kavri::imaging;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr float kSigma = 20;

const std::shared_ptr<const WorkingPixels>& sourcePixels() {
    static auto src = [] {
        auto b = std::make_shared<WorkingPixels>(PixelRect{0, 0, kWidth, kHeight});
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) b->row(y)[x] = {float((x * 7 + y * 3) % 255) / 255, y / float(kHeight), 0.5f, 1};
        return std::shared_ptr<const WorkingPixels>(b);
    }();
    return src;
}

void BM_OpenCVGaussianBlur(benchmark::State& state) {
    const WorkingPixels& src = *sourcePixels();
    cv::Mat in(kHeight, kWidth, CV_32FC4, const_cast<Color*>(src.pixels.data()));
    cv::Mat out(kHeight, kWidth, CV_32FC4);
    int k = 2 * int(std::ceil(3 * kSigma)) + 1;
    for (auto _ : state) {
        cv::GaussianBlur(in, out, cv::Size(k, k), kSigma, kSigma, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_KavriGaussianBlur(benchmark::State& state) {
    Image blurred = gaussianBlur(Image::fromPixels(sourcePixels()), kSigma);
    WorkingPixels out(PixelRect{0, 0, kWidth, kHeight});
    for (auto _ : state) {
        renderInto(blurred, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}

}  // namespace

BENCHMARK(BM_OpenCVGaussianBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KavriGaussianBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    double cvTime = reporter.t["BM_OpenCVGaussianBlur/real_time"], ours = reporter.t["BM_KavriGaussianBlur/real_time"];
    if (ours > 0) std::printf("ratio OpenCV / ours = %.2f (target >= 1.0)\n", cvTime / ours);
    return 0;
}
