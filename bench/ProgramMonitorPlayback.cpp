// Playing a two-track 1080p30 timeline of 30 s in real time on the program monitor's player view
// (offscreen), sound to the null output on the system clock: the frames the view painted per
// second, the frames painted more than one frame period after they were due, the frames never
// painted, and how far the painted picture stood from the sound the mixer handed to the output.
// The baseline is the ffmpeg command line decoding and overlaying the same two files read at
// their native rate (-re), in the same run, with the same cores.
#include "BenchSupport.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/Dispatch/QtMainQueue.hpp"
#include "Platform/Interface/NativePlayerView.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "support/MediaFixtures.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

using namespace kavri;
using namespace kavri::av;

namespace {

constexpr double kSeconds = 30;
constexpr double kFrameRate = 30;
constexpr int kFrames = static_cast<int>(kSeconds * kFrameRate);

void writeMovie(const std::string& path, const std::string& pattern) {
    bench::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", pattern + "=size=1920x1080:rate=30", "-f", "lavfi",
                       "-i", "sine=frequency=440:sample_rate=48000", "-frames:v", std::to_string(kFrames), "-t",
                       std::to_string(static_cast<int>(kSeconds)), "-c:v", "libx264", "-preset", "veryfast", "-b:v", "12M",
                       "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", path});
}

StudioProject twoTrackProject(const std::string& a, const std::string& b) {
    StudioProject p;
    p.workspace = Workspace::video;
    for (const std::string& path : {a, b}) {
        MediaAsset asset;
        asset.name = path.substr(path.rfind('/') + 1);
        asset.path = path;
        asset.kind = MediaKind::video;
        asset.width = 1920;
        asset.height = 1080;
        asset.duration = kSeconds;
        asset.hasAudio = true;
        p.assets.push_back(asset);
        TimelineClip c;
        c.name = asset.name;
        c.assetID = asset.id;
        c.track = static_cast<int>(p.clips.size());
        c.duration = kSeconds;
        p.clips.push_back(c);
    }
    TimelineClip& top = p.clips.mutableAt(1);
    top.scale = 0.5;
    top.opacity = 0.8;
    return p;
}

// Watches the view's paints: each paint that shows a newer frame counts as that frame shown.
struct PaintWatch : QObject {
    NativePlayerView* view;
    QElapsedTimer* clock;
    std::vector<std::pair<double, double>> shown;  // (composition time, wall seconds since start)
    double lastTime = -1;
    PaintWatch(NativePlayerView* v, QElapsedTimer* c) : view(v), clock(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        std::optional<PresentedFrame> frame = view->frame();
        if (frame && frame->time.seconds() > lastTime) {
            lastTime = frame->time.seconds();
            shown.emplace_back(lastTime, clock->nsecsElapsed() / 1e9);
        }
        return false;
    }
};

struct Figures {
    double shownPerSecond = 0;
    int shown = 0;
    int late = 0;
    double meanDrift = 0;
    double maxDrift = 0;
    double seconds = 0;
};

Figures playOnMonitor(const std::string& a, const std::string& b) {
    videoengine::PreparedTimeline prepared = videoengine::prepare(twoTrackProject(a, b));
    auto item = std::make_shared<PlayerItem>(prepared.composition, prepared.videoComposition, prepared.audioMix);
    auto player = std::make_shared<Player>(PlayerOptions{std::make_shared<NullSoundOutput>(PlaybackClock::system()), nullptr});
    player->replaceCurrentItem(item);
    NativePlayerView view;
    view.resize(960, 540);
    view.show();
    view.setPlayer(player);

    QEventLoop loop;
    bool ready = false;
    player->seek(MediaTime::zero(), MediaTime::zero(), MediaTime::zero(), [&](bool) {
        ready = true;
        loop.quit();
    });
    if (!ready) loop.exec();

    // The sound the mixer hands over: composition time and wall time of each block.
    std::mutex soundMutex;
    std::vector<std::pair<double, double>> sound;  // (composition time, wall seconds)
    QElapsedTimer clock;
    player->setAudioTap([&](const float*, std::int64_t, MediaTime time) {
        std::lock_guard lock(soundMutex);
        sound.emplace_back(time.seconds(), clock.nsecsElapsed() / 1e9);
    });
    PaintWatch watch(&view, &clock);
    view.installEventFilter(&watch);
    bool ended = false;
    player->setPlayedToEndHandler([&] {
        ended = true;
        loop.quit();
    });
    QTimer guard;  // a stalled player ends the run instead of hanging it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(static_cast<int>((kSeconds + 60) * 1000));
    clock.start();
    player->play();
    if (!ended) loop.exec();
    Figures f;
    f.seconds = clock.nsecsElapsed() / 1e9;
    player->setAudioTap(nullptr);
    view.setPlayer(nullptr);

    f.shown = static_cast<int>(watch.shown.size());
    f.shownPerSecond = f.shown / f.seconds;
    const double period = 1 / kFrameRate;
    std::lock_guard lock(soundMutex);
    double driftSum = 0;
    int driftCount = 0;
    // The playback clock's start in wall time: when the output began taking the mix (else when the
    // first frame was painted); a frame is due when that clock reaches its time.
    double clockStart = 0;
    if (!sound.empty()) clockStart = sound.front().second - sound.front().first;
    else if (!watch.shown.empty()) clockStart = watch.shown.front().second - watch.shown.front().first;
    for (const auto& [time, wall] : watch.shown) {
        if (wall - (clockStart + time) > period) ++f.late;
        // The sound at the same moment: the newest block handed over, advanced by the wall time since.
        auto after = std::upper_bound(sound.begin(), sound.end(), wall,
                                      [](double w, const std::pair<double, double>& s) { return w < s.second; });
        if (after == sound.begin()) continue;
        const auto& block = *std::prev(after);
        const double drift = time - (block.first + (wall - block.second));
        driftSum += drift;
        f.maxDrift = std::max(f.maxDrift, std::abs(drift));
        ++driftCount;
    }
    f.meanDrift = driftCount ? driftSum / driftCount : 0;
    return f;
}

double ffmpegRealTime(const std::string& a, const std::string& b) {
    QElapsedTimer clock;
    clock.start();
    bench::runProgram({"ffmpeg", "-v", "error", "-re", "-i", a, "-re", "-i", b, "-filter_complex",
                       "[1:v]scale=960:540,format=rgba,colorchannelmixer=aa=0.8[top];[0:v][top]overlay=480:270,format=bgra",
                       "-f", "null", "-"});
    return kFrames / (clock.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto mainQueue = std::make_shared<dispatch::QtMainQueue>();
    auto previous = dispatch::MainQueue::install(mainQueue);
    testing::TempFolder folder;
    const std::string a = folder.file("a-1080p30.mp4");
    const std::string b = folder.file("b-1080p30.mp4");
    writeMovie(a, "testsrc2");
    writeMovie(b, "smptehdbars");

    const Figures f = playOnMonitor(a, b);
    const double baseline = ffmpegRealTime(a, b);
    std::printf("program monitor, %d-frame 1080p30 two-track timeline in real time (%.1f s):\n", kFrames, f.seconds);
    std::printf("  frames painted: %d of %d = %.1f frames/s; ffmpeg -re overlay baseline %.1f frames/s; ratio %.2f\n", f.shown,
                kFrames, f.shownPerSecond, baseline, f.shownPerSecond / baseline);
    std::printf("  late frames (painted > 1 frame after the playback clock reached them): %d; never painted: %d\n", f.late,
                kFrames - f.shown);
    std::printf("  picture against sound handed to the output: mean %+.1f ms, largest %.1f ms (one frame = %.1f ms)\n",
                f.meanDrift * 1000, f.maxDrift * 1000, 1000 / kFrameRate);
    dispatch::MainQueue::install(previous);
    return 0;
}
