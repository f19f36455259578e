#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImageEngine/FrequencyRetouchEngine.hpp"
#include "ImageEngine/ImageEngineServices.hpp"
#include "ImageEngine/LiquifyEngine.hpp"
#include "ImageEngine/LiquifyPreparationQueue.hpp"
#include "ImageEngine/LiquifyPreviewCache.hpp"
#include "ImageEngine/LutCube.hpp"
#include "Model/Adjustments.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Foundation/LruCache.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Vision/FaceLandmarks.hpp"

namespace kavri {

class AdjustmentStageCache;

// Renders photos and clip adjustments. Pictures are lazy images in linear extended Display P3
// (the context's working space) with y running downwards and their extent at the origin;
// positions stored in documents (liquify and retouch points, crops, canvas clicks) run upwards
// from the bottom edge and are flipped where they become pixels.
//
// One engine serves many threads at once (the store's image queue, the video compositor,
// background tasks): its caches are thread-safe, the liquify cache and preparation carry their
// own locks, and it keeps no other mutable state. Engines share nothing but process-wide tables.
class ImageEngine : public std::enable_shared_from_this<ImageEngine> {
public:
    using Image = imaging::Image;
    using Cube = LutCube;

    static constexpr int kMaxPictureSide = 16384;
    static constexpr std::int64_t kFullSizePixelBudget = 67'108'864;  // 8192 × 8192: a 100 % preview
    static constexpr std::size_t kSourceCacheCountLimit = 12;
    static constexpr std::size_t kSourceCacheCostLimit = 201'326'592;
    static constexpr std::size_t kCubeCacheCountLimit = 8;
    // Noise-filtered pictures kept while later sliders move (a 2560-pixel preview is about 70 MB).
    static constexpr std::size_t kStageCacheCountLimit = 4;
    static constexpr std::size_t kStageCacheCostLimit = 201'326'592;
    static constexpr double kLiquifyPreparationDelay = 0.2;

    struct Options {
        // Faces for portrait retouching; the dlib provider of Platform/Vision when absent.
        std::shared_ptr<vision::FaceLandmarkProvider> faceProvider;
        LiquifyEngine::SamplingRegion liquifyRegion = LiquifyEngine::SamplingRegion::localized;
        // Renderers of other areas; the inert base (every such feature refused) when absent.
        std::shared_ptr<const ImageEngineServices> services;
        // How the liquify preparation runs its debounced jobs; its own queue when empty.
        LiquifyPreparationQueue::Arm liquifyPreparationArm;
    };

    static std::shared_ptr<ImageEngine> make();
    static std::shared_ptr<ImageEngine> make(Options options);
    explicit ImageEngine(Options options);
    ~ImageEngine();
    ImageEngine(const ImageEngine&) = delete;
    ImageEngine& operator=(const ImageEngine&) = delete;

    const imaging::ImageContext& context() const { return context_; }
    const std::string& faceModel() const { return faceModel_; }
    LiquifyEngine::SamplingRegion liquifyRegion() const { return liquifyRegion_; }
    LiquifyPreviewCache& liquifyPreviewCache() { return liquifyPreviewCache_; }
    LiquifyPreparationQueue& liquifyPreparation() { return liquifyPreparation_; }
    const ImageEngineServices& services() const { return *services_; }
    std::size_t cachedSourceCount() const { return sourceCache_.count(); }
    std::size_t cachedCubeCount() const { return cubeCache_.count(); }
    std::size_t cachedStageCount() const;
    // Drops the kept noise-filtered pictures, so that the next renders filter again.
    void clearStageCache();

    // A photo or RAW asset decoded with its extent at the origin: at most `maxPixelSize` on its
    // longer side (clamped to 1…16384; none: full size) and at most `pixelBudget` pixels. RAW files
    // are developed with the white balance of `development` (ignored for photos). Results are
    // cached by path, kind, file date and size, the two bounds and the RAW white balance. Throws
    // StudioError whose message ends with the asset's name where the text ends in ": ".
    Image loadSource(const MediaAsset& asset, std::optional<int> maxPixelSize,
                     const std::optional<Adjustments>& development, std::optional<std::int64_t> pixelBudget);

    // A ".cube" table, parsed once per path, file size and date.
    std::shared_ptr<const Cube> cube(const std::string& path);

    // The corrections of one `Adjustments` in their fixed order: own colour recipe, exposure,
    // white balance, contrast and saturation, highlights and shadows, noise reduction, sharpening,
    // look, LUT, portrait, liquify, bloom, vignette, local detail, advanced colour. Each step is
    // skipped at its neutral value and clamps its values first (a non-finite value counting as
    // neutral). Never throws: a step that cannot run leaves the picture of the step before. The
    // result is cropped to the input's extent; an unusable extent comes back unchanged.
    //
    // This is also the entry point for per-clip adjustments of the video engine: pass the
    // clip's adjustments, no strokes, no layer and the frame's time. Call
    // validateAdjustments first, so that edits this engine cannot render yet are refused.
    Image applyAdjustments(const Image& image, const Adjustments& adjustments,
                           const std::vector<LiquifyStroke>& liquifyStrokes = {},
                           const std::optional<Uuid>& liquifyLayerID = std::nullopt, double time = 0);

    // Throws StudioError when the adjustments cannot be rendered: an invalid own-colour recipe, a
    // LUT that does not read, or an edit no renderer provides (kUnsupportedEditMessage).
    void validateAdjustments(const Adjustments& adjustments);

    // One layer alone, unplaced: its source, adjustments, liquify and (when asked) retouch and
    // effects. Throws "색상을 선택할 레이어가 없습니다." when the layer or its asset is missing.
    Image layerImage(const StudioProject& project, const Uuid& layerID, std::optional<int> maxPixelSize,
                     bool includeRetouch, bool includeEffects, std::optional<std::int64_t> pixelBudget);

    struct CanvasOptions {
        std::optional<int> maxPixelSize;  // none: full resolution
        bool showsOriginal = false;       // layers without their corrections
        std::optional<Uuid> isolatedLayerID;
        bool actualPixels = false;        // 100 %: scales above 1 allowed
        bool insertsLayerIntermediates = false;
        std::optional<Uuid> liquifyLayerID;
    };
    // The visible layers composited bottom to top onto a clear canvas of the scaled canvas size,
    // each cropped, fitted and centred, styled, faded by its opacity and blended by its mode.
    Image renderCanvas(const StudioProject& project, const CanvasOptions& options);

    struct ProjectOptions {
        std::optional<int> maxPixelSize;
        bool showsOriginal = false;
        std::optional<Uuid> overlayMaskID;
        bool actualPixels = false;
        std::optional<Uuid> liquifyLayerID;
    };
    // The photo preview: the canvas (the liquify cache reused only for a named visible layer),
    // with the overlay of one mask, as an 8-bit RGBA bitmap in the project's preview colour space.
    // `reused` may hold the bytes of an earlier preview nobody shows any more, written over when
    // they have room for this one (see ImageContext::render).
    imaging::Bitmap renderProject(const StudioProject& project, const ProjectOptions& options,
                                  std::vector<std::uint8_t> reused = {});

    // The edited (or original) composite of the visible layers scaled to at most `maxSide`
    // pixels on its longer side, without overlay: what the histogram and scopes analyse.
    Image renderAnalysisImage(const StudioProject& project, int maxSide, bool original);

    // What colour picking reads for a layer: the layer alone with its corrections, retouch and
    // effects, cropped, then fitted and centred in the canvas scaled to `maxDimension` (at most the
    // canvas size unless actual pixels are shown), transparent around it. Throws
    // kNoLayerForColorMessage for another project or a missing layer, kColorPreviewTooLargeMessage
    // when actual pixels exceed the full-size budget, and the layer render's errors. Without
    // `withRetouchAndEffects` the layer is taken before its retouch and effects. With `maskID` the
    // picture is what that mask's colour grading receives: the full render through the masks
    // before it, then the mask's own adjustments without its advanced colour over the whole
    // picture; kNoSelectedMaskMessage when the layer has no such mask.
    Image renderColorSamplingInput(const StudioProject& project, const Uuid& projectID, const Uuid& layerID, int maxDimension,
                                   bool actualPixels, bool withRetouchAndEffects = true,
                                   const std::optional<Uuid>& maskID = std::nullopt);

    // One layer's low or high band instead of the composite, fitted into the scaled canvas, as an
    // 8-bit bitmap in the preview colour space. Throws kFrequencyLayerMessage outside the image
    // workspace, for the composite mode or a missing layer, and the other frequency messages.
    imaging::Bitmap renderFrequencyPreview(const StudioProject& project, const FrequencyPreviewRequest& request,
                                           int maxPixelSize, bool actualPixels);

    // Liquify preparation: renders the target layer's project in the background with a probe
    // stroke appended 1 to 32 times, debounced; refused requests cancel instead.
    void prepareLiquify(const StudioProject& project, const Uuid& layerID, int maxPreviewDimension,
                        const std::optional<LiquifyStroke>& probe);
    void cancelLiquifyPreparation() { liquifyPreparation_.cancel(); }

private:
    struct SourceKey;
    Image decodeSource(const MediaAsset& asset, const std::string& path, std::optional<int> maxPixelSize,
                       const std::optional<Adjustments>& development, std::optional<std::int64_t> pixelBudget);
    void validateLayer(const StudioProject& project, const ImageLayer& layer, bool includeRetouch, bool includeEffects);
    Image maskGradingInput(const ImageLayer& layer, const Uuid& maskID, const Image& picture) const;
    Image layerSource(const StudioProject& project, const ImageLayer& layer, const MediaAsset& asset,
                      std::optional<int> maxPixelSize, std::optional<std::int64_t> pixelBudget, bool showsOriginal,
                      int canvasPixelWidth, int canvasPixelHeight);
    void warmUpLiquify(const LiquifyPreparationQueue::IsCancelled& isCancelled, StudioProject project,
                       std::size_t target, const LiquifyStroke& probe, int maxPreviewDimension);

    imaging::ImageContext context_;
    std::shared_ptr<vision::FaceLandmarkProvider> faceProvider_;
    std::string faceModel_;
    LruCache<std::string, Image> sourceCache_;
    LruCache<std::string, std::shared_ptr<const Cube>> cubeCache_;
    std::unique_ptr<AdjustmentStageCache> stageCache_;
    LiquifyEngine::SamplingRegion liquifyRegion_;
    LiquifyPreviewCache liquifyPreviewCache_;
    LiquifyPreparationQueue liquifyPreparation_;
    std::shared_ptr<const ImageEngineServices> services_;
};

// The picture limits and size rules shared by the engine's callers.

// Neither infinite nor empty, and origin and size finite.
bool isUsableExtent(const imaging::Rect& r);

// The largest longer side n (at most the maximum size, or 16384 when none, and never more than
// the picture's longer side) with ceil(width × f) × ceil(height × f) ≤ budget, f = min(n ÷ longer
// side, 1); 1 when none fits. Throws "사진 크기가 올바르지 않습니다." for a budget or size that
// is not positive and finite.
int fittedPhotoPixelSize(std::optional<int> maxPixelSize, std::int64_t budget, double width, double height);
// The budget is positive, the rectangle finite and ceil(width) × ceil(height) ≤ budget.
bool photoRectFitsPixelBudget(std::int64_t budget, const imaging::Rect& r);

// The size to decode an asset at so that its cropped part, not the whole picture, reaches the
// requested size: never above 16384 and never below the requested size.
std::optional<int> layerDecodeSize(const MediaAsset& asset, const std::optional<ImageCrop>& crop,
                                   std::optional<int> maxPixelSize);
// The layer's strokes scaled by its liquify amount (absent: 1; 0 or less: none; above 1: as stored).
std::vector<LiquifyStroke> scaledLiquifyStrokes(const ImageLayer& layer);
// Retouching that depends on detections: eye settings, or heal strokes that find their source.
bool needsRetouchDetection(const ImageLayer& layer);
// None for sources above 4,194,304 pixels or when the LUT file cannot be examined.
std::optional<RetouchPreviewKey> retouchPreviewKey(const imaging::Image& source, const Adjustments& adjustments,
                                                   const std::vector<LiquifyStroke>& strokes);
// The picture cropped to the crop's pixel rectangle and moved to the origin; unchanged without a
// valid crop.
imaging::Image applyImageCrop(const imaging::Image& image, const std::optional<ImageCrop>& crop);
// Display P3 unless the project's preview profile names ITU-R 709 or sRGB.
imaging::ColorSpace previewColorSpace(const StudioProject& project);
// The canvas of a first photo (or RAW file): sets `imageCanvas`, and the sequence size too while the
// project's clips are all sound, for a project without layers or photo canvas; never fails.
void adoptPhotoCanvasSize(StudioProject& project, const MediaAsset& asset);

inline constexpr const char* kPictureSizeInvalidMessage = "사진 크기가 올바르지 않습니다.";
inline constexpr const char* kNoLayerForColorMessage = "색상을 선택할 레이어가 없습니다.";
inline constexpr const char* kColorPreviewTooLargeMessage = "색상 미리보기 크기가 지원 범위를 넘습니다.";
inline constexpr const char* kNoSelectedMaskMessage = "선택한 마스크가 없습니다.";
inline constexpr const char* kColorPickingPictureFailedMessage = "색상 선택 화면을 만들지 못했습니다.";
inline constexpr const char* kNoPhotoLoadedMessage = "먼저 사진 또는 RAW 파일을 불러오세요.";
inline constexpr const char* kActualPixelsTooLargeMessage = "100% 미리보기 크기가 지원 범위를 넘습니다.";
inline constexpr const char* kPhotoRenderFailedMessage = "사진 렌더링에 실패했습니다.";

}  // namespace kavri
