#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace kavri {

// The one rule of the views that open an editing gesture on a press: a press whose release the
// widget never sees still ends its gesture. A modal alert or sheet over the window takes the
// release, another window in front takes the pointer, the widget hides, or the next move or press
// finds the button up; each calls `lost` once, before the widget's own handler runs, so the
// owner ends the gesture as its release would have, at its last accepted step. Main thread only.
class LostReleaseWatch : public QObject {
public:
    // Watches the presses of the left button on `widget`, which owns the watch.
    LostReleaseWatch(QWidget& widget, std::function<void()> lost);

    bool isPressed() const { return pressed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endLostPress();

    std::function<void()> lost_;
    bool pressed_ = false;
};

}  // namespace kavri
