#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QToolButton;
class QVBoxLayout;

namespace kavri {

class StudioStore;

// The body of the effect library panel: the tabs of its four pages, and on the "모션" page the
// quick motion panel (which also hosts the keyframe editor); the other pages only note that their
// panel is not in this window yet.
class MotionLibraryPageView : public QWidget {
public:
    explicit MotionLibraryPageView(std::shared_ptr<StudioStore> store, QWidget* parent = nullptr);
    ~MotionLibraryPageView() override;

    bool showsMotion() const { return showsMotion_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void arrange();

    std::shared_ptr<StudioStore> store_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    bool showsMotion_ = false;
    bool built_ = false;
    std::vector<QToolButton*> tabs_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
