#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <vector>

#include "Photo/PhotoBackdropState.hpp"
#include "Platform/Foundation/Signal.hpp"

class QPainter;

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
    static bool showsBoard(const PhotoBackdropState& backdrop);
    // Paints the backdrop over an area: what this view shows, for views that draw it themselves.
    static void paint(QPainter& painter, const PhotoBackdropState& backdrop, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<PhotoBackdropState> backdrop_;
    std::vector<Connection> connections_;
};

// The fill of the side panels (the media sidebar, the creative panel docks): the backdrop's panel
// tone in the photo workspaces, the kit's standard panel grey elsewhere.
QColor panelSurfaceColor(const PhotoBackdropState& backdrop, bool isPhotoWorkspace);

}  // namespace kavri
