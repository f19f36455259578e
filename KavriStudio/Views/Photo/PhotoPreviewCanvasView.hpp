#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Photo/CanvasViewportController.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "Platform/Foundation/Uuid.hpp"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kavri {

class CanvasImageView;
class ColorSamplingStripView;
class PhotoBackdropState;
class StudioStore;

// The photo canvas of the image and raw workspaces: the store's latest rendered photo in the
// interactive canvas image, standing on the window's photo backdrop (whose board it keeps in step
// with the photo on show and the selected layer), or, before a first render, a progress bar while
// the store renders and otherwise an invitation to import media. Above it, while they apply, the
// colour sampling strip (picking or a range preview, with its way out, also on Escape) and the
// frequency band bar (back to the composite picture). It keeps the store in step with the
// viewport: the long edge the view needs reaches the store's preview cap once it has settled for
// 0.18 s, "100%" reaches the store's actual-pixels flag at once, and another layer in the raw
// workspace fits the photo to the view again (the editor area fits it for each document session).
class PhotoPreviewCanvasView : public QWidget {
public:
    static constexpr double kResolutionSettleDelay = 0.18;  // seconds

    PhotoPreviewCanvasView(std::shared_ptr<StudioStore> store, std::shared_ptr<CanvasViewportController> viewport,
                           QWidget* parent = nullptr);

    CanvasImageView* canvasImage() const { return canvas_; }
    QProgressBar* renderingIndicator() const { return rendering_; }
    QWidget* importPlaceholder() const { return placeholder_; }
    QPushButton* importButton() const { return import_; }
    ColorSamplingStripView* samplingStrip() const { return samplingStrip_; }
    QPushButton* samplingEndButton() const;
    QWidget* frequencyBar() const { return frequencyBar_; }
    QLabel* frequencyBandLabel() const { return frequencyBand_; }
    QPushButton* compositeButton() const { return composite_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void showCurrentState();
    void showStrips();
    void layOut();
    void scheduleResolutionHandOff();
    // Asks the backdrop for the board of the photo on show, unless the backdrop shows no board or
    // the picture is not the plain photo (range preview, mask overlay, frequency band).
    void refreshBoardBackdrop();

    std::shared_ptr<StudioStore> store_;
    std::shared_ptr<CanvasViewportController> viewport_;
    std::shared_ptr<PhotoBackdropState> backdrop_;
    CanvasImageView* canvas_ = nullptr;
    QProgressBar* rendering_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QPushButton* import_ = nullptr;
    ColorSamplingStripView* samplingStrip_ = nullptr;
    QWidget* frequencyBar_ = nullptr;
    QLabel* frequencyBand_ = nullptr;
    QPushButton* composite_ = nullptr;
    dispatch::Timer resolutionTimer_;
    std::optional<Uuid> shownLayer_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
