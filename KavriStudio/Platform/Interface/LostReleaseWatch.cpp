/*
 * Watches a widget's events for a left-button press whose release never arrives, and reports it
 * through a callback. A press sets pressed_, and the release or the first sign of loss clears it,
 * so one press is reported at most once.
 */
#include "Platform/Interface/LostReleaseWatch.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kavri {

LostReleaseWatch::LostReleaseWatch(QWidget& widget, std::function<void()> lost)
    : QObject(&widget), lost_(std::move(lost)) {
    widget.installEventFilter(this);
}

void LostReleaseWatch::endLostPress() {
    if (!pressed_) return;
    // Cleared before the callback, so events the callback itself triggers, such as a hide, cannot
    // report the same press again.
    pressed_ = false;
    if (lost_) lost_();
}

bool LostReleaseWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            // A press while the last one is still down means its release went elsewhere.
            endLostPress();
            pressed_ = true;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = false;
            break;
        case QEvent::MouseMove:
            if (!(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) endLostPress();
            break;
        case QEvent::WindowBlocked:
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            endLostPress();
            break;
        default: break;
    }
    // The base filter returns false, so the widget still receives the event.
    return QObject::eventFilter(watched, event);
}

}  // namespace kavri
