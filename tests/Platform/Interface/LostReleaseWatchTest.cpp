#include "Platform/Interface/LostReleaseWatch.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <functional>

#include "support/ModalAlertDuringDrag.hpp"

namespace kavri {
namespace {

// A window holding one pressable widget (which follows the pointer, as the timeline and the
// curve graphs do) and its watch, counting the lost releases.
struct Pressable {
    QWidget window;
    QWidget* widget = new QWidget(&window);
    int lost = 0;

    Pressable() {
        window.resize(200, 100);
        widget->setGeometry(0, 0, 200, 100);
        widget->setMouseTracking(true);  // moves without a button reach only a tracking widget
        new LostReleaseWatch(*widget, [this] { ++lost; });
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(50, 50), widget->mapToGlobal(QPointF(50, 50)), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    void press() { send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); }
    void release() { send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); }
};

// Every way a desktop takes a release ends the press once, before the widget hears of it; a
// release the widget sees, or a drag that goes on, ends nothing.
TEST(LostReleaseWatch, EndsAPressOnceWhenItsReleaseGoesElsewhere) {
    struct Case {
        const char* why;
        std::function<void(Pressable&)> interrupt;
        int lost;
    };
    const Case cases[] = {
        {"a window-modal alert opens over the window", [](Pressable& p) { test::alertTakesTheRelease(*p.widget); }, 1},
        {"another window comes in front",
         [](Pressable& p) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(&p.window, &deactivate);
         },
         1},
        {"the widget hides", [](Pressable& p) { p.widget->hide(); }, 1},
        {"a move finds the button up", [](Pressable& p) { p.send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton); }, 1},
        {"the next press finds the last one still down", [](Pressable& p) { p.press(); }, 1},
        {"the release arrives", [](Pressable& p) { p.release(); }, 0},
        {"the drag goes on", [](Pressable& p) { p.send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Pressable p;
        p.press();
        c.interrupt(p);
        EXPECT_EQ(p.lost, c.lost);
        if (c.lost == 0) continue;
        // Whatever comes after the end counts no second time.
        p.release();
        p.send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&p.window, &deactivate);
        EXPECT_EQ(p.lost, c.lost) << "one end per press";
    }
    Pressable idle;
    test::alertTakesTheRelease(*idle.widget);
    idle.send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(idle.lost, 0) << "nothing was pressed";
}

}  // namespace
}  // namespace kavri
