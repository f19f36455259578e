#pragma once

#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"

class QAbstractButton;
class QProgressBar;

namespace kavri {

class MulticamController;
class NativePlayerView;

// The middle of the multicam window: the preview player's 960 × 540 picture fitted into the stage,
// and once the preview is prepared one clickable tile per angle exactly over the angle's quadrant,
// outlined in the accent colour while its angle plays at the cursor. A click cuts to that angle.
// While a preparation runs a small activity bar sits over everything. It keeps no state of its own.
class MulticamPreviewStageView : public QWidget {
public:
    MulticamPreviewStageView(std::shared_ptr<MulticamController> controller, QWidget* parent = nullptr);
    ~MulticamPreviewStageView() override;

    // Where the fitted picture lies in a stage of `stage` size, and the tile of angle `index`
    // (0 top left, 1 top right, 2 bottom left, 3 bottom right) within it.
    static QRectF pictureBox(QSizeF stage);
    static QRectF tileRect(QSizeF stage, int index);

    const std::vector<QAbstractButton*>& tiles() const { return tiles_; }
    // The tile drawn with the accent outline, if any.
    std::optional<int> activeTile() const { return activeTile_; }
    NativePlayerView* playerView() const { return playerView_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void layOut();

    std::shared_ptr<MulticamController> controller_;
    NativePlayerView* playerView_;
    QProgressBar* activity_;
    std::vector<QAbstractButton*> tiles_;
    std::optional<int> activeTile_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
