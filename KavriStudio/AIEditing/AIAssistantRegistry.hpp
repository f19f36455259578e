#pragma once

#include <memory>

#include "AIEditing/AIEditingStore.hpp"

namespace kavri {

// The assisted-editing store of an editor window, made on first use with the application's
// services (HTTPS client, skills file, key store, the window's user defaults) and kept for the
// window's life. It follows the window: another project or document session, or leaving the video
// workspace, cancels its request; the home screen cancels it too.
std::shared_ptr<AIEditingStore> aiAssistantFor(const std::shared_ptr<StudioStore>& window);
// The window's store when one was made and the window lives, without making one (the screenshot
// tool fills a shown panel through it).
std::shared_ptr<AIEditingStore> existingAIAssistant(const StudioStore& window);
// Cancels and forgets the window's store (the window closes).
void releaseAIAssistant(const StudioStore& window);

}  // namespace kavri
