#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Effects/EditorEffect.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// The clock an effect list is rendered at: the effect clock of a clip, or 0 for a photo layer.
struct EffectRenderContext {
    double time = 0;
    std::optional<std::pair<double, double>> sourceSize{};  // width, height for the film grain; none for photos
    double frameRate = 24;
    imaging::ColorSpace workingSpace = imaging::ColorSpace::extendedLinearDisplayP3;  // the picture's values
};

// Applies the enabled, valid effects of a list in order, each cropped to the input's extent; the
// input itself for an empty list or an empty or infinite extent. Never fails: kinds that cannot be
// rendered are refused beforehand by validateEffectRenderers.
imaging::Image renderEditorEffects(const imaging::Image& picture, const std::vector<EditorEffect>& effects,
                                   const EffectRenderContext& context);

// Throws StudioError (Korean) when an enabled effect of the list needs a kernel that the kernel
// registry lacks: the glitch, then the neon, the zoom (blur filter and fade) and the VFX kernels.
void validateEffectRenderers(const std::vector<EditorEffect>& effects);

// The picture with transparent margins of the given percentages (top and bottom as seen); the
// input for out-of-range or all-zero margins, and a clear picture when nothing is left.
imaging::Image applyCropEffect(const imaging::Image& picture, double left, double right, double top, double bottom);

// The procedural noise of the effects: a hash of a lattice index, a channel and a seed into −1…1,
// and smoothstep-eased value noise along x ≥ 0 through those lattice values.
double effectNoiseHash(std::uint64_t index, std::uint64_t channel, double seed);
double effectValueNoise(std::uint64_t channel, double x, double seed);

// The shake at a time (seconds, clamped to 0…1,000,000): offsets in fractions of the shorter
// picture side (x right, y up) and an angle in radians (counter-clockwise); zero when invalid.
struct CameraShakeOffset {
    double dx = 0, dy = 0, angle = 0;
};
CameraShakeOffset cameraShakeOffset(const CameraShakeSettings& settings, double time);

// The horizontal shift factor of each of the ceil(100 / band height) bands of the RGB glitch at a
// time (0 for the quiet bands); the pattern holds for 1 / frequency seconds. Empty when invalid.
std::vector<float> rgbGlitchBandShifts(const RGBGlitchSettings& settings, double time);

// Whether the time range lets the effect apply at `time` (both bounds a hair earlier, so a frame a
// rounding step before the start still gets it and the frame at the end does not).
bool effectTimeGatePasses(const EffectTimeRange& range, double time);

}  // namespace kavri
