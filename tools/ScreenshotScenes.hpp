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

// The image workspace with a generated photo: the histogram panel with the photo's facts open,
// and the liquify controls with strokes on the layer.
void addImageEngineScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot);

}  // namespace kavri::screenshots
