// Decoding a 1080p H.264 movie through the frame reader (BGRA pictures, exact times) against
// the ffmpeg command line decoding the same file to the null muxer. Ratio = ffmpeg time / ours.
#include "BenchSupport.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

kavri::testing::TempFolder* folder = nullptr;
std::string moviePath;
constexpr int kFrames = 150;
double ffmpegSeconds = 0, readerSeconds = 0, readerYuvSeconds = 0;

void makeMovie() {
    folder = new kavri::testing::TempFolder;
    moviePath = folder->file("source-1080p.mp4");
    kavri::bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                              "-frames:v", std::to_string(kFrames), "-c:v", "libx264", "-preset", "veryfast",
                              "-b:v", "12M", "-g", "60", "-pix_fmt", "yuv420p", moviePath});
}

void BM_FFmpegCommandLineToNull(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        kavri::bench::runProgram({"ffmpeg", "-v", "error", "-i", moviePath, "-f", "null", "-"});
        const double s = kavri::bench::secondsSince(start);
        state.SetIterationTime(s);
        ffmpegSeconds = ffmpegSeconds == 0 ? s : std::min(ffmpegSeconds, s);
    }
    state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}

void readAll(benchmark::State& state, kavri::av::PixelFormat format, double& best) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        kavri::av::FrameReaderOptions options;
        options.pixelFormat = format;
        kavri::av::FrameReader reader(moviePath, options);
        int frames = 0;
        while (std::optional<kavri::av::VideoFrame> f = reader.nextFrame()) {
            benchmark::DoNotOptimize(f->buffer.data());
            ++frames;
        }
        const double s = kavri::bench::secondsSince(start);
        if (frames != kFrames) state.SkipWithError("wrong frame count");
        state.SetIterationTime(s);
        best = best == 0 ? s : std::min(best, s);
    }
    state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FrameReaderBGRA(benchmark::State& state) { readAll(state, kavri::av::PixelFormat::bgra8, readerSeconds); }
void BM_FrameReader10BitYUV(benchmark::State& state) { readAll(state, kavri::av::PixelFormat::yuv420Biplanar10, readerYuvSeconds); }

BENCHMARK(BM_FFmpegCommandLineToNull)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReaderBGRA)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReader10BitYUV)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    makeMovie();
    benchmark::RunSpecifiedBenchmarks();
    if (readerSeconds > 0 && ffmpegSeconds > 0)
        std::printf("ratio ffmpeg/FrameReader (BGRA, best of 5): %.2f (target >= 0.8)\n", ffmpegSeconds / readerSeconds);
    if (readerYuvSeconds > 0 && ffmpegSeconds > 0)
        std::printf("ratio ffmpeg/FrameReader (10-bit 4:2:0, best of 5): %.2f\n", ffmpegSeconds / readerYuvSeconds);
    benchmark::Shutdown();
    delete folder;
    return 0;
}
