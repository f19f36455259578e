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
    int people = 0;  // regions kept as people (0 for the network's raw answer)

    bool operator==(const OwnPersonMask&) const = default;
};

// The segmentation network's square input side, and the names of its input and output.
inline constexpr int kOwnSegmentationSide = 256;
inline constexpr const char* kOwnSegmentationInput = "input";

// How the network's regions are judged. A region (the pixels at or above 0.5, 8-connected) is a
// person when it covers at least kOwnMinimumPersonShare of the picture, its mean answer is at
// least kOwnMinimumPersonConfidence, and, when it touches the picture's edge, it covers at least
// kOwnEdgePersonShare (someone cut by the frame stands close; a small blob there is a guess).
inline constexpr double kOwnMinimumPersonShare = 0.0004;
inline constexpr double kOwnMinimumPersonConfidence = 0.75;
inline constexpr double kOwnEdgePersonShare = 0.05;
// Below this share the kept people count as small, and the network looks a second time.
inline constexpr double kOwnLargePersonShare = 0.02;

// The 256 × 256 RGB input planes of the network (1 × 3 × 256 × 256, values 0…1): the picture
// squeezed to the square by OwnImageResampling.downsampleRGB.
vision::Tensor ownSegmentationInput(const OwnRGBA8& picture);

// The network's answer for the whole picture: its square answer resampled back to the picture's
// size (triangle filter) and limited to 0…1. Errors: OwnAIError (missingModels, invalidModel).
OwnPersonMask ownPersonAnswer(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation = {});

// The people in a picture. The network's answer is judged region by region (above); when no
// large person is kept, the network looks again at square windows over the region where it
// answered at all (the whole picture when nowhere), so that people squeezed small in a wide frame
// are seen at a useful size, and the answers are merged. The kept regions' answer is then refined
// against the picture (vision::refineMatte) so that its edges follow the picture's; everything
// else is 0. Errors: OwnAIError (missingModels, invalidModel), dispatch::Cancelled.
OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation = {});

}  // namespace kavri
