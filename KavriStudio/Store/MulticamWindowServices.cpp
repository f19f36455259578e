/*
 * Keeps one published multicam controller: a request to open is refused, brings a current window
 * forward, or closes the old controller and shows a newly made one.
 */
#include "Store/MulticamWindowServices.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

MulticamWindowServices::MulticamWindowServices(std::function<std::shared_ptr<MulticamController>(StudioStore&)> make)
    : make_(std::move(make)) {
    if (!make_)
        make_ = [](StudioStore& store) {
            MulticamController::Options options;
            options.soundOutput = av::makeSystemSoundOutput();
            return std::make_shared<MulticamController>(store, std::move(options));
        };
}

void MulticamWindowServices::openMulticam(StudioStore& store) {
    if (!editsVideo(store.project->workspace) || *store.showingHome || *store.isBusy) return;
    if (const std::shared_ptr<MulticamController>& open = *multicam; open && *open->windowOpen && open->isCurrent()) {
        if (open->raiseWindow) open->raiseWindow();
        return;
    }
    store.closeSourceMonitor(false);
    pause(store);
    // The old controller is closed while it is still the published one; the assignment below then
    // drops this reference and gives followers the new controller before it is shown.
    if (*multicam) (*multicam)->close();
    multicam = make_(store);
    (*multicam)->show();
}

void MulticamWindowServices::closeMulticam() {
    if (*multicam) (*multicam)->close();
}

}  // namespace kavri
