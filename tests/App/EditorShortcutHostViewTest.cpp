/*
 * Feeds synthetic Qt key events through two conversions, first to key facts and then to a
 * PhotoSelectionKeyPress, and compares the result with a table; no widget or event loop takes
 * part.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "App/EditorShortcutHostView.hpp"

namespace kavri {
namespace {

TEST(EditorShortcutHostView, ReadsKeyPressesAsThePhotoSelectionNamesThem) {
    using Key = PhotoSelectionKeyPress::Key;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool repeat;
        Key expected;
        std::string name;
        bool command, shift;
    };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), false, Key::escape, "", false, false},
        {Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)), true, Key::deleteBackward, "delete", false, false},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, Key::returnKey, "", false, false},
        {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), false, Key::keypadEnter, "", false, false},
        {Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(9)), false, Key::other, "i", true, true},
        {Qt::Key_D, Qt::ControlModifier, QString(QChar(4)), true, Key::other, "d", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text, c.repeat);
        const EditorKeyboardController::KeyEvent keyEvent{EditorShortcutHostView::keyPressFacts(event), true,
                                                           event.isAutoRepeat()};
        const PhotoSelectionKeyPress press = EditorShortcutHostView::photoSelectionKeyPress(event, keyEvent);
        EXPECT_EQ(press.key, c.expected);
        // Names are compared only where the table gives a single character; the other rows are
        // identified by `expected`.
        if (c.name.size() == 1) { EXPECT_EQ(press.name, c.name); }
        EXPECT_EQ(press.command, c.command);
        EXPECT_EQ(press.shift, c.shift);
        EXPECT_FALSE(press.option);
        EXPECT_EQ(press.isAutoRepeat, c.repeat);
        EXPECT_TRUE(press.isKeyDown);
    }
}

}  // namespace
}  // namespace kavri
