#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Captions/CaptionStyle.hpp"
#include "ImageEngine/ImageEngine.hpp"
#include "Masks/MaskEngine.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Foundation/FileVersion.hpp"
#include "Platform/AV/VideoCompositionRequest.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "VideoEngine/VideoColorGraphRenderer.hpp"
#include "VideoEngine/VideoColorSignal.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"

namespace kavri::videoengine {

// Shown when a layer asks for what its kind cannot have (automatic per-frame mattes on a photo or
// an adjustment layer): the frame fails instead of showing the layer wrongly.
inline constexpr const char* kUnsupportedLayerMessage = "이 클립의 마스크·추적은 아직 영상으로 렌더링할 수 없습니다: ";
inline constexpr const char* kStillRenderMessagePrefix = "타임라인 사진을 렌더링할 수 없습니다: ";
// A movie layer whose source frame was not delivered (the pipeline could not decode it).
inline constexpr const char* kMissingSourceFrameMessagePrefix = "필요한 영상 프레임을 디코딩할 수 없습니다: ";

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

// Which way a frame is composed: `fastest` takes the 8-bit SDR path when every layer is a plain
// movie layer with an SDR frame and the output is rec709; `exact` always composes in float linear
// BT.2020 (what HDR output and every other layer use).
enum class FramePath { fastest, exact };

// The largest side, in pixels, at which a photo or title is loaded for a canvas of the given size:
// the canvas's larger side times the largest zoom the clip reaches (keyframes, quick motion) when
// that zoom exceeds 1, at most 16384.
int stillDimension(const TimelineClip& clip, double canvasWidth, double canvasHeight);

// Composes timeline frames. Keeps, per composition track, an image engine and the flattened
// picture of a photo or title (rebuilt only when its asset, adjustments or size need change) and
// a colour graph renderer for clips graded through an enabled colour node graph; state of tracks
// that leave the frame is dropped. Not thread-safe: one compositor queue uses it.
class TimelineFrameRenderer {
public:
    using EngineMaker = std::function<std::shared_ptr<ImageEngine>()>;
    explicit TimelineFrameRenderer(EngineMaker makeEngine = {});

    // Composes the frame of `time` (timeline seconds): every layer of the instruction, bottom
    // first, over opaque black, in the output colour of the instruction, at the render context's
    // size. Photos and titles come from their still pictures, adjustment layers adjust the
    // composite below them, per-clip adjustments go through the track's image engine. Throws
    // StudioError for a layer it cannot render (a movie layer without its source frame among
    // them) and dispatch::Cancelled when cancelled.
    av::PixelBuffer render(const VideoRenderInstruction& instruction, const SourceFrameLookup& sourceFrame, double time,
                           const av::VideoRenderContext& context, const dispatch::CancellationToken& token = {},
                           FramePath path = FramePath::fastest);

    std::size_t engineCount() const { return engines_.size(); }
    std::size_t stillBuildCount() const { return stillBuilds_; }
    std::size_t colorGraphRendererCount() const { return graphs_.size(); }

private:
    struct StillRecipe {
        MediaAsset asset;
        Adjustments adjustments;  // the RAW development alone when a colour graph grades the still
        int dimension = 0;
        std::optional<CaptionStyle> caption;  // drawn in place of the asset when present
        int captionWidth = 0;
        int captionHeight = 0;
        bool graded = false;      // a colour graph grades the picture on every frame
        std::optional<FileVersion> file{};  // the picture file's version
        friend bool operator==(const StillRecipe&, const StillRecipe&) = default;
    };
    struct Still {
        StillRecipe recipe;
        imaging::Image picture;  // in the video working space, extent at the origin
    };

    ImageEngine& engineFor(av::TrackID track);
    av::PixelBuffer outputBuffer(int width, int height);
    const imaging::Image& stillPicture(const VideoRenderLayer& layer, double canvasWidth, double canvasHeight);
    imaging::Image adjusted(const imaging::Image& picture, const VideoRenderLayer& layer, double localTime,
                            const std::map<Uuid, imaging::Image>& mattes = {});
    imaging::Image masked(const imaging::Image& picture, const VideoRenderLayer& layer, double localTime,
                          const std::map<Uuid, imaging::Image>& mattes) const;
    // The automatic mattes of a movie layer's upright source frame, by component id.
    std::map<Uuid, imaging::Image> automaticMattes(const imaging::Image& upright, const VideoRenderLayer& layer,
                                                   double localTime, const dispatch::CancellationToken& token);

    EngineMaker makeEngine_;
    std::map<av::TrackID, std::shared_ptr<ImageEngine>> engines_;
    std::map<av::TrackID, Still> stills_;
    std::map<av::TrackID, std::unique_ptr<VideoColorGraphRenderer>> graphs_;
    std::size_t stillBuilds_ = 0;
    std::vector<av::PixelBuffer> outputs_;  // SDR frames handed out, reused once nobody holds them
    MaskEngine masks_;                      // clips' masks, in the image engine's working space
    VideoAutomaticMaskEngine automaticMasks_{kVideoWorkingColorSpace};  // people and foreground mattes
};

// The colour space a source frame's pixels are in, by its transfer tag (BT.709 when untagged).
imaging::ColorSpace sourceColorSpace(const av::ColorTags& tags);
bool isHighDynamicRange(const av::ColorTags& tags);
// An HDR source in an SDR picture: its reference white becomes SDR white and the range above it
// rolls off instead of clipping.
imaging::Image toneMappedToStandardRange(const imaging::Image& picture, av::TransferFunction transfer);
// A bgra8 or rgbaHalf frame as a straight-order RGBA bitmap in its own colour space (premultiplied,
// every bit of a deep frame kept); any other format is refused with a StudioError.
imaging::Bitmap frameBitmap(const av::PixelBuffer& frame);

// A composed frame as an SDR display shows it: an HLG or PQ frame has its reference white made
// SDR white and the range above it rolled off, as an SDR timeline treats an HDR source, and comes
// back as a BT.709 frame; any other frame is returned as it is (sharing its pixels).
av::PixelBuffer standardRangeDisplayFrame(const av::PixelBuffer& frame);

}  // namespace kavri::videoengine
