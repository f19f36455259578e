#pragma once

#include <array>
#include <cstdint>

#include "Effects/EffectRenderer.hpp"

namespace kavri {

// The renderers of the keying, warping, grain, neon and zoom effects. Each is a pure function of
// the picture, its settings and the time, returns a picture with the input's extent, and returns
// the input picture itself whenever a setting is invalid or there is nothing to do. Pictures hold
// premultiplied values of the working space named; rows grow downwards.

// Removes the key colour: a matte from the colour distance to the key (gamma-encoded sRGB), its
// clean-up, choke and feather, the key's spill taken out of the kept pixels, and the picture
// multiplied by the matte; with showsMatte the matte itself as an opaque grey picture.
imaging::Image renderChromaKey(const imaging::Image& picture, const ChromaKeySettings& settings,
                               imaging::ColorSpace workingSpace = imaging::ColorSpace::extendedLinearDisplayP3);
// A grey matte (red channel read) with its black point, fill and contrast applied; the matte itself
// when the values are invalid or fill, black clean-up and contrast are all 0. Density is not used here.
imaging::Image applyMatteCleanup(const imaging::Image& matte, double density, double fill, double blackCleanup,
                                 double contrast);
// The distance between a colour and the key, both gamma-encoded sRGB: plain for a neutral key
// (components within 0.05), else of hue and chroma alone.
double chromaKeyDistance(std::array<double, 3> colour, std::array<double, 3> key);
// Whether the six kernels of the keying, turbulence and grain effects are in the kernel registry
// (matte, clean-up, despill, composite, turbulence, grain, asked in that order).
bool vfxKernelsAvailable();

// The picture warped along fractal value noise that evolves with the time.
imaging::Image renderTurbulentDisplace(const imaging::Image& picture, const TurbulenceSettings& settings, double time);
// Tone-weighted noise added in linear light, reseeded once per frame of the context's rate.
imaging::Image renderFilmGrain(const imaging::Image& picture, const FilmGrainSettings& settings,
                               const EffectRenderContext& context);
// The frame whose grain pattern shows at the context's time (the rate held to 1…240, 24 when not finite).
std::int64_t filmGrainFrameIndex(const EffectRenderContext& context);
// The lattice hash (0…1) and the eased value noise (−1…1) of the turbulence and the grain.
double vfxHash(double x, double y, double z);
double vfxNoise(double x, double y, double z);

// A glowing segment between two points given in percent of the picture (from the top left), its
// light added in linear sRGB and flickering with the time.
imaging::Image renderNeonLine(const imaging::Image& picture, const NeonLineSettings& settings, double time,
                              imaging::ColorSpace workingSpace = imaging::ColorSpace::extendedLinearDisplayP3);
// The linear-light tint of a hue (degrees) and saturation at full value.
std::array<double, 3> neonTint(double hue, double saturation);

// The zoom entrance or exit at an effect-clock time: scaled about the centre, radially blurred
// and faded as the settings' evaluation says. The very input between the transitions.
imaging::Image renderZoomTransition(const imaging::Image& picture, const ZoomTransitionSettings& settings, double time);

}  // namespace kavri
