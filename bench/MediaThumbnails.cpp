// Thumbnails of a mixed library (24 Mpx JPEG, 4K HEVC, 1080p H.264, RAW) at 160 px through the
// thumbnail service, against the ffmpeg command line decoding and scaling the same files to
// 160 px, one file at a time. Ratio = ffmpeg time / ours; both with one thread, then all.
#include "BenchSupport.hpp"
#include "Media/ThumbnailService.hpp"
#include "Platform/Imaging/TinyDNG.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <tbb/global_control.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

namespace {

// Holds the four source files and all their copies. The paths in library point into it, so it must
// outlive the benchmark runs.
kavri::testing::TempFolder* folder = nullptr;
std::vector<kavri::MediaAsset> library;
constexpr int kCopiesOfEach = 50;  // 4 kinds: 200 files
constexpr int kSize = 160;
std::map<int, double> ffmpegSeconds, serviceSeconds;  // by thread count

// The full path also serves as the name; the remaining fields keep their defaults.
kavri::MediaAsset assetAt(const std::string& path, kavri::MediaKind kind) {
    kavri::MediaAsset asset;
    asset.name = path;
    asset.path = path;
    asset.kind = kind;
    return asset;
}

// Writes one file of each kind, then copies each under numbered names ("0-photo.jpg" to
// "49-photo.jpg"), so every asset has its own path. Must run before the benchmarks, which only
// loop over library.
void makeLibrary() {
    folder = new kavri::testing::TempFolder;
    const std::string jpeg = folder->file("photo.jpg"), hevc = folder->file("uhd.mp4"), h264 = folder->file("hd.mp4");
    kavri::bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=6000x4000", "-frames:v", "1",
                              "-q:v", "3", jpeg});
    // Thirty frames at 30 per second make a one-second clip, long enough for the thumbnail taken
    // at 0.5 s.
    kavri::bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30",
                              "-frames:v", "30", "-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1", "-pix_fmt",
                              "yuv420p", hevc});
    kavri::bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                              "-frames:v", "30", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", h264});
    const std::string dng = folder->file("sensor.dng");
    auto bytes = kavri::imaging::testing::TinyDNG::make([](int, int) -> std::array<double, 3> { return {0.3, 0.4, 0.5}; });
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is copied below.
    std::ofstream(dng, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::pair<std::string, kavri::MediaKind> sources[] = {
        {jpeg, kavri::MediaKind::image}, {hevc, kavri::MediaKind::video}, {h264, kavri::MediaKind::video}, {dng, kavri::MediaKind::raw}};
    for (int copy = 0; copy < kCopiesOfEach; ++copy) {
        for (const auto& [path, kind] : sources) {
            const std::string name = folder->file(std::to_string(copy) + "-" + std::filesystem::path(path).filename().string());
            std::filesystem::copy_file(path, name);
            library.push_back(assetAt(name, kind));
        }
    }
}

// Videos are sampled halfway through their one second, stills at 0. Both benchmarks use it, so
// they ask for the same moment.
double timeFor(const kavri::MediaAsset& asset) { return asset.kind == kavri::MediaKind::video ? 0.5 : 0; }

// Starts one ffmpeg process per file and waits for it, so process start-up is part of the measured
// time.
void BM_FFmpegCommandLineThumbnails(benchmark::State& state) {
    const std::string threads = std::to_string(state.range(0));
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const kavri::MediaAsset& asset : library) {
            if (asset.kind == kavri::MediaKind::raw) continue;  // ffmpeg reads no camera RAW
            // Placed before -i, -ss seeks in the input instead of decoding and discarding up to
            // that time. The scale filter fits the picture inside 160 × 160 and keeps its shape
            // (3840 × 2160 becomes 160 × 90), and the null output writes no file.
            kavri::bench::runProgram({"ffmpeg", "-v", "error", "-threads", threads, "-ss", std::to_string(timeFor(asset)),
                                      "-i", asset.path, "-frames:v", "1", "-vf",
                                      "scale=160:160:force_original_aspect_ratio=decrease", "-f", "null", "-"});
        }
        const double s = kavri::bench::secondsSince(start);
        state.SetIterationTime(s);
        // Kept by thread count for the ratio main prints after the runs.
        ffmpegSeconds[int(state.range(0))] = s;
    }
    // Three of the four kinds are processed here: 200 * 3 / 4 = 150 thumbnails a round.
    state.counters["thumbnails/s"] = benchmark::Counter(double(library.size() * 3 / 4) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

void BM_ThumbnailService(benchmark::State& state) {
    // Caps TBB's parallelism for as long as this object lives, so it has to stay in scope through
    // the whole loop.
    tbb::global_control cores(tbb::global_control::max_allowed_parallelism, std::size_t(state.range(0)));
    for (auto _ : state) {
        kavri::ThumbnailService service;  // a cold cache each round
        // Started after the service is constructed, and read before it is destroyed, so neither is
        // timed.
        auto start = std::chrono::steady_clock::now();
        // Files are requested one after another, as in the ffmpeg loop; extra threads can only
        // help inside a single call.
        for (const kavri::MediaAsset& asset : library)
            benchmark::DoNotOptimize(service.make(asset, kSize, timeFor(asset), {}).rgba);
        const double s = kavri::bench::secondsSince(start);
        state.SetIterationTime(s);
        serviceSeconds[int(state.range(0))] = s;
    }
    state.counters["thumbnails/s"] =
        benchmark::Counter(double(library.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    makeLibrary();
    // Registered at run time because the second thread count depends on the machine. One iteration
    // is a full round over the library, timed by the benchmark itself. On a single-core machine
    // both passes use the key 1 and the later one overwrites the earlier.
    for (int threads : {1, int(std::thread::hardware_concurrency())}) {
        benchmark::RegisterBenchmark("BM_FFmpegCommandLineThumbnails", BM_FFmpegCommandLineThumbnails)
            ->Arg(threads)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ThumbnailService", BM_ThumbnailService)
            ->Arg(threads)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    // Per thumbnail: ffmpeg made 150 (no RAW), the service 200.
    for (const auto& [threads, ours] : serviceSeconds) {
        // A name filter can leave one side without a result. Checking first also keeps the
        // operator[] below from inserting a zero.
        if (!ffmpegSeconds.contains(threads) || ours <= 0) continue;
        // Each side is divided by its own number of thumbnails. With 30 s for ffmpeg and 10 s for
        // the service, that is 0.2 s against 0.05 s, a ratio of 4; above 1 the service is faster.
        std::printf("ratio ffmpeg/service per thumbnail, %d thread(s): %.2f\n", threads,
                    (ffmpegSeconds[threads] / 150.0) / (ours / double(library.size())));
    }
    benchmark::Shutdown();
    delete folder;
    return 0;
}
