/*
 * Drives the title typing overlay with mouse and key events and checks what reaches the store: the
 * title clips, their text, the title being edited and the undo steps. Title pictures are written
 * through a work queue, so the results of a click or of an ending are read only after the harness
 * has settled. The last test needs no harness and checks the text field's size and place as plain
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <filesystem>

#include "Timeline/TitleClips.hpp"
#include "Views/Effects/TitleTypeOverlay.hpp"
#include "Views/Inspector/InspectorHarness.hpp"

namespace kavri::test {
namespace {

// The overlay, 400 × 225 points, over the inspector harness's video project (a movie on track 0
// from 0 to 5 s, a photo from 5 to 9 s) with the type tool chosen and the playhead at 1 s.
struct TitleOverlayHarness : PanelHarness {
    TitleOverlayHarness() {
        StudioProject p = videoProject();
        // 320 × 180 has the same shape as the 400 × 225 overlay, so a click turns into a picture
        // fraction by plain division: x = 100 gives 100 / 400 = 0.25.
        p.canvasWidth = 320;
        p.canvasHeight = 180;
        open(p, "효과", [](std::shared_ptr<StudioStore> s) { return new TitleTypeOverlay(s); });
        panel->resize(400, 225);
        store->timelineTool = TimelineTool::type;
        store->playheadTime = 1;
        // A fresh history keeps the setup out of the count, which lets a test expect an absolute
        // number of undo steps.
        store->workspaceHistory = WorkspaceHistory{};
        QApplication::processEvents();
    }
    // The cast is unchecked and holds only because the constructor's factory makes a
    // TitleTypeOverlay.
    TitleTypeOverlay& overlay() const { return *static_cast<TitleTypeOverlay*>(panel.get()); }
    QPlainTextEdit* field() const { return overlay().textField(); }
    // Runs the main queue until the pictures written off it have come back.
    void settle() {
        // The bound turns a picture that never arrives into a failure instead of an endless loop.
        // A failed assertion leaves only settle(); the calling test goes on.
        for (int round = 0; round < 200; ++round) {
            queue->runUntilIdle();
            QApplication::processEvents();
            if (!store->isWritingTitlePicture()) break;
            ASSERT_TRUE(queue->waitForWork()) << "the title picture never came back";
        }
        queue->runUntilIdle();
        QApplication::processEvents();
    }
    void click(QPointF at) {
        QTest::mouseClick(panel.get(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
        settle();
    }
    // Returns copies, so a clip kept by a test doesn't follow later edits; call it again to read
    // the current text.
    std::vector<TimelineClip> titles() const {
        std::vector<TimelineClip> out;
        for (const TimelineClip& c : store->project->clips)
            if (c.isTitle.value_or(false)) out.push_back(c);
        return out;
    }
};

TEST(TitleTypeOverlay, AClickOnEmptyPictureInsertsATitleAndTypingChangesItAtOnce) {
    TitleOverlayHarness h;
    h.click({100, 150});
    ASSERT_EQ(h.titles().size(), 1u);
    const TimelineClip title = h.titles()[0];
    EXPECT_EQ(title.track, 1);
    EXPECT_EQ(title.start, 1);
    EXPECT_DOUBLE_EQ(*title.caption->positionX, 0.25);
    EXPECT_EQ(*h.store->editingTitleID, std::optional<Uuid>(title.id));
    ASSERT_TRUE(h.field()->isVisible());
    EXPECT_TRUE(h.field()->toPlainText().isEmpty());
    EXPECT_EQ(h.field()->placeholderText(), QStringLiteral("텍스트"));
    EXPECT_TRUE(h.field()->hasFocus());
    EXPECT_GT(h.field()->geometry().center().y(), 150) << "below the title's text";

    h.field()->insertPlainText(QStringLiteral("제목"));  // typed through the input method
    EXPECT_EQ(h.titles()[0].caption->text, std::string("제목"));
    QTest::keyClick(h.field(), Qt::Key_Return, Qt::ShiftModifier);
    h.field()->insertPlainText(QStringLiteral("둘째"));  // typed through the input method
    EXPECT_EQ(h.titles()[0].caption->text, std::string("제목\n둘째"));

    QTest::keyClick(h.field(), Qt::Key_Return);
    h.settle();
    EXPECT_FALSE(h.store->editingTitleID->has_value());
    EXPECT_FALSE(h.field()->isVisible());
    ASSERT_EQ(h.titles().size(), 1u);
    EXPECT_EQ(h.titles()[0].name, std::string("제목 둘째"));
    // The asset is looked up by the ID copied at insertion, so that ID has to stay valid through
    // the typing. rfind(…, 0) == 0 tests for a prefix.
    const std::string picture = h.store->project->asset(title.assetID)->path;
    EXPECT_EQ(std::filesystem::path(picture).filename().string().rfind("문자-", 0), 0u);
    EXPECT_EQ(h.undoCount(), 2u) << "the insertion and the typing";
}

TEST(TitleTypeOverlay, EndingAtOnceRemovesTheNewTitleAndAClickOnATitleTypesIntoIt) {
    TitleOverlayHarness h;
    h.click({200, 100});
    ASSERT_EQ(h.titles().size(), 1u);
    QTest::keyClick(h.field(), Qt::Key_Escape);
    h.settle();
    EXPECT_TRUE(h.titles().empty()) << "nothing was typed";

    h.click({200, 100});
    h.field()->insertPlainText(QStringLiteral("안녕"));  // typed through the input method
    h.click({10, 10});  // a click while typing only ends it
    ASSERT_EQ(h.titles().size(), 1u);
    EXPECT_FALSE(h.store->editingTitleID->has_value());

    h.click({200, 95});  // on the title's text
    ASSERT_EQ(h.titles().size(), 1u);
    EXPECT_EQ(*h.store->editingTitleID, std::optional<Uuid>(h.titles()[0].id));
    EXPECT_EQ(h.field()->toPlainText(), QStringLiteral("안녕"));

    // Choosing another tool takes the overlay away and ends the typing with its text.
    h.field()->insertPlainText(QStringLiteral("하세요"));  // typed through the input method
    h.panel->hide();
    h.settle();
    EXPECT_FALSE(h.store->editingTitleID->has_value());
    // The new text follows the old, so reopening a title must leave the cursor at the end.
    EXPECT_EQ(h.titles()[0].caption->text, std::string("안녕하세요"));
}

TEST(TitleTypeOverlay, ReportsARefusedInsertionThroughTheStoresError) {
    TitleOverlayHarness h;
    h.store->isBusy = true;
    h.click({200, 100});
    EXPECT_EQ(*h.store->error, std::optional<std::string>(kTitleWorkspaceMessage));
    EXPECT_TRUE(h.titles().empty());
}

TEST(TitleTypeOverlay, KeepsTheFieldInsideThePicture) {
    // 60 % of the picture's width, held to 160 … 320: 200 gives 120, raised to 160; 1000 gives
    // 600, cut to 320.
    EXPECT_EQ(TitleTypeOverlay::fieldWidth(200), 160);
    EXPECT_EQ(TitleTypeOverlay::fieldWidth(1000), 320);
    EXPECT_EQ(TitleTypeOverlay::fieldWidth(400), 240);
    // The vertical position counts from the bottom and the field's centre sits 24 below it: (1 −
    // 0.98) × 300 + 24 = 30. Centred on x = 0, the 240-wide field would start at −120, so it moves
    // to the 4-point margin.
    const QRectF top = TitleTypeOverlay::fieldFrame({400, 300}, 0.0, 0.98, 30);
    EXPECT_DOUBLE_EQ(top.left(), 4);
    EXPECT_DOUBLE_EQ(top.center().y(), 0.02 * 300 + 24);
    // 0.98 × 300 + 24 = 318 would leave the picture, so the centre stops 18 above the bottom, at
    // 282.
    const QRectF bottom = TitleTypeOverlay::fieldFrame({400, 300}, 1.0, 0.02, 30);
    EXPECT_DOUBLE_EQ(bottom.right(), 396);
    EXPECT_DOUBLE_EQ(bottom.center().y(), 282);
    const QRectF high = TitleTypeOverlay::fieldFrame({400, 300}, 0.5, 1.0, 30);
    EXPECT_DOUBLE_EQ(high.center().y(), 24);
    const QRectF tiny = TitleTypeOverlay::fieldFrame({400, 30}, 0.5, 1.0, 30);
    EXPECT_DOUBLE_EQ(tiny.center().y(), 12) << "18 from the bottom wins on a picture this low";
}

}  // namespace
}  // namespace kavri::test
