// Painting the visible lanes of a 2,000-clip timeline (1920 × 400 points, offscreen) once per
// frame, against the 8.3 ms a frame has at 120 Hz, and against one fill of the same area in the
// same run. Half the clips are sound clips with waveforms. Single-threaded, as painting is.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "Audio/AudioWaveformService.hpp"
#include "GeneratedProject.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Store/StudioStore.hpp"
#include "Views/Timeline/TimelineLanesView.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

constexpr int kClipCount = 2000;
constexpr int kWidth = 1920;
constexpr int kHeight = 400;

// Overwrites the generated clips so that eight share each start, a video and a sound clip on each
// of four tracks. Clip 11 is odd, so it is sound, on track (11 / 2) % 4 = 1, and starts at (11 /
// 8) * 2 = 2 s. The last group starts at 249 * 2 = 498 s, inside the 600 s sound.
StudioProject laneProject() {
    StudioProject p = testing::generatedTimelineProject(kClipCount);
    p.frameRate = 30;
    MediaAsset sound;
    sound.name = "사운드";
    sound.path = "/media/sound.wav";
    sound.kind = MediaKind::audio;
    sound.duration = 600;
    p.assets.push_back(sound);
    for (int i = 0; i < kClipCount; ++i) {
        TimelineClip& clip = p.clips.mutableAt(i);
        bool audio = i % 2 == 1;
        clip.mediaRole = audio ? TimelineMediaRole::audio : TimelineMediaRole::video;
        clip.track = (i / 2) % 4;
        clip.start = (i / 8) * 2.0;
        if (audio) clip.assetID = sound.id;
        if (i % 5 == 0) clip.labelColor = TimelineClipLabel::teal;
    }
    return p;
}

// Members are destroyed in reverse order, so the view goes before the store, the waveform service
// and the defaults it reaches by pointer, and the queue goes last.
struct Scene {
    test::ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    // The decoder is replaced by made-up bins and the key is just the path, so neither function
    // reads the disk. 60,000 bins at 100 a second give the 600 s of the asset. Heights run from
    // 0.2 to 0.893; bin 1 has 7919 % 100 = 19, hence 0.333.
    AudioWaveformService waveforms{[](const std::filesystem::path&, const dispatch::CancellationToken&) {
                                       std::vector<float> bins(60000);
                                       for (std::size_t i = 0; i < bins.size(); ++i)
                                           bins[i] = 0.2f + 0.7f * static_cast<float>((i * 7919) % 100) / 100;
                                       return AudioWaveform::fromBins(std::move(bins), 100, 600);
                                   },
                                   [](const std::filesystem::path& file) { return file.string(); }};
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<TimelineLanesView> lanes;
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    Scene() {
        StudioStore::Options options;
        options.defaults = &defaults;
        options.recoveryDirectory = std::filesystem::temp_directory_path() / "kavri-bench-lanes";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        store->project = laneProject();
        store->showingHome = false;
        lanes = std::make_unique<TimelineLanesView>(store, std::make_shared<TimelineScrollController>(), nullptr,
                                                     &waveforms);
        lanes->resize(kWidth, kHeight);
        lanes->setAttribute(Qt::WA_DontShowOnScreen);
        lanes->show();
        // Delivers the pending show and resize events before the scroll range is read.
        QApplication::processEvents();
        // Halfway through the sequence, with the waveforms loaded.
        lanes->horizontalScrollBar()->setValue(lanes->horizontalScrollBar()->maximum() / 2);
        // Painting is what asks for the waveforms, so it has to come before the wait, which
        // repeats until the queue has run something.
        paint();
        // The one shared decode answers on the main queue.
        do queue->waitForWork();
        while (queue->runUntilIdle() == 0);
    }
    // Calls the lane painting directly, without a paint event. The image is not cleared, so each
    // frame goes over the last.
    void paint() {
        QPainter painter(&image);
        lanes->paintLanes(painter, QRectF(0, 0, lanes->viewport()->width(), lanes->viewport()->height()));
    }
};

// Made on first use and destroyed before the application object, as widgets must be.
std::unique_ptr<Scene> sharedScene;
// Built on demand because widgets need a live QApplication. Both benchmarks call this ahead of
// their loops, which keeps the setup out of the timings.
Scene& scene() {
    if (!sharedScene) sharedScene = std::make_unique<Scene>();
    return *sharedScene;
}

void PaintVisibleLanes(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.paint();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}
BENCHMARK(PaintVisibleLanes)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(false);

// The least a frame of the same area costs: one fill.
void FillSameArea(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        QPainter painter(&s.image);
        painter.fillRect(QRectF(0, 0, s.lanes->viewport()->width(), s.lanes->viewport()->height()), QColor(27, 27, 27));
        // Ends the painter inside the timed loop, as leaving paint() does, so both benchmarks pay
        // for it.
        painter.end();
        benchmark::DoNotOptimize(s.image.constBits());
    }
}
BENCHMARK(FillSameArea)->Unit(benchmark::kMillisecond)->Repetitions(9);

}  // namespace
}  // namespace kavri

int main(int argc, char** argv) {
    // Must precede the QApplication constructor, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, leaving the benchmark flags for runAndReport. QApplication
    // keeps a reference to this int, so it must outlive app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    kavri::installStudioLook(app);
    int result = kavri::bench::runAndReport(argc, argv, [](const std::map<std::string, double>& t) {
        auto paint = t.find("PaintVisibleLanes");
        // A filter on the command line can leave this benchmark out; then there is no summary.
        if (paint == t.end()) return;
        // The share reads the median as milliseconds, the unit set at registration: 2.075 ms would
        // print 25.0%.
        std::printf("visible lanes of %d clips at %d x %d: %.3f ms per frame (median), %.1f%% of the 8.3 ms "
                    "frame at 120 Hz",
                    kavri::kClipCount, kavri::kWidth, kavri::kHeight, paint->second, paint->second / 8.3 * 100);
        if (auto ratio = kavri::bench::ratioOf(t, "PaintVisibleLanes", "FillSameArea"))
            std::printf(", %.1fx one fill of the area (%.3f ms)", *ratio, t.at("FillSameArea"));
        std::printf("\n");
    });
    // A global would otherwise outlive app, which is local to main.
    kavri::sharedScene.reset();
    return result;
}
