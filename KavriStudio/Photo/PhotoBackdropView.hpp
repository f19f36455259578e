#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Photo/PhotoBackdropState.hpp"
#include "Platform/Foundation/Signal.hpp"

namespace kavri {

// What the photo canvas puts behind the photo: the backdrop colour over the whole area and, in
// board mode once a board exists, the board picture filling the area (aspect kept, centred,
// clipped). Takes no pointer input.
class PhotoBackdropView : public QWidget {
public:
    explicit PhotoBackdropView(std::shared_ptr<PhotoBackdropState> backdrop, QWidget* parent = nullptr);
    ~PhotoBackdropView() override;

    // Whether the board picture is drawn now.
    bool showsBoard() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<PhotoBackdropState> backdrop_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
