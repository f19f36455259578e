/*
 * Drives the caption editor through the real studio window: opened by the store, closed by its own
 * button or menu entry, and used to restyle several captions at once. The store's
 * showingCaptionEditor flag and the visible editor follow each other in both directions, which the
 * first test checks. Work that finishes later is awaited by running the main queue until a
 * condition holds, so checks placed before such a wait see the state in between.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "App/StudioView.hpp"
#include "Views/Captions/CaptionEditorView.hpp"
#include "Views/Captions/CaptionStyleMenuView.hpp"
#include "Views/Modules/MogrtConnectionView.hpp"
#include "WidgetHarness.hpp"
#include "support/RunMainQueue.hpp"

namespace kavri::test {
namespace {

TEST(CaptionEditorPresentation, TheWindowShowsTheEditorWhileAskedAndItsTemplateEntryOpensTheBridgeAfterIt) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.show();
    h.store->switchWorkspace(Workspace::video);
    CaptionEditorDraft draft;
    draft.style.text = Text("인스펙터에서 온 자막");
    draft.duration = 2;
    h.store->openCaptionEditor(draft);
    ASSERT_NE(view.captionEditor(), nullptr);
    EXPECT_EQ(view.captionEditor()->draft().style.text, "인스펙터에서 온 자막");

    QAction* mogrt = nullptr;
    for (QAction* a : view.captionEditor()->fileMenu()->actions())
        if (a->objectName() == QStringLiteral("MOGRT 템플릿…")) mogrt = a;
    ASSERT_NE(mogrt, nullptr);
    // Opening the bridge takes two steps: the trigger closes the editor at once, and the bridge
    // appears when the queue next runs. The checks on either side of runUntilIdle tell the two
    // apart.
    mogrt->trigger();
    EXPECT_FALSE(*h.store->showingCaptionEditor) << "the editor closes first";
    EXPECT_EQ(view.mogrtBridge(), nullptr) << "the bridge waits for the next turn of the queue";
    h.queue->runUntilIdle();
    ASSERT_NE(view.mogrtBridge(), nullptr);
    view.mogrtBridge()->closeButton()->click();

    // Raising the flag directly, without a draft, must open the editor too.
    h.store->showingCaptionEditor = true;
    ASSERT_NE(view.captionEditor(), nullptr);
    view.captionEditor()->findChild<QPushButton*>(QStringLiteral("닫기"))->click();
    EXPECT_FALSE(*h.store->showingCaptionEditor) << "closing the sheet lowers the flag";
}

TEST(CaptionEditorPresentation, GivingTheDraftsLookToChosenCaptionsClosesThePickerAndRunsInTheEditor) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.show();
    h.store->switchWorkspace(Workspace::video);
    StudioProject small = *h.store->project;
    small.canvasWidth = 320;  // small pictures keep the runs short
    small.canvasHeight = 180;
    h.store->project = small;
    // The callback writes here through a reference, so the variable has to outlive the wait below.
    // Being empty means the captions are still being made.
    std::optional<dispatch::Outcome<std::vector<Uuid>>> placed;
    h.store->applyCaptionMedia({{1, 2, "하나"}, {3, 4, "둘"}, {5, 6, "셋"}}, CaptionStyle{}, std::nullopt, {},
                               [&](auto outcome) { placed = std::move(outcome); });
    runMainQueueUntil([&] { return placed.has_value(); });
    ASSERT_TRUE(placed->hasValue()) << placed->errorMessage();

    h.store->showingCaptionEditor = true;
    CaptionEditorView* editor = view.captionEditor();
    ASSERT_NE(editor, nullptr);
    CaptionStyleMenuView* menu = nullptr;
    for (QToolButton* button : editor->findChildren<QToolButton*>())
        if (auto* found = dynamic_cast<CaptionStyleMenuView*>(button)) menu = found;
    ASSERT_NE(menu, nullptr);
    // Sets the size on the draft, then applies that look to the chosen captions through the menu
    // and the picker. An ASSERT in here leaves just the lambda, and the test body goes on after
    // it.
    auto giveLook = [&](double size) {
        CaptionStyle look = editor->draft().style;
        look.size = size;
        editor->setStyle(look);
        QAction* many = nullptr;
        for (QAction* a : menu->menuOfEntries()->actions())
            if (a->text() == QStringLiteral("여러 자막에 적용…")) many = a;
        ASSERT_NE(many, nullptr);
        ASSERT_TRUE(many->isEnabled());
        many->trigger();
        auto* picker = dynamic_cast<CaptionStyleTargetsView*>(editor->styleTargets());
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->isVisible());
        picker->selectAll();
        picker->findChild<QPushButton*>(QStringLiteral("적용"))->click();
        // Asked of the editor again instead of using `picker`, which may be gone once it has
        // closed. Hidden or removed both count as closed.
        EXPECT_TRUE(!editor->styleTargets() || !editor->styleTargets()->isVisible()) << "the picker closes at once";
    };

    giveLook(90);
    // Holds because the queue has not run since the click, so the restyle cannot have reported its
    // end yet.
    EXPECT_TRUE(editor->isApplying()) << "the restyle runs in the editor";
    auto* stop = editor->findChild<QPushButton*>(QStringLiteral("중단"));
    ASSERT_NE(stop, nullptr);
    // isVisibleTo asks whether the button would show if the editor did, so the result does not
    // depend on the window really being on screen.
    EXPECT_TRUE(stop->isVisibleTo(editor)) << "with its progress and a way to stop it";
    EXPECT_FALSE(menu->isEnabled()) << "no second restyle starts beside it";
    runMainQueueUntil([&] { return !editor->isApplying(); });
    EXPECT_EQ(editor->failure(), std::nullopt);
    for (const TimelineClip& clip : h.store->captionClips()) EXPECT_EQ(clip.caption->size, 90);

    // The menu must be usable again after the first run, since giveLook asserts that its entry is
    // enabled.
    giveLook(500);  // beyond the caption limits: refused, and said in the editor
    runMainQueueUntil([&] { return !editor->isApplying(); });
    ASSERT_TRUE(editor->failure());
    auto* failure = editor->findChild<QLabel*>(QStringLiteral("failure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisibleTo(editor));
    EXPECT_EQ(failure->text().toStdString(), *editor->failure());
    // The captions keep the 90 from the first run, so a refused restyle leaves none of them half
    // changed.
    for (const TimelineClip& clip : h.store->captionClips()) EXPECT_EQ(clip.caption->size, 90);
}

}  // namespace
}  // namespace kavri::test
