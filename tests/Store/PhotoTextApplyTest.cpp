/*
 * Checks how styled text becomes a picture layer of a photo project: the sizes and name derived
 * for it, the refusals, and the end of a run that fails or is cancelled. A refused request reports
 * through its callback before the start call returns. An accepted one makes a folder, draws off
 * the main thread and reports only once the posted result is run on the main queue. The project
 * and the Text Media folder are compared before and after, since an unsuccessful run must leave no
 * trace in either.
 */
#include <gtest/gtest.h>

#include "Store/PhotoTextApply.hpp"
#include "StoreHarness.hpp"
#include "support/ScopedAppFolders.hpp"

namespace kavri::test {
namespace {

CaptionStyle words(const std::string& text) {
    CaptionStyle s;
    s.text = Text(text);
    s.size = 80;
    s.bottom = 0.46;
    return s;
}

struct Applied {
    std::optional<dispatch::Outcome<Uuid>> outcome;
    std::shared_ptr<PhotoTextApply> handle;
    std::string message() const { return outcome && outcome->hasError() ? outcome->errorMessage() : std::string(); }
};

Applied start(StudioStore& store, const CaptionStyle& style, std::optional<Uuid> layer) {
    Applied a;
    auto result = std::make_shared<std::optional<dispatch::Outcome<Uuid>>>();
    // The callback shares ownership of the result, so a late report would still write to live
    // memory after this function has returned.
    a.handle = PhotoTextApply::start(store, style, layer, [result](dispatch::Outcome<Uuid> o) { *result = std::move(o); });
    a.outcome = *result;
    if (!a.outcome) a.handle->cancel();  // not expected: these cases all end at once
    return a;
}

// Counts the direct entries of a folder. A folder that doesn't exist counts as 0, so the tests
// needn't care whether Text Media itself was ever made.
std::size_t foldersIn(const std::filesystem::path& p) {
    std::error_code e;
    if (!std::filesystem::exists(p, e)) return 0;
    return std::size_t(std::distance(std::filesystem::directory_iterator(p), std::filesystem::directory_iterator()));
}

TEST(PhotoTextApply, PixelSizeNameAndCanvas) {
    const struct {
        // The longer side is capped at 2048 and the other follows in proportion: 4000 × 3000 gives
        // 3000 * 2048 / 4000 = 1536. Smaller canvases aren't enlarged, and no side falls below 1,
        // as 0.2 × 0.2 and 4097 × 1 show.
        double w, h;
        PhotoTextPixelSize size;
    } sizes[] = {{4000, 3000, {2048, 1536}}, {1200, 800, {1200, 800}}, {3000, 4000, {1536, 2048}}, {0.2, 0.2, {1, 1}}, {4097, 1, {2048, 1}}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(std::to_string(c.w) + "×" + std::to_string(c.h));
        EXPECT_EQ(photoTextPixelSize(c.w, c.h), c.size);
    }
    EXPECT_EQ(photoTextLayerName("봄\n여름\n가을"), "봄 여름 가을");
    EXPECT_EQ(photoTextLayerName(std::string(100, 'a')), std::string(40, 'a'));
    // The limit is 40 characters, not bytes: of these 42 syllables, at three UTF-8 bytes each, the
    // first 40 stay whole.
    EXPECT_EQ(photoTextLayerName("가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다라마바사아자차카타파하"),
              "가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다라마바사아자차카타");

    StudioProject p = makePhotoProject();
    p.canvasWidth = 1920;
    p.canvasHeight = 1080;
    EXPECT_EQ(photoTextCanvasSize(p), (std::pair<double, double>{1920, 1080}));
    // An image canvas takes precedence over the project's own canvas size.
    p.imageCanvas = ImageCanvas{400, 200};
    EXPECT_EQ(photoTextCanvasSize(p), (std::pair<double, double>{400, 200}));
}

TEST(PhotoTextApply, RefusalsChangeNothingAndLeaveNoFolder) {
    testing::ScopedAppFolders folders;
    const auto textMedia = folders.folders().applicationSupport / "Text Media";
    StoreHarness h;
    h.open(makePhotoProject());
    const StudioProject before = *h.store->project;
    const Uuid photoLayer = before.layers[0].id;
    // Apart from the layer case with an unknown id, which also uses the raw workspace, each row
    // departs from a valid request in one respect, so the message shows which check refused it.
    const struct {
        const char* name;
        Workspace workspace;
        bool busy;
        CaptionStyle style;
        std::optional<Uuid> layer;
        const char* message;
    } cases[] = {
        {"video workspace", Workspace::video, false, words("봄"), std::nullopt, kPhotoTextWorkspaceMessage},
        {"busy", Workspace::image, true, words("봄"), std::nullopt, kPhotoTextWorkspaceMessage},
        {"blank text", Workspace::image, false, words(" \n "), std::nullopt, kCaptionStyleMessage},
        {"a photo layer is no text layer", Workspace::image, false, words("봄"), photoLayer, kPhotoTextLayerMessage},
        {"an unknown layer", Workspace::raw, false, words("봄"), Uuid::random(), kPhotoTextLayerMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StudioProject p = before;
        p.workspace = c.workspace;
        h.store->project = p;
        h.store->isBusy = c.busy;
        const Applied a = start(*h.store, c.style, c.layer);
        EXPECT_EQ(a.message(), c.message);
        // Compared with p, not with the project as opened, because the case itself has changed the
        // workspace.
        EXPECT_EQ(*h.store->project, p);
        EXPECT_EQ(foldersIn(textMedia), 0u);
        h.store->isBusy = false;
    }
}

TEST(PhotoTextApply, AFailedDrawingRemovesItsFolderAndCancellingEndsQuietly) {
    // Without the application's GUI no text can be drawn: the picture fails after its folder was made.
    testing::ScopedAppFolders folders;
    const auto textMedia = folders.folders().applicationSupport / "Text Media";
    StoreHarness h;
    h.open(makePhotoProject());
    const StudioProject before = *h.store->project;
    std::optional<dispatch::Outcome<Uuid>> outcome;
    auto handle = PhotoTextApply::start(*h.store, words("봄"), std::nullopt, [&](dispatch::Outcome<Uuid> o) { outcome = std::move(o); });
    EXPECT_FALSE(outcome) << "the picture is drawn off the main thread";
    EXPECT_EQ(foldersIn(textMedia), 1u) << "its own folder exists while it renders";
    // Runs the one result posted back by the drawing; until then the callback hasn't been called.
    h.runPosts(1);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->hasError());
    EXPECT_EQ(foldersIn(textMedia), 0u);
    EXPECT_EQ(*h.store->project, before);
    EXPECT_EQ(h.undoCount(Workspace::image), 0u);

    // Cleared so that the first run's failure can't pass for the second run's report.
    outcome.reset();
    handle = PhotoTextApply::start(*h.store, words("봄"), std::nullopt, [&](dispatch::Outcome<Uuid> o) { outcome = std::move(o); });
    // Cancelling still calls the callback, through the queue and with a cancelled outcome instead
    // of an error, and the folder goes too.
    handle->cancel();
    h.runPosts(1);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->isCancelled());
    EXPECT_EQ(foldersIn(textMedia), 0u);
    EXPECT_EQ(*h.store->project, before);
}

}  // namespace
}  // namespace kavri::test
