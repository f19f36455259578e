/*
 * Runs the carousel editor sheet against a real StudioStore with its own folders, defaults and
 * main queue. EditorHarness puts an image project with numbered cards in the store and then opens
 * the sheet on it. Commands go through the sheet, and their results are read from the store's
 * project, its undo history and the sheet's own widgets. Previews and exports finish later on the
 * queue, so the tests pump it until a result or an error is in. The folder panel is replaced by
 * ChosenFolder, so no dialog opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <memory>

#include "Views/Carousel/CarouselEditorView.hpp"
#include "Views/Carousel/CarouselInspectorPanel.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::test {
namespace {

// The folder the open panel answers with, and what it was asked.
struct ChosenFolder : StoreInterfaceServices {
    // Left empty, this is what a cancelled panel returns.
    std::vector<std::filesystem::path> answer;
    std::vector<OpenPanelOptions> asked;
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions& o) override {
        asked.push_back(o);
        return answer;
    }
};

// A store over an image project with a carousel of `cards` cards, and its editor sheet.
struct EditorHarness {
    // Members are destroyed in reverse order, so the editor and the store go before the defaults,
    // the queue and the folders. The store gets a plain pointer to the defaults, so they must stay
    // declared above it.
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<ChosenFolder> panel = std::make_shared<ChosenFolder>();
    std::shared_ptr<StudioStore> store;
    std::unique_ptr<CarouselEditorView> editor;

    explicit EditorHarness(std::size_t cards = 1) {
        StudioStore::Options options;
        options.defaults = &defaults;
        options.services.interface = panel;
        options.recoveryDirectory = app.folders().applicationSupport;
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        StudioProject project;
        project.workspace = Workspace::image;
        CarouselDocument carousel;
        // A new document already holds one page, so the loop starts at 1: for 3 cards it adds two.
        // Asking for 0 cards still gives one.
        for (std::size_t i = 1; i < cards; ++i) carousel.pages.push_back(CarouselPage());
        for (std::size_t i = 0; i < carousel.pages.size(); ++i)
            carousel.pages[i].title = Text("카드 " + std::to_string(i + 1));
        project.carousel = carousel;
        store->project = project;
        store->showingHome = false;
        // Work queued by setting up the store is finished first, so that the editor opens on a
        // settled store.
        queue->runUntilIdle();
        editor = std::make_unique<CarouselEditorView>(store);
        editor->show();
    }
    // Needs a project with a carousel in the store; the test that takes the carousel away must not
    // call this afterwards.
    const CarouselDocument& carousel() const { return *store->project->carousel; }
    std::size_t undos() const {
        // A workspace without any undo step may have no entry in the map, which counts as 0.
        auto it = store->workspaceHistory.undo.find(Workspace::image);
        return it == store->workspaceHistory.undo.end() ? 0 : it->second.size();
    }
    // Lets the preview's pause pass and its render come back.
    void finishPreview() {
        // The preview waits for a pause in editing before it renders. The queue's clock is moved
        // past that pause, and the loop then waits for the render itself, which ends in a picture
        // or an error.
        queue->advance(CarouselEditorView::kPreviewPause);
        queue->runUntilIdle();
        while (editor->preview().isNull() && !editor->previewError()) {
            ASSERT_TRUE(queue->waitForWork()) << "the preview never came back";
            queue->runUntilIdle();
        }
    }
};

TEST(CarouselEditorView, OpensOnTheFirstCardWithItsCommandsAndPreview) {
    EditorHarness h(3);
    EXPECT_EQ(h.editor->selectedIndex(), std::optional<std::size_t>(0));
    ASSERT_EQ(h.editor->pageList()->count(), 3);
    // The spoken number counts from 1, so the item at index 1 is page 2.
    EXPECT_EQ(h.editor->pageList()->item(1)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("2번 페이지, 카드 2"));
    EXPECT_TRUE(h.editor->pageList()->item(0)->isSelected());
    // Forward means towards the front, so the first card can only move back.
    EXPECT_FALSE(h.editor->moveForwardButton()->isEnabled());
    EXPECT_TRUE(h.editor->moveBackButton()->isEnabled());
    EXPECT_TRUE(h.editor->deleteButton()->isEnabled());
    EXPECT_TRUE(h.editor->exportButton()->isEnabled());
    EXPECT_FALSE(h.editor->outputFolderButton()->isVisibleTo(h.editor.get()));
    EXPECT_EQ(h.editor->sizePicker()->currentText(), QStringLiteral("피드 · 4:5"));
    EXPECT_EQ(h.editor->inspector()->titleField()->text(), QStringLiteral("카드 1"));

    h.finishPreview();
    ASSERT_FALSE(h.editor->previewError().has_value()) << *h.editor->previewError();
    // The 4:5 format at a width of 640 gives 640 * 5 / 4 = 800.
    EXPECT_EQ(h.editor->preview().size(), QSize(640, 800));
}

TEST(CarouselEditorView, PageCommandsKeepTheRightCardSelectedAndAreOneUndoStepEach) {
    EditorHarness h(3);
    // The cards run 1, 2, 3, then 1, 2, 3, new after adding, then 2, 1, 3, new after moving card
    // 1. Duplicating gives 2, 1, 1, 3, new, and deleting the last leaves 2, 1, 1, 3 with index 3
    // selected. That makes four undo steps, as selecting a card adds none, and undoing the delete
    // brings back the fifth card.
    h.editor->selectPage(h.carousel().pages[2].id);
    h.editor->addPage();
    ASSERT_EQ(h.carousel().pages.size(), 4u);
    EXPECT_EQ(h.editor->selectedIndex(), std::optional<std::size_t>(3)) << "the new card lands behind the selection";
    EXPECT_EQ(h.carousel().pages[3].title, Text("새 카드"));

    h.editor->selectPage(h.carousel().pages[0].id);
    h.editor->movePage(+1);
    EXPECT_EQ(h.carousel().pages[1].title, Text("카드 1"));
    EXPECT_EQ(h.editor->selectedIndex(), std::optional<std::size_t>(1)) << "the moved card stays selected";

    h.editor->duplicatePage();
    EXPECT_EQ(h.carousel().pages[2].title, Text("카드 1"));
    // Cards are selected by id, so a copy that kept the id could not be told from its source.
    EXPECT_NE(h.carousel().pages[2].id, h.carousel().pages[1].id);
    EXPECT_EQ(h.editor->selectedIndex(), std::optional<std::size_t>(2));

    h.editor->selectPage(h.carousel().pages.back().id);
    h.editor->deletePage();
    EXPECT_EQ(h.editor->selectedIndex(), std::optional<std::size_t>(h.carousel().pages.size() - 1))
        << "deleting the last card selects the one before it";
    EXPECT_EQ(h.undos(), 4u);

    EXPECT_TRUE(h.editor->undoButton()->isEnabled());
    h.editor->undoButton()->click();
    EXPECT_EQ(h.carousel().pages.size(), 5u);
}

TEST(CarouselEditorView, TypingInOneFieldIsOneUndoStepAndATemplateAfterItAnother) {
    EditorHarness h;
    QLineEdit* title = h.editor->inspector()->titleField();
    // Reports the focus by hand, which opens the gesture that the following keystrokes join. The
    // typed text reaches the project at once, but its undo step is written when the gesture
    // closes.
    h.editor->textFocusChanged(std::string("title"));
    title->clear();
    QTest::keyClicks(title, QStringLiteral("Fall"));
    EXPECT_EQ(h.carousel().pages[0].title, Text("Fall"));
    EXPECT_EQ(h.undos(), 0u) << "typing stays in the open gesture";

    // The click has to close the typing gesture before it applies the template. Otherwise one undo
    // would take back both.
    h.editor->inspector()->templateTile(CarouselTemplate::steps)->click();
    EXPECT_EQ(h.carousel().pages[0].templateKind, CarouselTemplate::steps);
    EXPECT_EQ(h.undos(), 2u) << "the typing, then the template";
    EXPECT_TRUE(h.editor->inspector()->stepField(1)->isVisibleTo(h.editor.get()));
    EXPECT_FALSE(h.editor->inspector()->leftLabelField()->isVisibleTo(h.editor.get()));
}

TEST(CarouselEditorView, ARefusedCommandShowsItsMessageInTheSheetAndNotInTheWindow) {
    EditorHarness h;
    StudioProject broken = *h.store->project;
    // The id belongs to no asset in the project, so the next command is refused. The sheet has to
    // show the reason itself, and the store's error, meant for the window, stays empty.
    broken.carousel->pages[0].photoAssetIDs = {Uuid::random()};
    h.store->project = broken;
    h.editor->addPage();
    EXPECT_EQ(h.editor->messageLabel()->text(), QStringLiteral("카드뉴스에 사용한 사진을 찾을 수 없습니다."));
    EXPECT_FALSE(h.store->error->has_value());
    EXPECT_EQ(h.carousel().pages.size(), 1u);
    EXPECT_EQ(h.editor->selectedIndex(), std::optional<std::size_t>(0)) << "a stale selection falls back to the first card";
}

TEST(CarouselEditorView, ABusyStoreDisablesEditingAndLosingTheCarouselClosesTheSheet) {
    EditorHarness h(2);
    h.store->isBusy = true;
    EXPECT_FALSE(h.editor->canEdit());
    EXPECT_FALSE(h.editor->addButton()->isEnabled());
    EXPECT_FALSE(h.editor->inspector()->isEnabled());
    // Called directly, past the disabled button, to show that the refusal does not rest on the
    // button alone.
    h.editor->deletePage();
    EXPECT_EQ(h.carousel().pages.size(), 2u);
    h.store->isBusy = false;

    StudioProject without = *h.store->project;
    without.carousel.reset();
    h.store->project = without;
    h.queue->runUntilIdle();
    EXPECT_FALSE(h.editor->isVisible());
}

TEST(CarouselEditorView, ExportingLocksEditingAndOffersTheNewFolderAfterwards) {
    EditorHarness h(2);
    h.editor->exportPNG();
    EXPECT_FALSE(h.editor->isExporting()) << "a cancelled folder panel starts nothing";
    ASSERT_EQ(h.panel->asked.size(), 1u);
    EXPECT_TRUE(h.panel->asked[0].canChooseDirectories);
    EXPECT_FALSE(h.panel->asked[0].canChooseFiles);

    h.panel->answer = {h.app.folders().home};
    h.editor->exportPNG();
    // The queue has not run since the call, so the export cannot have reported its end yet and the
    // locked state can be checked.
    EXPECT_TRUE(h.editor->isExporting());
    EXPECT_FALSE(h.editor->canEdit());
    EXPECT_FALSE(h.editor->addButton()->isEnabled());
    EXPECT_FALSE(h.editor->closeButton()->isEnabled());
    EXPECT_TRUE(h.editor->cancelExportButton()->isVisibleTo(h.editor.get()));
    // The loop goes by the sheet's own flag, since one piece of queued work need not be the last.
    // If no more work comes, the assertion ends the test.
    while (h.editor->isExporting()) {
        ASSERT_TRUE(h.queue->waitForWork()) << "the export never ended";
        h.queue->runUntilIdle();
    }
    ASSERT_FALSE(h.editor->isExporting());
    EXPECT_FALSE(h.editor->exportError().has_value()) << *h.editor->exportError();
    ASSERT_TRUE(h.editor->outputFolder().has_value());
    // Files are numbered from 01 with two digits, so 02.png is the second and last card. The other
    // file is an extra picture beside the cards.
    EXPECT_TRUE(std::filesystem::exists(*h.editor->outputFolder() / "02.png"));
    EXPECT_TRUE(std::filesystem::exists(*h.editor->outputFolder() / "전체보기.png"));
    EXPECT_TRUE(h.editor->outputFolderButton()->isVisibleTo(h.editor.get()));
    EXPECT_TRUE(h.editor->canEdit());
}

TEST(CarouselEditorView, PickedColoursAreStoredWithUpperCaseDigits) {
    struct Case { double r; double g; double b; const char* hex; };
    // Channels are clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5, so 128 or 80 in
    // hex, and 0.25 gives 63.75, so 64 or 40. The 1.2 is held at FF and the -0.1 at 00.
    for (const Case& c : {Case{1, 0, 0, "#FF0000"}, Case{0.5, 0.25, 1.2, "#8040FF"}, Case{-0.1, 0, 0, "#000000"}}) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(CarouselInspectorPanel::accentHexOf(c.r, c.g, c.b), c.hex);
    }
}

}  // namespace
}  // namespace kavri::test
