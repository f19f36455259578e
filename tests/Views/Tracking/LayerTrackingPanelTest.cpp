/*
 * Tests layer tracking from the inspector button that reports a clip's stored tracking to the
 * panel that places a seed, runs the tracker and applies its result. The harness writes a real
 * movie file, because frames, tracking and the check for a changed source all depend on it.
 * Results of background work arrive through a manually run main queue, so the tests drain that
 * queue until the expected state appears. Source and target are two clips of the same movie, and
 * the tracking is stored on the target.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <fstream>

#include "Views/Inspector/InspectorHarness.hpp"
#include "Views/Tracking/LayerTrackingPanel.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/SyntheticTrackingScene.hpp"

namespace kavri::test {
namespace {

// A moving-patch movie (1 s) under a second clip of it on track 1, which is selected as the target.
struct TrackingHarness : PanelHarness {
    kavri::testing::TempFolder media;
    MediaAsset movie;
    Uuid sourceID, targetID;
    kavri::testing::TrackingScene scene = kavri::testing::movingPatchScene(160, 90, 32, 30);

    TrackingHarness() {
        movie.name = "patch.mp4";
        movie.path = media.file("patch.mp4");
        movie.kind = MediaKind::video;
        // These sizes match the scene's, which lets the tests turn its pixel positions into
        // normalized points by dividing by 160 and 90.
        movie.width = 160;
        movie.height = 90;
        movie.duration = 1;
        scene.write(movie.path, 30);
        StudioProject p;
        p.workspace = Workspace::video;
        p.canvasWidth = 1920;
        p.canvasHeight = 1080;
        p.assets = {movie};
        TimelineClip source = kavri::testing::timelineClip(movie.id, 0, 0, 1);
        source.name = "원본 영상";
        TimelineClip target = kavri::testing::timelineClip(movie.id, 1, 0, 1);
        target.name = "로고";
        sourceID = source.id;
        targetID = target.id;
        // The order matters: the tests reach the source as clip 0 and the target as clip 1.
        p.clips = {source, target};
        open(p, "효과", [](std::shared_ptr<StudioStore> s) { return new LayerTrackingButton(s); });
        // The panel factory has already run, so the button learns of its target through a change
        // of selection.
        store->selectedClip = targetID;
        QApplication::processEvents();
    }
    // The cast holds because the factory passed to open() creates exactly this type.
    LayerTrackingButton& button() const { return *static_cast<LayerTrackingButton*>(panel.get()); }
    QPushButton* openButton() const {
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("추적…")) return b;
        return nullptr;
    }
    // Runs main-queue work until `done` holds (background work posts its completion there).
    void drainUntil(const std::function<bool()>& done) {
        queue->runUntilIdle();
        while (!done()) {
            // A failed assertion here leaves this helper but not the calling test, which is why
            // callers check the awaited condition again afterwards.
            ASSERT_TRUE(queue->waitForWork()) << "the tracking never handed back";
            queue->runUntilIdle();
        }
    }
};

TEST(LayerTrackingButton, OpensOnlyForATargetWithASourceAndShowsTheStoredTracking) {
    TrackingHarness h;
    ASSERT_TRUE(h.openButton());
    EXPECT_TRUE(h.openButton()->isEnabled());
    EXPECT_TRUE(h.button().statusText().isEmpty());
    h.store->selectedClip = std::nullopt;
    EXPECT_FALSE(h.openButton()->isEnabled());

    h.store->selectedClip = h.targetID;
    LayerTracking tracking;
    tracking.source.clipID = h.sourceID;
    // Both samples are well formed, but no state of the source is recorded with them, so the
    // button asks for a new tracking instead of showing a count.
    tracking.samples = {{0, {{0.5, 0.5}}, 1, std::nullopt}, {0.5, {{0.6, 0.5}}, 1, std::nullopt}};
    tracking.source.assetID = h.movie.id;
    h.store->applyProjectEdit([&](StudioProject& p) { p.clips.mutableAt(1).layerTracking = tracking; });
    h.drainUntil([&] { return h.button().statusText() == QStringLiteral("다시 추적"); });
    EXPECT_EQ(h.button().statusText(), QStringLiteral("다시 추적")) << "the source was never recorded from this clip";

    // A request's own tracking records the source as it is, and its file.
    h.store->removeLayerTracking();
    const LayerTrackingRequest r = LayerTrackingRequest::make(*h.store, h.sourceID, 0);
    LayerTrackingObservations o;
    o.sourceWidth = 160;
    o.sourceHeight = 90;
    o.anchor = {0.5, 0.5};
    // The spans join up: the first sample runs from 0 to 0.5 and the second from 0.5 to 1.0. Two
    // samples give the count of 2.
    o.samples = {{0, {{0.5, 0.5}}, 1, 0.5}, {0.5, {{0.6, 0.5}}, 1, 1.0}};
    r.apply(o, LayerTrackingMode::position, *h.store);
    h.drainUntil([&] { return h.button().statusText() == QStringLiteral("2프레임"); });
    EXPECT_EQ(h.button().statusText(), QStringLiteral("2프레임"));
    QCheckBox* toggle = h.panel->findChild<QCheckBox*>();
    ASSERT_TRUE(toggle && toggle->isVisible() && toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(h.store->project->clips[1].layerTracking->isEnabled);
    EXPECT_EQ(h.button().statusText(), QStringLiteral("2프레임")) << "switching off keeps the count";

    // Samples the tracker placed across a loss rather than measured are counted apart.
    LayerTrackingObservations bridged = o;
    // The extra sample goes between the two measured ones and covers 0.25 to 0.5, so the first has
    // to end at 0.25 to avoid an overlap. That makes three samples, one of them bridged.
    bridged.samples.insert(bridged.samples.begin() + 1, LayerTrackingSample{0.25, {{0.55, 0.5}}, 0.2, 0.5, true});
    bridged.samples.front().endTime = 0.25;
    LayerTrackingRequest::make(*h.store, h.sourceID, 0).apply(bridged, LayerTrackingMode::position, *h.store);
    h.drainUntil([&] { return h.button().statusText() == QStringLiteral("3프레임 · 보간 1프레임"); });
    EXPECT_EQ(h.button().statusText(), QStringLiteral("3프레임 · 보간 1프레임"));
    EXPECT_EQ(h.store->project->clips[1].layerTracking->samples[1].bridged, std::optional<bool>(true)) << "kept in the document";

    // The temporary stream closes at the end of this statement, so the longer file is on disk
    // before the selection changes.
    std::ofstream(h.movie.path, std::ios::app) << "rewritten";
    // Selecting another clip and coming back makes the button look at the source again; the
    // rewrite by itself changes nothing in the store.
    h.store->selectedClip = h.sourceID;
    h.store->selectedClip = h.targetID;
    h.drainUntil([&] { return h.button().statusText() == QStringLiteral("다시 추적"); });
    EXPECT_EQ(h.button().statusText(), QStringLiteral("다시 추적")) << "the file on disk changed";
}

TEST(LayerTrackingPanel, PlacesTheSeedTracksThePatchAndAppliesTheResult) {
    TrackingHarness h;
    LayerTrackingPanel panel(h.store);
    ASSERT_TRUE(panel.request());
    // The frame is delivered through the queue, so it cannot be expected right after construction.
    h.drainUntil([&] { return panel.hasFrame(); });
    ASSERT_TRUE(panel.hasFrame());

    panel.setMode(LayerTrackingMode::screen);
    EXPECT_EQ(panel.seed().points[2], (NormalizedPoint{0.8, 0.8}));
    // The pointer position is divided by the view size: 79 of 100 gives 0.79 and 10.5 of 50 gives
    // 0.21. The last argument marks a press, which picks a corner; with false the corner already
    // picked is dragged.
    panel.handlePointer(0.79 * 100, 0.21 * 50, 100, 50, true);
    EXPECT_EQ(panel.selectedCorner(), 1) << "the press grabs the nearest corner";
    EXPECT_NEAR(panel.seed().points[1].x, 0.79, 1e-9) << "and moves it there";
    // This would drag corner 1 from the right side to x = 0.1 and fold the quadrilateral, so the
    // point keeps its last valid place.
    panel.handlePointer(0.1 * 100, 0.2 * 50, 100, 50, false);
    EXPECT_NEAR(panel.seed().points[1].x, 0.79, 1e-9) << "a fold is refused";
    panel.setMode(LayerTrackingMode::position);
    // Changing the mode replaces the seed, so the moved corners are gone and one point in the
    // middle remains.
    EXPECT_EQ(panel.seed().points, (std::vector<NormalizedPoint>{{0.5, 0.5}}));
    // 1.7 lies beyond the right edge and becomes 1, the end of the normalized range.
    panel.moveSelectedPoint(1.7, 0.5);
    EXPECT_EQ(panel.seed().points[0].x, 1) << "typed values are clamped";

    // The seed is put on the patch in the first frame, where there is something to follow. A pixel
    // position of (80, 45), for example, would become (0.5, 0.5).
    const kavri::testing::ScenePoint centre = h.scene.pointAt(0, 16, 16);
    panel.moveSelectedPoint(centre.x / 160, centre.y / 90);
    panel.startTracking(false);
    // Holds right after the start because completion is posted to the queue, which runs in the
    // drain below.
    EXPECT_TRUE(panel.isRunning());
    h.drainUntil([&] { return !panel.isRunning(); });
    ASSERT_TRUE(panel.result()) << panel.resultText().toStdString();
    EXPECT_TRUE(panel.resultText().startsWith(QString::number(panel.result()->samples.size()) + QStringLiteral("프레임")));
    panel.applyTracking();
    ASSERT_TRUE(h.store->project->clips[1].layerTracking);
    // The panel still holds its result after applying it, so both sample counts can be compared.
    EXPECT_EQ(h.store->project->clips[1].layerTracking->samples.size(), panel.result()->samples.size());
}

TEST(LayerTrackingPanel, DropsItsRequestWhenTheSourceOrTargetChanges) {
    TrackingHarness h;
    LayerTrackingPanel panel(h.store);
    ASSERT_TRUE(panel.request());
    // Moving the source clip is enough to make the request stale, even though the movie and the
    // target are untouched.
    h.store->applyProjectEdit([](StudioProject& p) { p.clips.mutableAt(0).x = 10; });
    EXPECT_FALSE(panel.request());
    EXPECT_EQ(panel.resultText(), QStringLiteral("편집 대상이 변경되었습니다. 프레임을 다시 여세요."));
    // The request does not come back by itself; reopening the frame builds one from the current
    // project and clears the message.
    panel.openFrame();
    EXPECT_TRUE(panel.request());
    EXPECT_TRUE(panel.resultText().isEmpty());
}

}  // namespace
}  // namespace kavri::test
