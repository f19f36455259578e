#pragma once

#include <functional>
#include <memory>

#include "Store/EditorTransport.hpp"
#include "Store/MulticamController.hpp"

namespace kavri {

// The timeline services of an application window with its multicam window: the transport's
// playback, and the one multicam controller of the window's store, which the window view follows.
class MulticamWindowServices : public TransportTimelineServices {
public:
    // Makes the controller of a new multicam window; the controller with the system's sound
    // output when empty.
    explicit MulticamWindowServices(std::function<std::shared_ptr<MulticamController>(StudioStore&)> make = {});

    // Brings the open window of the same document state forward, or closes the stale one (and
    // the source monitor) and opens a new one on the current project. Nothing outside the video
    // and motion workspaces, on the home screen or while busy.
    void openMulticam(StudioStore& store) override;
    void closeMulticam() override;
    bool offersMulticamWindow() const override { return true; }

    // The store's multicam controller, absent before the first opening.
    Published<std::shared_ptr<MulticamController>> multicam;

private:
    std::function<std::shared_ptr<MulticamController>(StudioStore&)> make_;
};

}  // namespace kavri
