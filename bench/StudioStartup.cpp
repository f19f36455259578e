// Starting the application, as a whole process on the X display the benchmark runs on (Xvfb):
// the time from starting the program to its first window being mapped, and to the first picture
// drawn into it (the window's pixels no longer one colour). The baseline is a minimal Qt Widgets
// program showing one label, started and watched the same way, in turn with the application.
// The program measured is bin/kavri-studio beside this build, or KAVRI_STARTUP_PROGRAM.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct StartTimes {
    double windowMs = 0;  // start → first top-level window mapped
    double drawnMs = 0;   // start → first picture drawn in it
};

std::filesystem::path selfFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

// Its own settings and caches, so that no user's state changes what starts.
const std::filesystem::path& homeFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("kavri-startup-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

pid_t start(const std::string& program) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0) continue;
        environment.push_back(entry);
    }
    const std::string home = homeFolder().string();
    environment.insert(environment.end(), {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                           "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache"});
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str()), nullptr};
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

// One connection for the whole run: the X server resets when its last client leaves, and
// refuses new ones while it does.
struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
};

Connection& display() {
    static Connection connection;
    if (xcb_connection_has_error(connection.c)) throw std::runtime_error("no X display (run under xvfb-run)");
    return connection;
}

bool isOneColour(xcb_connection_t* c, xcb_window_t window) {
    auto geometry = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    if (!geometry) return true;
    auto image = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>(
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
                            nullptr),
        &std::free);
    if (!image) return true;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    return std::all_of(pixels, pixels + count, [&](std::uint32_t p) { return (p & 0xffffff) == (pixels[0] & 0xffffff); });
}

StartTimes measure(const std::string& program) {
    Connection& x = display();
    // What the previous program's windows reported is of no interest.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(x.c)) std::free(stale);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.c);
    const Clock::time_point begin = Clock::now();
    const pid_t pid = start(program);
    auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - begin).count(); };
    StartTimes times;
    xcb_window_t window = 0;
    while (!window) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(x.c), &std::free);
        if (!event) throw std::runtime_error("the X connection closed");
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            window = reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window;
            times.windowMs = since();
        }
    }
    while (isOneColour(x.c, window)) {
        if (since() > 60'000) throw std::runtime_error(program + " drew nothing in a minute");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    times.drawnMs = since();
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return times;
}

std::string applicationProgram() {
    if (const char* given = std::getenv("KAVRI_STARTUP_PROGRAM")) return given;
    return (selfFolder().parent_path() / "bin" / "kavri-studio").string();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// Application and baseline in turn, so that both see the same machine; counters give the medians.
void StudioStartupBesideMinimalQtWindow(benchmark::State& state) {
    const std::string application = applicationProgram();
    const std::string baseline = (selfFolder() / "programs" / "minimal_qt_window").string();
    measure(application);  // the first start fills the file caches and the settings folder
    measure(baseline);
    std::vector<double> appWindow, appDrawn, qtWindow, qtDrawn;
    for (auto _ : state) {
        StartTimes q = measure(baseline);
        StartTimes a = measure(application);
        qtWindow.push_back(q.windowMs);
        qtDrawn.push_back(q.drawnMs);
        appWindow.push_back(a.windowMs);
        appDrawn.push_back(a.drawnMs);
        state.SetIterationTime(a.drawnMs / 1000);
    }
    state.counters["app_window_ms"] = median(appWindow);
    state.counters["app_drawn_ms"] = median(appDrawn);
    state.counters["qt_window_ms"] = median(qtWindow);
    state.counters["qt_drawn_ms"] = median(qtDrawn);
    std::printf("start-up to the first window: %.0f ms, %.2fx the minimal Qt window's %.0f ms (medians)\n", median(appWindow),
                median(appWindow) / median(qtWindow), median(qtWindow));
    std::printf("start-up to the first drawn picture: %.0f ms, %.2fx the minimal Qt window's %.0f ms (medians)\n", median(appDrawn),
                median(appDrawn) / median(qtDrawn), median(qtDrawn));
}
BENCHMARK(StudioStartupBesideMinimalQtWindow)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(homeFolder(), ignored);
    return 0;
}
