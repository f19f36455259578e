// Writing 1080p H.264 through the movie writer against the ffmpeg command line encoding the same
// BGRA frames with the same encoder settings (libx264 medium, High profile, 10 Mbit/s, keyframe
// every 60 frames, BT.709 tags). Ratio = ffmpeg time / ours.
#include "BenchSupport.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kDistinct = 30, kFrames = 60;
kavri::testing::TempFolder* folder = nullptr;
std::vector<kavri::av::PixelBuffer> frames;
std::string rawPath;
double ffmpegSeconds = 0, writerSeconds = 0;
int run = 0;

// A gradient with a moving block, so that the encoder has motion to find.
kavri::av::PixelBuffer makeFrame(int i) {
    kavri::av::PixelBuffer b(kWidth, kHeight, kavri::av::PixelFormat::bgra8, kavri::av::ColorTags::rec709());
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = b.row(0, y);
        for (int x = 0; x < kWidth; ++x) {
            const bool block = x >= 40 * i && x < 40 * i + 300 && y >= 300 && y < 600;
            row[4 * x + 0] = static_cast<std::uint8_t>(block ? 30 : (x + i * 7) & 0xff);
            row[4 * x + 1] = static_cast<std::uint8_t>(block ? 200 : (y * 2) & 0xff);
            row[4 * x + 2] = static_cast<std::uint8_t>(block ? 90 : ((x ^ y) + i) & 0xff);
            row[4 * x + 3] = 255;
        }
    }
    return b;
}

void prepare() {
    folder = new kavri::testing::TempFolder;
    rawPath = folder->file("frames.bgra");
    std::ofstream raw(rawPath, std::ios::binary);
    for (int i = 0; i < kDistinct; ++i) {
        frames.push_back(makeFrame(i));
        for (int y = 0; y < kHeight; ++y)
            raw.write(reinterpret_cast<const char*>(frames.back().row(0, y)), kWidth * 4);
    }
}

void BM_FFmpegCommandLine(benchmark::State& state) {
    for (auto _ : state) {
        const std::string out = folder->file("cli" + std::to_string(run++) + ".mp4");
        auto start = std::chrono::steady_clock::now();
        kavri::bench::runProgram({"ffmpeg", "-v", "error", "-stream_loop", "1", "-f", "rawvideo", "-pix_fmt", "bgra",
                                  "-s", "1920x1080", "-r", "30", "-i", rawPath, "-c:v", "libx264", "-preset", "medium",
                                  "-profile:v", "high", "-b:v", "10M", "-g", "60", "-pix_fmt", "yuv420p",
                                  "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
                                  "-color_range", "tv", out});
        const double s = kavri::bench::secondsSince(start);
        state.SetIterationTime(s);
        ffmpegSeconds = ffmpegSeconds == 0 ? s : std::min(ffmpegSeconds, s);
        std::filesystem::remove(out);
    }
    state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_MovieWriter(benchmark::State& state) {
    kavri::av::MovieWriterSettings settings;
    settings.codec = kavri::av::VideoCodec::h264;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameDuration = kavri::av::MediaTime(1, 30);
    settings.bitRate = 10'000'000;
    for (auto _ : state) {
        const std::string out = folder->file("writer" + std::to_string(run++) + ".mp4");
        auto start = std::chrono::steady_clock::now();
        kavri::av::MovieWriter writer(out, settings);
        for (int i = 0; i < kFrames; ++i) writer.appendVideoFrame(frames[static_cast<std::size_t>(i % kDistinct)]);
        writer.finish();
        const double s = kavri::bench::secondsSince(start);
        state.SetIterationTime(s);
        writerSeconds = writerSeconds == 0 ? s : std::min(writerSeconds, s);
        std::filesystem::remove(out);
    }
    state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FFmpegCommandLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieWriter)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    prepare();
    benchmark::RunSpecifiedBenchmarks();
    if (writerSeconds > 0 && ffmpegSeconds > 0)
        std::printf("ratio ffmpeg/MovieWriter (H.264 1080p, best of 3): %.2f (target >= 0.9)\n", ffmpegSeconds / writerSeconds);
    benchmark::Shutdown();
    frames.clear();
    delete folder;
    return 0;
}
