#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "ImageEngine/ImageEngine.hpp"
#include "Masks/MaskEngine.hpp"
#include "Model/VideoColorGraph.hpp"
#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri::videoengine {

// Shown when a mix node is met whose weighted mean cannot be formed.
inline constexpr const char* kParallelMixFailedMessage = "병렬 색보정 계산에 실패했습니다.";
// Shown when an enabled correction node limits its grade with an enabled mask and no mask
// renderer is at hand.
inline constexpr const char* kNodeMaskUnsupportedMessage = "색보정 노드의 마스크는 아직 영상으로 렌더링할 수 없습니다.";

// Evaluates a clip's colour node graph on one frame: the picture enters at the source node, runs
// through every node in the graph's evaluation order and leaves at the output node, cropped to
// the input's extent. Correction nodes grade through an image engine of their own, kept across
// frames for as long as the node stays in the graph; parallel nodes form the weighted mean of
// their inputs. Not thread-safe: the compositor keeps one per track on its serial render queue.
class VideoColorGraphRenderer {
public:
    using EngineMaker = std::function<std::shared_ptr<ImageEngine>()>;
    // The grey coverage of a node mask over `extent` (white grades, black keeps the node's input).
    using MaskRenderer = std::function<imaging::Image(const LayerMask& mask, const imaging::Image& source,
                                                      std::optional<double> maskTime,
                                                      const std::map<Uuid, imaging::Image>& automaticMattes,
                                                      const imaging::Rect& extent)>;

    explicit VideoColorGraphRenderer(EngineMaker makeEngine = {}, MaskRenderer masks = {});

    // `image` is the clip's picture in `pictureSpace` (a linear working space); the result is in
    // the same space. `maskTime` is the source-media time at which animated node masks are read
    // (none: as stored); `frameTime` the clip-local time handed to each node's adjustments.
    // Throws the graph's validation message, the engine's refusal of a node's adjustments (an
    // unreadable LUT among them, even on a node that does not feed the output) or
    // kNodeMaskUnsupportedMessage. Engines made before a failure are kept.
    imaging::Image render(const imaging::Image& image, const VideoColorGraph& graph, std::optional<double> maskTime,
                          const std::map<Uuid, imaging::Image>& automaticMattes, double frameTime,
                          imaging::ColorSpace pictureSpace);

    std::size_t engineCount() const { return engines_.size(); }
    bool hasEngine(const Uuid& nodeID) const { return engines_.count(nodeID) > 0; }

private:
    EngineMaker makeEngine_;
    MaskRenderer masks_;
    std::map<Uuid, std::shared_ptr<ImageEngine>> engines_;
};

// The node masks of clips drawn by `masks` (which must outlive the renderer): the node's input
// crosses from `pictureSpace` into the mask engine's working space, where colour and luminance
// ranges read it.
VideoColorGraphRenderer::MaskRenderer nodeMaskRenderer(const MaskEngine& masks, imaging::ColorSpace pictureSpace);

// The weighted mean of the inputs with positive weight, built up in input order:
// Σ wᵢ·Iᵢ ÷ Σ wᵢ over `extent`. Throws kParallelMixFailedMessage when no input has weight.
imaging::Image weightedColorMix(const std::vector<std::pair<imaging::Image, double>>& inputs,
                                const imaging::Rect& extent);

}  // namespace kavri::videoengine
