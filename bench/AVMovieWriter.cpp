// Writing 720p BGRA frames through the movie writer against the ffmpeg command line encoding the
// same frames with the same encoder and settings: H.264 (libx264 medium, High, 10 Mbit/s), HEVC
// Main10 (libx265 medium, 10 Mbit/s) and ProRes 422 (prores_ks standard), keyframes every 60
// frames, BT.709 tags. Both sides get the same encoder threads: all the machine's (-threads 0),
// then, in a second pass of this program held to one core, one (-threads 1). Ratio = ffmpeg time
// / ours, medians of three runs.
#include "BenchSupport.hpp"
#include "Platform/AV/MovieWriter.hpp"
#include "support/MediaFixtures.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using kavri::av::VideoCodec;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 30;
// Created by prepare and deleted in main once the benchmarks are done, so the raw frames and
// outputs stay in place for all runs.
kavri::testing::TempFolder* folder = nullptr;
std::vector<kavri::av::PixelBuffer> frames;
std::string rawPath;
// Shared by both benchmarks and never reset, so no two outputs in one process get the same number
// in their names.
int run = 0;

struct Codec {
    VideoCodec codec;
    const char* name;
    const char* extension;
    std::vector<std::string> ffmpegArguments;  // the encoder and its settings on the command line
};

// The position in this list is the benchmark argument: 0 is H.264, 1 HEVC and 2 ProRes. The
// DenseRange of both registrations has to grow with the list, since main looks up a time for each
// entry.
const std::vector<Codec>& codecs() {
    static const std::vector<Codec> all = {
        {VideoCodec::h264, "H.264", ".mp4", {"-c:v", "libx264", "-profile:v", "high", "-b:v", "10M", "-pix_fmt", "yuv420p"}},
        {VideoCodec::hevcMain10, "HEVC 10-bit", ".mp4",
         {"-c:v", "libx265", "-b:v", "10M", "-pix_fmt", "yuv420p10le", "-tag:v", "hvc1", "-x265-params", "log-level=error"}},
        {VideoCodec::proRes422, "ProRes 422", ".mov", {"-c:v", "prores_ks", "-profile:v", "standard", "-pix_fmt", "yuv422p10le"}},
    };
    return all;
}

// Both benchmarks take their thread count from here, which keeps the two sides matched; 0 leaves
// the number to the encoder.
int encoderThreads() { return kavri::bench::holdsToOneCore() ? 1 : 0; }

// A gradient with a moving block, so that the encoder has motion to find.
kavri::av::PixelBuffer makeFrame(int i) {
    kavri::av::PixelBuffer b(kWidth, kHeight, kavri::av::PixelFormat::bgra8, kavri::av::ColorTags::rec709());
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = b.row(0, y);
        for (int x = 0; x < kWidth; ++x) {
            // The block moves 30 pixels right with each frame. In the last one, i = 29, it covers
            // columns 870 to 1069, still inside the 1280 of the picture.
            const bool block = x >= 30 * i && x < 30 * i + 200 && y >= 200 && y < 400;
            // The mask makes the gradient wrap at 256: x = 300 in frame 2 gives 314, stored as 58.
            // The bytes of a pixel are blue, green, red, alpha.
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
    // The stream closes when prepare returns, so the file is flushed in full before ffmpeg first
    // opens it.
    std::ofstream raw(rawPath, std::ios::binary);
    for (int i = 0; i < kFrames; ++i) {
        frames.push_back(makeFrame(i));
        // Rows go out one at a time without any padding the buffer may have, because ffmpeg reads
        // raw video as packed pixels: 1280 × 720 × 4 = 3,686,400 bytes for each frame.
        for (int y = 0; y < kHeight; ++y) raw.write(reinterpret_cast<const char*>(frames.back().row(0, y)), kWidth * 4);
    }
}

void BM_FFmpegCommandLine(benchmark::State& state) {
    const Codec& c = codecs()[static_cast<std::size_t>(state.range(0))];
    const std::string threads = std::to_string(encoderThreads());
    for (auto _ : state) {
        const std::string out = folder->file("cli" + std::to_string(run++) + c.extension);
        // Raw video has no header, so the pixel format, size and rate must stand before -i to
        // describe the input. The options after it apply to the output.
        std::vector<std::string> args = {"ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                                         std::to_string(kWidth) + "x" + std::to_string(kHeight), "-r", "30", "-i", rawPath,
                                         "-threads", threads, "-filter_threads", threads == "0" ? "0" : "1", "-g", "60",
                                         "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv"};
        args.insert(args.end(), c.ffmpegArguments.begin(), c.ffmpegArguments.end());
        args.push_back(out);
        kavri::bench::runProgram(args);
        // Deleting the output is kept out of the time, and it stops the files from piling up on
        // the disk.
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
    }
    state.SetLabel(c.name);
    state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_MovieWriter(benchmark::State& state) {
    const Codec& c = codecs()[static_cast<std::size_t>(state.range(0))];
    kavri::av::MovieWriterSettings settings;
    settings.container = c.codec == VideoCodec::proRes422 ? kavri::av::MovieContainer::mov : kavri::av::MovieContainer::mp4;
    settings.codec = c.codec;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameDuration = kavri::av::MediaTime(1, 30);
    // ProRes gets no bit rate here, just as its command line has no -b:v.
    if (c.codec != VideoCodec::proRes422) settings.bitRate = 10'000'000;
    settings.encoderThreadCount = encoderThreads();
    for (auto _ : state) {
        const std::string out = folder->file("writer" + std::to_string(run++) + c.extension);
        kavri::av::MovieWriter writer(out, settings);
        for (const kavri::av::PixelBuffer& frame : frames) writer.appendVideoFrame(frame);
        // Finishing is part of the measured time, as ffmpeg's time also includes completing its
        // file, and it must come before the file is removed.
        writer.finish();
        state.PauseTiming();
        std::filesystem::remove(out);
        state.ResumeTiming();
    }
    state.SetLabel(c.name);
    state.counters["fps"] = benchmark::Counter(kFrames * state.iterations(), benchmark::Counter::kIsRate);
}

// Wall-clock time is needed because the encoding runs in another process or on encoder threads,
// which the CPU time of the benchmark thread would miss. The iteration and repetition counts are
// repeated in the names main looks up, so change both together.
BENCHMARK(BM_FFmpegCommandLine)->DenseRange(0, 2)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieWriter)->DenseRange(0, 2)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kavri::bench::keepToOneCoreWhenAsked();
    // Copied before Initialize, which takes the flags it knows out of argv; the second pass needs
    // them all.
    const std::vector<std::string> arguments(argv, argv + argc);
    benchmark::Initialize(&argc, argv);
    prepare();
    const bool oneCore = kavri::bench::holdsToOneCore();
    std::printf("== %s\n", oneCore ? "one core, one encoder thread (-threads 1)" : "all cores, encoder threads as the encoder chooses (-threads 0)");
    kavri::bench::TimesByName reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (std::size_t i = 0; i < codecs().size(); ++i) {
        const Codec& c = codecs()[i];
        const std::string runs = "/" + std::to_string(i) + "/iterations:1/repeats:3";
        const double ffmpeg = reporter("BM_FFmpegCommandLine" + runs), writer = reporter("BM_MovieWriter" + runs);
        // Skips a codec without both times, which also avoids a division by zero. For example, 900
        // ms against 600 ms prints 1.50, so above 1 the writer is the faster.
        if (ffmpeg > 0 && writer > 0)
            std::printf("ratio ffmpeg/MovieWriter (%s 720p, %s, median of 3): %.2f\n", c.name, oneCore ? "one core" : "all cores",
                        ffmpeg / writer);
    }
    benchmark::Shutdown();
    frames.clear();
    delete folder;
    // Buffered lines go out before the second pass starts, so that they stay ahead of its output.
    std::fflush(stdout);
    kavri::bench::runOneCorePass(arguments);
    return 0;
}
