#pragma once

#include <QColor>
#include <QRectF>

#include "Photo/PhotoBackdropState.hpp"

class QPainter;

namespace kavri {

// What the photo canvas puts behind the photo: the backdrop colour over the whole area and, in
// board mode once a board exists, the board picture filling the area (aspect kept, centred,
// clipped). The views that show it draw it under their own content.
struct PhotoBackdropView {
    static void paint(QPainter& painter, const PhotoBackdropState& backdrop, const QRectF& area);
};

// The fill of the side panels (the media sidebar, the creative panel docks): the backdrop's panel
// tone in the photo workspaces, the kit's standard panel grey elsewhere.
QColor panelSurfaceColor(const PhotoBackdropState& backdrop, bool isPhotoWorkspace);

}  // namespace kavri
