/*
 * Checks the store's operations on media assets: opening, moving to a folder, renaming,
 * reordering, removing, and the row menu that offers them. The store runs on test doubles that
 * share one call log, so a test can read both the changed project and the calls the store made.
 * Project edits are also measured by the undo count, which grows by one for a real change and
 * stays put for a refused or empty one. Menu items are found by title and run through their own
 * action, the way a click would.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Stands in for the text prompt: it returns the answer set beforehand and keeps each title and
// initial text, so a test can check what the user would have been shown.
struct PromptingInterface : RecordingInterface {
    // Empty means the prompt was cancelled, which differs from an answer holding blank text.
    std::optional<std::string> answer;
    std::vector<std::pair<std::string, std::string>> prompts;
    std::optional<std::string> runTextPrompt(const std::string& title, const std::string& initial) override {
        prompts.emplace_back(title, initial);
        return answer;
    }
};

struct MulticamTimeline : RecordingTimeline {
    std::vector<double> seeks;
    void seek(StudioStore& store, double time) override {
        // The time is noted first and then passed to the StoreTimelineServices version, so the
        // real seek still happens and the playhead moves. A double that only recorded would leave
        // playheadTime unchanged.
        seeks.push_back(time);
        StoreTimelineServices::seek(store, time);
    }
    void openMulticam(StudioStore&) override { log->push_back("openMulticam"); }
};

struct ItemsHarness : StoreHarness {
    std::shared_ptr<PromptingInterface> prompting = std::make_shared<PromptingInterface>();
    std::shared_ptr<MulticamTimeline> multicam = std::make_shared<MulticamTimeline>();
    // Both doubles take the harness log and replace its services before makeStore runs, so the
    // store is built around them. The typed members remain to reach answer, prompts and seeks,
    // which the base interface and timeline pointers do not expose.
    ItemsHarness() {
        prompting->log = log;
        multicam->log = log;
        interface = prompting;
        timeline = multicam;
        makeStore();
    }
};

// Looks at the top level only, not in submenus, and returns the first match or null. The pointer
// refers into the given vector, so it must not be used after that menu is reassigned or destroyed.
const StoreMenuItem* itemTitled(const std::vector<StoreMenuItem>& menu, const std::string& title) {
    for (const StoreMenuItem& item : menu)
        if (item.title == title) return &item;
    return nullptr;
}

TEST(MediaItems, OpeningSelectsTheFirstClipOrThePhotosLayerMadeOnce) {
    ItemsHarness h;
    StudioProject video = makeVideoProject();
    video.clips.mutableAt(0).start = 2;  // the first clip in the list, not the earliest
    video.clips.mutableAt(1).start = 0;
    h.open(video);
    const Uuid v = video.assets[0].id;
    h.store->openMediaAsset(v);
    EXPECT_EQ(*h.store->selectedAsset, v);
    EXPECT_EQ(*h.store->selectedClip, video.clips[0].id);
    // The seek goes to the start of the first listed clip, 2, although the other clip starts at 0.
    EXPECT_EQ(h.multicam->seeks, std::vector<double>{2});
    EXPECT_EQ(h.count("pause"), 1);
    EXPECT_EQ(*h.store->playheadTime, 2);
    h.store->openMediaAsset(Uuid::random());
    EXPECT_EQ(*h.store->selectedAsset, v) << "an unknown asset changes nothing";

    StudioProject photos;
    photos.workspace = Workspace::image;
    const MediaAsset photo = makeAsset(MediaKind::image, 640, 480, "p.jpg");
    const MediaAsset movie = makeAsset(MediaKind::video, 64, 32, "m.mov");
    photos.assets = {photo, movie};
    h.open(photos);
    // A movie in the image workspace is selected but gives no layer.
    h.store->openMediaAsset(movie.id);
    EXPECT_EQ(*h.store->selectedAsset, movie.id);
    EXPECT_EQ(*h.store->selectedLayer, std::nullopt);
    h.store->openMediaAsset(photo.id);
    ASSERT_EQ(h.store->project->layers.size(), 1u);
    EXPECT_EQ(*h.store->selectedLayer, h.store->project->layers[0].id);
    // The first photo placed also sets the canvas to its own size, and layer and canvas together
    // cost one undo step.
    EXPECT_EQ(h.store->project->imageCanvas, (ImageCanvas{640, 480}));
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    h.store->openMediaAsset(photo.id);
    EXPECT_EQ(h.store->project->layers.size(), 1u) << "no second layer";
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
}

TEST(MediaItems, MovesRenamesAndReordersAsOneUndoStepEachAndIgnoresWhatCannotChange) {
    ItemsHarness h;
    StudioProject project = makePhotoProject();
    MediaBin bin;
    bin.name = "Keep";
    project.mediaBins = CowList<MediaBin>{bin};
    h.open(project);
    const Uuid a = project.assets[0].id, b = project.assets[1].id;

    h.store->moveMediaAsset(a, Uuid::random());
    EXPECT_EQ(h.undoCount(Workspace::image), 0u) << "a folder that is gone";
    h.store->moveMediaAsset(a, bin.id);
    EXPECT_EQ(h.store->project->assets[0].binID, bin.id);
    // An empty folder id moves the asset back out of its folder, which counts as a second step.
    h.store->moveMediaAsset(a, std::nullopt);
    EXPECT_EQ(h.store->project->assets[0].binID, std::nullopt);
    EXPECT_EQ(h.undoCount(Workspace::image), 2u);

    // The spaces and the line break around the name are trimmed before it is stored, while the
    // prompt starts from the old name, "a.jpg".
    h.prompting->answer = "  새 이름 \n";
    h.store->renameMediaAsset(a);
    EXPECT_EQ(h.prompting->prompts.back(), std::make_pair(std::string("미디어 이름"), std::string("a.jpg")));
    EXPECT_EQ(h.store->project->assets[0].name, "새 이름");
    for (std::optional<std::string> answer : {std::optional<std::string>("   "), std::optional<std::string>()}) {
        h.prompting->answer = answer;
        h.store->renameMediaAsset(a);
        EXPECT_EQ(h.store->project->assets[0].name, "새 이름") << "blank or cancelled";
    }
    // Two moves and one rename make three; the blank and the cancelled answer added nothing.
    EXPECT_EQ(h.undoCount(Workspace::image), 3u);

    h.store->isBusy = true;
    h.store->reorderMediaAsset(b, a, false, {a, b});
    EXPECT_EQ(h.store->project->assets[0].id, a) << "not while busy";
    h.store->isBusy = false;
    // With false as the third argument, b lands ahead of a, turning a, b into b, a.
    h.store->reorderMediaAsset(b, a, false, {a, b});
    EXPECT_EQ(h.store->project->assets[0].id, b);
    EXPECT_EQ(h.undoCount(Workspace::image), 4u);
    h.store->reorderMediaAsset(b, a, false, {a, b});
    EXPECT_EQ(h.undoCount(Workspace::image), 4u) << "already in place";
}

TEST(MediaItems, RemovesOnlyAssetsNothingUses) {
    ItemsHarness h;
    StudioProject project = makeVideoProject();
    const MediaAsset unused = makeAsset(MediaKind::video, 64, 32, "unused.mov");
    const MediaAsset angle = makeAsset(MediaKind::video, 64, 32, "angle.mov");
    project.assets.push_back(unused);
    project.assets.push_back(angle);
    // The angle asset is on no clip of its own and is used only through this reference, so its
    // refusal shows that multicam angles count as use.
    MulticamClipReference reference;
    reference.angles = {MulticamReferenceAngle{.assetID = project.assets[0].id}, MulticamReferenceAngle{.assetID = angle.id}};
    project.clips.mutableAt(0).multicam = reference;
    h.open(project);
    h.store->selectedAsset = unused.id;

    for (const Uuid& used : {project.assets[0].id, angle.id}) {
        h.store->removeMediaAsset(used);
        // The four are the two assets of the video project plus the two added above.
        EXPECT_EQ(h.store->project->assets.size(), 4u);
        const auto menu = h.store->mediaAssetContextMenu(used, std::nullopt, {});
        const StoreMenuItem* remove = itemTitled(menu, "미디어에서 제거");
        ASSERT_TRUE(remove);
        EXPECT_FALSE(remove->enabled);
        EXPECT_EQ(remove->toolTip, "사용 중인 미디어는 타임라인·레이어에서 먼저 제거");
    }
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);
    h.store->removeMediaAsset(unused.id);
    EXPECT_EQ(h.store->project->assets.size(), 3u);
    EXPECT_NE(*h.store->selectedAsset, unused.id) << "the removed asset is no longer selected";
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
}

TEST(MediaItems, TheRowMenuOffersWhatTheAssetAndTheStoreAllow) {
    ItemsHarness h;
    StudioProject project = makeVideoProject();
    MediaBin outer;
    outer.name = "Outer";
    MediaBin inner;
    inner.name = "Inner";
    inner.parentID = outer.id;
    project.mediaBins = CowList<MediaBin>{outer, inner};
    h.open(project);
    const Uuid v = project.assets[0].id, s = project.assets[1].id;

    using Titles = std::vector<std::string>;
    const auto titles = [](const std::vector<StoreMenuItem>& menu) {
        Titles t;
        for (const StoreMenuItem& item : menu) t.push_back(item.title);
        return t;
    };
    // An empty order means the library order. A given order that lacks the asset leaves out both
    // move items, since the row has no position to move from.
    struct Case { Uuid id; std::optional<std::vector<Uuid>> order; Titles expected; const char* why; };
    for (const Case& c : {
             Case{v, std::nullopt, {"이름 변경…", "멀티캠 편집…", "위로 이동", "아래로 이동", "폴더로 이동", "미디어에서 제거"}, "a video in the library order"},
             Case{s, std::nullopt, {"이름 변경…", "위로 이동", "아래로 이동", "폴더로 이동", "미디어에서 제거"}, "no multicam for sound"},
             Case{v, std::vector<Uuid>{s}, {"이름 변경…", "멀티캠 편집…", "폴더로 이동", "미디어에서 제거"}, "not in the order list"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(titles(h.store->mediaAssetContextMenu(c.id, c.order, {})), c.expected);
    }

    int reorders = 0;
    // The callback counts reorders made through the menu, so the caller can tell when its row
    // order changed.
    auto menu = h.store->mediaAssetContextMenu(v, std::nullopt, [&] { ++reorders; });
    EXPECT_FALSE(itemTitled(menu, "위로 이동")->enabled) << "the first row";
    EXPECT_TRUE(itemTitled(menu, "아래로 이동")->enabled);
    itemTitled(menu, "아래로 이동")->action();
    EXPECT_EQ(h.store->project->assets[0].id, s);
    EXPECT_EQ(reorders, 1);

    const StoreMenuItem* folders = itemTitled(menu, "폴더로 이동");
    ASSERT_EQ(titles(folders->submenu), (Titles{"미디어", "Outer", "Outer / Inner"}));
    // The menu was built before the reorder but acts on the asset by id. The video has since moved
    // to index 1, so that is where the folder shows up. Entry 2 is the nested folder, titled with
    // its parent's name in front.
    folders->submenu[2].action();
    EXPECT_EQ(h.store->project->assets[1].binID, inner.id);

    itemTitled(menu, "멀티캠 편집…")->action();
    EXPECT_EQ(h.count("openMulticam"), 1);
    EXPECT_EQ(*h.store->selectedAsset, v);

    h.store->isBusy = true;
    menu = h.store->mediaAssetContextMenu(s, std::nullopt, {});
    EXPECT_FALSE(itemTitled(menu, "위로 이동")->enabled) << "busy";
    EXPECT_FALSE(itemTitled(menu, "아래로 이동")->enabled) << "the last row";

    StudioProject photos = makePhotoProject();
    photos.assets.push_back(makeAsset(MediaKind::video, 64, 32, "m.mov"));
    h.open(photos);
    // The menu is a temporary that lives to the end of this statement, so the returned pointer may
    // be tested here but not kept.
    EXPECT_FALSE(itemTitled(h.store->mediaAssetContextMenu(photos.assets[2].id, std::nullopt, {}), "멀티캠 편집…"))
        << "only while editing video";
}

}  // namespace
}  // namespace kavri::test
