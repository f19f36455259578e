#pragma once

#include <memory>
#include <span>

#include "ImageEngine/ImageEngine.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"

namespace kavri {

// The tone values auto tone gives a photo layer, replacing the layer's own.
struct PhotoAutoToneResult {
    double exposure = 0;    // stops, −0.5…0.5
    double contrast = 1;    // factor, 1…1.04
    double highlights = 1;  // always 1
    double shadows = 0;     // lift, 0…0.04
    friend bool operator==(const PhotoAutoToneResult&, const PhotoAutoToneResult&) = default;
};

// Measures a photo's brightness distribution and derives its tone values. One shared service
// serves every window; its measurements run one after another on its queue, never on the main
// thread.
class PhotoAutoToneService {
public:
    static constexpr int kAnalysisSide = 256;  // longest side of the measured picture
    static constexpr const char* kNoPhotoMessage = "자동 보정할 사진을 선택하세요.";

    explicit PhotoAutoToneService(std::shared_ptr<ImageEngine> engine) : engine_(std::move(engine)) {}

    // Made on first use, with an image engine of its own.
    static PhotoAutoToneService& shared();
    // Where measurements run, one at a time, for every window.
    static dispatch::SerialQueue& queue();

    // The layer's photo, seen with the layer's white balance and none of its other adjustments,
    // so the answer does not depend on the tone values it replaces. Throws StudioError
    // (kNoPhotoMessage) for a missing layer or asset, the engine's errors, and dispatch::Cancelled
    // when cancelled before or after the measurement.
    PhotoAutoToneResult autoTone(const StudioProject& project, const Uuid& layerID,
                                 const dispatch::CancellationToken& token) const;

    // The picture reduced to at most 256 pixels on its longer side and read as linear sRGB; an
    // empty or unbounded picture gives the neutral result.
    static PhotoAutoToneResult measure(const imaging::Image& image, const imaging::ImageContext& context);

    // The statistics over premultiplied linear RGBA floats (an incomplete last pixel is ignored).
    static PhotoAutoToneResult toneResult(std::span<const float> pixels);

private:
    std::shared_ptr<ImageEngine> engine_;
};

}  // namespace kavri
