#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "App/VideoProgramMonitorView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Store/EditorTransport.hpp"
#include "WidgetHarness.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::test {
namespace {

struct Monitor {
    ViewHarness h;
    std::unique_ptr<VideoProgramMonitorView> view;

    explicit Monitor(StudioProject project) {
        project.frameRate = 30;
        h.store->project = std::move(project);
        h.store->showingHome = false;
        view = std::make_unique<VideoProgramMonitorView>(h.store);
        view->resize(900, 600);
        view->show();
    }
    void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        h.queue->runUntilIdle();
    }
};

StudioProject emptyProject(Workspace workspace) {
    StudioProject p;
    p.workspace = workspace;
    return p;
}

TEST(VideoProgramMonitorView, TheTransportRowStepsFramesAndShowsThePlayheadAgainstTheEnd) {
    Monitor m(makeThreeClipProject());  // three 5 s clips: the sequence ends at 15 s
    ASSERT_TRUE(m.view->transportRow()->isVisible());
    EXPECT_FALSE(m.view->importPlaceholder()->isVisible());
    struct Item { StudioToolbarButton* button; const char* name; const char* help; };
    for (Item item : {Item{m.view->previousFrameButton(), "이전 프레임", "이전 프레임 · ←"},
                      Item{m.view->playPauseButton(), "재생/일시 정지", "재생/일시 정지 · Space"},
                      Item{m.view->nextFrameButton(), "다음 프레임", "다음 프레임 · →"}}) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.button->accessibleName(), QString::fromUtf8(item.name));
        EXPECT_EQ(item.button->toolTip(), QString::fromUtf8(item.help));
        EXPECT_TRUE(item.button->shortcut().isEmpty()) << "the editor's shortcuts serve the keys";
    }
    EXPECT_EQ(m.view->timeLabel()->text(), QStringLiteral("0.00 / 15.00 s"));

    m.click(m.view->previousFrameButton());
    EXPECT_DOUBLE_EQ(*m.h.store->playheadTime, 0) << "no frame before the start";
    m.click(m.view->nextFrameButton());
    m.click(m.view->nextFrameButton());
    EXPECT_DOUBLE_EQ(*m.h.store->playheadTime, 2.0 / 30);
    EXPECT_EQ(m.view->timeLabel()->text(), QStringLiteral("0.07 / 15.00 s"));
    m.click(m.view->previousFrameButton());
    EXPECT_DOUBLE_EQ(*m.h.store->playheadTime, 1.0 / 30);

    m.h.store->editorTransport().seek(14.99, true);
    m.click(m.view->nextFrameButton());
    EXPECT_DOUBLE_EQ(*m.h.store->playheadTime, 15) << "no frame after the end";
    EXPECT_EQ(m.view->timeLabel()->text(), QStringLiteral("15.00 / 15.00 s"));
}

TEST(VideoProgramMonitorView, ThePlayButtonPlaysPausesAndShowsWhichItWillDo) {
    Monitor m(makeThreeClipProject());
    EXPECT_STREQ(m.view->playPauseSymbol(), "play.fill");
    m.click(m.view->playPauseButton());
    EXPECT_EQ(*m.h.store->shuttleRate, 1.0) << "from rest it plays forward at normal speed";
    EXPECT_STREQ(m.view->playPauseSymbol(), "pause.fill");
    m.click(m.view->playPauseButton());
    EXPECT_EQ(*m.h.store->shuttleRate, 0.0);
    EXPECT_STREQ(m.view->playPauseSymbol(), "play.fill");

    // A fast shuttle (L pressed twice) pauses from the same button.
    m.h.store->editorTransport().shuttle(+1);
    m.h.store->editorTransport().shuttle(+1);
    EXPECT_EQ(*m.h.store->shuttleRate, 2.0);
    EXPECT_STREQ(m.view->playPauseSymbol(), "pause.fill");
    m.click(m.view->playPauseButton());
    EXPECT_EQ(*m.h.store->shuttleRate, 0.0);
}

TEST(VideoProgramMonitorView, AnEmptyTimelineInvitesAnImportUntilItsFirstClip) {
    for (Workspace workspace : {Workspace::video, Workspace::motion}) {
        SCOPED_TRACE(toString(workspace));
        Monitor m(emptyProject(workspace));
        EXPECT_TRUE(m.view->importPlaceholder()->isVisible());
        EXPECT_TRUE(m.view->importButton()->isVisible());
        EXPECT_EQ(m.view->importButton()->text(), QStringLiteral("가져오기…"));
        EXPECT_FALSE(m.view->renderingIndicator()->isVisible());
        EXPECT_FALSE(m.view->canvas()->isVisible()) << "no black picture of an empty sequence";
        EXPECT_FALSE(m.view->transportRow()->isVisible());
        EXPECT_TRUE(m.view->titleControl()->isVisible());
        const QList<QLabel*> labels = m.view->importPlaceholder()->findChildren<QLabel*>();
        EXPECT_TRUE(std::ranges::any_of(labels, [](QLabel* l) { return l->isVisible() && l->text() == QStringLiteral("미디어 가져오기"); }));

        m.click(m.view->importButton());
        ASSERT_EQ(m.h.interface->openPanels.size(), 1u) << "the media chooser opens";
        EXPECT_TRUE(m.view->importPlaceholder()->isVisible()) << "a cancelled chooser leaves the invitation";

        m.h.store->isRendering = true;
        EXPECT_TRUE(m.view->renderingIndicator()->isVisible());
        EXPECT_FALSE(m.view->importButton()->isVisible());
        m.h.store->isRendering = false;
        EXPECT_TRUE(m.view->importButton()->isVisible());

        StudioProject withClip = makeThreeClipProject();
        withClip.workspace = workspace;
        m.h.store->project = withClip;
        EXPECT_FALSE(m.view->importPlaceholder()->isVisible());
        EXPECT_TRUE(m.view->canvas()->isVisible());
        EXPECT_TRUE(m.view->transportRow()->isVisible());
        EXPECT_EQ(m.view->timeLabel()->text(), QStringLiteral("0.00 / 15.00 s"));
    }
}

TEST(VideoProgramMonitorView, TheAudioWorkspaceShowsNeitherTransportRowNorInvitation) {
    Monitor m(emptyProject(Workspace::audio));
    EXPECT_FALSE(m.view->transportRow()->isVisible());
    EXPECT_FALSE(m.view->importPlaceholder()->isVisible());
}

}  // namespace
}  // namespace kavri::test
