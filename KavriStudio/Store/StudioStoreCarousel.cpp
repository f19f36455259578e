/*
 * Edits the project's carousel on copies, so a refused change never reaches the live project. The
 * setters wrap their edit in a lambda for changeCarousel, which checks the state, validates the
 * edited copy against the project's assets and hands a whole new project to commitCarouselProject.
 * That last step is shared with prepareCarouselDocument, which creates the carousel the other
 * edits require.
 */
#include <utility>

#include "Model/SchemaVersion.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

bool StudioStore::changeCarousel(const Uuid& sessionID, const std::function<bool(CarouselDocument&)>& change) {
    if (sessionID != session || *isBusy || usesTimeline(project->workspace) || !project->carousel) return false;
    CarouselDocument edited = *project->carousel;
    if (!change(edited)) return false;
    try {
        edited.validate(project->assets);
    } catch (const StudioError& refusal) {
        error = std::string(refusal.what());
        return false;
    }
    StudioProject next = *project;
    next.carousel = std::move(edited);
    // An edit that leaves the project equal counts as success but adds no undo step. The
    // comparison has to come before the commit, which stamps a new modified time.
    if (next == *project) return true;
    commitCarouselProject(std::move(next));
    return true;
}

// Outside a gesture the unchanged project becomes the pending snapshot first, so that the commit
// records exactly this change; inside one the gesture's end records it.
void StudioStore::commitCarouselProject(StudioProject next) {
    raiseSchemaVersion(next);
    next.modified = now();
    if (!editing) commitHistory();
    project = std::move(next);
    reconcileSelection();
    // The carousel editor draws its own preview; the main one has nothing new to show.
    commitDocumentChange({.touchModified = false, .requestPreview = false});
}

bool StudioStore::setCarouselSize(const Uuid& sessionID, CarouselSizePreset size) {
    return changeCarousel(sessionID, [size](CarouselDocument& d) {
        d.size = size;
        return true;
    });
}

bool StudioStore::moveCarouselPage(const Uuid& sessionID, std::size_t index, int offset) {
    return changeCarousel(sessionID, [index, offset](CarouselDocument& d) {
        // The sum is signed so that page 0 moved by -1 gives -1 and is refused; cast straight to
        // size_t it would wrap to a huge index. Page 2 moved by -1 becomes a swap of 2 and 1.
        const auto target = static_cast<long long>(index) + offset;
        if (target < 0) return false;
        return d.swapPages(index, static_cast<std::size_t>(target));
    });
}

bool StudioStore::insertCarouselPage(const Uuid& sessionID, const CarouselPage& page, std::size_t index) {
    return changeCarousel(sessionID, [&page, index](CarouselDocument& d) {
        // The new page goes behind the given one: index 1 of three pages puts it at position 2,
        // and the last index appends. An empty list refuses every index.
        if (index >= d.pages.size()) return false;
        d.pages.insert(d.pages.begin() + static_cast<std::ptrdiff_t>(index) + 1, page);
        return true;
    });
}

bool StudioStore::removeCarouselPage(const Uuid& sessionID, std::size_t index) {
    return changeCarousel(sessionID, [index](CarouselDocument& d) {
        if (index >= d.pages.size()) return false;
        d.pages.erase(d.pages.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    });
}

bool StudioStore::updateCarousel(const Uuid& sessionID, const std::function<void(CarouselDocument&)>& change) {
    return changeCarousel(sessionID, [&change](CarouselDocument& d) {
        change(d);
        return true;
    });
}

bool StudioStore::prepareCarouselDocument() {
    if (*isBusy || usesTimeline(project->workspace)) return false;
    // Ending the gesture before the project is copied keeps the new carousel out of that gesture's
    // undo step.
    endEditing();
    if (project->carousel) return true;
    StudioProject next = *project;
    next.carousel = CarouselDocument();
    commitCarouselProject(std::move(next));
    return true;
}

}  // namespace kavri
