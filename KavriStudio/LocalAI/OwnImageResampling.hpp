#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Imaging/Bitmap.hpp"

namespace kavri {

// Straight (not premultiplied) 8-bit sRGB pixels handed to the on-device models.
struct OwnRGBA8 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // R, G, B, A per pixel, rows top to bottom

    bool operator==(const OwnRGBA8&) const = default;
};

inline constexpr int kOwnMaximumSide = 32'768;
inline constexpr std::int64_t kOwnMaximumPixels = 40'000'000;

// Any bitmap as straight sRGB RGBA bytes. OwnAIError invalidImage when a side is outside
// 1...32,768, there are more than 40,000,000 pixels, or the pixels do not fill the bitmap.
// Premultiplied colour is undone as (c × 255 + ⌊a / 2⌋) / a, at most 255, for 1 ≤ a ≤ 254.
// A bitmap handed over (moved in) gives its bytes up without a copy.
OwnRGBA8 ownReadRGBA8(imaging::Bitmap picture);

// The R, G, B bytes of every pixel in order.
std::vector<std::uint8_t> ownDropAlpha(const std::vector<std::uint8_t>& rgba, int width, int height);

// The part of an RGB picture `width` pixels wide (3 bytes a pixel) from column x and row y,
// partWidth × partHeight pixels, all inside it; rows on all cores.
std::vector<std::uint8_t> ownCroppedRGB(const std::vector<std::uint8_t>& rgb, int width, int x, int y, int partWidth, int partHeight);

// Deterministic separable resamplers (integer and double arithmetic only), so that a picture gives
// the same model input on every machine.
namespace OwnImageResampling {

enum class Filter { box, triangle, lanczos3 };

// The weights of one output sample over the source samples start, start + 1, …
struct Weights {
    int start = 0;
    std::vector<double> values;

    bool operator==(const Weights&) const = default;
};

// One entry per destination sample. The source extent, when given, replaces the source count in
// the scale (so that a pre-reduced picture samples where the full-size one would).
std::vector<Weights> weights(int sourceCount, int destinationCount, Filter filter,
                             std::optional<double> sourceExtent = std::nullopt);

// The same weights in one run: destination sample i reads counts[i] source samples from
// starts[i], weighed by values[offsets[i]], values[offsets[i] + 1], …
struct WeightRun {
    std::vector<int> starts, counts;
    std::vector<std::size_t> offsets;
    std::vector<double> values;
};
WeightRun weightRun(int sourceCount, int destinationCount, Filter filter, std::optional<double> sourceExtent = std::nullopt);

// Horizontal pass then vertical pass, each in 22-bit fixed point; a pass runs when its sizes
// differ or its extent is given, so equal sizes without extents return the input.
std::vector<std::uint8_t> resampleBytes(const std::vector<std::uint8_t>& bytes, int sourceWidth, int sourceHeight, int channels,
                                        int destinationWidth, int destinationHeight, Filter filter,
                                        std::optional<double> horizontalExtent = std::nullopt,
                                        std::optional<double> verticalExtent = std::nullopt);

// Lanczos-3 reduction of RGB bytes, after averaging whole blocks when the picture is at least
// twice the destination's size.
std::vector<std::uint8_t> downsampleRGB(const std::vector<std::uint8_t>& rgb, int sourceWidth, int sourceHeight,
                                        int destinationWidth, int destinationHeight);

// Triangle resampling of one float plane, accumulated in double precision, not clamped.
std::vector<float> resampleFloats(const std::vector<float>& values, int sourceWidth, int sourceHeight,
                                  int destinationWidth, int destinationHeight);

}  // namespace OwnImageResampling

}  // namespace kavri
