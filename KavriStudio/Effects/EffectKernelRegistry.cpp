/*
 * Answers whether a kernel can be used, through one current registry shared by the whole process.
 * effectKernels copies the shared pointer under a mutex and installEffectKernels swaps it under
 * the same mutex, so a caller that already holds a registry keeps it alive after a swap.
 */
#include "Effects/EffectKernelRegistry.hpp"

namespace kavri {

namespace {

std::mutex& installedLock() {
    static std::mutex lock;
    return lock;
}

// Returns a reference to shared state: hold installedLock for as long as it is read or assigned.
std::shared_ptr<const EffectKernelRegistry>& installed() {
    static std::shared_ptr<const EffectKernelRegistry> registry = EffectKernelRegistry::builtIn();
    return registry;
}

}  // namespace

std::string_view kernelName(EffectKernel kernel) {
    switch (kernel) {
    case EffectKernel::chromaMatte: return "kavriChromaMatte";
    case EffectKernel::chromaCleanup: return "kavriChromaCleanup";
    case EffectKernel::chromaDespill: return "kavriChromaDespill";
    case EffectKernel::keyComposite: return "kavriKeyComposite";
    case EffectKernel::turbulence: return "kavriTurbulence";
    case EffectKernel::filmGrain: return "kavriFilmGrain";
    case EffectKernel::rgbGlitch: return "kavriRGBGlitch";
    case EffectKernel::luminousSegment: return "kavriLuminousSegment";
    case EffectKernel::zoomFade: return "kavriZoomFade";
    case EffectKernel::zoomBlurFilter: return "CIZoomBlur";
    }
    return "";
}

EffectKernelRegistry::EffectKernelRegistry(Builder builder) : builder_(std::move(builder)) {}

bool EffectKernelRegistry::isAvailable(EffectKernel kernel) const {
    const auto i = static_cast<std::size_t>(kernel);
    if (i >= kEffectKernelCount) return false;
    // Callers asking for the same kernel at once wait here until the answer is stored, so the read
    // below needs no lock. An empty builder counts as not available.
    std::call_once(built_[i], [&] { available_[i] = builder_ && builder_(kernel); });
    return available_[i];
}

std::shared_ptr<const EffectKernelRegistry> EffectKernelRegistry::builtIn() {
    static const auto registry = std::make_shared<const EffectKernelRegistry>([](EffectKernel) { return true; });
    return registry;
}

std::shared_ptr<const EffectKernelRegistry> effectKernels() {
    const std::lock_guard guard(installedLock());
    return installed();
}

std::shared_ptr<const EffectKernelRegistry> installEffectKernels(std::shared_ptr<const EffectKernelRegistry> registry) {
    const std::lock_guard guard(installedLock());
    // Copied before the assignment overwrites it, so the caller can later install it again.
    std::shared_ptr<const EffectKernelRegistry> previous = installed();
    installed() = registry ? std::move(registry) : EffectKernelRegistry::builtIn();
    return previous;
}

}  // namespace kavri
