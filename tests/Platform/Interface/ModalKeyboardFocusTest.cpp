#include "Platform/Interface/ModalKeyboardFocus.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QWindow>

namespace kavri {
namespace {

// The desktop gives the keyboard to `clicked`, as a window manager does on a click.
const QWindow* keyboardAfterClickOn(QWidget& clicked) {
    clicked.activateWindow();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    return QGuiApplication::focusWindow();
}

// A file panel over a sheet over the window: a click on any window of the chain hands the
// keyboard to the front one; a window nothing stands on keeps it.
TEST(ModalKeyboardFocus, AClickOnABlockedWindowHandsTheKeyboardToTheModalInFront) {
    keepKeyboardOnWindowModals();
    QWidget window, other;
    window.resize(600, 400);
    other.resize(300, 200);
    window.show();
    other.show();
    QDialog sheet(&window), panel(&sheet);
    for (QDialog* modal : {&sheet, &panel}) {
        modal->setWindowModality(Qt::WindowModal);
        modal->resize(300, 200);
    }
    sheet.show();
    panel.show();
    QApplication::processEvents();

    EXPECT_EQ(keyboardAfterClickOn(window), panel.windowHandle()) << "the window under both";
    EXPECT_EQ(keyboardAfterClickOn(sheet), panel.windowHandle()) << "the sheet under the panel";
    EXPECT_EQ(keyboardAfterClickOn(other), other.windowHandle()) << "another window, which nothing blocks";
    panel.hide();
    EXPECT_EQ(keyboardAfterClickOn(window), sheet.windowHandle()) << "the panel closed: the sheet is in front";
    sheet.hide();
    EXPECT_EQ(keyboardAfterClickOn(window), window.windowHandle()) << "nothing in front";
}

}  // namespace
}  // namespace kavri
