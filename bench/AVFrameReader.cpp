// Decoding a 1080p H.264 movie through the frame reader (BGRA pictures, exact times) against
// the ffmpeg command line decoding the same file and converting it to BGRA (-pix_fmt bgra) for
// the null muxer with the same decoder threads: as many as the decoder chooses on all cores
// (-threads 0, as the reader opens its decoder), then one in a second pass of this program held to
// one core (-threads 1); in that pass this program, ffmpeg and our process all keep to one and the
// same CPU. The figure that counts pairs whole processes: each run starts ffmpeg and then a
// program of ours that reads the movie through the frame reader (programs/FrameReaderToNull.cpp),
// in turn, so that both pay a process start and see the same machine; ratio = median of the
// pairs' ffmpeg time / ours. The in-process runs are shown beside it: decoding alone, without the
// conversion, and a one-frame movie whose times, taken off, leave the frames after the first.
#include "BenchSupport.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace {

kavri::testing::TempFolder* folder = nullptr;
std::string moviePath, oneFramePath;
constexpr int kFrames = 150;


void makeMovie() {
    folder = new kavri::testing::TempFolder;
    moviePath = folder->file("source-1080p.mp4");
    oneFramePath = folder->file("one-frame-1080p.mp4");
    for (const auto& [path, frames] : {std::pair{moviePath, kFrames}, std::pair{oneFramePath, 1}})
        kavri::bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                                  "-frames:v", std::to_string(frames), "-c:v", "libx264", "-preset", "veryfast",
                                  "-b:v", "12M", "-g", "60", "-pix_fmt", "yuv420p", path});
}

void BM_FFmpegCommandLineToNull(benchmark::State& state) {
    for (auto _ : state) {
        const std::string threads = kavri::bench::holdsToOneCore() ? "1" : "0";
        kavri::bench::runProgram({"ffmpeg", "-v", "error", "-threads", threads, "-i", moviePath, "-f", "null", "-"});
    }
    state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}

void ffmpegToBGRA(benchmark::State& state, const std::string& path, int movieFrames) {
    for (auto _ : state) {
        const std::string threads = kavri::bench::holdsToOneCore() ? "1" : "0";
        kavri::bench::runProgram({"ffmpeg", "-v", "error", "-threads", threads, "-i", path, "-pix_fmt", "bgra", "-f", "null", "-"});
    }
    state.counters["fps"] = benchmark::Counter(movieFrames * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FFmpegCommandLineToBGRA(benchmark::State& state) { ffmpegToBGRA(state, moviePath, kFrames); }
void BM_FFmpegCommandLineToBGRAOneFrame(benchmark::State& state) { ffmpegToBGRA(state, oneFramePath, 1); }

void readAll(benchmark::State& state, kavri::av::PixelFormat format, const std::string& path = moviePath, int movieFrames = kFrames) {
    for (auto _ : state) {
        kavri::av::FrameReaderOptions options;
        options.pixelFormat = format;
        kavri::av::FrameReader reader(path, options);
        int frames = 0;
        while (std::optional<kavri::av::VideoFrame> f = reader.nextFrame()) {
            benchmark::DoNotOptimize(f->buffer.data());
            ++frames;
        }
        if (frames != movieFrames) state.SkipWithError("wrong frame count");
    }
    state.counters["fps"] = benchmark::Counter(movieFrames * state.iterations(), benchmark::Counter::kIsRate);
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<double> pairedRatios;

// ffmpeg and the frame reader's program, each a new process, in turn; the time is ours.
void BM_PairedWholeProcesses(benchmark::State& state) {
    const std::string threads = kavri::bench::holdsToOneCore() ? "1" : "0";
    const std::string reader = (std::filesystem::canonical("/proc/self/exe").parent_path() / "programs" / "frame_reader_to_null").string();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        kavri::bench::runProgram({"ffmpeg", "-v", "error", "-threads", threads, "-i", moviePath, "-pix_fmt", "bgra", "-f", "null", "-"});
        const double ffmpeg = kavri::bench::secondsSince(start);
        start = std::chrono::steady_clock::now();
        kavri::bench::runProgram({reader, moviePath, std::to_string(kFrames)});
        const double ours = kavri::bench::secondsSince(start);
        pairedRatios.push_back(ffmpeg / ours);
        state.SetIterationTime(ours);
    }
    state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FrameReaderBGRA(benchmark::State& state) { readAll(state, kavri::av::PixelFormat::bgra8); }
void BM_FrameReaderBGRAOneFrame(benchmark::State& state) { readAll(state, kavri::av::PixelFormat::bgra8, oneFramePath, 1); }
void BM_FrameReader10BitYUV(benchmark::State& state) { readAll(state, kavri::av::PixelFormat::yuv420Biplanar10); }

BENCHMARK(BM_PairedWholeProcesses)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegCommandLineToBGRA)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegCommandLineToNull)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReaderBGRA)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReader10BitYUV)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFmpegCommandLineToBGRAOneFrame)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReaderBGRAOneFrame)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kavri::bench::keepToOneCoreWhenAsked();
    const std::vector<std::string> arguments(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    makeMovie();
    const char* cores = kavri::bench::holdsToOneCore() ? "one core" : "all cores";
    std::printf("== %s\n", cores);
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string runs = "/iterations:1/repeats:5";
    const double toBGRA = reporter("BM_FFmpegCommandLineToBGRA" + runs), ffmpeg = reporter("BM_FFmpegCommandLineToNull" + runs);
    const double bgra = reporter("BM_FrameReaderBGRA" + runs), yuv = reporter("BM_FrameReader10BitYUV" + runs);
    const double toBGRAOne = reporter("BM_FFmpegCommandLineToBGRAOneFrame" + runs), bgraOne = reporter("BM_FrameReaderBGRAOneFrame" + runs);
    if (!pairedRatios.empty())
        std::printf("ratio ffmpeg -pix_fmt bgra/frame reader, paired whole processes (%s, median of %zu pairs): %.2f\n", cores,
                    pairedRatios.size(), medianOf(pairedRatios));
    if (bgra > 0 && toBGRA > 0)
        std::printf("ratio ffmpeg -pix_fmt bgra/FrameReader in this process (BGRA, %s, median of 5): %.2f\n", cores, toBGRA / bgra);
    if (bgra > bgraOne && bgraOne > 0 && toBGRAOne > 0)
        std::printf("ratio ffmpeg -pix_fmt bgra/FrameReader, the %d frames after the first (fixed costs taken off both; ffmpeg's "
                    "one-frame run %.0f ms, ours %.0f ms), %s: %.2f\n",
                    kFrames - 1, toBGRAOne, bgraOne, cores, (toBGRA - toBGRAOne) / (bgra - bgraOne));
    if (bgra > 0 && ffmpeg > 0)
        std::printf("ratio ffmpeg decoding alone/FrameReader (BGRA, %s, median of 5): %.2f\n", cores, ffmpeg / bgra);
    if (yuv > 0 && ffmpeg > 0) std::printf("ratio ffmpeg decoding alone/FrameReader (10-bit 4:2:0, %s, median of 5): %.2f\n", cores, ffmpeg / yuv);
    benchmark::Shutdown();
    delete folder;
    std::fflush(stdout);
    kavri::bench::runOneCorePass(arguments);
    return 0;
}
