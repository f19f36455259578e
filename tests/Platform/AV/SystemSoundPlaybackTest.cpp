// Sound through the real device path: a private sound server with a silent sink stands in for the
// machine's speakers, and what reaches that sink is recorded from its monitor.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/AV/SoundOutput.hpp"
#include "Platform/Foundation/HeapReuse.hpp"
#include "support/TemporaryFolder.hpp"

extern char** environ;

namespace kavri::av {
namespace {

// Runs a program with arguments; its standard output goes to `outputFd` when that is given.
pid_t spawn(const std::vector<std::string>& arguments, int outputFd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Blocks until `file` exists in its folder, or the process `pid` has ended first (false): the
// folder's change events and the process's end are waited for, never a time.
bool waitForFileOf(pid_t pid, const std::filesystem::path& file) {
    const int changes = ::inotify_init1(IN_CLOEXEC);
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool found = false;
    if (changes >= 0 && process >= 0 && ::inotify_add_watch(changes, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO) >= 0) {
        for (;;) {
            if (std::filesystem::exists(file)) {
                found = true;
                break;
            }
            pollfd waits[2] = {{changes, POLLIN, 0}, {process, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 || waits[1].revents != 0) break;
            char events[4096];
            if (::read(changes, events, sizeof events) <= 0) break;
        }
    }
    if (changes >= 0) ::close(changes);
    if (process >= 0) ::close(process);
    return found;
}

void end(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A sound server of these tests' own, in a private runtime folder, whose only (and so default)
// device is a silent sink taking 48 kHz float stereo. Clients of this process reach it.
class PrivateSoundServer {
public:
    PrivateSoundServer() {
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::create_directories(folder_ / "home");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        socket_ = (folder_ / "pulse.sock").string();
        ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
        ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        ::setenv("PULSE_CLIENTCONFIG", "/dev/null", 1);
        pid_ = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                      "-L", "module-null-sink sink_name=kavri_test format=float32le rate=48000 channels=2",
                      "-L", "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"});
        if (pid_ > 0) waitForFileOf(pid_, socket_);
    }
    ~PrivateSoundServer() {
        end(pid_);
        ::unsetenv("PULSE_SERVER");
        ::unsetenv("PULSE_CLIENTCONFIG");
    }
    bool running() const { return pid_ > 0 && std::filesystem::exists(socket_); }
    const std::string& socket() const { return socket_; }

private:
    testing::TemporaryFolder folder_;
    std::string socket_;
    pid_t pid_ = -1;
};

// One server for the whole process, started by the first test that needs it: Qt Multimedia
// connects to the sound server the first time a device is asked for and keeps that connection
// for as long as the process runs, so a server of a later test's own would never be reached.
PrivateSoundServer& soundServer() {
    static PrivateSoundServer server;
    return server;
}

// The Qt application the device output needs, as the application's main() makes one.
struct QtApplication {
    int argc = 1;
    char name[6] = "tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
};

// Records the sink's monitor as float stereo samples, counting them as they arrive.
class SinkRecorder {
public:
    explicit SinkRecorder(const std::string& socket) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = spawn({"parec", "--server=unix:" + socket, "-d", "kavri_test.monitor", "--format=float32le",
                      "--rate=48000", "--channels=2", "--raw", "--latency-msec=10"},
                     fds[1]);
        ::close(fds[1]);
        reader_ = std::thread([this, fd = fds[0]] {
            std::vector<char> chunk(1 << 14);
            std::vector<char> pending;
            for (;;) {
                ssize_t n = ::read(fd, chunk.data(), chunk.size());
                if (n <= 0) break;
                pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
                const std::size_t whole = pending.size() / sizeof(float) * sizeof(float);
                std::lock_guard lock(mutex_);
                const std::size_t at = samples_.size();
                samples_.resize(at + whole / sizeof(float));
                std::memcpy(samples_.data() + at, pending.data(), whole);
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
                grew_.notify_all();
            }
            ::close(fd);
            std::lock_guard lock(mutex_);
            ended_ = true;
            grew_.notify_all();
        });
    }
    ~SinkRecorder() {
        end(pid_);
        if (reader_.joinable()) reader_.join();
    }
    bool running() const { return pid_ > 0; }
    std::vector<float> samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    std::int64_t frames() {
        std::lock_guard lock(mutex_);
        return static_cast<std::int64_t>(samples_.size() / 2);
    }
    // Blocks until `count` frames have been recorded (the sink runs on the device's clock, so this
    // is how the test lets sound time pass); false when the recording ended first.
    bool waitForFrames(std::int64_t count) {
        std::unique_lock lock(mutex_);
        grew_.wait(lock, [&] { return static_cast<std::int64_t>(samples_.size() / 2) >= count || ended_; });
        return static_cast<std::int64_t>(samples_.size() / 2) >= count;
    }

private:
    pid_t pid_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable grew_;
    bool ended_ = false;
    std::vector<float> samples_;
};

// The mix the test plays: deterministic noise, never quieter than 0.01, so the first sample that
// reaches the sink marks where the mix begins.
float mixSample(std::int64_t index) {
    std::uint32_t x = static_cast<std::uint32_t>(index) * 2654435761u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    const float noise = static_cast<float>(x % 20001) / 10000.0f - 1.0f;  // −1 … 1
    return std::copysign(0.01f + 0.24f * std::abs(noise), noise == 0 ? 1.0f : noise);
}

TEST(SystemSoundPlayback, TheMixReachesTheDeviceUnchangedAndThePlayedCountKeepsItsPace) {
    PrivateSoundServer& server = soundServer();
    ASSERT_TRUE(server.running()) << "the private sound server did not start";
    SinkRecorder recorder(server.socket());
    ASSERT_TRUE(recorder.running());
    ASSERT_TRUE(recorder.waitForFrames(1)) << "the recorder is listening before anything plays";

    QtApplication application;
    std::shared_ptr<SoundOutput> output = makeSystemSoundOutput();
    ASSERT_TRUE(output->isRealTime()) << "the server's sink is the default device";

    std::atomic<std::int64_t> next{0};
    output->start([&next](float* interleaved, std::int64_t frames) {
        const std::int64_t first = next.fetch_add(frames);
        for (std::int64_t i = 0; i < 2 * frames; ++i) interleaved[i] = mixSample(2 * first + i);
    });
    // Picture follows the played count: while it plays, the count must keep pace with the sound
    // reaching the device, never drifting from it by a picture frame.
    // (The recording's lead, silence before the mix and the recorder's own delay, is constant.)
    // The sound's own time paces the readings: one each quarter of a second the sink records.
    std::vector<std::int64_t> gaps;
    constexpr std::int64_t kQuarter = SoundOutput::kSampleRate / 4;
    for (std::int64_t reading = 1, from = recorder.frames(); reading <= 40; ++reading) {
        ASSERT_TRUE(recorder.waitForFrames(from + reading * kQuarter)) << "the recording stopped";
        const std::int64_t played = output->playedFrames();
        if (played > 0) gaps.push_back(recorder.frames() - played);
    }
    output->stop();
    const std::int64_t played = output->playedFrames();
    // What the sink took is recorded once half a second more of it has come in.
    ASSERT_TRUE(recorder.waitForFrames(recorder.frames() + SoundOutput::kSampleRate / 2));

    // The recording begins where the mix reached the device: within one picture frame of the mix's
    // start, and from there sample for sample the mix.
    constexpr std::int64_t kOneFrameAt30 = SoundOutput::kSampleRate / 30;
    const std::vector<float> recorded = recorder.samples();
    std::size_t start = 0;
    while (start < recorded.size() && std::abs(recorded[start]) < 0.005f) ++start;
    ASSERT_EQ(start % 2, 0u) << "the mix starts on the left channel";
    ASSERT_GE(recorded.size() - start, 2u * SoundOutput::kSampleRate) << "a second of the mix reached the sink";
    std::optional<std::int64_t> lost;
    for (std::int64_t frame = 0; frame <= kOneFrameAt30 && !lost; ++frame) {
        bool same = true;
        for (int i = 0; i < 8 && same; ++i) same = std::abs(recorded[start + i] - mixSample(2 * frame + i)) < 1e-4f;
        if (same) lost = frame;
    }
    ASSERT_TRUE(lost) << "the device's sound begins within a frame of the mix's";
    float largest = 0;
    for (std::size_t i = 0; i < 2u * SoundOutput::kSampleRate; ++i)
        largest = std::max(largest, std::abs(recorded[start + i] - mixSample(2 * *lost + static_cast<std::int64_t>(i))));
    EXPECT_LT(largest, 1e-4f) << "the samples at the device are the samples mixed";

    ASSERT_GE(gaps.size(), 20u) << "the device played for most of the ten seconds";
    // The recorder only ever falls behind the device (on a loaded machine it reads the sink in
    // bursts), so the largest gap of a stretch is the reading nearest the truth: compare the first
    // and the last stretch by theirs, and a late reading of a busy machine is no drift.
    const std::size_t third = gaps.size() / 3;
    const std::int64_t early = *std::max_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(third));
    const std::int64_t late = *std::max_element(gaps.end() - static_cast<std::ptrdiff_t>(third), gaps.end());
    EXPECT_LE(std::abs(late - early), kOneFrameAt30) << "picture and sound drifted apart";
    EXPECT_GT(played, 9 * SoundOutput::kSampleRate / 2);
}

// The memory the system holds for this process, in bytes: resident or swapped out (a page swapped
// out on a busy machine is still held; a page handed back is neither).
std::int64_t heldMemoryBytes() {
    std::ifstream status("/proc/self/status");
    std::int64_t kilobytes = 0;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:") || line.starts_with("VmSwap:")) kilobytes += std::stoll(line.substr(line.find(':') + 1));
    return kilobytes * 1024;
}

// A return of the heaps' free memory holds each heap while it runs, and the device's thread
// allocates from them as it feeds the device: on a busy machine the device would run dry. None
// runs while the device plays; one asked for meanwhile (as a player asks when a play ends) runs
// once it stops.
TEST(SystemSoundPlayback, NoFreedHeapMemoryIsHandedBackWhileTheDevicePlays) {
    PrivateSoundServer& server = soundServer();
    ASSERT_TRUE(server.running()) << "the private sound server did not start";
    QtApplication application;
    std::shared_ptr<SoundOutput> output = makeSystemSoundOutput();
    ASSERT_TRUE(output->isRealTime()) << "the server's sink is the default device";
    output->start([](float* interleaved, std::int64_t frames) { std::fill(interleaved, interleaved + 2 * frames, 0.0f); });

    // 64 MB freed between blocks still in use, so that only a return hands it back.
    constexpr std::size_t kBlock = 64 << 10, kBlocks = 2048;
    std::vector<char*> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        std::memset(blocks.back(), 1, kBlock);
    }
    for (std::size_t i = 0; i < kBlocks; i += 2) std::free(std::exchange(blocks[i], nullptr));
    const std::int64_t freedButKept = heldMemoryBytes();
    returnFreedHeapMemorySoon();
    waitUntilFreedHeapMemoryReturned();
    EXPECT_GT(heldMemoryBytes(), freedButKept - (16 << 20)) << "memory was handed back while the device played";
    output->stop();
    waitUntilFreedHeapMemoryReturned();
    EXPECT_LT(heldMemoryBytes(), freedButKept - (48 << 20)) << "the return asked for while it played runs once it stops";
    for (char* block : blocks) std::free(block);
}

}  // namespace
}  // namespace kavri::av
