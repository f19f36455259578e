/*
 * Writes states into the store and checks what the status bar shows for them: the status line, the
 * rendering hint, progress, the cancel button and the canvas size. Times run on the harness's
 * queue, which the tests advance by hand, so announcements and export times are checked without
 * waiting. The cancel button serves both exports and imports, and the store's state decides which
 * of them a click stops.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "App/StudioStatusBarView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

// The bar is built on the harness's store, so the harness is declared first. It is shown at once
// because isVisible is false for each child of a hidden parent.
struct StatusBar {
    ViewHarness h;
    StudioStatusBarView bar{h.store};
    StatusBar() {
        bar.resize(900, 24);
        bar.show();
    }
};

TEST(StudioStatusBarView, ShowsOnlyTheStatusAndTheCanvasSizeWhileIdle) {
    StatusBar s;
    EXPECT_EQ(s.bar.statusText(), QStringLiteral("준비"));
    EXPECT_FALSE(s.bar.renderingHint()->isVisible());
    EXPECT_FALSE(s.bar.progressBar()->isVisible());
    EXPECT_FALSE(s.bar.cancelButton()->isVisible());
    EXPECT_EQ(s.bar.canvasSize()->text(), QStringLiteral("1920 × 1080"));

    StudioProject p = *s.h.store->project;
    p.canvasWidth = 1080;
    p.canvasHeight = 1350;
    s.h.store->project = p;
    EXPECT_EQ(s.bar.canvasSize()->text(), QStringLiteral("1080 × 1350"));
}

TEST(StudioStatusBarView, EveryNewStatusArrivesBrightEvenWhenItReadsAsTheOneBefore) {
    StatusBar s;
    // Taken before any status is written, as the colour that the line has to return to.
    const QColor quiet = s.bar.statusLabel()->palette().color(QPalette::WindowText);
    EXPECT_FALSE(s.bar.isAnnouncing());
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        // The second pass writes the same words again, so the bar must react to the write itself
        // and not to a difference in the text.
        s.h.store->status = std::string("자동 저장됨");  // a save after a save writes the same words
        EXPECT_TRUE(s.bar.isAnnouncing());
        EXPECT_NE(s.bar.statusLabel()->palette().color(QPalette::WindowText), quiet);
        // Stops a tenth of a second short of the full time, then covers the rest, which pins the
        // end of the announcement to that interval.
        s.h.queue->advance(StudioStatusBarView::kAnnounceSeconds - 0.1);
        EXPECT_TRUE(s.bar.isAnnouncing());
        s.h.queue->advance(0.1);
        EXPECT_FALSE(s.bar.isAnnouncing()) << "the line settles back";
        EXPECT_EQ(s.bar.statusLabel()->palette().color(QPalette::WindowText), quiet);
    }
}

TEST(StudioStatusBarView, ShowsBusyWorkWithProgressAndCancelsTheExportFirst) {
    StatusBar s;
    s.h.store->isRendering = true;
    s.h.store->isBusy = true;
    s.h.store->progress = 0.25;
    s.h.store->exportTask = std::make_shared<dispatch::CancellationSource>();
    s.h.store->exportInProgress = true;
    // With both kinds of work present the button has to choose, and its name and the counters
    // below show that the export comes first.
    s.h.store->timelineImportOperationID = Uuid::random();  // an import at the same time

    EXPECT_TRUE(s.bar.renderingHint()->isVisible());
    EXPECT_EQ(s.bar.renderingHint()->text(), QStringLiteral("미리보기 처리 중"));
    ASSERT_TRUE(s.bar.progressBar()->isVisible());
    // Compared with the bar's own maximum, so the check holds for other ranges: a quarter of 100
    // would be 25.
    EXPECT_EQ(s.bar.progressBar()->value(), s.bar.progressBar()->maximum() / 4);
    EXPECT_EQ(s.bar.progressBar()->width(), 100);
    ASSERT_TRUE(s.bar.cancelButton()->isVisible());
    EXPECT_EQ(s.bar.cancelButton()->accessibleName(), QStringLiteral("내보내기 취소"));
    // In the row's order: status, hint, progress, cancel, then the size at the right end.
    EXPECT_LT(s.bar.renderingHint()->x(), s.bar.progressBar()->x());
    EXPECT_LT(s.bar.progressBar()->x(), s.bar.cancelButton()->x());
    EXPECT_LT(s.bar.cancelButton()->x(), s.bar.canvasSize()->x());

    s.bar.cancelButton()->click();
    EXPECT_TRUE(s.h.store->exportTask->isCancelled());
    EXPECT_EQ(*s.h.store->status, "내보내기 취소 중…");
    // Still zero, so the click went to the export alone.
    EXPECT_EQ(s.h.timeline->importCancels, 0);
    s.bar.cancelButton()->click();  // again: the same status, nothing else
    EXPECT_EQ(*s.h.store->status, "내보내기 취소 중…");

    // The import is still running, so the button stays, now named for it, and the next click
    // raises the counter from 0 to 1.
    s.h.store->exportInProgress = false;
    EXPECT_EQ(s.bar.cancelButton()->accessibleName(), QStringLiteral("가져오기 취소"));
    s.bar.cancelButton()->click();
    EXPECT_EQ(s.h.timeline->importCancels, 1);

    s.h.store->timelineImportOperationID = std::nullopt;
    s.h.store->isBusy = false;
    s.h.store->isRendering = false;
    EXPECT_FALSE(s.bar.cancelButton()->isVisible());
    EXPECT_FALSE(s.bar.progressBar()->isVisible());
}

TEST(StudioStatusBarView, ALongStatusStaysOnOneLineAndGivesWayToTheSize) {
    StatusBar s;
    s.h.store->status = std::string(300, 'x') + " 끝";
    // Relies on the status line being the first label among the bar's children.
    auto* status = s.bar.findChildren<QLabel*>().front();
    EXPECT_LE(status->sizeHint().height(), 24);
    EXPECT_LE(status->geometry().right(), s.bar.canvasSize()->x());
    EXPECT_TRUE(s.bar.canvasSize()->isVisible());
    // The size keeps at least the width it asks for, so it is the long status that gets cut and
    // not the numbers.
    EXPECT_GE(s.bar.canvasSize()->width(), s.bar.canvasSize()->sizeHint().width());
}

TEST(StudioStatusBarView, ShowsTheExportsFractionAndTimesOnlyWhileItRuns) {
    StatusBar s;
    EXPECT_FALSE(s.bar.exportProgress()->isVisible());
    s.h.store->isBusy = true;
    s.h.store->exportInProgress = true;
    s.h.store->progress = 0.25;
    EXPECT_TRUE(s.bar.exportProgress()->isVisible());
    EXPECT_EQ(s.bar.exportProgress()->text(), QStringLiteral("25% · 경과 0:00 · 남은 시간 약 0:00"));
    // The remaining time fits elapsed × (1 − fraction) / fraction: half done after 30 seconds
    // leaves another 30, while at the start no time has passed and the estimate is 0:00.
    s.h.queue->advance(30);
    s.h.store->progress = 0.5;
    EXPECT_EQ(s.bar.exportProgress()->text(), QStringLiteral("50% · 경과 0:30 · 남은 시간 약 0:30"));
    s.h.store->exportInProgress = false;
    EXPECT_FALSE(s.bar.exportProgress()->isVisible());
}

}  // namespace
}  // namespace kavri::test
