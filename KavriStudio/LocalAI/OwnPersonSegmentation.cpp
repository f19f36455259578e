#include "LocalAI/OwnPersonSegmentation.hpp"

#include <algorithm>
#include <cmath>

#include "LocalAI/OwnAIError.hpp"

namespace kavri {

vision::Tensor ownSegmentationInput(const OwnRGBA8& picture) {
    constexpr int side = kOwnSegmentationSide;
    std::vector<std::uint8_t> rgb = OwnImageResampling::downsampleRGB(ownDropAlpha(picture.bytes, picture.width, picture.height),
                                                                      picture.width, picture.height, side, side);
    std::vector<float> planes(std::size_t(3) * side * side);
    const std::size_t plane = std::size_t(side) * side;
    for (std::size_t i = 0; i < plane; ++i)
        for (std::size_t c = 0; c < 3; ++c) planes[c * plane + i] = float(rgb[i * 3 + c]) / 255.0f;
    return makeOwnMultiArray(std::move(planes), {1, 3, side, side});
}

OwnPersonMask ownPersonMask(OwnAIEngine& engine, const OwnRGBA8& picture, const dispatch::CancellationToken& cancellation) {
    auto net = engine.model(OwnAIEngine::kSegmentationModel, cancellation);
    std::vector<std::string> outputs = net->outputNames();
    if (outputs.size() != 1) throw OwnAIError(OwnAIError::Case::invalidModel);
    auto result = engine.predict(OwnAIEngine::kSegmentationModel, {{kOwnSegmentationInput, ownSegmentationInput(picture)}}, outputs,
                                 cancellation);
    const vision::Tensor& answer = result.at(outputs.front());
    constexpr int side = kOwnSegmentationSide;
    if (answer.values.size() != std::size_t(side) * side || answer.elementCount() != answer.values.size())
        throw OwnAIError(OwnAIError::Case::invalidModel);
    OwnPersonMask mask{picture.width, picture.height,
                       OwnImageResampling::resampleFloats(answer.values, side, side, picture.width, picture.height)};
    for (float& v : mask.values) v = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    return mask;
}

}  // namespace kavri
