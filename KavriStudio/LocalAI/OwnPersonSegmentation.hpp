#pragma once

#include <vector>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnImageResampling.hpp"

namespace kavri {

// How much each pixel belongs to a person, 0…1, rows top to bottom at the picture's size.
struct OwnPersonMask {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    bool operator==(const OwnPersonMask&) const = default;
};

// The segmentation network's square input side, and the names of its input and output.
inline constexpr int kOwnSegmentationSide = 256;
inline constexpr const char* kOwnSegmentationInput = "input";

// The 256 × 256 RGB input planes of the network (1 × 3 × 256 × 256, values 0…1): the picture
// squeezed to the square by OwnImageResampling.downsampleRGB.
vision::Tensor ownSegmentationInput(const OwnRGBA8& picture);

// The people in a picture: the network's square answer resampled back to the picture's size
// (triangle filter) and limited to 0…1. Errors: OwnAIError (missingModels, invalidModel).
OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation = {});

}  // namespace kavri
