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
// The conversion alone is timed beside swscale's (the library behind -pix_fmt bgra) on the same
// 1080p 4:2:0 picture, the two in turn, each into a picture of its own that it writes over, on
// this process's CPU time (so that a busy machine's waits count for neither), in the one-core pass.
#include "BenchSupport.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/YuvToRgb.hpp"
#include "support/MediaFixtures.hpp"

extern "C" {
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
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
        options.keepsRecentFrames = false;  // reading on only, as the program of the paired runs does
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

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<double> conversionRatios;

// swscale's YUV 4:2:0 → BGRA and ours on the same picture, in turn; the time is ours.
void BM_ConversionBesideSwscale(benchmark::State& state) {
    constexpr int w = 1920, h = 1080, frames = 30;
    std::vector<std::uint8_t> planes[3] = {std::vector<std::uint8_t>(w * h), std::vector<std::uint8_t>(w * h / 4),
                                           std::vector<std::uint8_t>(w * h / 4)};
    for (int i = 0; i < w * h; ++i) planes[0][i] = static_cast<std::uint8_t>(16 + (i * 7 + i / w) % 220);
    for (int i = 0; i < w * h / 4; ++i)
        planes[1][i] = static_cast<std::uint8_t>(16 + (i * 3) % 224), planes[2][i] = static_cast<std::uint8_t>(16 + (i * 5 + i / 960) % 224);
    kavri::av::Yuv420Planes yuv;
    for (int p = 0; p < 3; ++p) yuv.data[p] = planes[p].data(), yuv.stride[p] = p == 0 ? w : w / 2;
    const kavri::av::YuvSignal signal{0.2126f, 0.0722f, false, 0, 0.5f};
    kavri::av::PixelBuffer ours(w, h, kavri::av::PixelFormat::bgra8), theirs(w, h, kavri::av::PixelFormat::bgra8);
    SwsContext* scaler = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    const std::uint8_t* const source[3] = {yuv.data[0], yuv.data[1], yuv.data[2]};
    const int sourceStrides[3] = {w, w / 2, w / 2};
    std::uint8_t* const target[1] = {theirs.row(0, 0)};
    const int targetStride[1] = {static_cast<int>(theirs.bytesPerRow(0))};
    for (auto _ : state) {
        double start = cpuSeconds();
        for (int f = 0; f < frames; ++f) sws_scale(scaler, source, sourceStrides, 0, h, target, targetStride);
        const double swscale = cpuSeconds() - start;
        start = cpuSeconds();
        for (int f = 0; f < frames; ++f) kavri::av::yuv420ToRGB(yuv, signal, ours);
        const double converted = cpuSeconds() - start;
        conversionRatios.push_back(swscale / converted);
        state.SetIterationTime(converted);
    }
    sws_freeContext(scaler);
    state.counters["fps"] = benchmark::Counter(frames * state.iterations(), benchmark::Counter::kIsRate);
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
    // swscale converts on one thread: the conversions are compared in the one-core pass only.
    if (kavri::bench::holdsToOneCore())
        benchmark::RegisterBenchmark("BM_ConversionBesideSwscale", BM_ConversionBesideSwscale)
            ->Iterations(9)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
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
    if (!conversionRatios.empty())
        std::printf("ratio swscale/our YUV 4:2:0 → BGRA conversion, CPU time (%s, median of %zu turns): %.2f\n", cores,
                    conversionRatios.size(), medianOf(conversionRatios));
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
