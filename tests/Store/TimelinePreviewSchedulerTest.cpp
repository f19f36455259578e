/*
 * Submits timelines to the preview scheduler, directly or through a store, and checks which player
 * item, paused frame and message come out. Preparation runs apart from the main queue and its
 * outcome is taken over on that queue, so a test has to run the queue before it looks at the
 * player. An edit that keeps the layout is swapped into the item already shown, while a changed
 * layout brings a new item. Some tests let worker threads prepare; others hold the jobs back and
 * choose when they finish.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>

#include "Color/RepresentativeFilmLooks.hpp"
#include "Effects/EffectKernelRegistry.hpp"
#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnAIError.hpp"
#include "Platform/AV/PlayerItem.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Store/AVTransportPlayer.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Store/TimelinePreviewScheduler.hpp"
#include "VideoEngine/TimelineVideoCompositor.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/OnnxModelBuilder.hpp"
#include "support/TemporaryFolder.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri {
namespace {

// One generated 1 s movie clip on a 32 × 16 canvas.
struct MovieProject {
    // The movie file lives in this folder, so the fixture has to outlast whatever still reads the
    // asset.
    testing::TempFolder folder;
    StudioProject project;
    MovieProject() {
        project.workspace = Workspace::video;
        project.canvasWidth = 32;
        project.canvasHeight = 16;
        const MediaAsset movie = testing::writeMovieAsset(folder, "m.mp4", 32, 16, 30, /*withSound=*/false);
        project.assets = {movie};
        TimelineClip clip;
        clip.name = "m";
        clip.assetID = movie.id;
        clip.duration = 1;
        project.clips = {clip};
    }
};

// Runs the main queue until `done` holds; the preparation finishes on a worker thread meanwhile.
void settle(dispatch::ManualMainQueue& queue, const std::function<bool()>& done) {
    // A request may be waiting for the least interval between preparations; one second of virtual
    // time lets it start.
    queue.advance(1);
    while (!done()) {
        // If no work arrives, the assertion fails the test and ends the loop. It returns from this
        // helper only, so callers check what they waited for before they use it.
        ASSERT_TRUE(queue.waitForWork());
        queue.runUntilIdle();
    }
}

double firstLayerOpacity(const av::PlayerItem& item) {
    // Reads the instruction the item holds at this moment, which tells whether an edit has reached
    // it. Another instruction type or an empty list throws instead of giving a wrong value.
    const auto& instruction = dynamic_cast<const videoengine::VideoRenderInstruction&>(*item.videoComposition()->instructions.at(0));
    return instruction.layers().at(0).clip.opacity;
}

TEST(TimelinePreviewScheduler, MakesANewPlayerItemOnlyWhenTheLayoutChanges) {
    test::ScopedMainQueue queue;
    MovieProject movie;
    auto player = std::make_shared<av::Player>();
    std::vector<std::string> failures;
    // The callback writes to failures, which is declared first and so destroyed after the
    // scheduler.
    TimelinePreviewScheduler scheduler(player, [&](std::exception_ptr e) { failures.push_back(userFacingMessage(e, "test")); });

    // With nothing shown yet, any project needs a new layout.
    EXPECT_TRUE(scheduler.needsNewLayout(movie.project));
    scheduler.submit(VideoPreviewRequest{movie.project, {}, 1});
    settle(*queue, [&] { return player->currentItem() != nullptr; });
    const auto first = player->currentItem();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->videoComposition());
    EXPECT_FALSE(scheduler.needsNewLayout(movie.project));

    StudioProject faded = movie.project;  // same layout: swapped into the shown item
    faded.clips.mutableAt(0).opacity = 0.5;
    EXPECT_FALSE(scheduler.needsNewLayout(faded));
    scheduler.submit(VideoPreviewRequest{faded, {}, 2});
    // The opacity is read from the first item, so this wait ends only when the edit has arrived in
    // that same object.
    settle(*queue, [&] { return firstLayerOpacity(*first) == 0.5; });
    EXPECT_EQ(player->currentItem(), first);

    StudioProject moved = movie.project;  // new layout: a new item
    // Starting at 0.5 instead of 0 changes where the clip lies in time, which cannot be swapped in
    // as a new opacity can.
    moved.clips.mutableAt(0).start = 0.5;
    EXPECT_TRUE(scheduler.needsNewLayout(moved));
    scheduler.submit(VideoPreviewRequest{moved, {}, 3});
    settle(*queue, [&] { return player->currentItem() != first; });
    EXPECT_NE(player->currentItem(), first);
    EXPECT_TRUE(failures.empty());

    scheduler.clearPlayer();
    EXPECT_EQ(player->currentItem(), nullptr);
    // Clearing forgets the layout too, so even the project shown last needs a new item.
    EXPECT_TRUE(scheduler.needsNewLayout(moved));
}

TEST(TimelinePreviewScheduler, GivesThePausedFrameAsItsCompositorRenderedIt) {
    test::ScopedMainQueue queue;
    MovieProject movie;
    auto player = std::make_shared<av::Player>();
    TimelinePreviewScheduler scheduler(player, nullptr);
    EXPECT_FALSE(scheduler.pausedFrame(0.5)) << "no item yet";
    scheduler.submit(VideoPreviewRequest{movie.project, {}, 1});
    settle(*queue, [&] { return player->currentItem() != nullptr; });
    bool sought = false;
    // The two zero tolerances ask for the exact time. The seek finishes later through the queue,
    // hence the flag and the wait before the frame is requested.
    player->seek(av::MediaTime::fromSeconds(0.5), av::MediaTime::zero(), av::MediaTime::zero(), [&](bool) { sought = true; });
    settle(*queue, [&] { return sought; });

    const auto paused = scheduler.pausedFrame(0.5);
    ASSERT_TRUE(paused);
    ASSERT_TRUE(paused->pixelBuffer);
    const auto compositor = std::dynamic_pointer_cast<videoengine::TimelineVideoCompositor>(
        player->currentItem()->customVideoCompositor());
    ASSERT_TRUE(compositor);
    EXPECT_EQ(paused->pixelBuffer->data(), compositor->snapshot()->frame.data()) << "the compositor's own frame";
    // 1/60 s is half a frame at 30 frames a second.
    EXPECT_NEAR(paused->time, 0.5, 1.0 / 60);
    EXPECT_EQ(paused->colorMode, VideoColorMode::rec709);
    EXPECT_FALSE(scheduler.pausedFrame(0.9)) << "more than half a frame away";

    const Uuid item = paused->itemID;
    StudioProject faded = movie.project;  // an edit while paused: same item, frame composed again
    faded.clips.mutableAt(0).opacity = 0.5;
    scheduler.submit(VideoPreviewRequest{faded, {}, 2});
    settle(*queue, [&] { return firstLayerOpacity(*player->currentItem()) == 0.5; });
    // Asks at the frame's own time, since a frame is given only for times close to it.
    const auto again = scheduler.pausedFrame(paused->time);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->pixelBuffer);
    EXPECT_EQ(again->itemID, item);
    // Row 8, pixel 16 at four bytes each: the middle of the 32 × 16 canvas. The sum of the first
    // three bytes there has to fall when the clip fades over black.
    const std::uint8_t* before = paused->pixelBuffer->row(0, 8) + 4 * 16;
    const std::uint8_t* after = again->pixelBuffer->row(0, 8) + 4 * 16;
    EXPECT_LT(after[0] + after[1] + after[2], before[0] + before[1] + before[2]) << "half as opaque over black";
}

// A store in the movie project's editor with these services.
std::unique_ptr<StudioStore> editorStore(const MovieProject& movie, MemoryUserDefaults& defaults, StudioStore::Services services) {
    StudioStore::Options options;
    options.services = std::move(services);
    // The store is given a pointer, so the fixtures declare defaults before the store and thereby
    // destroy it afterwards.
    options.defaults = &defaults;
    // Recovery files go to the movie's temporary folder and no session is restored, so state from
    // another run stays out of the test.
    options.recoveryDirectory = movie.folder.file("Recovery");
    options.restoresLastSession = false;
    auto store = std::make_unique<StudioStore>(std::move(options));
    store->project = movie.project;
    // On the home screen the store would not take a prepared timeline.
    store->showingHome = false;
    return store;
}

// A store that plays its timeline on a real player through the application's scheduler and transport.
struct StoreOnAPlayer {
    MovieProject movie;
    MemoryUserDefaults defaults;
    // Member order matters: preview is built from player, and the store, declared last, is
    // destroyed before the services and defaults it uses.
    std::shared_ptr<av::Player> player = std::make_shared<av::Player>();
    std::shared_ptr<TimelinePreviewScheduler> preview = std::make_shared<TimelinePreviewScheduler>(player, nullptr);
    std::unique_ptr<StudioStore> store;

    StoreOnAPlayer() {
        StudioStore::Services services;
        services.videoPreviewScheduler = preview;
        // Transport and preview share one player, so a seek through the store moves the very item
        // the preview shows.
        services.transportPlayer = std::make_shared<AVTransportPlayer>(player);
        store = editorStore(movie, defaults, std::move(services));
    }
};

// Compares row by row, width × 4 bytes each (128 for a width of 32), so padding at the end of a
// row cannot make equal pictures differ. It expects a format with four bytes a pixel in plane 0.
bool samePixels(const av::PixelBuffer& a, const av::PixelBuffer& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(0, y), b.row(0, y), static_cast<std::size_t>(a.width()) * 4) != 0) return false;
    return true;
}

// The paused frame of a scheduler's player at `time`, once the player has shown the project there.
std::optional<videoengine::PausedVideoFrame> pausedFrameOf(dispatch::ManualMainQueue& queue, TimelinePreviewScheduler& scheduler,
                                                           av::Player& player, const StudioProject& project, double time) {
    // Meant for a player that has no item yet: the first wait asks only whether there is an item,
    // not whether it belongs to this request.
    scheduler.submit(VideoPreviewRequest{project, {}, 1});
    settle(queue, [&] { return player.currentItem() != nullptr; });
    bool sought = false;
    player.seek(av::MediaTime::fromSeconds(time), av::MediaTime::zero(), av::MediaTime::zero(), [&](bool) { sought = true; });
    settle(queue, [&] { return sought; });
    return scheduler.pausedFrame(time);
}

// A clip graded through a colour node with a film look and portrait retouch, limited by a drawn
// mask: a paused frame composed again after an edit is the frame playback shows for the edit.
TEST(TimelinePreviewScheduler, ComposesThePausedFrameAgainAfterAnEditAsPlaybackShowsIt) {
    test::ScopedMainQueue queue;
    MovieProject movie;
    Adjustments graded;
    graded.look = std::string(RepresentativeFilmLooks::recipes().front().id);
    graded.skinSmoothing = 0.6;
    graded.exposure = 0.7;
    // The writes through this reference are finished before the project is copied into a request.
    TimelineClip& clip = movie.project.clips.mutableAt(0);
    clip.colorGraph = VideoColorGraph::startingFromClipCorrection(graded, false);
    LayerMask drawn;
    drawn.components = {MaskComponent::defaultVideoShape(MaskTool::radial)};
    // The mask goes on the correction nodes alone; other kinds of node in the graph stay as they
    // were made.
    for (VideoColorNode& node : clip.colorGraph->nodes)
        if (node.kind == VideoColorNodeKind::correction) node.mask = drawn;

    auto player = std::make_shared<av::Player>();
    TimelinePreviewScheduler scheduler(player, nullptr);
    const auto before = pausedFrameOf(*queue, scheduler, *player, movie.project, 0.5);
    ASSERT_TRUE(before && before->pixelBuffer);

    StudioProject edited = movie.project;  // the same layout: the paused frame is composed again
    edited.clips.mutableAt(0).opacity = 0.5;
    scheduler.submit(VideoPreviewRequest{edited, {}, 2});
    // Once the new opacity is in the item, the paused frame has to match it; a frame kept from the
    // old instruction would be stale.
    settle(*queue, [&] { return firstLayerOpacity(*player->currentItem()) == 0.5; });
    const auto again = scheduler.pausedFrame(before->time);
    ASSERT_TRUE(again) << "composed again, not kept from before the edit";
    ASSERT_TRUE(again->pixelBuffer);

    // The reference comes from a second player and scheduler that never saw the project before the
    // edit, so nothing recomposed can slip into it.
    auto otherPlayer = std::make_shared<av::Player>();
    TimelinePreviewScheduler played(otherPlayer, nullptr);
    const auto shown = pausedFrameOf(*queue, played, *otherPlayer, edited, before->time);
    ASSERT_TRUE(shown && shown->pixelBuffer);
    EXPECT_TRUE(samePixels(*again->pixelBuffer, *shown->pixelBuffer)) << "the same renderers grade both";
    // Without this check the comparison above would also hold if the edit had no effect on either
    // picture.
    EXPECT_FALSE(samePixels(*again->pixelBuffer, *before->pixelBuffer));
}

TEST(TimelinePreviewScheduler, PublishesThePausedFrameThePlayerShowsAndKeepsItOverANewItem) {
    test::ScopedMainQueue queue;
    StoreOnAPlayer fixture;
    StudioStore& store = *fixture.store;
    TimelinePreviewScheduler& preview = *fixture.preview;
    store.refreshPreview();
    settle(*queue, [&] { return fixture.player->currentItem() != nullptr; });

    // A paused seek: once its frame is on screen, that very frame is the paused frame.
    store.editorTransport().seek(0.5, true);
    // The time is checked too, because a frame for another position may be published first. The
    // 0.02 s allowed is less than one frame at 30 a second (0.033 s).
    settle(*queue, [&] { return preview.pausedPreviewFrame->has_value() && std::abs((*preview.pausedPreviewFrame)->time - 0.5) < 0.02; });
    const videoengine::PausedVideoFrame paused = **preview.pausedPreviewFrame;
    ASSERT_TRUE(paused.pixelBuffer);
    EXPECT_FALSE(paused.isTransition);
    EXPECT_NEAR(paused.time, 0.5, 1.0 / 60);
    // A paused frame belongs to one item; the ID is what lets a view reject it once another item
    // is shown.
    EXPECT_EQ(std::optional<Uuid>(paused.itemID), preview.shownItemID());
    const auto presented = fixture.player->newestPresentedFrame();
    ASSERT_TRUE(presented);
    EXPECT_NEAR(presented->time.seconds(), paused.time, 1e-9);
    EXPECT_TRUE(samePixels(*paused.pixelBuffer, presented->buffer)) << "the compositor's frame the player shows";
    // The picture is put up only if item, shuttle rate and playhead all fit it, so the store's own
    // values are used here.
    EXPECT_TRUE(videoengine::showsPausedFrame(paused, preview.shownItemID(), *store.shuttleRate, *store.playheadTime,
                                              static_cast<double>(store.project->frameRate)));

    // A moved clip needs a new item: the last picture stays over it, then the item is sought to
    // the playhead and its own frame there replaces the picture.
    const Uuid firstItem = paused.itemID;
    StudioProject moved = *store.project;
    // The clip now covers 0.25–1.25 s, so the playhead at 0.5 is still on it but shows the source
    // at 0.25 s.
    moved.clips.mutableAt(0).start = 0.25;
    store.project = moved;
    store.refreshPreview();
    std::vector<videoengine::PausedVideoFrame> published;
    // Subscribed before the queue runs again, because the prepared item arrives through the queue
    // and the kept picture is published with it. Empty values are skipped, leaving just the
    // pictures in order.
    Connection watch = preview.pausedPreviewFrame.subscribe([&](const std::optional<videoengine::PausedVideoFrame>& f) {
        if (f) published.push_back(*f);
    });
    settle(*queue, [&] { return !published.empty() && !published.back().isTransition; });
    // At least the kept picture and the item's own frame; with one alone, front and back would be
    // the same entry.
    ASSERT_GE(published.size(), 2u);
    const Uuid secondItem = *preview.shownItemID();
    EXPECT_NE(secondItem, firstItem);
    EXPECT_TRUE(published.front().isTransition);
    EXPECT_EQ(published.front().itemID, secondItem) << "kept over the new item";
    EXPECT_EQ(published.front().pixelBuffer->data(0), paused.pixelBuffer->data(0)) << "the previous item's last frame";
    const videoengine::PausedVideoFrame exact = published.back();
    EXPECT_EQ(exact.itemID, secondItem);
    EXPECT_NEAR(exact.time, 0.5, 1.0 / 60);
    EXPECT_NEAR(fixture.player->currentTime().seconds(), 0.5, 1.0 / 60) << "the new item shows the playhead, not its start";
    EXPECT_TRUE(samePixels(*exact.pixelBuffer, fixture.player->newestPresentedFrame()->buffer));

    // Playing lets go of it.
    store.editorTransport().shuttle(+1);
    // Checked without running the queue: the paused frame has to be gone as soon as shuttle
    // returns.
    EXPECT_FALSE(preview.pausedPreviewFrame->has_value());
    store.editorTransport().pause();
}

TEST(TimelinePreviewScheduler, RendersAnAutomaticMaskEmptyAndSaysWhyWhenItsModelCannotBeHad) {
    struct Case {
        const char* why;
        // Gets the path of the segmentation model and removes or damages that file.
        std::function<void(const std::filesystem::path& model)> spoil;
        std::string reported;
    };
    const Case cases[] = {
        {"the model file is gone", [](const std::filesystem::path& m) { std::filesystem::remove(m); },
         "인물 분할 모델이 설치되어 있지 않습니다. scripts/install-models.sh 또는 make deps로 설치하세요."},
        {"the model file is not the one the manifest names",
         [](const std::filesystem::path& m) { std::ofstream(m, std::ios::binary) << "damaged"; },
         "인물 분할 모델 파일이 손상되었습니다. scripts/install-models.sh 또는 make deps로 설치하세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::TemporaryFolder models;
        // A new folder for each case, spoilt before the engine is pointed at it, so the engine
        // never finds the intact model there.
        c.spoil(testing::writeStandInPeopleModels(models.path(), testing::pixelMixSegmentationGraph(1, 1, 1)));
        OwnAIInput::shared().useModelFolder(models.path());

        test::ScopedMainQueue queue;
        StoreOnAPlayer fixture;
        StudioStore& store = *fixture.store;
        StudioProject masked = *store.project;
        MaskComponent people;
        people.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::people, 1};
        LayerMask visibility;
        // A visibility mask decides where the clip appears, so a mask without any area leaves
        // nothing of it.
        visibility.effect = MaskEffect::visibility;
        visibility.components = {people};
        masked.clips.mutableAt(0).masks = std::vector<LayerMask>{visibility};
        store.project = masked;
        store.refreshPreview();
        settle(*queue, [&] { return fixture.player->currentItem() != nullptr; });
        store.editorTransport().seek(0.5, true);
        settle(*queue, [&] { return fixture.preview->pausedPreviewFrame->has_value(); });

        EXPECT_EQ(*store.status, c.reported);
        // A model that cannot be had is a notice in the status, not an error: the preview still
        // gets its item and frame.
        EXPECT_FALSE(store.error->has_value());
        const av::PixelBuffer& frame = *(*fixture.preview->pausedPreviewFrame)->pixelBuffer;
        // x runs over bytes, and the fourth of each pixel (x % 4 == 3) is left out: it is alpha,
        // which can be high in a black picture. The limit of 8 out of 255 leaves room for small
        // deviations from pure black.
        int brightest = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width() * 4; ++x)
                if (x % 4 != 3) brightest = std::max(brightest, int(frame.row(0, y)[x]));
        EXPECT_LT(brightest, 8) << "the empty visibility mask hides the whole clip over black";
        store.editorTransport().pause();
        // The model folder is set on a shared object, so it has to be reset or later tests would
        // look in this temporary folder.
        OwnAIInput::shared().useModelFolder(std::nullopt);
    }
}

// The notice joins what the status says instead of replacing it, and only when its cause is new.
TEST(TimelinePreviewScheduler, SaysAMissingModelOncePerCauseBesideTheOtherNotices) {
    testing::TemporaryFolder models;
    const std::filesystem::path segmentation =
        testing::writeStandInPeopleModels(models.path(), testing::pixelMixSegmentationGraph(1, 1, 1));
    const std::filesystem::path pose = models.path() / "people_detection.onnx";
    // Read before anything is spoilt, so that the last part can put back exactly the bytes that
    // were installed.
    const std::string segmentationBytes = testing::readFileText(segmentation), poseBytes = testing::readFileText(pose);
    std::filesystem::remove(segmentation);
    OwnAIInput::shared().useModelFolder(models.path());

    test::ScopedMainQueue queue;
    StoreOnAPlayer fixture;
    StudioStore& store = *fixture.store;
    StudioProject masked = *store.project;
    MaskComponent people;
    people.automaticVideo = VideoAutomaticMask{VideoAutomaticMaskSelection::people, 1};
    LayerMask visibility;
    visibility.effect = MaskEffect::visibility;
    visibility.components = {people};
    masked.clips.mutableAt(0).masks = std::vector<LayerMask>{visibility};
    // An edit the preview shows.
    auto edit = [&] {
        StudioProject p = *store.project;
        // Switches between 1 and 0.9, so each call is a real change that keeps the layout.
        p.clips.mutableAt(0).opacity = p.clips[0].opacity == 1 ? 0.9 : 1;
        store.project = p;
        // Taken before the refresh, with -1 for nothing shown yet. The wait ends when another
        // revision is shown, and by then any notice for it should be in the status.
        const int before = fixture.preview->shownRequest() ? fixture.preview->shownRequest()->revision : -1;
        store.refreshPreview();
        settle(*queue, [&] {
            return fixture.preview->shownRequest() && fixture.preview->shownRequest()->revision != before;
        });
    };
    // Kept apart because the notice gives the install hint once at its end, however many models it
    // names.
    const std::string install = " scripts/install-models.sh 또는 make deps로 설치하세요.";
    const std::string noSegmentation = "인물 분할 모델이 설치되어 있지 않습니다." + install;

    store.status = std::string("프로젝트 열림");
    store.project = masked;
    edit();
    EXPECT_EQ(*store.status, "프로젝트 열림 · " + noSegmentation) << "beside the status, not over it";

    // A save's status, with the copies it kept, stays over the edits that follow.
    const std::string saved = "자동 저장됨 · 프로젝트 폴더의 사본이 바뀌었습니다: Media/a.mp4";
    // Writes over the notice as a save would. If the same cause were reported again, the edits
    // below would append it to this text.
    store.status = saved;
    for (int i = 0; i < 3; ++i) edit();
    EXPECT_EQ(*store.status, saved) << "the same cause is said once";

    // Another cause is said, once.
    std::ofstream(pose, std::ios::binary) << "damaged";
    edit();
    // The new cause brings a notice that names both models: the one still missing and the one now
    // damaged.
    const std::string both = "인물 분할 모델이 설치되어 있지 않습니다. 사람 감지 모델 파일이 손상되었습니다." + install;
    EXPECT_EQ(*store.status, saved + " · " + both);
    // Without the notice in the status again, a second report of the same two causes would be
    // seen.
    store.status = saved;
    edit();
    EXPECT_EQ(*store.status, saved);

    // Installed again, the notice goes; nothing is said while the models load.
    std::ofstream(segmentation, std::ios::binary) << segmentationBytes;
    std::ofstream(pose, std::ios::binary) << poseBytes;
    edit();
    EXPECT_EQ(*store.status, saved);
    OwnAIInput::shared().useModelFolder(std::nullopt);
}

TEST(TimelinePreviewScheduler, ShowsAFailedPreparationInKorean) {
    test::ScopedMainQueue queue;
    MovieProject movie;
    auto player = std::make_shared<av::Player>();
    std::vector<std::string> failures;
    TimelinePreviewScheduler scheduler(player, [&](std::exception_ptr e) { failures.push_back(userFacingMessage(e, "test")); });
    StudioProject empty = movie.project;
    // A timeline without clips cannot be prepared, so the wait is for the failure callback; no
    // item will come.
    empty.clips.clear();
    scheduler.submit(VideoPreviewRequest{empty, {}, 1});
    settle(*queue, [&] { return !failures.empty(); });
    EXPECT_EQ(failures, std::vector<std::string>{"타임라인에 클립을 추가해 주세요."});
    EXPECT_EQ(player->currentItem(), nullptr);
}

// A store whose timeline preparations wait in `held` until the test runs them, on the test's
// thread: what is in flight, and what changes meanwhile, is decided by the test alone.
struct StoreWithHeldPreparations {
    MovieProject movie;
    MemoryUserDefaults defaults;
    std::vector<std::function<void()>> held;
    std::shared_ptr<av::Player> player = std::make_shared<av::Player>();
    std::unique_ptr<StudioStore> store;

    StoreWithHeldPreparations() {
        StudioStore::Services services;
        // The third argument takes the place of the worker threads: it stores the job instead of
        // running it. The lambda captures this, so a fixture must stay where it was constructed.
        services.videoPreviewScheduler = std::make_shared<TimelinePreviewScheduler>(
            player, nullptr, [this](std::function<void()> job) { held.push_back(std::move(job)); });
        store = editorStore(movie, defaults, std::move(services));
    }

    // Runs the preparation started last and hands its outcome to the main queue, without moving
    // the virtual clock (so a newer request stays waiting for its turn).
    void finishLatest(dispatch::ManualMainQueue& queue) {
        // Lets a request that is already due start its preparation, which puts its job into held.
        queue.runUntilIdle();
        ASSERT_FALSE(held.empty());
        // The newest job is moved out before the clear; older ones are dropped without being run.
        auto job = std::move(held.back());
        held.clear();
        // Runs on the calling thread, then the queue is run once more because the outcome is
        // handed over there.
        job();
        queue.runUntilIdle();
    }
};

TEST(TimelinePreviewScheduler, ShowsAPreparedTimelineOnlyWhileTheStoreStillWantsIt) {
    struct Case {
        const char* why;
        std::function<void(StudioStore&)> meanwhile;
        // Whether the preparation started before the change may still reach the player.
        bool shown;
    };
    // Fading keeps the layout and moving changes it; both ask for a newer revision while the old
    // one is in flight.
    const auto fade = [](StudioStore& s) {
        StudioProject p = *s.project;
        p.clips.mutableAt(0).opacity = 0.5;
        s.project = p;
        s.refreshPreview();
    };
    const auto move = [](StudioStore& s) {
        StudioProject p = *s.project;
        p.clips.mutableAt(0).start = 0.5;
        s.project = p;
        s.refreshPreview();
    };
    // Outside a gesture an outdated result is dropped. Between beginEditing and its end it is
    // still shown if the layout matches, so the picture can follow a drag that keeps making newer
    // revisions. With the original or the home screen in front, the timeline is not wanted at all.
    const Case cases[] = {
        {"nothing changed", [](StudioStore&) {}, true},
        {"a newer revision outside a gesture", fade, false},
        {"a newer revision of the same layout inside a gesture", [&](StudioStore& s) { s.beginEditing(); fade(s); }, true},
        {"a new layout inside a gesture", [&](StudioStore& s) { s.beginEditing(); move(s); }, false},
        {"the original shown instead", [](StudioStore& s) { s.compareOriginal = true; }, false},
        {"back to the home screen", [](StudioStore& s) { s.showingHome = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        test::ScopedMainQueue queue;
        StoreWithHeldPreparations fixture;
        fixture.store->refreshPreview();
        queue->runUntilIdle();
        ASSERT_FALSE(fixture.held.empty());
        // Taken out of held before the change, so a job that the change itself starts is never run
        // and whatever appears comes from this one.
        auto inFlight = std::move(fixture.held.back());
        fixture.held.clear();
        c.meanwhile(*fixture.store);
        inFlight();
        queue->runUntilIdle();
        // The player began without an item, so having one means the outcome was accepted.
        EXPECT_EQ(fixture.player->currentItem() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_FALSE(fixture.store->isVideoLayoutPending);
            EXPECT_EQ(*fixture.store->error, std::nullopt);
        }
    }
}

// A missing file leaves its clips out of the shown timeline instead of failing it, and the store
// says so once: not again for the edits after it, again once the file came back and went again.
TEST(TimelinePreviewScheduler, ShowsATimelineWithoutItsOfflineClipsAndSaysOnceWhichFileIsMissing) {
    test::ScopedMainQueue queue;
    StoreWithHeldPreparations fixture;
    const std::string present = fixture.movie.project.assets[0].path;
    const std::string gone = fixture.movie.folder.file("gone.mp4");
    struct Step {
        const char* why;
        std::string path;
        std::optional<std::string> error;
    };
    // The steps share one store and build on each other: the third makes the store forget the
    // missing file, which is why the fourth reports it again.
    const Step steps[] = {
        {"the file is missing at the opening", gone, "원본 파일이 이동되었거나 없습니다: m.mp4"},
        {"an edit with the same file missing", gone, std::nullopt},
        {"the file is back", present, std::nullopt},
        {"gone once more", gone, "원본 파일이 이동되었거나 없습니다: m.mp4"},
    };
    double opacity = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        StudioProject edited = *fixture.store->project;
        edited.assets.mutableAt(0).path = step.path;
        // Falls by 0.1 a step (0.9, 0.8, 0.7, 0.6), so the project differs each time even when the
        // path stays the same.
        edited.clips.mutableAt(0).opacity = opacity -= 0.1;
        fixture.store->project = edited;
        fixture.store->refreshPreview();
        queue->advance(1);  // past the least interval between preparations
        fixture.finishLatest(*queue);
        EXPECT_EQ(*fixture.store->error, step.error);
        fixture.store->error = std::nullopt;  // the user closes the alert
        EXPECT_FALSE(*fixture.store->isRendering);
        // The project's one clip is offline here, yet an item is made; a project with no clips at
        // all fails instead.
        EXPECT_NE(fixture.player->currentItem(), nullptr) << "the timeline is shown, without the offline clip";
    }
}

TEST(TimelinePreviewScheduler, ReportsAnEffectWhoseKernelIsMissingToItsStore) {
    test::ScopedMainQueue queue;
    StoreWithHeldPreparations fixture;
    StudioProject glitched = fixture.movie.project;
    glitched.clips.mutableAt(0).effects = CowList<EditorEffect>{EditorEffect(EffectKind::rgbGlitch)};
    // The registry refuses a single kernel, and the one installed before is returned so it can be
    // put back.
    const auto previous = installEffectKernels(
        std::make_shared<EffectKernelRegistry>([](EffectKernel k) { return k != EffectKernel::rgbGlitch; }));
    fixture.store->project = glitched;
    fixture.store->refreshPreview();
    fixture.finishLatest(*queue);
    // finishLatest ran the preparation on this thread, so the kernels can be restored now, before
    // the checks, without cutting it short.
    installEffectKernels(previous);
    EXPECT_EQ(*fixture.store->error, std::optional<std::string>("RGB 글리치 효과를 초기화할 수 없습니다."));
    // Unlike a missing file or model, a missing kernel fails the whole preparation and leaves the
    // player empty.
    EXPECT_EQ(fixture.player->currentItem(), nullptr);
}

}  // namespace
}  // namespace kavri
