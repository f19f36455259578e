#pragma once

#include <cstdint>
#include <vector>

#include "LocalAI/OwnImageResampling.hpp"

namespace kavri::testing {

// A head-and-shoulders figure (skin-coloured face with eyes and mouth, dark hair, neck, a shirt
// over the shoulders) in front of a soft grey-blue wall, with the figure's pixels marked.
struct PortraitFixture {
    OwnRGBA8 picture;
    std::vector<bool> person;
};
PortraitFixture makePortrait(int width, int height);
// The same figure in its own proportions (two thirds as wide as high) in the middle of a wider
// frame, the same wall round it: a person in a video frame, as the person detector knows them.
PortraitFixture makePortraitOnAWall(int width, int height);

// Intersection over union of the pixels at or above the threshold and the marked ones.
double intersectionOverUnion(const std::vector<float>& values, const std::vector<bool>& truth, float threshold = 0.5f);

// The mean distance of a matte (0…1) from a drawn truth (0 or 1) over the band of `reach` pixels on
// both sides of the truth's outline: 0 for edges exactly on the outline, about 0.5 for no edge at all.
double boundaryError(const std::vector<float>& matte, const std::vector<std::uint8_t>& truth, int width, int height, int reach);

}  // namespace kavri::testing
