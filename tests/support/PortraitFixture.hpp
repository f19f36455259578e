#pragma once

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

// Intersection over union of the pixels at or above the threshold and the marked ones.
double intersectionOverUnion(const std::vector<float>& values, const std::vector<bool>& truth, float threshold = 0.5f);

}  // namespace kavri::testing
