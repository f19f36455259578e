#pragma once
// Detectors measured as a second pass of the people mask beside the one the mask has
// (OwnPeopleRule::secondScore, the pose detector): each finds people the people detector
// (OwnPeopleDetection.hpp) may miss, and is run as that pass is. The picture goes through
// ownPersonMask without its own second pass; the detector's people that no person kept there
// mostly shares a box with (ownMostlyShared) reach ownPersonMask again as people followed from a
// frame before: each is a person, or the first detector's detection at 0.25 or more that overlaps
// them stands for them. Each network is read from a folder of converted candidates
// (bench/people-tuning.sh makes it) by its file name and SHA-256.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnDetectorAnchors.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "LocalAI/OwnImageResampling.hpp"
#include "LocalAI/OwnPeopleDetection.hpp"
#include "Platform/Vision/NeuralNetwork.hpp"

namespace kavri::bench {

// One second detector: its people in a picture (width × height × 3 bytes) scoring at least
// `least`, in picture pixels, merged (ownMergedPeople), best first.
class SecondPeopleDetector {
public:
    virtual ~SecondPeopleDetector() = default;
    virtual std::string name() const = 0;
    virtual std::vector<OwnPersonBox> detect(const std::vector<std::uint8_t>& rgb, int width, int height, double least) = 0;
};

// MoveNet MultiPose (Lightning), Google's pose network of up to six people, as human-models ships
// it (a TensorFlow.js graph converted up to its heads: its own decoding of the poses is left out).
// It sees a square of 256 × 256 ("input", 1 × 3 × 256 × 256, red, green, blue, 0…255, black
// beyond the picture) and answers on a grid of 64 × 64 cells (stride 4): "center" (1 × 1 × 64 ×
// 64, the logit of a person's centre in the cell), "scale" (1 × 2 × 64 × 64, their box's height and
// width in cells) and "offset" (1 × 2 × 64 × 64, the centre's offset down and across from the
// cell's corner, in cells). A person is a cell whose centre score is the largest of its 3 × 3
// neighbours. It looks at the squares the people detector looks at (ownDetectorSquares).
class MoveNetSecondDetector final : public SecondPeopleDetector {
public:
    static constexpr int kSide = 256;
    static constexpr int kGrid = 64;
    explicit MoveNetSecondDetector(std::shared_ptr<vision::NeuralNetwork> net) : net_(std::move(net)) {}
    std::string name() const override { return "movenet"; }

    std::vector<OwnPersonBox> detect(const std::vector<std::uint8_t>& rgb, int width, int height, double least) override {
        return ownPeopleInSquares(width, height, {}, [&](const OwnDetectorSquare& square) {
            std::vector<float> planes(std::size_t(3) * kSide * kSide);
            const bool mirrored = ownSquarePlanes(rgb, width, height, square, kSide, 0.0f, [](std::uint8_t b) { return float(b); }, planes.data());
            auto answer = net_->run({{"input", vision::Tensor{{1, 3, kSide, kSide}, std::move(planes)}}}, {"center", "scale", "offset"});
            return decode(answer.at("center").values, answer.at("scale").values, answer.at("offset").values, square, mirrored, width, height,
                          least);
        });
    }

private:
    static std::vector<OwnPersonBox> decode(const std::vector<float>& center, const std::vector<float>& scale,
                                            const std::vector<float>& offset, const OwnDetectorSquare& square, bool mirrored, int width,
                                            int height, double least) {
        constexpr std::size_t cells = std::size_t(kGrid) * kGrid;
        std::vector<OwnPersonBox> found;
        if (center.size() != cells || scale.size() != 2 * cells || offset.size() != 2 * cells) return found;
        const double toPicture = square.side / kGrid;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                const std::size_t at = std::size_t(y) * kGrid + std::size_t(x);
                const float logit = center[at];
                bool peak = true;
                for (int dy = -1; dy <= 1 && peak; ++dy)
                    for (int dx = -1; dx <= 1 && peak; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if ((dx || dy) && u >= 0 && v >= 0 && u < kGrid && v < kGrid) peak = center[std::size_t(v) * kGrid + std::size_t(u)] <= logit;
                    }
                if (!peak) continue;
                const double score = ownDetectorScore(logit);
                if (!(score >= least)) continue;
                const double cy = y + offset[at], cx = x + offset[cells + at];
                const double h = scale[at], w = scale[cells + at];
                if (!(h > 0 && w > 0)) continue;
                double u0 = cx - w / 2, u1 = cx + w / 2;
                if (mirrored) {
                    const double m0 = kGrid - u1, m1 = kGrid - u0;
                    u0 = m0, u1 = m1;
                }
                OwnPersonBox b{square.x + u0 * toPicture, square.y + (cy - h / 2) * toPicture, square.x + u1 * toPicture,
                               square.y + (cy + h / 2) * toPicture, score, 0};
                if (ownKeptInPicture(b, square, width, height)) found.push_back(b);
            }
        return found;
    }

    std::shared_ptr<vision::NeuralNetwork> net_;
};

// The second detectors whose networks lie in `folder` ("candidates.json": for each detector its
// file and SHA-256), in the order listed there.
inline std::vector<std::unique_ptr<SecondPeopleDetector>> secondPeopleDetectors(const std::filesystem::path& folder) {
    std::vector<std::unique_ptr<SecondPeopleDetector>> detectors;
    std::ifstream in(folder / "candidates.json");
    if (!in) return detectors;
    const nlohmann::json list = nlohmann::json::parse(in);
    for (const auto& c : list) {
        const std::string kind = c.at("detector").get<std::string>();
        auto net = vision::NeuralNetwork::load(folder / c.at("file").get<std::string>(), c.at("sha256").get<std::string>());
        if (kind == "movenet") detectors.push_back(std::make_unique<MoveNetSecondDetector>(net));
    }
    return detectors;
}

}  // namespace kavri::bench
