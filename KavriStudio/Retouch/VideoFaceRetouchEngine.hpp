#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Retouch/PhotoFaceAdjustmentValues.hpp"
#include "Retouch/VideoFaceLandmarks.hpp"

namespace kavri {

// Finds faces in pictures and retouches them: skin smoothing, eye enhancement and jaw slimming,
// then the portrait values. Frames of one clip come one after another, so the engine remembers
// the faces of recent frames (reusing them for a frame it has seen, steadying new detections
// against the frame before) and keeps the masks of the last faces. Whatever fails, the picture
// comes back as it was given. Callers hold lock() around apply().
class VideoFaceRetouchEngine {
public:
    using Image = imaging::Image;
    // The faces of an 8-bit RGBA sRGB picture; none when detection failed.
    using Detector = std::function<std::optional<std::vector<VideoFaceLandmarks>>(const imaging::Bitmap&)>;

    struct FrameGeometry {
        double time = 0;
        std::uint64_t signature = 0;
        std::vector<std::uint8_t> fingerprint;  // 16 × 16 grey thumbnail, row by row
        std::vector<VideoFaceLandmarks> geometry;
    };
    struct Masks {
        Image skin;
        Image eyes;
    };
    struct Amounts {
        double skin = 0, eyes = 0, jaw = 0;
    };

    static constexpr std::size_t kRecentLimit = 8;
    static constexpr std::size_t kMaxFaces = 3;
    static constexpr double kMinimumFaceWidth = 0.075;
    static constexpr double kMinimumFaceHeight = 0.1;

    explicit VideoFaceRetouchEngine(Detector detect);

    std::mutex& lock() { return lock_; }

    // `image` is the picture at its step of the adjustment chain, `source` the untouched picture
    // faces are found in; `portrait` the clamped portrait values; `time` the frame time (0 for stills).
    Image apply(const Image& image, const Image& source, const std::optional<PhotoFaceAdjustmentValues>& portrait,
                double time, double skinSmoothing, double eyeEnhancement, double jawSlimming);

    const std::optional<FrameGeometry>& previous() const { return previous_; }
    const std::vector<FrameGeometry>& recent() const { return recent_; }
    int detectionCount() const { return detectionCount_; }
    int maskDrawCount() const { return maskDrawCount_; }

    // The faces of a picture through a landmark provider, none on a provider failure.
    static std::optional<std::vector<VideoFaceLandmarks>> detectFaces(vision::FaceLandmarkProvider& provider,
                                                                      const imaging::Bitmap& picture,
                                                                      double minimumWidth, double minimumHeight);
    // The plausible faces, largest box first (detector order among equals), at most three.
    static std::vector<VideoFaceLandmarks> preparedFaces(const std::vector<VideoFaceLandmarks>& faces);
    static std::optional<Masks> makeMasks(const std::vector<VideoFaceLandmarks>& faces, const imaging::Rect& extent);
    static std::optional<Image> skinMask(const std::vector<VideoFaceLandmarks>& faces, const imaging::Rect& extent);
    static Image applyRetouch(const Image& image, const std::vector<VideoFaceLandmarks>& faces, const Image& skinMask,
                              const std::optional<Image>& eyeMask, double skin, double eyes, double jaw);
    static bool isUsableExtent(const imaging::Rect& r);
    static Amounts clampedAmounts(double skin, double eyes, double jaw);
    static Image scaledMask(const Image& mask, double x);
    // The source moved to the origin, at most 480 pixels on its longer side, as 8-bit sRGB.
    static std::optional<imaging::Bitmap> detectionImage(const Image& source, const imaging::ImageContext& context);
    static std::vector<std::uint8_t> fingerprint(const imaging::Bitmap& picture);
    static std::uint64_t imageSignature(const imaging::Bitmap& picture);
    static double fingerprintDistance(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);
    // The face blended 0.8 : 0.2 with the best-overlapping previous face (IoU above 0.55).
    static VideoFaceLandmarks stabilized(const VideoFaceLandmarks& face, const std::vector<VideoFaceLandmarks>& previous);

private:
    struct MaskCache {
        std::vector<VideoFaceLandmarks> geometry;
        imaging::Rect extent;
        Masks masks;
    };
    void forget();

    std::mutex lock_;
    imaging::ImageContext context_;
    Detector detect_;
    std::optional<FrameGeometry> previous_;
    std::vector<FrameGeometry> recent_;
    std::optional<MaskCache> maskCache_;
    int detectionCount_ = 0;
    int maskDrawCount_ = 0;
};

}  // namespace kavri
