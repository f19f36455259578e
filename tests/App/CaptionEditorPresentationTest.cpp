#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "App/StudioView.hpp"
#include "Views/Captions/CaptionEditorView.hpp"
#include "Views/Modules/MogrtConnectionView.hpp"
#include "WidgetHarness.hpp"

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
    mogrt->trigger();
    EXPECT_FALSE(*h.store->showingCaptionEditor) << "the editor closes first";
    EXPECT_EQ(view.mogrtBridge(), nullptr) << "the bridge waits for the next turn of the queue";
    h.queue->runUntilIdle();
    ASSERT_NE(view.mogrtBridge(), nullptr);
    view.mogrtBridge()->closeButton()->click();

    h.store->showingCaptionEditor = true;
    ASSERT_NE(view.captionEditor(), nullptr);
    view.captionEditor()->findChild<QPushButton*>(QStringLiteral("닫기"))->click();
    EXPECT_FALSE(*h.store->showingCaptionEditor) << "closing the sheet lowers the flag";
}

}  // namespace
}  // namespace kavri::test
