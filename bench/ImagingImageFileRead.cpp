// Reading a 24-Mpx JPEG (made by the benchmark itself) into the working space, against djpeg
// decoding the same file to 8-bit (the command line, one core) and OpenCV's imread with the same
// threads as ours; then a 1920-pixel preview, and peak memory against the size of the result.
// The fair figure is the paired one: djpeg, our reader and the previous one as whole processes in
// turn, all on the same one core in the second pass (CPU time), unpinned in the first (wall time).
// Targets: whole-process CPU on one core ≤ 1.5 × djpeg, preview ≤ 0.15 s, peak memory ≤ 2 × the result.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <oneapi/tbb/global_control.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "BenchSupport.hpp"
#include "Platform/Imaging/ImageFile.hpp"

using namespace kavri::imaging;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A photograph-like picture: smooth light, coloured shapes and fine texture, at quality 92.
const std::string& jpegPath() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "kavri-bench-24mpx.jpg").string();
        cv::Mat m(kHeight, kWidth, CV_8UC3);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = m.ptr<std::uint8_t>(y);
            for (int x = 0; x < kWidth; ++x) {
                double light = 0.5 + 0.4 * std::sin(x * 0.0011) * std::cos(y * 0.0017);
                double texture = 12 * std::sin(x * 0.21 + y * 0.13) * std::sin(y * 0.31 - x * 0.07);
                double shape = ((x / 400 + y / 300) % 3) * 30;
                row[3 * x + 0] = cv::saturate_cast<std::uint8_t>(255 * light * 0.6 + texture + shape);
                row[3 * x + 1] = cv::saturate_cast<std::uint8_t>(255 * light * 0.8 + texture * 0.5);
                row[3 * x + 2] = cv::saturate_cast<std::uint8_t>(255 * light + shape * 0.5 - texture);
            }
        }
        cv::imwrite(p, m, {cv::IMWRITE_JPEG_QUALITY, 92});
        return p;
    }();
    return path;
}

void BM_Djpeg(benchmark::State& state) {
    const std::string& path = jpegPath();
    for (auto _ : state) kavri::bench::runProgram({"djpeg", "-outfile", "/dev/null", path});
}

// djpeg, our reader and the previous reader (through the picture module), each a new process in
// turn; in the one-core pass all three run on the one core this program keeps to. The time is
// ours; CPU time (user and system) and wall time of each are kept for the ratios.
struct PairedRuns {
    std::vector<double> djpegCpu, oursCpu, moduleCpu, djpegWall, oursWall, moduleWall;
};
PairedRuns paired;

void BM_PairedWholeProcesses(benchmark::State& state) {
    const std::string& path = jpegPath();
    const std::string reader = (std::filesystem::canonical("/proc/self/exe").parent_path() / "programs" / "image_read_to_null").string();
    auto run = [](const std::vector<std::string>& args, std::vector<double>& cpu, std::vector<double>& wall) {
        auto start = std::chrono::steady_clock::now();
        cpu.push_back(kavri::bench::cpuSecondsOfProgram(args));
        wall.push_back(kavri::bench::secondsSince(start));
    };
    for (auto _ : state) {
        run({"djpeg", "-outfile", "/dev/null", path}, paired.djpegCpu, paired.djpegWall);
        run({reader, path}, paired.oursCpu, paired.oursWall);
        run({reader, "--module", path}, paired.moduleCpu, paired.moduleWall);
        state.SetIterationTime(paired.oursWall.back());
    }
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median of the per-pair ratios a / b.
double pairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
    return medianOf(r);
}

void BM_OpenCVImread(benchmark::State& state) {
    const std::string& path = jpegPath();
    int previous = cv::getNumThreads();
    cv::setNumThreads(kavri::bench::threadsOf(state));
    for (auto _ : state) {
        cv::Mat m = cv::imread(path, cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(m.data);
    }
    cv::setNumThreads(previous);
}

void BM_KavriRead(benchmark::State& state) {
    const std::string& path = jpegPath();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(kavri::bench::threadsOf(state)));
    for (auto _ : state) {
        DecodedImage d = readImage(path);
        benchmark::DoNotOptimize(d.image.node().get());
    }
}

void BM_KavriPreview1920(benchmark::State& state) {
    const std::string& path = jpegPath();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(kavri::bench::threadsOf(state)));
    ImageReadOptions options;
    options.maxPixelSize = 1920;
    for (auto _ : state) {
        DecodedImage d = readImage(path, options);
        benchmark::DoNotOptimize(d.image.node().get());
    }
}

long long statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
    return 0;
}

// Peak resident memory while reading, above what the process held before (the kernel's peak is
// reset first), against the bytes of the result.
double peakMemoryRatio(const ImageReadOptions& options, long long* peakBytes, long long* resultBytes) {
    malloc_trim(0);  // freed memory leaves the process, so the resident size counts only what is in use
    std::ofstream("/proc/self/clear_refs") << "5";
    long long before = statusBytes("VmRSS:");
    {
        DecodedImage d = readImage(jpegPath(), options);
        Rect e = d.image.extent();
        *resultBytes = (long long)e.width * (long long)e.height * 8;  // RGBA half floats
    }
    *peakBytes = statusBytes("VmHWM:") - before;
    return double(*peakBytes) / double(*resultBytes);
}

}  // namespace

BENCHMARK(BM_PairedWholeProcesses)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVImread)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KavriRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KavriPreview1920)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    kavri::bench::keepToOneCoreWhenAsked();
    const std::vector<std::string> arguments(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    const char* cores = kavri::bench::holdsToOneCore() ? "one core (every process on the same CPU)" : "all cores";
    std::printf("== %s\n", cores);
    // The picture library is loaded on the first picture read: once here, before anything is timed.
    readImageMetadata(jpegPath());
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!paired.oursCpu.empty()) {
        std::printf("%s, whole processes, median of %zu pairs: CPU ours / djpeg = %.2f (previous reader %.2f); "
                    "wall ours / djpeg = %.2f (previous reader %.2f); CPU ms djpeg %.0f, ours %.0f, previous %.0f\n",
                    cores, paired.oursCpu.size(), pairedRatio(paired.oursCpu, paired.djpegCpu),
                    pairedRatio(paired.moduleCpu, paired.djpegCpu), pairedRatio(paired.oursWall, paired.djpegWall),
                    pairedRatio(paired.moduleWall, paired.djpegWall), medianOf(paired.djpegCpu) * 1e3,
                    medianOf(paired.oursCpu) * 1e3, medianOf(paired.moduleCpu) * 1e3);
    }
    auto ms = [&](const std::string& name) { return reporter(name); };
    double djpeg = ms("BM_Djpeg");
    for (const char* arg : {"1", "0"}) {
        const char* label = arg[0] == '1' ? "one core" : "all cores";
        double ours = ms(std::string("BM_KavriRead/") + arg), cv = ms(std::string("BM_OpenCVImread/") + arg);
        if (djpeg > 0) std::printf("%s: full decode ours / djpeg = %.2f (target <= 2; djpeg runs on one core)\n", label, ours / djpeg);
        if (cv > 0) std::printf("%s: full decode ours / OpenCV imread = %.2f\n", label, ours / cv);
        std::printf("%s: 1920-px preview = %.3f s (target <= 0.15 s)\n", label, ms(std::string("BM_KavriPreview1920/") + arg) / 1000);
    }
    long long peak = 0, result = 0;
    double full = peakMemoryRatio({}, &peak, &result);
    std::printf("full decode: peak memory %.0f MB / result %.0f MB = %.2f (target <= 2)\n", peak / 1e6, result / 1e6, full);
    ImageReadOptions preview;
    preview.maxPixelSize = 1920;
    double small = peakMemoryRatio(preview, &peak, &result);
    std::printf("1920-px preview: peak memory %.1f MB / result %.1f MB = %.2f (target <= 2)\n", peak / 1e6, result / 1e6, small);
    std::error_code ec;
    std::filesystem::remove(jpegPath(), ec);
    benchmark::Shutdown();
    std::fflush(stdout);
    kavri::bench::runOneCorePass(arguments);
    return 0;
}
