#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <functional>

#include "TimelinePanelHarness.hpp"

namespace kavri::test {
namespace {

// A at 0–4 s and B at 6–10 s on V1; 30 frames a second, 50 points a second.
struct TwoClips {
    TimelineFixture f{30};
    Uuid video = f.asset(MediaKind::video, 30);
    Uuid a = f.clip(video, TimelineMediaRole::video, 0, 0, 4, 2);
    Uuid b = f.clip(video, TimelineMediaRole::video, 0, 6, 4, 2);
};

// A drag loses its release in every way a desktop takes one, and the user clicks on: the trim
// made up to then stays, as one undo step, and the next click starts a gesture of its own
// instead of driving the old one back to its press.
TEST(TimelinePanelInterruptedDrag, ADragWhoseReleaseIsTakenEndsAtItsLastStepAsOneUndoStep) {
    struct Case {
        const char* why;
        std::function<void(PanelHarness&)> interrupt;
    };
    std::unique_ptr<QMessageBox> alert;
    const Case cases[] = {
        {"a modal alert opens over the window and takes the release",
         [&](PanelHarness& h) {
             alert = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("오류"), QStringLiteral("알림"),
                                                   QMessageBox::Ok, h.panel.get());
             alert->setWindowModality(Qt::WindowModal);
             alert->open();
             QApplication::processEvents();
             alert->done(QMessageBox::Ok);  // the user closes it; the release went to the alert
             alert.reset();
         }},
        {"another window comes in front",
         [](PanelHarness& h) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(h.panel.get(), &deactivate);
         }},
        {"the button comes up over another window (a move without the button)",
         [](PanelHarness& h) { h.send(QEvent::MouseMove, {160, kV1}, Qt::NoButton, Qt::NoModifier, Qt::NoButton); }},
        {"nothing tells: the next press finds the drag still open", [](PanelHarness&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TwoClips s;
        PanelHarness h(s.f.project);
        const StudioProject original = *h.store->project;
        const std::size_t before = h.undoSteps();
        // A's right edge 30 points left: 0.6 s, to 3.4 s.
        h.press({198, kV1});
        h.move({183, kV1});
        h.move({168, kV1});
        ASSERT_NEAR(h.clip(s.a).duration, 3.4, 1e-9);
        c.interrupt(h);

        h.press({100, kV1});  // the clip body
        h.release({100, kV1});
        EXPECT_NEAR(h.clip(s.a).duration, 3.4, 1e-9) << "the trim stays after the next click";
        h.press({560, kV1});  // empty lane
        h.release({560, kV1});
        EXPECT_NEAR(h.clip(s.a).duration, 3.4, 1e-9);
        EXPECT_FALSE(h.store->editing);
        EXPECT_EQ(h.lanes().router().route(), TimelineDragRouter::DragRoute::idle);
        EXPECT_EQ(h.undoSteps(), before + 1) << "the interrupted drag is one undo step";

        h.store->applyUndoRedo(false);
        EXPECT_EQ(h.store->project->clips, original.clips) << "its undo brings the press's timeline back";
        h.store->applyUndoRedo(true);
        EXPECT_NEAR(h.clip(s.a).duration, 3.4, 1e-9) << "and its redo the trim";

        // A later move of B from its body lands as its own step.
        h.drag({400, kV1}, {425, kV1});
        EXPECT_NEAR(h.clip(s.b).start, 6.5, 1e-9);
        EXPECT_EQ(h.undoSteps(), before + 2);
    }
}

}  // namespace
}  // namespace kavri::test
