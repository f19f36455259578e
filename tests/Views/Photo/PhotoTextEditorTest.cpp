/*
 * Drives the text sheet as a user would: a test types into its field, applies, and then reads the
 * project, the selection and the media folder on disk. An apply does not end within the click; its
 * picture comes back through the main queue, so results may be read only after
 * TextFixture::finish() has run that queue. The tests cover a new text, an edit of an existing
 * text layer, and the ways an apply can end without changing the project.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "PhotoClipboardHarness.hpp"
#include "Views/Photo/PhotoTextEditor.hpp"
#include "support/ScopedAppFolders.hpp"

namespace kavri::test {
namespace {

// The scoped folders are declared before the harness, so they are in place when it is built and
// outlive it.
struct TextFixture {
    testing::ScopedAppFolders folders;
    PhotoClipboardHarness h;
    TextFixture() {
        // A small photo canvas keeps the text pictures small.
        StudioProject p = *h.store->project;
        p.imageCanvas = ImageCanvas{320, 200};
        h.store->project = p;
    }
    std::filesystem::path textMedia() const { return folders.folders().applicationSupport / "Text Media"; }
    // Counts the entries directly inside the text media folder. The folder may not exist before
    // the first apply, and iterating a missing one would throw, so that case answers 0.
    std::size_t pictureFolders() const {
        std::error_code e;
        if (!std::filesystem::exists(textMedia(), e)) return 0;
        return std::size_t(std::distance(std::filesystem::directory_iterator(textMedia()), std::filesystem::directory_iterator()));
    }
    // Runs the main queue until the apply has come back from its picture.
    void finish(PhotoTextEditor& editor) {
        // Bounded to 100 rounds so that an apply that never ends cannot hang the run. A failed
        // ASSERT here leaves only this helper; the calling test goes on.
        for (int round = 0; round < 100 && editor.isApplying(); ++round) {
            h.queue->runUntilIdle();
            if (editor.isApplying()) {
                ASSERT_TRUE(h.queue->waitForWork());
            }
        }
        // Also needed when the loop body never ran, as after a stop: work may still be waiting in
        // the queue.
        h.queue->runUntilIdle();
    }
};

TEST(PhotoTextEditor, ApplyingANewTextAddsASelectedTextLayerAsOneStep) {
    TextFixture f;
    PhotoTextEditor editor(f.h.store, std::nullopt, f.h.window.get());
    editor.show();
    EXPECT_FALSE(editor.applyButton()->isEnabled());
    editor.textField()->setPlainText(QStringLiteral(" \n "));
    EXPECT_FALSE(editor.applyButton()->isEnabled()) << "blank text cannot be applied";
    editor.textField()->setPlainText(QStringLiteral("봄날\n제주"));
    EXPECT_TRUE(editor.applyButton()->isEnabled());

    // Copied by value, because the apply replaces the project this is compared with.
    const StudioProject before = *f.h.store->project;
    const std::size_t steps = f.h.undoCount();
    editor.applyButton()->click();
    // The click returns while the picture is still outstanding, and the disabled button keeps a
    // second click from starting another apply.
    EXPECT_TRUE(editor.isApplying());
    EXPECT_FALSE(editor.applyButton()->isEnabled());
    f.finish(editor);
    // The optional is dereferenced only when the expectation fails, which is when it holds a
    // message.
    EXPECT_FALSE(editor.failure()) << *editor.failure();
    EXPECT_FALSE(editor.isVisible()) << "a successful apply closes the sheet";

    const StudioProject& after = *f.h.store->project;
    ASSERT_EQ(after.layers.size(), before.layers.size() + 1);
    const ImageLayer& added = after.layers.back();
    // The line break becomes a space in the layer and asset names, while the recipe keeps the text
    // as typed.
    EXPECT_EQ(added.name, "봄날 제주");
    ASSERT_TRUE(added.textRecipe);
    EXPECT_EQ(added.textRecipe->text, "봄날\n제주");
    const MediaAsset* asset = after.asset(added.assetID);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->name, "텍스트 · 봄날 제주");
    EXPECT_EQ(asset->purpose, std::optional<MediaAssetPurpose>(MediaAssetPurpose::textRender));
    EXPECT_TRUE(std::filesystem::is_regular_file(asset->path));
    EXPECT_EQ(std::filesystem::path(asset->path).filename(), "텍스트.png");
    EXPECT_EQ(*f.h.store->selectedLayer, std::optional<Uuid>(added.id));
    EXPECT_EQ(*f.h.store->selectedAsset, std::optional<Uuid>(asset->id));
    // Layer and asset share one undo step, so the single undo below must take back both.
    EXPECT_EQ(f.h.undoCount(), steps + 1);
    f.h.store->applyUndoRedo(false);
    EXPECT_EQ(f.h.store->project->layers.size(), before.layers.size());
    EXPECT_EQ(f.h.store->project->assets.size(), before.assets.size());
}

TEST(PhotoTextEditor, EditingATextLayerKeepsItsNameAndAddsASecondPicture) {
    TextFixture f;
    const std::size_t assets = f.h.store->project->assets.size();
    PhotoTextEditor editor(f.h.store, f.h.text, f.h.window.get());
    editor.show();
    EXPECT_EQ(editor.textField()->toPlainText(), "제목") << "the layer's own text";
    editor.textField()->setPlainText(QStringLiteral("새 제목"));
    editor.apply();
    f.finish(editor);
    const ImageLayer& edited = f.h.layer(f.h.text);
    // Only a new layer is named after its text; an edit leaves the name alone.
    EXPECT_EQ(edited.name, "T");
    EXPECT_EQ(edited.textRecipe->text, "새 제목");
    EXPECT_EQ(f.h.store->project->assets.size(), assets + 1) << "the earlier picture stays";
    // One folder although an asset was added to an earlier one: only this apply wrote into the
    // text media folder.
    EXPECT_EQ(f.pictureFolders(), 1u);
}

TEST(PhotoTextEditor, FailuresStayInTheSheetAndStoppingLeavesNothing) {
    TextFixture f;
    // A photo layer has no text to edit: the sheet starts empty and refuses once text is typed.
    PhotoTextEditor photo(f.h.store, f.h.a, f.h.window.get());
    photo.show();
    EXPECT_TRUE(photo.style().text.empty());
    photo.textField()->setPlainText(QStringLiteral("글자"));
    photo.apply();
    f.finish(photo);
    EXPECT_EQ(photo.failure(), std::optional<std::string>("수정할 텍스트 레이어를 선택하세요."));
    EXPECT_TRUE(photo.failureLabel()->isVisibleTo(&photo));
    EXPECT_TRUE(photo.isVisible());
    EXPECT_EQ(photo.textField()->toPlainText(), "글자") << "the text is kept";
    EXPECT_EQ(f.pictureFolders(), 0u);

    const StudioProject before = *f.h.store->project;
    PhotoTextEditor editor(f.h.store, std::nullopt, f.h.window.get());
    editor.show();
    editor.textField()->setPlainText(QStringLiteral("멈춤"));
    editor.apply();
    EXPECT_TRUE(editor.stopButton()->isVisibleTo(&editor));
    // The stop comes before the main queue has run, so the apply is still outstanding when it is
    // cancelled.
    editor.stopButton()->click();
    f.finish(editor);
    EXPECT_FALSE(editor.isApplying());
    EXPECT_FALSE(editor.failure()) << "a stop shows no message";
    // The sheet keeps its text after a stop, which lets the apply further down start without
    // typing again.
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(*f.h.store->project, before);
    EXPECT_EQ(f.pictureFolders(), 0u);

    // A project that changes while the picture is drawn makes the apply fail and removes its folder.
    editor.apply();
    StudioProject changed = *f.h.store->project;
    // The opacity of a layer the sheet is not editing is enough: the check concerns the whole
    // project, not just the text layer.
    changed.layers.mutableAt(1).opacity = 0.5;
    f.h.store->project = changed;
    f.finish(editor);
    EXPECT_EQ(editor.failure(), std::optional<std::string>("프로젝트가 변경되었습니다. 다시 적용하세요."));
    EXPECT_EQ(f.pictureFolders(), 0u);
}

}  // namespace
}  // namespace kavri::test
