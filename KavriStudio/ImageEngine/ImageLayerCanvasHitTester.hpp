#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "ImageEngine/ImageEngine.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// Which layer a click on the photo canvas hits: the topmost visible layer with a visible pixel
// under the pointer, each candidate rendered alone with its corrections, styles and masks so that
// transparent areas decide the hit exactly as they look. One hit test runs at a time, on an
// engine of its own, so it never competes with the preview's caches.
class ImageLayerCanvasHitTester {
public:
    // The one tester of the process, with a private engine (localized liquify sampling).
    static ImageLayerCanvasHitTester& shared();
    explicit ImageLayerCanvasHitTester(std::shared_ptr<ImageEngine> engine) : engine_(std::move(engine)) {}

    // x and y are fractions of the rendered canvas, x from the left and y up from the bottom edge.
    // None outside the image workspace, for a position outside 0…1, or when nothing is hit. Throws
    // dispatch::Cancelled when the token is cancelled (checked before each candidate's render and
    // after each pixel read) and the render's errors.
    std::optional<Uuid> hitLayer(const StudioProject& project, int maxPreviewDimension, double x, double y,
                                 const dispatch::CancellationToken& token = {});

private:
    std::mutex oneAtATime_;
    std::shared_ptr<ImageEngine> engine_;
};

}  // namespace kavri
