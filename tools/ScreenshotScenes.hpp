#pragma once

// The review scenes of each area, added to the screenshot run by tools/StudioScreenshots.cpp.

#include <functional>
#include <string>
#include <vector>

namespace kavri {
class StudioWindowView;
}

using ScreenshotStep = std::function<void()>;
// The step that saves the screen under a file name.
using ScreenshotShot = std::function<ScreenshotStep(const std::string& name)>;

// The media panel with imported generated media (a movie, a tone, a picture) and the source monitor
// showing a frame with a marked range.
void addMediaScreenshotScenes(std::vector<ScreenshotStep>& steps, kavri::StudioWindowView& window,
                              const ScreenshotShot& shot);
