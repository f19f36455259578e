/*
 * Checks how the caption inspector turns typing into store edits and rendered pictures. Each valid
 * change is committed at once inside one open gesture, while the picture waits for a pause and is
 * drawn in the background. The picture arrives before the gesture ends, so text and picture share
 * one undo step. Time is virtual and moved by the tests, but the drawing is real, so they also
 * have to run the main queue until the session is done.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>

#include "Store/CaptionInspectorSession.hpp"
#include "Store/CaptionTargets.hpp"
#include "Store/StoreHarness.hpp"
#include "support/RunMainQueue.hpp"
#include "support/ScopedAppFolders.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

class CaptionInspectorSessionTest : public ::testing::Test {
protected:
    // Drawing text needs a QGuiApplication, and a process can have only one, so an existing
    // application is reused. Qt keeps references to argc and argv, which is why they are static
    // like the application itself.
    static void SetUpTestSuite() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "kavri-store-tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }

    // Opens a video project with one caption clip on track 1, from 1 s and 3 s long. The target
    // names the clip by id, so it still fits after an undo replaces the project's contents.
    void SetUp() override {
        StudioProject p = makeVideoProject();
        p.canvasWidth = 320;
        p.canvasHeight = 180;
        MediaAsset picture = makeAsset(MediaKind::image, 320, 180, "자막.png");
        picture.purpose = MediaAssetPurpose::captionRender;
        p.assets.push_back(picture);
        TimelineClip caption = makeClip(picture, 1, 3, "첫 자막");
        caption.track = 1;
        caption.caption = CaptionStyle{};
        caption.caption->text = Text("첫 자막");
        caption.mediaRole = TimelineMediaRole::video;
        target = CaptionInspectorTarget::clip(caption.id);
        p.clips.push_back(caption);
        h.open(p);
    }

    CaptionStyle style() const { return *captionStyleFor(*h.store->project, target); }
    // Starts from the current style and changes only the text, so an update differs from the
    // project in nothing else.
    CaptionStyle withText(const std::string& text) const {
        CaptionStyle s = style();
        s.text = Text(text);
        return s;
    }
    Uuid assetID() const { return *captionAssetID(*h.store->project, target); }
    // Lets virtual time pass and waits for the pictures that fall due meanwhile.
    void wait(double seconds) {
        h.queue->advance(seconds);
        // Moving the virtual clock only starts the drawing; its result comes back through the main
        // queue.
        runMainQueueUntil([&] { return !session.isRefreshing(); });
    }

    // Members are destroyed in reverse order, so the session goes first, then the store, and the
    // folders that hold the pictures last.
    kavri::testing::ScopedAppFolders folders;
    StoreHarness h;
    CaptionInspectorTarget target;
    CaptionInspectorSession session;
};

TEST_F(CaptionInspectorSessionTest, ABurstOfChangesIsOneUndoStepAndOnePictureAfterThePause) {
    StudioStore& s = *h.store;
    const Uuid oldAsset = assetID();
    const std::size_t assets = s.project->assets.size();
    const std::size_t steps = h.undoCount(Workspace::video);
    // Five changes 0.04 s apart. The pause counts from the last one, so when the loop ends only
    // 0.04 s of it have passed.
    for (const char* text : {"첫", "첫 자", "첫 자막", "첫 자막 고", "첫 자막 고침"}) {
        session.update(withText(text), target, s);
        EXPECT_EQ(style().text, text) << "committed at once";
        h.queue->advance(0.04);
    }
    EXPECT_TRUE(s.editing) << "one gesture holds the burst";
    EXPECT_EQ(s.project->assets.size(), assets) << "no picture while typing";
    // Now 0.04 + 0.24 = 0.28 s after the last change: past the picture's 0.24 s, but short of the
    // 0.3 s that end the gesture. The picture therefore still lands inside the open gesture.
    wait(0.24);
    EXPECT_EQ(s.project->assets.size(), assets + 1) << "one picture 0.24 s after the last change";
    const MediaAsset& picture = s.project->assets.back();
    EXPECT_EQ(assetID(), picture.id);
    EXPECT_EQ(picture.name, "텍스트 · 첫 자막 고침");
    EXPECT_EQ(picture.purpose, MediaAssetPurpose::captionRender);
    EXPECT_EQ(fs::path(picture.path).filename(), "텍스트 디자인.png");
    EXPECT_TRUE(fs::is_regular_file(picture.path));
    EXPECT_FALSE(session.needsMediaRefresh());
    // At 0.28 + 0.1 = 0.38 s the gesture's own pause is over too.
    wait(0.1);
    EXPECT_FALSE(s.editing) << "the gesture ends 0.3 s after the last change";
    EXPECT_EQ(h.undoCount(Workspace::video), steps + 1) << "and the picture adds no step of its own";

    s.applyUndoRedo(false);
    EXPECT_EQ(style().text, "첫 자막") << "undo brings the old text back";
    EXPECT_EQ(assetID(), oldAsset) << "with its old picture";
    s.applyUndoRedo(true);
    EXPECT_EQ(assetID(), picture.id) << "redo brings the new picture with the new text";
}

TEST_F(CaptionInspectorSessionTest, IgnoresWhatChangesNothingAndShowsWhatIsRefused) {
    StudioStore& s = *h.store;
    // An update equal to the current style must not even open a gesture, so the revision is
    // compared as well as the editing flag.
    const std::uint64_t revision = s.documentMutationRevision;
    session.update(style(), target, s);
    EXPECT_FALSE(s.editing);
    EXPECT_EQ(s.documentMutationRevision, revision);

    session.update(withText("고침"), target, s);
    // Text of nothing but white space is refused: the reason goes to the failure field and the
    // project keeps the previous text.
    session.update(withText(" \n "), target, s);
    EXPECT_EQ(*session.failure, std::optional<std::string>(kCaptionStyleMessage));
    EXPECT_EQ(style().text, "고침") << "the last valid text stays";
    wait(0.3);
    EXPECT_FALSE(s.editing) << "the gesture of the valid changes still ends";

    s.isBusy = true;
    session.update(withText("바쁨"), target, s);
    EXPECT_EQ(style().text, "고침") << "a busy store ignores the change";
    s.isBusy = false;
}

TEST_F(CaptionInspectorSessionTest, AnUndoDuringThePauseEndsNothingAndResetDropsTheWaitingPicture) {
    StudioStore& s = *h.store;
    const std::size_t assets = s.project->assets.size();
    session.update(withText("고침"), target, s);
    // At 0.1 s neither the picture nor the end of the gesture is due, so both are still waiting
    // when the undo comes.
    h.queue->advance(0.1);
    s.applyUndoRedo(false);  // closes the gesture and undoes it
    EXPECT_EQ(style().text, "첫 자막");
    session.reset();
    EXPECT_FALSE(session.needsMediaRefresh());
    // Longer than both pauses, so a timer that survived the undo or the reset would have fired by
    // now.
    wait(0.5);
    EXPECT_EQ(s.project->assets.size(), assets) << "the waiting picture was dropped";
    EXPECT_FALSE(s.editing);

    session.update(withText("다시"), target, s);
    EXPECT_TRUE(s.editing) << "the next change opens a gesture of its own";
    EXPECT_TRUE(session.ownsEdit());
    // The clock isn't moved here: settling does the work of both pauses itself, and only the
    // drawing is left to wait for.
    session.settle();
    EXPECT_FALSE(s.editing) << "settling ends it at once";
    runMainQueueUntil([&] { return !session.isRefreshing(); });
    EXPECT_EQ(s.project->assets.size(), assets + 1) << "and draws the picture at once";
}

}  // namespace
}  // namespace kavri::test
