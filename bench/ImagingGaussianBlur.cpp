// Gaussian blur of σ = 20 on a 1080p RGBA float picture against OpenCV's GaussianBlur with the
// same 121-tap kernel (3σ each side) and transparent borders, both on one core and both on all
// cores; the ratios are OpenCV ÷ ours (target: at least 1.2 on one core, 1.5 on all).
#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

#include "BenchSupport.hpp"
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

// OpenCV's GaussianBlur runs on one thread whatever cv::setNumThreads says, so the all-core
// baseline runs its two separable passes itself, each over horizontal strips in parallel: the
// rows pass on each strip alone, then the columns pass, which reads the neighbouring rows of the
// whole intermediate matrix (a filter on a region of a matrix does), so that every pixel of each
// pass is computed once and the result is GaussianBlur's. One strip is one GaussianBlur call.
void BM_OpenCVGaussianBlur(benchmark::State& state) {
    const WorkingPixels& src = *sourcePixels();
    int previous = cv::getNumThreads();
    int threads = kavri::bench::threadsOf(state);
    cv::setNumThreads(threads);
    cv::Mat in(kHeight, kWidth, CV_32FC4, const_cast<Color*>(src.pixels.data()));
    cv::Mat rowsPassed(kHeight, kWidth, CV_32FC4), out(kHeight, kWidth, CV_32FC4);
    int k = 2 * int(std::ceil(3 * kSigma)) + 1;
    const cv::Mat taps = cv::getGaussianKernel(k, kSigma, CV_32F), one = cv::Mat::ones(1, 1, CV_32F);
    int strips = threads, rows = (kHeight + strips - 1) / strips;
    auto inStrips = [&](auto pass) {
        cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& r) {
            for (int i = r.start; i < r.end; ++i) pass(cv::Range(i * rows, std::min(kHeight, (i + 1) * rows)));
        });
    };
    for (auto _ : state) {
        if (threads == 1) {
            cv::GaussianBlur(in, out, cv::Size(k, k), kSigma, kSigma, cv::BORDER_CONSTANT);
        } else {
            inStrips([&](cv::Range band) {
                cv::Mat o = rowsPassed.rowRange(band);
                cv::sepFilter2D(in.rowRange(band), o, CV_32F, taps, one, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
            });
            inStrips([&](cv::Range band) {
                cv::Mat o = out.rowRange(band);
                cv::sepFilter2D(rowsPassed.rowRange(band), o, CV_32F, one, taps, cv::Point(-1, -1), 0, cv::BORDER_CONSTANT);
            });
        }
        benchmark::DoNotOptimize(out.data);
    }
    if (threads != 1) {
        cv::Mat whole;
        cv::GaussianBlur(in, whole, cv::Size(k, k), kSigma, kSigma, cv::BORDER_CONSTANT);
        state.counters["max_difference_from_one_call"] = cv::norm(whole, out, cv::NORM_INF);
    }
    cv::setNumThreads(previous);
}

void BM_KavriGaussianBlur(benchmark::State& state) {
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(kavri::bench::threadsOf(state)));
    Image blurred = gaussianBlur(Image::fromPixels(sourcePixels()), kSigma);
    WorkingPixels out(PixelRect{0, 0, kWidth, kHeight});
    for (auto _ : state) {
        renderInto(blurred, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}

}  // namespace

BENCHMARK(BM_OpenCVGaussianBlur)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KavriGaussianBlur)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* arg : {"1", "0"}) {
        double cvTime = reporter(std::string("BM_OpenCVGaussianBlur/") + arg);
        double ours = reporter(std::string("BM_KavriGaussianBlur/") + arg);
        if (ours > 0)
            std::printf("%s: ratio OpenCV / ours = %.2f (target >= %s)\n", arg[0] == '1' ? "one core" : "all cores", cvTime / ours,
                        arg[0] == '1' ? "1.2" : "1.5");
    }
    return 0;
}
