#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ImageEngine/ImageEngine.hpp"
#include "Masks/MaskEngine.hpp"
#include "Masks/MaskThumbnailGeometry.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Foundation/LruCache.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/ImageContext.hpp"

namespace kavri {

// Renders the small coverage pictures of the mask panel's list: at most 64 by 64 pixels, white
// where the mask acts. Masks with colour or luminance ranges judge a tiny picture of their photo
// layer, rendered once per look of the layer and shared by all its masks. One renderer serves the
// whole process; its work runs one request at a time on its own queue, and it keeps the finished
// pictures (48, at most 768 KiB) and the last three layer pictures.
class MaskThumbnailRenderer {
public:
    static constexpr double kSide = 64;
    static constexpr std::size_t kCacheCount = 48;
    static constexpr std::size_t kCacheCost = 786'432;
    static constexpr std::size_t kSourceLimit = 3;

    // What a layer picture depends on: the file (path, date, size), its LUT file, the layer
    // without its masks, name, opacity, blend mode and visibility, and a text layer's canvas.
    struct FileStamp {
        std::string path;
        std::optional<std::int64_t> modified;  // file clock ticks
        std::optional<std::uintmax_t> size;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct SourceSignature {
        MediaAsset asset;
        ImageLayer layer;
        FileStamp file;
        std::optional<FileStamp> lut;
        std::optional<ImageCanvas> textCanvas;
        friend bool operator==(const SourceSignature&, const SourceSignature&) = default;
    };

    static MaskThumbnailRenderer& shared();
    explicit MaskThumbnailRenderer(std::shared_ptr<ImageEngine> sourceEngine = nullptr);
    MaskThumbnailRenderer(const MaskThumbnailRenderer&) = delete;
    MaskThumbnailRenderer& operator=(const MaskThumbnailRenderer&) = delete;

    // The picture (8-bit RGBA, sRGB), or none: cancelled, an aspect ratio (width ÷ height) that
    // is not a positive number, or a source project whose layer picture cannot be had.
    std::optional<imaging::Bitmap> thumbnail(const LayerMask& mask, const MaskThumbnailGeometry& geometry,
                                             const std::optional<StudioProject>& sourceProject, double aspectRatio,
                                             const dispatch::CancellationToken& cancel = {});
    // The same on the renderer's queue; `done` runs on the main queue.
    void thumbnailAsync(LayerMask mask, std::optional<StudioProject> sourceProject, double aspectRatio,
                        dispatch::CancellationToken cancel, std::function<void(std::optional<imaging::Bitmap>)> done);

    // The thumbnail's size for an aspect ratio: a × 64 by 64 ÷ a, each within 1…64.
    static std::pair<double, double> size(double aspectRatio);
    static std::optional<FileStamp> stamp(const std::filesystem::path& file);
    static std::optional<SourceSignature> signature(const ImageLayer& layer, const MediaAsset& asset,
                                                    std::int64_t canvasWidth, std::int64_t canvasHeight);

    int sourceRenders() const;
    int sourceHits() const;
    int thumbnailHits() const;

private:
    struct SourceEntry {
        Uuid token;
        SourceSignature signature;
        imaging::Image image;
    };
    std::optional<SourceEntry> sourceEntry(const StudioProject& project, const dispatch::CancellationToken& cancel);

    mutable std::mutex mutex_;
    MaskEngine engine_;
    std::shared_ptr<ImageEngine> sourceEngine_;
    imaging::ImageContext context_;
    LruCache<std::string, imaging::Bitmap> cache_{kCacheCount, kCacheCost};
    std::deque<SourceEntry> sources_;
    int sourceRenders_ = 0;
    int sourceHits_ = 0;
    int thumbnailHits_ = 0;
    std::unique_ptr<dispatch::SerialQueue> queue_;
};

}  // namespace kavri
