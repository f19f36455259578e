/*
 * Renders a project's picture for automatic selection; requests to one instance queue on its
 * mutex, and a cancelled one ends with an exception instead of a picture.
 */
#include "ImageEngine/AutomaticMaskInput.hpp"

#include "ImageEngine/ApplicationImageServices.hpp"

namespace kavri {

AutomaticMaskInput& AutomaticMaskInput::shared() {
    static AutomaticMaskInput input([] {
        ImageEngine::Options options;
        options.services = ApplicationImageServices::shared();
        return ImageEngine::make(std::move(options));
    }());
    return input;
}

imaging::Bitmap AutomaticMaskInput::render(const StudioProject& project, const dispatch::CancellationToken& cancellation) {
    cancellation.throwIfCancelled();
    std::lock_guard lock(oneAtATime_);
    ImageEngine::ProjectOptions options;
    options.maxPixelSize = kMaxPixelSize;
    imaging::Bitmap picture = engine_->renderProject(project, options);
    // Drops the picture when the request was cancelled while waiting or rendering.
    cancellation.throwIfCancelled();
    return picture;
}

}  // namespace kavri
