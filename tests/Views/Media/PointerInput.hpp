#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kavri::test {

// One synthetic left-button event at a point in the widget's coordinates, as the platform would
// deliver it: presses and moves hold the button, a release lets it go.
inline void sendPointer(QWidget& w, QEvent::Type type, QPoint local) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(local), w.mapToGlobal(QPointF(local)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

}  // namespace kavri::test
