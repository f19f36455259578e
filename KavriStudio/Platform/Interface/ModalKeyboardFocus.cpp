#include "Platform/Interface/ModalKeyboardFocus.hpp"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace kavri {
namespace {

QWidget* widgetOf(const QWindow* window) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) return top;
    return nullptr;
}

// The visible modal window that stands on `window`, if any.
QWidget* modalStandingOn(const QWidget* window) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && top->isModal() && top->parentWidget() &&
            top->parentWidget()->window() == window)
            return top;
    return nullptr;
}

void handKeyboardToFrontModal(QWindow* focused) {
    QWidget* window = focused ? widgetOf(focused) : nullptr;
    if (!window) return;
    QWidget* front = window;
    while (QWidget* next = modalStandingOn(front)) front = next;
    if (front == window) return;
    // After the desktop has finished handing the focus over, or it takes it back at once.
    QTimer::singleShot(0, front, [front = QPointer<QWidget>(front)] {
        if (!front || !front->isVisible()) return;
        front->raise();
        front->activateWindow();
    });
}

}  // namespace

void keepKeyboardOnWindowModals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, handKeyboardToFrontModal);
}

}  // namespace kavri
