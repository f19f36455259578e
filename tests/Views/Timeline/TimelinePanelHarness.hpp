#pragma once

// A timeline panel over a store whose transport records its seeks, on the offscreen platform and
// a virtual-time main queue, with a small project made in code and mouse events sent directly.

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Audio/AudioWaveformService.hpp"
#include "Platform/Dispatch/Gate.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TimelineFixtures.hpp"
#include "Views/Timeline/TimelineLanesView.hpp"
#include "Views/Timeline/TimelinePanel.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {

struct RecordingTransport : StoreTimelineServices {
    std::vector<double> seeks;
    int pauses = 0;
    void pause(StudioStore&) override { ++pauses; }
    void seek(StudioStore& store, double time) override {
        seeks.push_back(time);
        store.playheadTime = time;
    }
};

struct PanelHarness {
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::shared_ptr<StudioStore> store;
    // Waveforms come from sound made in code, never from files. A file's identity is its name and
    // the version a test gives it (a version is a recording made again under the same name), and
    // a test may hold a decode at its gate.
    std::map<std::string, int> versions;
    std::atomic<int> decodes{0};
    std::shared_ptr<dispatch::test::Gate> gate;
    AudioWaveformService waveforms{[this](const std::filesystem::path&, const dispatch::CancellationToken& token) {
                                       ++decodes;
                                       if (auto held = gate) held->pass();
                                       token.throwIfCancelled();
                                       return AudioWaveform::fromBins(std::vector<float>(200, 0.5f), 100, 2);
                                   },
                                   [this](const std::filesystem::path& file) {
                                       return file.string() + "#" + std::to_string(versions[file.string()]);
                                   }};
    std::unique_ptr<TimelinePanel> panel;

    explicit PanelHarness(const StudioProject& project, int width = 1000, int height = 400)
        : PanelHarness(std::function<void(PanelHarness&, StudioStore::Options&)>{}, width, height) {
        store->project = project;
    }
    // A panel over a store whose options `configure` completes (the transport, the settings and
    // the recovery folder are the harness's); its project is the blank one until the test opens one.
    PanelHarness(const std::function<void(PanelHarness&, StudioStore::Options&)>& configure, int width, int height) {
        StudioStore::Options options;
        options.services.timeline = transport;
        options.defaults = &defaults;
        options.recoveryDirectory = app.folders().applicationSupport;
        options.restoresLastSession = false;
        if (configure) configure(*this, options);
        store = std::make_shared<StudioStore>(std::move(options));
        store->showingHome = false;
        panel = std::make_unique<TimelinePanel>(store, nullptr, &waveforms);
        panel->resize(width, height);
        panel->show();
        QApplication::processEvents();
    }
    ~PanelHarness() { panel.reset(); }

    TimelineLanesView& lanes() const { return *panel->lanes(); }
    std::size_t undoSteps() const {
        auto it = store->workspaceHistory.undo.find(store->project->workspace);
        return it == store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }
    const TimelineClip& clip(const Uuid& id) const {
        const TimelineClip* c = findClip(store->project->clips, id);
        if (!c) throw std::out_of_range("no clip");
        return *c;
    }

    // Timeline points (x = 0 at time 0, y = 0 at the ruler's top) to the viewport's.
    QPointF at(double x, double y) const { return lanes().viewportPoint(QPointF(x, y)); }
    void send(QEvent::Type type, QPointF timelinePoint, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
              Qt::MouseButton button = Qt::LeftButton) {
        QWidget* viewport = lanes().viewport();
        QPointF local = at(timelinePoint.x(), timelinePoint.y());
        QMouseEvent event(type, local, viewport->mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(viewport, &event);
    }
    void press(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseButtonPress, p, Qt::LeftButton, m); }
    void move(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseMove, p, Qt::LeftButton, m); }
    void release(QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseButtonRelease, p, Qt::NoButton, m); }
    // A press, moves in `steps` even steps, and a release, all in timeline points.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier, int steps = 4) {
        press(from, m);
        for (int i = 1; i <= steps; ++i) move(from + (to - from) * (double(i) / steps), m);
        release(to, m);
    }
};

// Lanes of the video workspace at zoom 1 (50 points a second): V2 44–88, V1 92–136, A1 140–184.
inline constexpr double kV1 = 114;
inline constexpr double kA1 = 162;
inline constexpr double kRuler = 20;

}  // namespace kavri::test
