#pragma once

#include <memory>
#include <mutex>

#include "ImageEngine/ImageEngine.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// Renders the picture an automatic subject or background selection is computed on, on an image
// engine of its own (never the store's), one request at a time.
class AutomaticMaskInput {
public:
    static constexpr int kMaxPixelSize = 1536;

    static AutomaticMaskInput& shared();
    explicit AutomaticMaskInput(std::shared_ptr<ImageEngine> engine) : engine_(std::move(engine)) {}

    // The project's canvas reduced to at most 1536 pixels on its longer side (never enlarged);
    // dispatch::Cancelled before and after rendering; the engine's errors unchanged.
    imaging::Bitmap render(const StudioProject& project, const dispatch::CancellationToken& cancellation);

private:
    std::mutex oneAtATime_;
    std::shared_ptr<ImageEngine> engine_;
};

}  // namespace kavri
