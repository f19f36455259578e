#pragma once

#include <vector>

#include "Platform/Imaging/Image.hpp"

namespace kavri::imaging {

// Neighbourhood filters. Outside its extent an input counts as transparent, so edges fade
// unless the caller clamps the input to its extent first.

// Normalised Gaussian weights w[0..r] for σ, r = ceil(3σ): w[k] ∝ exp(−k²/2σ²), w[0] + 2Σw[k>0] = 1.
std::vector<float> gaussianWeights(float sigma);

// Separable Gaussian blur of standard deviation `radius` (pixels), truncated at 3σ; the extent
// grows by ceil(3σ) on every side. radius ≤ 0 returns the image.
Image gaussianBlur(const Image& image, float radius);

// c' = c + intensity·(c − G(c)), G the Gaussian of σ = radius; the extent is the input's.
Image unsharpMask(const Image& image, float radius, float intensity);

// With g = the Gaussian of σ = 1 and d = c − g, k = clamp((|L(d)| − noiseLevel)/noiseLevel, 0, 1)
// (k = 1 when noiseLevel ≤ 0): c' = g + d·k·(1 + sharpness). Flat noise below the level is
// smoothed; edges above it are kept and sharpened. L = Display P3 luminance weights.
Image noiseReduction(const Image& image, float noiseLevel, float sharpness);

// Glow: b = intensity·G(c) with σ = radius, colour' = c + b − c·b (per channel, premultiplied),
// alpha kept; the extent is the input's.
Image bloom(const Image& image, float radius, float intensity);

// Radial blur towards `center`: the mean of 24 bilinear samples at p + (center − p)·f·k/24,
// k = 0...23, f = amount/100 limited to 0...1 (the streak covers that share of the way).
Image zoomBlur(const Image& image, Point center, float amount);

// Linear blur: the mean of n = max(2, 2·ceil(radius) + 1) bilinear samples evenly spread over
// p ± radius·(cos angle, sin angle); the extent grows by that offset.
Image motionBlur(const Image& image, float radius, float angle);

// Per-channel minimum / maximum of the premultiplied pixels in the (2r + 1)² square around each
// pixel, r = round(radius). The maximum grows the extent by r; the minimum keeps it.
Image morphologyMinimum(const Image& image, float radius);
Image morphologyMaximum(const Image& image, float radius);

}  // namespace kavri::imaging
