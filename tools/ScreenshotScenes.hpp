#pragma once

// Scenes that areas add to the review screenshots: each function appends its steps (a change
// of the window's store, then a shot) to the list the screenshot program runs in order.

#include <functional>
#include <string>
#include <vector>

namespace kavri {
class StudioStore;
}

using ScreenshotStep = std::function<void()>;
using ScreenshotShot = std::function<ScreenshotStep(const std::string& fileName)>;

// The navigation rail, the command search, the view and production menus, an update notice, the
// update settings and the colour management sheet.
void addNavigationScenes(std::vector<ScreenshotStep>& steps, kavri::StudioStore& store, const ScreenshotShot& shot);
