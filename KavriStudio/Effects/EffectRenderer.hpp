#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "Effects/EditorEffect.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// The clock an effect list is rendered at: the effect clock of a clip, or 0 for a photo layer.
struct EffectRenderContext {
    double time = 0;
    std::optional<std::pair<double, double>> sourceSize;  // width, height for the film grain; none for photos
    double frameRate = 24;
};

// Applies the enabled, valid effects of a list in order, each cropped to the input's extent; the
// input itself for an empty list or an empty or infinite extent. Never fails: kinds that cannot be
// rendered are refused beforehand by validateEffectRenderers.
imaging::Image renderEditorEffects(const imaging::Image& picture, const std::vector<EditorEffect>& effects,
                                   const EffectRenderContext& context);

// Throws StudioError (Korean) when an enabled effect of the list needs a renderer this build lacks.
void validateEffectRenderers(const std::vector<EditorEffect>& effects);

// The picture with transparent margins of the given percentages (top and bottom as seen); the
// input for out-of-range or all-zero margins, and a clear picture when nothing is left.
imaging::Image applyCropEffect(const imaging::Image& picture, double left, double right, double top, double bottom);

// Whether the time range lets the effect apply at `time` (both bounds a hair earlier, so a frame a
// rounding step before the start still gets it and the frame at the end does not).
bool effectTimeGatePasses(const EffectTimeRange& range, double time);

}  // namespace kavri
