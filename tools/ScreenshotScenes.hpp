#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kavri {
class StudioStore;
}

namespace kavri::screenshots {

// One step of the screenshot run; each runs once the event loop has drawn the one before.
using Step = std::function<void()>;
// Makes the step that saves the screen under a file name.
using Shot = std::function<Step(const std::string& name)>;

// The video workspace with a populated timeline (tracks, labels, waveforms, a selection, the
// playhead), fitted to the sequence and zoomed in.
void addTimelineScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

}  // namespace kavri::screenshots
