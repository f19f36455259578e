#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <set>

#include "Model/ProjectDocument.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/AV/PlayerItem.hpp"
#include "Store/AVTransportPlayer.hpp"
#include "Store/RecoveryFile.hpp"
#include "Store/TimelinePreviewScheduler.hpp"
#include "TimelinePanelHarness.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"
#include "support/MediaFixtures.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

struct OpenPanelAnswer : StoreInterfaceServices {
    std::vector<fs::path> openChoice;
    std::vector<fs::path> runOpenPanel(const OpenPanelOptions&) override { return openChoice; }
};

// A window of the application at a user's size: the timeline panel over a store with the real
// preview scheduler and player, the managed project folder under the scratch home's Desktop,
// and the window's alert (a window-modal message box for every `error`, closed by the user).
struct OfflineWindow {
    std::shared_ptr<av::Player> player;  // made under the harness's main queue
    std::shared_ptr<TimelinePreviewScheduler> scheduler;
    std::shared_ptr<OpenPanelAnswer> panels = std::make_shared<OpenPanelAnswer>();
    PanelHarness h{[this](PanelHarness& harness, StudioStore::Options& options) {
                       player = std::make_shared<av::Player>();
                       scheduler = std::make_shared<TimelinePreviewScheduler>(player, nullptr);
                       options.services.videoPreviewScheduler = scheduler;
                       options.services.transportPlayer = std::make_shared<AVTransportPlayer>(player);
                       options.services.interface = panels;
                       options.projectRoot = harness.app.folders().desktop;
                   },
                   1280, 360};
    std::vector<std::string> alerts;
    QMessageBox* alert = nullptr;
    std::vector<Connection> watching;

    OfflineWindow() {
        watching.push_back(h.store->error.subscribe([this](const std::optional<std::string>& error) {
            if (!error || alert) return;
            alerts.push_back(*error);
            alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("오류"), QString::fromStdString(*error),
                                    QMessageBox::Ok, h.panel.get());
            alert->setWindowModality(Qt::WindowModal);
            alert->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(alert, &QDialog::finished, [this] {
                alert = nullptr;
                h.store->error = std::nullopt;
            });
            alert->open();
        }));
    }
    ~OfflineWindow() {
        watching.clear();
        if (alert) alert->done(QMessageBox::Ok);
        h.panel.reset();
        h.store.reset();
        scheduler.reset();
        player.reset();
    }
    void closeAlert() {
        if (alert) alert->done(QMessageBox::Ok);
        QApplication::processEvents();
    }

    // The pointer as the window system delivers it: through the panel's window, so that a modal
    // alert over it takes what it would take.
    QPoint inWindow(QPointF timelinePoint) const {
        return h.lanes().viewport()->mapTo(h.panel.get(), h.at(timelinePoint.x(), timelinePoint.y()).toPoint());
    }
    void drag(QPointF from, QPointF to) {
        QWindow* window = h.panel->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(from));
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(window, inWindow(from + (to - from) * (i / 4.0)));
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(to));
        settle();
    }
    void click(QPointF at) { drag(at, at); }

    // Lets the preview of the newest change and the autosave after it finish.
    void settle() {
        h.queue->advance(StudioStore::kAutosaveDelay);
        h.queue->runUntilIdle();
        while (*h.store->isRendering || (h.store->isAutosaveScheduled() && h.queue->pendingCount() == 0)) {
            if (!h.queue->waitForWork()) break;
            h.queue->runUntilIdle();
            h.queue->advance(StudioStore::kAutosaveDelay);
            h.queue->runUntilIdle();
        }
        QApplication::processEvents();
    }

    // The clips the shown player item draws (its render instructions' layers).
    std::set<Uuid> drawnClips() const {
        std::set<Uuid> ids;
        const auto item = player->currentItem();
        if (!item) return ids;
        const std::optional<av::VideoComposition> video = item->videoComposition();
        if (!video) return ids;
        for (const auto& instruction : video->instructions)
            if (const auto* timeline = dynamic_cast<const videoengine::VideoRenderInstruction*>(instruction.get()))
                for (const videoengine::VideoRenderLayer& layer : timeline->layers()) ids.insert(layer.clip.id);
        return ids;
    }
};

std::vector<TimelineClip> sortedClips(const CowList<TimelineClip>& clips) {
    std::vector<TimelineClip> sorted(clips.begin(), clips.end());
    std::ranges::sort(sorted, {}, [](const TimelineClip& c) { return std::make_pair(c.start, c.track); });
    return sorted;
}

// The newest recovery copy of the window's session.
StudioProject recoveryCopy(const fs::path& folder, const StudioStore& store) {
    const fs::path copy = folder / ("Recovery-" + store.project->id.toString() + "-" + store.session.toString() + ".kavri");
    return ProjectDocument::read(copy.string());
}

// The user's road: a project of two movies saved into its managed folder, `tomove.mp4` moved
// away after saving, the project opened again. A trim, clicks, a move and a split of the other
// clip each land once and stay (in the window, the saved document and the recovery copy), the
// alert comes only at the opening, the monitor's player draws the online clip all the while,
// undo and redo walk the edits step by step, and after a relink the moved file's clip edits too.
TEST(TimelinePanelOfflineMedia, EditsBesideAMovedFileLandOnceStayAndPlay) {
    OfflineWindow w;
    PanelHarness& h = w.h;
    const fs::path media = h.app.folders().home / "Media";
    fs::create_directories(media);
    av::MovieWriterSettings settings;
    settings.width = 64;
    settings.height = 32;
    settings.frameDuration = av::MediaTime(1, 30);
    testing::writeIndexMovie((media / "keep.mp4").string(), settings, 90);
    testing::writeIndexMovie((media / "tomove.mp4").string(), settings, 60);
    TimelineFixture f(30);
    f.project.name = "여행";
    f.project.canvasWidth = 64;
    f.project.canvasHeight = 32;
    const Uuid keepAsset = f.asset(MediaKind::video, 3);
    const Uuid movedAsset = f.asset(MediaKind::video, 2);
    for (auto [i, name] : {std::pair{0, "keep.mp4"}, std::pair{1, "tomove.mp4"}}) {
        MediaAsset& a = f.project.assets.mutableAt(static_cast<std::size_t>(i));
        a.name = name;
        a.path = (media / name).string();
        a.width = 64;
        a.height = 32;
    }
    const Uuid keep = f.clip(keepAsset, TimelineMediaRole::video, 0, 0, 2);
    const Uuid moved = f.clip(movedAsset, TimelineMediaRole::video, 0, 3, 2);
    ProjectDocument::write(f.project, (media / "여행.kavri").string());

    // The first run saves the project into its managed folder and quits.
    fs::path document;
    fs::path managedCopy;
    {
        StudioStore::Options options;
        options.defaults = &h.defaults;
        options.recoveryDirectory = h.app.folders().applicationSupport;
        options.restoresLastSession = false;
        options.projectRoot = h.app.folders().desktop;
        StudioStore first(std::move(options));
        ASSERT_TRUE(first.openProject(media / "여행.kavri", false));
        h.queue->runUntilIdle();
        while (first.isAutosaveScheduled() && h.queue->pendingCount() == 0 && h.queue->waitForWork()) h.queue->runUntilIdle();
        document = **first.saveURL;
        managedCopy = first.project->assets[1].path;
    }
    ASSERT_EQ(document, h.app.folders().desktop / "여행_Kavri" / "여행.kavri");
    ASSERT_EQ(managedCopy, document.parent_path() / "영상" / "tomove.mp4");
    const fs::path elsewhere = h.app.folders().home / "옮김";
    fs::create_directories(elsewhere);
    fs::rename(managedCopy, elsewhere / "tomove.mp4");
    fs::rename(media / "tomove.mp4", elsewhere / "tomove 원본.mp4");

    // Started again: the alert says it once.
    ASSERT_TRUE(h.store->openProject(document, false));
    w.settle();
    ASSERT_EQ(w.alerts, std::vector<std::string>{"원본 파일이 이동되었거나 없습니다: tomove.mp4"});
    w.closeAlert();
    EXPECT_EQ(w.drawnClips(), std::set<Uuid>{keep}) << "the monitor plays the online clip, without the offline one";

    struct Step {
        const char* why;
        std::function<void()> act;
        double keepStart, keepDuration;
        std::size_t clips;
    };
    const Step steps[] = {
        // At 50 points a second: the right edge of keep (2 s) 25 points left, to 1.5 s.
        {"a trim of the online clip's end", [&] { w.drag({99, kV1}, {74, kV1}); }, 0, 1.5, 2},
        {"a click on its body", [&] { w.click({40, kV1}); }, 0, 1.5, 2},
        {"a click on an empty spot", [&] { w.click({600, kV1}); }, 0, 1.5, 2},
        {"a move by its body", [&] { w.drag({40, kV1}, {65, kV1}); }, 0.5, 1.5, 2},
        {"a split of it at the playhead",
         [&] {
             h.store->selectedClip = keep;
             h.store->playheadTime = 1.0;
             h.store->splitSelectedClipAtPlayhead(std::nullopt, *h.store->playheadTime);
             w.settle();
         },
         0.5, 0.5, 3},
    };
    std::vector<CowList<TimelineClip>> states{h.store->project->clips};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        step.act();
        const auto clips = sortedClips(h.store->project->clips);
        ASSERT_EQ(clips.size(), step.clips);
        EXPECT_NEAR(clips[0].start, step.keepStart, 1e-9);
        EXPECT_NEAR(clips[0].duration, step.keepDuration, 1e-9);
        EXPECT_EQ(w.alerts.size(), 1u) << "no alert after the opening: " << w.alerts.back();
        EXPECT_FALSE(h.store->editing);
        EXPECT_EQ(sortedClips(ProjectDocument::read(document.string()).clips), clips) << "the saved document holds it";
        EXPECT_EQ(sortedClips(recoveryCopy(h.app.folders().applicationSupport, *h.store).clips), clips)
            << "so does the recovery copy";
        EXPECT_TRUE(w.drawnClips().count(keep)) << "the monitor still draws the online clip";
        EXPECT_FALSE(w.drawnClips().count(moved));
        if (!(states.back() == h.store->project->clips)) states.push_back(h.store->project->clips);
    }
    ASSERT_EQ(states.size(), 4u) << "trim, move and split, each once";

    for (std::size_t i = states.size() - 1; i-- > 0;) {
        SCOPED_TRACE("undo to state " + std::to_string(i));
        h.store->applyUndoRedo(false);
        w.settle();
        EXPECT_EQ(h.store->project->clips, states[i]);
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        SCOPED_TRACE("redo to state " + std::to_string(i));
        h.store->applyUndoRedo(true);
        w.settle();
        EXPECT_EQ(h.store->project->clips, states[i]);
        EXPECT_EQ(sortedClips(ProjectDocument::read(document.string()).clips), sortedClips(states[i]));
    }
    EXPECT_EQ(w.alerts.size(), 1u);

    // Relinked to the moved copy: the clip plays again and its own edits stick.
    w.panels->openChoice = {elsewhere / "tomove.mp4"};
    h.store->selectedAsset = movedAsset;
    h.store->relinkMissingMedia();
    while (*h.store->isBusy && h.queue->waitForWork()) h.queue->runUntilIdle();
    w.settle();
    EXPECT_TRUE(w.drawnClips().count(moved));
    w.drag({249, kV1}, {224, kV1});  // its right edge, 5 s, to 4.5 s
    w.click({600, kV1});
    EXPECT_NEAR(findClip(h.store->project->clips, moved)->duration, 1.5, 1e-9);
    EXPECT_NEAR(findClip(ProjectDocument::read(document.string()).clips, moved)->duration, 1.5, 1e-9);
    EXPECT_EQ(w.alerts.size(), 1u);
}

}  // namespace
}  // namespace kavri::test
