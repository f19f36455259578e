/*
 * Checks the life of a title clip in the store: inserting it, typing its text, ending the edit,
 * undoing and finding it under a click. A title is a clip with a caption plus an asset whose
 * picture file is written into a folder under the recovery directory. That writing finishes later
 * through the harness queue, so the fixture's insert and finish run the queue until the callback
 * arrives. Tests also count the folders on disk, because a refused insertion must leave none
 * behind.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <fstream>

#include "StoreHarness.hpp"
#include "Timeline/TitleClips.hpp"
#include "VideoEngine/TimelineValidation.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

// Title pictures are laid out with the font database of a GUI application.
class StudioStoreTitles : public ::testing::Test {
protected:
    // A process can hold only one Qt application object, so an existing one is reused. The
    // arguments are static because Qt keeps referring to them for as long as the application
    // lives.
    static void SetUpTestSuite() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "kavri-store-tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }

    StudioStoreTitles() {
        StudioProject p = makeVideoProject();  // picture clips on track 0 (0–10 s), sound on 0
        // The tests below rely on these numbers: the picture is as wide as the canvas, and title
        // starts fall on frames of 1/30 s.
        p.canvasWidth = 320;
        p.canvasHeight = 180;
        p.frameRate = 30;
        h.open(p);
    }

    // Inserts at (x, y) and waits for the picture to be written; the outcome.
    dispatch::Outcome<Uuid> insert(double x, double y) {
        std::optional<dispatch::Outcome<Uuid>> result;
        s.insertTitle(x, y, [&](dispatch::Outcome<Uuid> outcome) { result = std::move(outcome); });
        // Queued work is run first, and the loop waits only while no result is there; waiting
        // after the callback could block with nothing left to come.
        for (int round = 0; round < 1000 && !result; ++round) {
            h.queue->runUntilIdle();
            if (!result) h.queue->waitForWork();
        }
        // A callback that never came is reported as cancelled, so the caller's own check fails.
        return result.value_or(dispatch::Outcome<Uuid>::cancelled());
    }
    void finish(const std::string& text) {
        bool done = false;
        s.finishTitleEditing(text, [&] { done = true; });
        for (int round = 0; round < 1000 && !done; ++round) {
            h.queue->runUntilIdle();
            if (!done) h.queue->waitForWork();
        }
        // ASSERT_TRUE needs a function returning void and leaves only this helper; the calling
        // test still runs on.
        ASSERT_TRUE(done);
    }
    // The pointer leads into the current project's clips, so it must not be kept across an edit.
    // Tests look the clip up again by id, and get null once it is gone.
    const TimelineClip* clip(const Uuid& id) const {
        for (const TimelineClip& c : s.project->clips)
            if (c.id == id) return &c;
        return nullptr;
    }
    std::size_t titleFolders() const {
        const fs::path root = s.recoveryDirectory / "Title Media";
        // The root may not exist before the first title, and iterating a missing directory would
        // throw.
        if (!fs::exists(root)) return 0;
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(root), fs::directory_iterator()));
    }

    StoreHarness h;
    // Members are initialised in the order they are declared, so h has to stand before the
    // reference taken from it.
    StudioStore& s = *h.store;
};

TEST_F(StudioStoreTitles, InsertingWritesThePictureAndAddsTheTitleAsOneUndoStep) {
    // At 30 frames per second 1.02 s is frame 30.6; the title starts at the nearest frame, 31,
    // which is 31/30 s.
    s.playheadTime = 1.02;
    const std::size_t undo = h.undoCount(Workspace::video);
    dispatch::Outcome<Uuid> inserted = insert(0.25, 0.8);
    ASSERT_TRUE(inserted.hasValue()) << inserted.errorMessage();
    const TimelineClip* title = clip(inserted.value());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->isTitle, true);
    EXPECT_EQ(title->track, 1);
    EXPECT_DOUBLE_EQ(title->start, 31.0 / 30);
    EXPECT_EQ(title->duration, 5);
    EXPECT_EQ(title->name, std::string("텍스트"));
    EXPECT_EQ(title->caption->positionX, 0.25);
    // The click is measured from the top and the caption from the bottom, so y 0.8 becomes 1 - 0.8
    // = 0.2, give or take rounding.
    EXPECT_NEAR(title->caption->bottom, 0.2, 1e-12);
    const MediaAsset* asset = s.project->asset(title->assetID);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->purpose, MediaAssetPurpose::captionRender);
    EXPECT_EQ(asset->width, 320);
    EXPECT_EQ(fs::path(asset->path).filename(), "문자.png");
    // Each title has a folder of its own between the common root and the picture file.
    EXPECT_EQ(fs::path(asset->path).parent_path().parent_path(), s.recoveryDirectory / "Title Media");
    EXPECT_TRUE(fs::is_regular_file(asset->path));
    EXPECT_GT(fs::file_size(asset->path), 0u);
    EXPECT_EQ(*s.selectedClip, std::optional<Uuid>(title->id));
    EXPECT_EQ(*s.selectedAsset, std::optional<Uuid>(asset->id));
    EXPECT_EQ(h.undoCount(Workspace::video), undo + 1);

    // The id is copied because the asset pointer may no longer be valid once undo changes the
    // project.
    const Uuid assetID = asset->id;
    s.applyUndoRedo(false);
    EXPECT_EQ(clip(inserted.value()), nullptr);
    EXPECT_EQ(s.project->asset(assetID), nullptr) << "the one undo step takes the picture asset too";
}

// The refusals are checked in layers, with the tracks kept full throughout, so the later messages
// also show which check comes first.
TEST_F(StudioStoreTitles, RefusesWithoutAFreeVideoTrackOrOutsideTheVideoWork) {
    StudioProject full = *s.project;
    // Copies of the first clip fill tracks 1 to 15 beside track 0, leaving no video track free
    // during its time.
    for (int track = 1; track < 16; ++track) {
        TimelineClip c = full.clips[0];
        c.id = Uuid::random();
        c.track = track;
        full.clips.push_back(c);
    }
    s.project = full;
    const StudioProject before = *s.project;
    EXPECT_EQ(insert(0.5, 0.5).errorMessage(), kTitleNoTrackMessage);
    EXPECT_EQ(*s.project, before);
    EXPECT_EQ(titleFolders(), 0u);

    // The position message wins although no track is free, so the position is checked before the
    // tracks.
    EXPECT_EQ(insert(0.5, std::numeric_limits<double>::quiet_NaN()).errorMessage(), kTitlePositionMessage);
    s.isBusy = true;
    EXPECT_EQ(insert(0.5, 0.5).errorMessage(), kTitleWorkspaceMessage);
    s.isBusy = false;
    StudioProject photo = *s.project;
    photo.workspace = Workspace::image;
    s.project = photo;
    EXPECT_EQ(insert(0.5, 0.5).errorMessage(), kTitleWorkspaceMessage);
}

TEST_F(StudioStoreTitles, APictureFolderThatCannotBeMadeSaysWhy) {
    const fs::path file = s.recoveryDirectory.parent_path() / "not-a-folder";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    const StudioProject before = *s.project;
    // The recovery directory now names a regular file, so no folder can be created below it. The
    // message must give that reason after the general sentence.
    s.recoveryDirectory = file;
    EXPECT_EQ(insert(0.5, 0.5).errorMessage(), "문자 그림 폴더를 만들 수 없습니다. 폴더 대신 파일이 있습니다.");
    EXPECT_EQ(*s.project, before);
}

TEST_F(StudioStoreTitles, AProjectTheVideoEngineRefusesWithTheTitleGetsItsMessageAndNoFolder) {
    StudioProject broken = *s.project;
    broken.clips.mutableAt(0).opacity = 3;  // not a playable opacity
    s.project = broken;
    // The expected text comes from the engine's own check of the same project, so the test does
    // not repeat its wording.
    const std::string expected = kavri::testing::studioErrorText([&] { videoengine::validate(broken); });
    // If the engine accepted the project, there would be no message to compare with and the test
    // would prove nothing.
    ASSERT_NE(expected, "(no error)");
    EXPECT_EQ(insert(0.5, 0.5).errorMessage(), expected);
    EXPECT_EQ(*s.project, broken);
    EXPECT_EQ(titleFolders(), 0u);
}

// Both insertions start from the same project before either picture is done. The first to finish
// changes the project, so the other finds it changed and is refused. Which one wins is left open,
// and the checks work either way.
TEST_F(StudioStoreTitles, AnEditWhileThePictureIsWrittenRefusesTheInsertionAndLeavesNoFolder) {
    std::optional<dispatch::Outcome<Uuid>> first, second;
    s.insertTitle(0.5, 0.5, [&](dispatch::Outcome<Uuid> o) { first = std::move(o); });
    s.insertTitle(0.5, 0.2, [&](dispatch::Outcome<Uuid> o) { second = std::move(o); });
    for (int round = 0; round < 1000 && !(first && second); ++round) {
        h.queue->runUntilIdle();
        if (!(first && second)) h.queue->waitForWork();
    }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->hasValue() + second->hasValue(), 1) << "exactly one of two quick clicks adds a title";
    const dispatch::Outcome<Uuid>& refused = first->hasValue() ? *second : *first;
    EXPECT_EQ(refused.errorMessage(), kTitleProjectChangedMessage);
    // Only the winner's folder remains; the refused insertion has removed its own or never made
    // one.
    EXPECT_EQ(titleFolders(), 1u);
}

// Typing changes the clip at once but adds no undo step; the step is made when editing ends,
// together with a new picture. Undo therefore goes straight back to the text and picture from
// before the first keystroke.
TEST_F(StudioStoreTitles, TypingIsOneUndoStepAndEndsWithANewPictureBesideTheOld) {
    const Uuid id = insert(0.5, 0.5).value();
    const std::string firstPicture = s.project->asset(clip(id)->assetID)->path;
    const std::size_t undo = h.undoCount(Workspace::video);
    s.beginTitleEditing(id);
    EXPECT_EQ(*s.editingTitleID, std::optional<Uuid>(id));
    EXPECT_TRUE(s.editing);
    s.updateEditingTitleText("안녕");
    s.updateEditingTitleText("안녕\n하세요 여러분");
    s.updateEditingTitleText("   ");  // blank: ignored
    EXPECT_EQ(clip(id)->caption->text, std::string("안녕\n하세요 여러분"));
    // The name is the caption on one line: the line break becomes a space.
    EXPECT_EQ(clip(id)->name, std::string("안녕 하세요 여러분"));
    std::string tooManyLines;
    // Text of 32 lines is the limit, so this goes just past it and the last accepted text must
    // stay.
    for (int line = 0; line < 33; ++line) tooManyLines += "줄\n";
    s.updateEditingTitleText(tooManyLines);
    EXPECT_EQ(clip(id)->caption->text, std::string("안녕\n하세요 여러분")) << "a 33rd line is refused silently";
    s.updateEditingTitleText(std::string(50, 'a'));
    // The name is cut to 40 characters, while the caption keeps all 50.
    EXPECT_EQ(clip(id)->name, std::string(40, 'a'));
    EXPECT_EQ(h.undoCount(Workspace::video), undo);

    finish(std::string(50, 'a'));
    EXPECT_FALSE(s.editingTitleID->has_value());
    EXPECT_FALSE(s.editing);
    EXPECT_EQ(h.undoCount(Workspace::video), undo + 1);
    const std::string newPicture = s.project->asset(clip(id)->assetID)->path;
    EXPECT_NE(newPicture, firstPicture);
    EXPECT_EQ(fs::path(newPicture).parent_path(), fs::path(firstPicture).parent_path());
    // Searching backwards from position 0 can match only at the beginning, so a result of 0 means
    // the file name starts with this prefix.
    EXPECT_EQ(fs::path(newPicture).filename().string().rfind("문자-", 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(newPicture));
    // Undo points the clip back at this file, so deleting it would leave the restored title
    // without a picture.
    EXPECT_TRUE(fs::is_regular_file(firstPicture)) << "the old picture is kept";

    s.applyUndoRedo(false);
    EXPECT_EQ(clip(id)->caption->text, std::string("텍스트"));
    EXPECT_EQ(s.project->asset(clip(id)->assetID)->path, firstPicture);
}

TEST_F(StudioStoreTitles, EndingWithNothingTypedRemovesTheTitleAndUndoBringsItBack) {
    const Uuid id = insert(0.5, 0.5).value();
    s.beginTitleEditing(id);
    finish("");
    EXPECT_EQ(clip(id), nullptr);
    // Removal and insertion are separate undo steps: the first undo brings the title back, the
    // second takes away its insertion.
    s.applyUndoRedo(false);
    EXPECT_NE(clip(id), nullptr);
    s.applyUndoRedo(false);
    EXPECT_EQ(clip(id), nullptr);

    // Spaces after an accepted word keep the word.
    const Uuid kept = insert(0.5, 0.5).value();
    s.beginTitleEditing(kept);
    s.updateEditingTitleText("제목");
    // Blank text at the end is ignored just as while typing. The title survives because a word was
    // accepted before, unlike the first case, where nothing was typed.
    finish("   ");
    ASSERT_NE(clip(kept), nullptr);
    EXPECT_EQ(clip(kept)->caption->text, std::string("제목"));
}

TEST_F(StudioStoreTitles, FindsTheTitleUnderAClickAtThePlayhead) {
    const Uuid id = insert(0.5, 0.5).value();
    s.playheadTime = 1;
    // The caption's bottom edge is at half height, so 0.48 lies just above it, on the text; 0.9
    // across is beside the text.
    EXPECT_EQ(s.titleClipID(0.5, 0.48), std::optional<Uuid>(id));
    EXPECT_EQ(s.titleClipID(0.9, 0.48), std::nullopt);
    // A title lasts 5 s, so at 6 s it is no longer on screen and the same click finds nothing.
    s.playheadTime = 6;
    EXPECT_EQ(s.titleClipID(0.5, 0.48), std::nullopt);
}

}  // namespace
}  // namespace kavri::test
