#pragma once

#include <memory>

#include "ImageEngine/DetailRetouchEngine.hpp"
#include "ImageEngine/ImageEngineServices.hpp"
#include "Retouch/FaceModelRegistry.hpp"
#include "Retouch/VideoFaceRetouchEngine.hpp"
#include "Masks/MaskEngine.hpp"

namespace kavri {

// The renderers of other areas that the application's image engines use (photo previews,
// exports, timeline compositing). A feature is provided here once its renderer exists; the
// rest stay refused by the base class.
class ApplicationImageServices final : public ImageEngineServices {
public:
    // One instance for the whole process.
    static std::shared_ptr<const ApplicationImageServices> shared();
    // A new instance for one image engine: its own face retouch (which remembers the faces of
    // recent frames) and detail retouch (which caches eye detections). The face landmarks come
    // from `faces`, the built-in model over the system's dlib data when absent.
    static std::shared_ptr<const ApplicationImageServices> make(std::shared_ptr<const NativeVisionFaceLandmarkProvider> faces = nullptr);
    explicit ApplicationImageServices(std::shared_ptr<const NativeVisionFaceLandmarkProvider> faces = nullptr);

    bool provides(Feature feature) const override;
    // The engine's pictures are linear extended Display P3.
    imaging::Image applyAdvancedColor(const imaging::Image& image, const AdvancedColorSettings& settings) const override;
    // Photo layers' effects: the built-in kinds render; the others are refused before a render.
    void validateEffects(const std::vector<EditorEffect>& effects) const override;
    imaging::Image renderEffects(const imaging::Image& image, const std::vector<EditorEffect>& effects) const override;
    // The ten built-in film looks.
    bool hasFilmLook(const std::string& look) const override;
    imaging::Image applyFilmLook(const imaging::Image& image, const std::string& look) const override;
    // Photo text layers: the caption renderer's cached picture of the recipe over the frame.
    imaging::Image textImage(const CaptionStyle& style, int width, int height) const override;
    // Face retouch and portrait values on the faces found in `source` (under the face engine's lock).
    imaging::Image applyPortrait(const imaging::Image& image, const imaging::Image& source,
                                 const std::optional<PhotoFaceAdjustmentValues>& values, double time, double skin, double eyes,
                                 double jaw) const override;
    // Eye settings and retouch strokes.
    imaging::Image renderDetailRetouch(const imaging::Image& image, const DetailRetouchSettings& settings,
                                       const std::vector<RetouchStroke>& strokes,
                                       const std::optional<RetouchPreviewKey>& identity) const override;

    const FaceModelDescriptor& faceModel() const { return faces_->descriptor(); }
    VideoFaceRetouchEngine& faceEngine() const { return *faceEngine_; }
    DetailRetouchEngine& detailEngine() const { return *detailEngine_; }
    // Photo layers' masks, through the photo mask engine (no mask clock, no automatic mattes).
    imaging::Image applyMasks(const imaging::Image& image, const std::vector<LayerMask>& masks) const override;
    imaging::Image applyMaskAdjustments(const imaging::Image& image, const MaskAdjustments& adjustments) const override;
    imaging::Image maskOverlay(const LayerMask& mask, const imaging::Image& picture, const imaging::Rect& rect) const override;

private:
    MaskEngine masks_;
    std::shared_ptr<const NativeVisionFaceLandmarkProvider> faces_;
    std::shared_ptr<VideoFaceRetouchEngine> faceEngine_;
    std::shared_ptr<DetailRetouchEngine> detailEngine_;
};

}  // namespace kavri
