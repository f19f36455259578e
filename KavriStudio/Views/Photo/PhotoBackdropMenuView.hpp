#pragma once

#include <QColor>
#include <QPointer>
#include <QToolButton>

#include <memory>
#include <vector>

#include "Photo/PhotoBackdropState.hpp"
#include "Platform/Foundation/Signal.hpp"

class QFrame;

namespace kavri {

// The inspector header's backdrop button: it opens a popover below itself with the backdrop's
// mode, the chosen colour (colour mode only), the panel matching switch and a caption. Every
// control writes the backdrop's settings, which saves them at once.
class PhotoBackdropMenu : public QToolButton {
public:
    explicit PhotoBackdropMenu(std::shared_ptr<PhotoBackdropState> backdrop, QWidget* parent = nullptr);
    ~PhotoBackdropMenu() override;

    bool showing() const { return showing_; }
    void setShowing(bool showing);
    // The open popover; none while closed.
    QFrame* popover() const { return popover_; }

    // A colour chosen in the picker: converted to sRGB (nothing happens when it cannot be), then
    // written as three settings changes, red, green and blue.
    void pickColor(const QColor& colour);
    // The caption under the controls for a mode.
    static QString caption(PhotoBackdropMode mode);

private:
    void fillPopover();
    void chooseColor();

    std::shared_ptr<PhotoBackdropState> backdrop_;
    bool showing_ = false;
    QPointer<QFrame> popover_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
