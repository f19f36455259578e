#pragma once
// Shared by the benchmarks: running a command line (ffmpeg, djpeg) without a shell, wall time,
// thread counts, the times of the runs by name, a second pass of a program held to one core, and
// what the playback benchmarks share (test movies, a counting frame sink, draining the main queue).

#include <benchmark/benchmark.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "Platform/AV/FrameSink.hpp"
#include "Platform/Imaging/Image.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kavri::bench {

// Runs the command and waits for it; use, when given, receives its own resource use.
inline void runProgram(const std::vector<std::string>& args, rusage* use = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    rusage own{};
    if (wait4(pid, &status, 0, &own) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
    if (use) *use = own;
}

// The command's CPU time (user and system, seconds), from its own resource use.
inline double cpuSecondsOfProgram(const std::vector<std::string>& args) {
    rusage use{};
    runProgram(args, &use);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// The command's own peak resident memory in kB. Measured by /usr/bin/time: a child started from
// this process inherits its peak at exec, so our own wait4 figure would be this process's.
inline long peakOfProgram(const std::vector<std::string>& args, const std::string& report) {
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), args.begin(), args.end());
    runProgram(timed);
    std::ifstream in(report);
    long kilobytes = 0;
    if (!(in >> kilobytes)) throw std::runtime_error("no peak memory from /usr/bin/time");
    return kilobytes;
}

// This process's peak resident memory in kB since the last resetPeakMemory().
inline long peakMemoryKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// This process's resident memory now, in kB.
inline long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Starts the peak over from the memory resident now (Linux: "5" into clear_refs).
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The threads a run gets from its argument: 1 for one core, 0 for every core.
inline int threadsOf(const benchmark::State& state) {
    return state.range(0) > 0 ? int(state.range(0)) : int(std::thread::hardware_concurrency());
}

// Prints the runs and keeps each one's real time (milliseconds here), for the ratios after them.
struct TimesByName : benchmark::ConsoleReporter {
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the run.
        for (const Run& r : runs)
            if (r.aggregate_name.empty() || r.aggregate_name == "median") times[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Real time of a run named as registered ("BM_Name/1"), 0 when it did not run.
    double operator()(const std::string& name) const {
        auto it = times.find(name + "/real_time");
        return it == times.end() ? 0 : it->second;
    }
};

// Runs f with the given number of worker threads (0: as many as there are cores), so that a figure
// can be set against a baseline that had the same cores.
template <class F>
void withThreads(int threads, F f) {
    if (threads == 0) {
        f();
        return;
    }
    tbb::task_arena arena(threads);
    arena.execute(f);
}

// The memory-bandwidth baseline of the imaging benchmarks: one plain read-and-write pass over
// float pixels, row by row on all the threads the caller has.
inline void copyPixels(const imaging::WorkingPixels& src, imaging::WorkingPixels& dst) {
    tbb::parallel_for(src.rect.y, src.rect.maxY(), [&](int y) {
        std::memcpy(dst.row(y), src.row(y), sizeof(imaging::Color) * size_t(src.rect.width));
    });
    benchmark::DoNotOptimize(dst.pixels.data());
    benchmark::ClobberMemory();
}

// One-core figures come from the same program run again with KAVRI_BENCH_ONE_CORE set: it holds
// itself to one CPU before any thread starts, so its own threads, TBB's workers, the codecs' threads
// and the ffmpeg command line it starts all share that one core.
constexpr const char* kOneCoreVariable = "KAVRI_BENCH_ONE_CORE";

inline bool holdsToOneCore() { return std::getenv(kOneCoreVariable) != nullptr; }

// Call first in main(): in the one-core pass, keeps the process on the first CPU it may use.
inline void keepToOneCoreWhenAsked() {
    if (!holdsToOneCore()) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) throw std::runtime_error("cannot read the CPU set");
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            if (sched_setaffinity(0, sizeof one, &one) != 0) throw std::runtime_error("cannot keep to one CPU");
            return;
        }
}

// Runs this program again for the one-core pass with the arguments it was given (taken before
// the benchmark library consumes its own).
inline void runOneCorePass(std::vector<std::string> arguments) {
    if (holdsToOneCore()) return;
    ::setenv(kOneCoreVariable, "1", 1);
    arguments.at(0) = "/proc/self/exe";
    runProgram(arguments);
    ::unsetenv(kOneCoreVariable);
}

// A 1080p30 H.264 movie of `frames` pictures from an ffmpeg test pattern, with a 48 kHz tone.
inline void writeTestMovie(const std::string& path, const std::string& pattern, int frames) {
    runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", pattern + "=size=1920x1080:rate=30", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=48000", "-frames:v", std::to_string(frames), "-t", "5", "-c:v", "libx264",
                "-preset", "veryfast", "-b:v", "12M", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", path});
}

struct CountingSink final : av::FrameSink {
    std::atomic<int> frames{0};
    void present(const av::PresentedFrame&) override { ++frames; }
};

// Runs the main queue until `done` holds; a player that posts nothing for 120 s has stalled.
template <class Pred>
void drainUntil(dispatch::ManualMainQueue& queue, Pred done) {
    queue.runUntilIdle();
    while (!done()) {
        if (!queue.waitForWork(120)) throw std::runtime_error("player stalled");
        queue.runUntilIdle();
    }
}

}  // namespace kavri::bench
