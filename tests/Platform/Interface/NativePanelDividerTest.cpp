/*
 * Sends mouse, key and accessibility input to a panel divider and compares the size it holds with
 * the sizes its owner was given. Every path must keep the size within the configured range and
 * report only real changes. The fixture configures a range of 100 to 320 and a reset size of 220,
 * which the expected numbers build on.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

#include "Platform/Interface/NativePanelDivider.hpp"

namespace kavri {
namespace {

struct Divider {
    NativePanelDivider divider;
    std::vector<double> written;  // what the owner's value received

    explicit Divider(NativePanelDivider::Axis axis, double direction = 1, double value = 220) {
        // The numbers after the starting value are the lower bound, the upper bound, the direction
        // and the size a double click restores. Starting value and reset size are both 220 by
        // default, so a test of the reset must start elsewhere.
        divider.configure({axis, value, 100, 320, direction, 220, QStringLiteral("스코프 높이 조절"),
                           [this](double v) { written.push_back(v); }});
        divider.resize(axis == NativePanelDivider::Axis::height ? QSize(400, 8) : QSize(8, 400));
        divider.show();
    }
    void send(QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        // Derived from the global point, so both positions in the event describe the same place.
        QPointF local = divider.mapFromGlobal(global);
        QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&divider, &event);
    }
    // Presses in the middle and moves the pointer by (dx, dy), screen points (y downward).
    void drag(double dx, double dy) {
        QPointF start = divider.mapToGlobal(QPointF(divider.rect().center()));
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPointF(dx / 2, dy / 2), Qt::LeftButton);
        // The release lies twice as far out as the only move, so its position has to count as
        // well. For dy = -50 the move reaches just 25 points, and the expected 270 is 220 + 50.
        send(QEvent::MouseButtonRelease, start + QPointF(dx, dy), Qt::NoButton);
    }
};

TEST(NativePanelDivider, DragsWithinTheRangeInTheGivenDirection) {
    using Axis = NativePanelDivider::Axis;
    struct Case {
        Axis axis;
        double direction;
        double dx, dy;
        double expected;
        const char* why;
    };
    // Screen y grows downward, so a height grows by -dy: dy = 500 asks for 220 - 500 = -280 and
    // stops at 100. For widths the direction multiplies dx, giving 220 + 40 = 260 or 220 - 40 =
    // 180.
    for (const Case& c : {Case{Axis::height, 1, 0, -50, 270, "up grows a height"},
                          Case{Axis::height, 1, 0, 500, 100, "stops at the lower bound"},
                          Case{Axis::height, 1, 0, -500, 320, "stops at the upper bound"},
                          Case{Axis::width, 1, 40, 0, 260, "right grows a width"},
                          Case{Axis::width, -1, 40, 0, 180, "direction -1: right shrinks it"}}) {
        SCOPED_TRACE(c.why);
        Divider d(c.axis, c.direction);
        d.drag(c.dx, c.dy);
        EXPECT_DOUBLE_EQ(d.divider.value(), c.expected);
        // Calling back() on an empty vector is undefined, so the test has to stop here if nothing
        // was written.
        ASSERT_FALSE(d.written.empty());
        EXPECT_DOUBLE_EQ(d.written.back(), c.expected);
        // Covers the values on the way too, so clamping only the final one would not be enough.
        for (double v : d.written) EXPECT_TRUE(v >= 100 && v <= 320);
        EXPECT_FALSE(d.divider.isDragging());
    }
}

TEST(NativePanelDivider, DoubleClickRestoresTheResetSizeAndKeysStepOrJump) {
    // Starts at 300 so that returning to 220 is a visible change.
    Divider d(NativePanelDivider::Axis::height, 1, 300);
    QTest::mouseDClick(&d.divider, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(d.divider.value(), 220);
    EXPECT_FALSE(d.divider.isDragging());

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double expected;
    };
    // Each key continues from the last result. A plain arrow steps 30 and Shift makes it 5: 220,
    // 250, 255, 225, 220. Left and Right work on a height divider too, and Ctrl leaves the size
    // alone.
    for (const Step& s : {Step{Qt::Key_Right, Qt::NoModifier, 250}, Step{Qt::Key_Up, Qt::ShiftModifier, 255},
                          Step{Qt::Key_Down, Qt::NoModifier, 225}, Step{Qt::Key_Left, Qt::ShiftModifier, 220},
                          Step{Qt::Key_End, Qt::NoModifier, 320}, Step{Qt::Key_Home, Qt::NoModifier, 100},
                          Step{Qt::Key_Right, Qt::ControlModifier, 100}}) {
        QTest::keyClick(&d.divider, s.key, s.modifiers);
        EXPECT_DOUBLE_EQ(d.divider.value(), s.expected);
    }
}

TEST(NativePanelDivider, ChangesNothingForTheSameSizeOrNonFiniteValues) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Divider d(NativePanelDivider::Axis::height);
    d.divider.applyValue(220);
    d.divider.applyValue(std::nan(""));
    d.divider.applyValue(inf);
    EXPECT_TRUE(d.written.empty());

    std::vector<double> written;
    // Configuring again also replaces the callback, so later writes would land in the local list.
    // With an infinite upper bound even the finite 250 must be refused, not just clamped.
    d.divider.configure({NativePanelDivider::Axis::height, 220, 100, inf, 1, 220, QString(),
                         [&written](double v) { written.push_back(v); }});
    d.divider.applyValue(250);
    EXPECT_TRUE(written.empty());
    EXPECT_DOUBLE_EQ(d.divider.value(), 220);
}

TEST(NativePanelDivider, IsAFocusableSplitterNamedByItsLabel) {
    Divider d(NativePanelDivider::Axis::height);
    EXPECT_EQ(d.divider.accessibleName(), QStringLiteral("스코프 높이 조절"));
    EXPECT_EQ(d.divider.toolTip(), QStringLiteral("스코프 높이 조절"));
    EXPECT_EQ(d.divider.cursor().shape(), Qt::SizeVerCursor);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&d.divider);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Splitter);
    ASSERT_NE(a->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(a->valueInterface()->currentValue().toDouble(), 220);
    a->valueInterface()->setCurrentValue(280);
    EXPECT_DOUBLE_EQ(d.divider.value(), 280);
    // Exactly one entry: setting the size through accessibility must reach the owner, and only
    // once.
    EXPECT_EQ(d.written, std::vector<double>{280});
}

}  // namespace
}  // namespace kavri
