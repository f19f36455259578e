#pragma once

#include <functional>
#include <optional>

#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/AV/VideoCompositionRequest.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"

namespace kavri::videoengine {

// Shown when a layer needs a renderer that this build does not have yet (photos, titles,
// adjustment layers, per-clip colour, effects, masks, colour graphs, tracking): the frame fails
// instead of showing the layer wrongly.
inline constexpr const char* kUnsupportedLayerMessage = "이 클립의 효과·보정·사진·자막은 아직 영상으로 렌더링할 수 없습니다: ";

using SourceFrameLookup = std::function<std::optional<av::PixelBuffer>(av::TrackID)>;

// Where a layer's picture lands on the canvas and how strongly it shows at one time.
struct LayerPlacement {
    AffineTransform transform;  // source pixels → canvas pixels (orientation, fit, scale, offset)
    double opacity = 1;         // clip opacity × motion opacity × fade
};

// The size a source shows at once its track transform is applied (a 90° phone clip stored
// 1920 × 1080 shows 1080 × 1920).
struct OrientedSize {
    double width = 0;
    double height = 0;
};
OrientedSize orientedSize(const AffineTransform& sourceTransform, double width, double height);

// The placement of a layer's picture of `width` × `height` source pixels at timeline time t on a
// canvas: oriented upright, fitted inside the canvas, scaled about its centre and moved by x, y
// (keyframes and quick motion included).
LayerPlacement placeLayer(const VideoRenderLayer& layer, double width, double height, double t, double canvasWidth,
                          double canvasHeight);

// Composes the frame of `time` (timeline seconds): every layer of the instruction, bottom first,
// over opaque black, in the output colour of the instruction, at the render context's size.
// Throws StudioError for a layer it cannot render and dispatch::Cancelled when cancelled.
av::PixelBuffer renderTimelineFrame(const VideoRenderInstruction& instruction, const SourceFrameLookup& sourceFrame,
                                    double time, const av::VideoRenderContext& context,
                                    const dispatch::CancellationToken& token = {});

}  // namespace kavri::videoengine
