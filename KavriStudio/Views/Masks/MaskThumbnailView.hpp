#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

#include "Masks/LayerMask.hpp"
#include "Masks/MaskThumbnailGeometry.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/MainQueue.hpp"

namespace kavri {

class MaskThumbnailRenderer;

// The small picture of one mask in the mask panel's list: black until the renderer's picture
// arrives, then the picture fitted into the frame. A change of what shapes the picture (not of
// the name or adjustments) asks again after a pause of 0.1 s, so a burst of edits renders once;
// the previous picture stays until the new one arrives.
class MaskThumbnail : public QWidget {
public:
    static constexpr double kDebounceSeconds = 0.1;

    MaskThumbnail(LayerMask mask, double aspectRatio, std::optional<StudioProject> sourceProject,
                  QWidget* parent = nullptr, MaskThumbnailRenderer* renderer = nullptr);
    ~MaskThumbnail() override;

    // New inputs; renders again only when the geometry, the ratio or the source project changed.
    void setInputs(LayerMask mask, double aspectRatio, std::optional<StudioProject> sourceProject);
    const QImage& image() const { return image_; }
    bool isRenderScheduled() const { return pending_ != nullptr; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void scheduleRender();
    void cancelRender();

    LayerMask mask_;
    MaskThumbnailGeometry geometry_;
    double aspectRatio_;
    std::optional<StudioProject> sourceProject_;
    MaskThumbnailRenderer* renderer_;
    QImage image_;
    std::shared_ptr<dispatch::CancellationSource> pending_;
    dispatch::Timer timer_;
};

}  // namespace kavri
