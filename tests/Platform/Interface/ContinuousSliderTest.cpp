/*
 * Drives a slider with synthetic mouse, key, accessibility and window events, and checks the value
 * it holds against the messages its owner receives. The fixture plays the owner: it records each
 * reported value and sets it back on the slider. A gesture that changes the value must send one
 * begin, its values and one end, while one that changes nothing sends nothing. Several tests carry
 * the value left by one step into the next, so reordering the steps changes the expected numbers.
 * The last test checks instead which window is reported as holding a focused slider.
 */
#include "Platform/Interface/ContinuousSlider.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "support/ModalAlertDuringDrag.hpp"

namespace kavri {
namespace {

// A slider 210 points wide over 0 … 100 showing 50 (thumb centre at 105), with what it sent.
struct Slider {
    QWidget window;
    // Owned by the window as its child, so nothing here deletes it.
    ContinuousSlider* slider = new ContinuousSlider(0, 100, &window);
    std::vector<std::string> sent;  // "begin", "end" and the written values
    ContinuousSliderContext context;

    Slider() {
        window.resize(210, ContinuousSlider::kHeight);
        slider->setGeometry(0, 0, 210, ContinuousSlider::kHeight);
        slider->setValue(50);
        slider->onValue = [this](double v) {
            // Tenths keep half-unit drags apart without comparing doubles: 72.5 is recorded as
            // "725" and 70 as "700".
            sent.push_back(std::to_string(static_cast<int>(std::lround(v * 10))));  // tenths
            // Setting the value must not report it again, or this callback would call itself
            // without end.
            slider->setValue(v);
        };
        slider->onEditingChanged = [this](bool began) { sent.push_back(began ? "begin" : "end"); };
        // Reads the member at the time of the call, so a test can change the context in the middle
        // of a drag.
        slider->currentContext = [this] { return context; };
        window.show();
        // A widget has the keyboard focus only while its window is the active one, which the focus
        // checks depend on.
        QApplication::setActiveWindow(&window);
    }
    void press(double x) { QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(static_cast<int>(x), 7)); }
    void move(double x) {
        // A drag's move names no button of its own but lists the left one as held. A move without
        // a held button would look like a press whose release got lost.
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 7), slider->mapToGlobal(QPointF(x, 7)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(slider, &e);
    }
    void release(double x) { QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(static_cast<int>(x), 7)); }
    // Returns whether the slider took the key. The event goes straight to the slider, focused or
    // not, and a key it leaves is passed on to the plain window, which does not accept it either.
    bool key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(slider, &e);
        return e.isAccepted();
    }
};

using Sent = std::vector<std::string>;

TEST(ContinuousSlider, ADragWritesTheValueUnderThePointerBetweenOneBeginAndOneEnd) {
    struct Case { std::vector<double> path; double value; Sent sent; const char* why; };
    // The press alone sends no begin, because that waits for the first change. In the third case
    // the press at 110 is 5 right of the centre, so the move to 130 puts the centre at 125, which
    // is (125 - 5) / 2 = 60. In the last case -50 and -80 both clamp to 0, and the second adds no
    // message.
    for (const Case& c : {Case{{110}, 50, {}, "a press on the thumb that does not move changes nothing"},
                          Case{{145}, 70, {"begin", "700", "end"}, "a press beside the thumb jumps it there"},
                          Case{{110, 130}, 60, {"begin", "600", "end"}, "the grab offset of 5 stays under the pointer"},
                          Case{{110, 400}, 100, {"begin", "1000", "end"}, "past the upper end: exactly the bound"},
                          Case{{110, -50, -80}, 0, {"begin", "0", "end"}, "past the lower end: the bound, written once"}}) {
        SCOPED_TRACE(c.why);
        Slider s;
        s.press(c.path.front());
        for (std::size_t i = 1; i < c.path.size(); ++i) s.move(c.path[i]);
        // Releasing where the pointer already is must add an end at most, never another value.
        s.release(c.path.back());
        EXPECT_EQ(s.slider->value(), c.value);
        EXPECT_EQ(s.sent, c.sent);
        EXPECT_TRUE(s.slider->hasFocus()) << "a press takes the keyboard focus";
        EXPECT_FALSE(s.slider->isDragActive());
    }
}

TEST(ContinuousSlider, GivesUpADragWhoseContextOrRangeChanges) {
    Slider s;
    s.press(110);
    s.move(130);
    s.context.clip = Uuid::random();  // another clip got selected
    // Changing the fixture's context alone tells the slider nothing. This call makes it look
    // again, and the end must follow without waiting for the next mouse event.
    s.slider->contextChanged();
    EXPECT_EQ(s.sent, (Sent{"begin", "600", "end"})) << "the end is sent at once";
    s.move(170);
    EXPECT_EQ(s.slider->value(), 60) << "the rest of the press is ignored";
    s.release(170);
    s.sent.clear();
    // The value is still 60 with its centre at 125, so 145 lies beside the thumb and jumps to 70.
    s.press(145);
    s.release(145);
    EXPECT_EQ(s.sent, (Sent{"begin", "700", "end"})) << "the next press starts afresh";

    s.sent.clear();
    // The thumb now stands at 70, exactly under 145. The press changes nothing by itself, and the
    // move by 20 points gives 80.
    s.press(145);
    s.move(165);
    s.slider->setRange(0, 200);
    // Under either range this move would give a new value, so the missing message shows that the
    // drag is over.
    s.move(185);
    s.release(185);
    EXPECT_EQ(s.sent, (Sent{"begin", "800", "end"})) << "a new range ends the drag";
}

TEST(ContinuousSlider, KeepsTheMappingOfTheDragStartWhenItsWidthChanges) {
    Slider s;
    s.press(110);
    // The wider slider has 400 points of travel, where a centre at 125 would mean 30. The expected
    // 60 comes from the 200 points in force when the button went down.
    s.slider->setGeometry(0, 0, 410, ContinuousSlider::kHeight);
    s.move(130);
    s.release(130);
    EXPECT_EQ(s.slider->value(), 60);
}

TEST(ContinuousSlider, StepsWithTheArrowHomeAndEndKeys) {
    Slider s;
    s.slider->setFocus();
    struct Case { Qt::Key key; Qt::KeyboardModifiers modifiers; bool handled; double value; const char* why; };
    // Each row starts from the value the previous one left: 50, 51, 51.1, 50.1, unchanged with
    // Ctrl, then 0 and 100. The tolerance absorbs the rounding of adding and subtracting tenths.
    for (const Case& c : {Case{Qt::Key_Right, {}, true, 51, "right: one hundredth of the range"},
                          Case{Qt::Key_Right, Qt::ShiftModifier, true, 51.1, "shift: one thousandth"},
                          Case{Qt::Key_Down, {}, true, 50.1, "down steps back"},
                          Case{Qt::Key_Right, Qt::ControlModifier, false, 50.1, "with Ctrl the key is not the slider's"},
                          Case{Qt::Key_Home, {}, true, 0, "Home: the lower bound"},
                          Case{Qt::Key_End, {}, true, 100, "End: the upper bound"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(s.key(c.key, c.modifiers), c.handled);
        EXPECT_NEAR(s.slider->value(), c.value, 1e-9);
    }
    s.sent.clear();
    // A key that cannot move the value still counts as handled, so it does not travel on to the
    // parent widget.
    EXPECT_TRUE(s.key(Qt::Key_End));
    EXPECT_TRUE(s.key(Qt::Key_Right));
    EXPECT_TRUE(s.sent.empty()) << "at the upper bound nothing changes and nothing is sent";
    s.key(Qt::Key_Home);
    EXPECT_EQ(s.sent, (Sent{"begin", "0", "end"}));

    s.press(145);
    s.move(150);
    EXPECT_FALSE(s.key(Qt::Key_Right)) << "not during a drag";
    s.release(150);
}

TEST(ContinuousSlider, WritesNothingOverAnUnusableRangeOrValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Slider s;
    // An empty range offers no width to divide by. The thumb must rest at its leftmost centre
    // instead of at an undefined position, and neither mouse nor key may send anything.
    s.slider->setRange(10, 10);
    s.press(145);
    s.release(145);
    s.slider->setFocus();
    s.key(Qt::Key_End);
    EXPECT_TRUE(s.sent.empty());
    EXPECT_EQ(s.slider->thumbCentre(), ContinuousSlider::kThumbRadius);

    s.slider->setRange(0, 100);
    s.slider->setValue(nan);
    s.press(145);
    s.release(145);
    s.key(Qt::Key_Right);
    EXPECT_TRUE(s.sent.empty()) << "a value that is not finite is not dragged or stepped";
    // End needs only the range, whereas an arrow step would have to add to the current value. That
    // is why End recovers from a value that is not a number.
    s.key(Qt::Key_End);
    EXPECT_EQ(s.slider->value(), 100) << "End still sets the bound";

    QAccessibleValueInterface* accessible = QAccessible::queryAccessibleInterface(s.slider)->valueInterface();
    s.slider->setValue(nan);
    accessible->setCurrentValue(30.0);
    EXPECT_EQ(s.slider->value(), 30) << "an accessibility value that clamps is written";
    s.slider->setRange(10, 10);
    // The write of 30 just above was recorded, so the list must be emptied before the next check.
    s.sent.clear();
    accessible->setCurrentValue(10.0);
    EXPECT_TRUE(s.sent.empty()) << "nor by accessibility over an unusable range";
    EXPECT_EQ(accessible->minimumStepSize().toDouble(), 0);
}

TEST(ContinuousSlider, IsASliderToAccessibilityWhoseAdjustmentsAreGesturesOfTheirOwn) {
    Slider s;
    s.slider->setAccessibleName(QStringLiteral("노출"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s.slider);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Slider);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("노출"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("50"));
    QAccessibleValueInterface* value = a->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 50);
    EXPECT_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_EQ(value->maximumValue().toDouble(), 100);
    EXPECT_EQ(value->minimumStepSize().toDouble(), 1) << "the step of the arrow keys";
    QAccessibleActionInterface* actions = a->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::decreaseAction()));

    struct Case { std::function<void()> adjust; Sent sent; const char* why; };
    // The rows run in order from 50. Setting 75 and then 140, held to 100, leaves the slider at
    // its top, so the first increase sends nothing. Decrease then gives 99, recorded as "990", and
    // the second increase returns to 100.
    for (const Case& c : {Case{[&] { value->setCurrentValue(75.0); }, {"begin", "750", "end"}, "a value set"},
                          Case{[&] { value->setCurrentValue(140.0); }, {"begin", "1000", "end"}, "held to the range"},
                          Case{[&] { actions->doAction(QAccessibleActionInterface::increaseAction()); }, {}, "at the top"},
                          Case{[&] { actions->doAction(QAccessibleActionInterface::decreaseAction()); },
                               {"begin", "990", "end"}, "decrease: one hundredth of the range"},
                          Case{[&] { actions->doAction(QAccessibleActionInterface::increaseAction()); },
                               {"begin", "1000", "end"}, "increase"},
                          Case{[&] { value->setCurrentValue(QStringLiteral("abc")); }, {}, "not a number"}}) {
        SCOPED_TRACE(c.why);
        s.sent.clear();
        c.adjust();
        EXPECT_EQ(s.sent, c.sent);
    }

    s.slider->setValue(20);
    EXPECT_EQ(value->currentValue().toDouble(), 20) << "reading gives the bound value";

    s.sent.clear();
    s.press(145);
    s.move(150);
    // The press jumped to 70 and the move of 5 points added 2.5. The button is still down, so no
    // end has been sent, and the refused 10 must leave neither a value nor an end of its own.
    value->setCurrentValue(10.0);
    EXPECT_EQ(s.sent, (Sent{"begin", "700", "725"})) << "not during a drag";
    s.release(150);
    s.slider->setEnabled(false);
    EXPECT_TRUE(a->state().disabled);
    s.sent.clear();
    value->setCurrentValue(10.0);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_TRUE(s.sent.empty()) << "nor while disabled";
}

TEST(ContinuousSlider, StartsEachPressAfreshWhenTheReleaseOfTheLastNeverCame) {
    struct Case { std::function<void(Slider&)> interrupt; const char* why; };
    for (const Case& c : {Case{[](Slider& s) {
                                   s.window.hide();
                                   s.window.show();
                               },
                               "a hidden slider gets no release"},
                          Case{[](Slider& s) {
                                   s.slider->setEnabled(false);
                                   s.slider->setEnabled(true);
                               },
                               "nor does a disabled one"},
                          Case{[](Slider& s) { test::alertTakesTheRelease(*s.slider); },
                               "a modal alert over the window takes it"}}) {
        SCOPED_TRACE(c.why);
        Slider s;
        s.press(110);
        s.move(130);
        // No release is sent after this, so the end can come only from the interruption itself.
        c.interrupt(s);
        EXPECT_EQ(s.sent, (Sent{"begin", "600", "end"})) << "the gesture ends at once";
        EXPECT_FALSE(s.slider->isDragActive());
        s.sent.clear();
        s.press(145);
        s.release(145);
        EXPECT_EQ(s.sent, (Sent{"begin", "700", "end"})) << "the next press is a drag of its own";
    }
}

TEST(ContinuousSliderFocus, ReportsTheFocusedSliderOfAWindowOnly) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new ContinuousSlider(0, 1, &window);
    auto* second = new ContinuousSlider(0, 1, &window);
    column->addWidget(first);
    column->addWidget(second);
    QWidget other;
    window.show();
    QApplication::setActiveWindow(&window);
    if (QWidget* focused = window.focusWidget()) focused->clearFocus();  // activation focuses the first
    EXPECT_FALSE(ContinuousSliderFocus::hasFocus(&window));
    first->setFocus();
    // Focus passes directly from one slider to the other. The first one losing it must not leave
    // the window reported as having no focused slider.
    second->setFocus();
    EXPECT_FALSE(first->hasFocus());
    EXPECT_TRUE(ContinuousSliderFocus::hasFocus(&window));
    EXPECT_FALSE(ContinuousSliderFocus::hasFocus(&other));
    EXPECT_FALSE(ContinuousSliderFocus::hasFocus(nullptr));
    second->clearFocus();
    EXPECT_FALSE(ContinuousSliderFocus::hasFocus(&window));
}

}  // namespace
}  // namespace kavri
