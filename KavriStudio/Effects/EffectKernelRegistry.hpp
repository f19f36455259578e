#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace kavri {

// The custom kernels of the stylised and VFX renderers, and the platform's zoom blur filter.
enum class EffectKernel {
    chromaMatte,
    chromaCleanup,
    chromaDespill,
    keyComposite,
    turbulence,
    filmGrain,
    rgbGlitch,
    luminousSegment,
    zoomFade,
    zoomBlurFilter,
};
inline constexpr std::size_t kEffectKernelCount = 10;

// The kernel's own name ("kavriChromaMatte", …, "CIZoomBlur" for the blur filter).
std::string_view kernelName(EffectKernel kernel);

// Builds each kernel the first time it is asked for and remembers whether it could be built, for
// the life of the registry: a kernel that failed to build stays missing. The builder answers
// whether the kernel is there; the program's own kernels are compiled in, so its builder always
// answers yes. Safe to ask from several rendering threads at once.
class EffectKernelRegistry {
public:
    using Builder = std::function<bool(EffectKernel)>;
    explicit EffectKernelRegistry(Builder builder);

    bool isAvailable(EffectKernel kernel) const;

    // The registry of the program's compiled-in kernels.
    static std::shared_ptr<const EffectKernelRegistry> builtIn();

private:
    Builder builder_;
    mutable std::array<std::once_flag, kEffectKernelCount> built_;
    mutable std::array<bool, kEffectKernelCount> available_{};
};

// The registry the renderers and the renderer check consult.
std::shared_ptr<const EffectKernelRegistry> effectKernels();
// Puts a registry in place of the current one (none: the built-in one again); the previous one.
std::shared_ptr<const EffectKernelRegistry> installEffectKernels(std::shared_ptr<const EffectKernelRegistry> registry);

// Whether the current registry holds the kernel: the renderers' one question before they use it.
inline bool effectKernelAvailable(EffectKernel kernel) { return effectKernels()->isAvailable(kernel); }

}  // namespace kavri
