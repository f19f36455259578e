/*
 * Turns a mask into a small coverage bitmap through two levels of reuse, both guarded by one
 * mutex. A request with a source project first obtains a small rendering of that project's front
 * layer, matched by a signature of what the rendering depends on. The token of that rendering then
 * becomes part of the key for the finished thumbnail, so a newly rendered source never meets
 * thumbnails made from an older one. Requests without a project skip the first level. The
 * asynchronous entry runs the same synchronous path on a serial queue and posts the result to the
 * main queue.
 */
#include "ImageEngine/MaskThumbnailRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/Sha256.hpp"

namespace kavri {

MaskThumbnailRenderer& MaskThumbnailRenderer::shared() {
    static MaskThumbnailRenderer renderer;
    return renderer;
}

MaskThumbnailRenderer::MaskThumbnailRenderer(std::shared_ptr<ImageEngine> sourceEngine)
    : sourceEngine_(sourceEngine ? std::move(sourceEngine) : ImageEngine::make()) {}

// The longer side stays at 64 and the other may be fractional: a = 1.5 gives 96 clamped to 64, by
// 42.67; a = 0.5 gives 32 by 128 clamped to 64. The lower bound of 1 keeps extreme ratios from
// collapsing a side. The caller must have ruled out zero and non-finite ratios.
std::pair<double, double> MaskThumbnailRenderer::size(double a) {
    return {std::clamp(a * kSide, 1.0, kSide), std::clamp(kSide / a, 1.0, kSide)};
}

std::optional<MaskThumbnailRenderer::FileStamp> MaskThumbnailRenderer::stamp(const std::filesystem::path& file) {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    // Failing to resolve the path is not fatal, unlike a missing date or size: the lexically
    // normalised path stands in.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(file, error);
    if (error) resolved = file.lexically_normal();
    return FileStamp{resolved.string(), static_cast<std::int64_t>(modified.time_since_epoch().count()), size};
}

std::optional<MaskThumbnailRenderer::SourceSignature> MaskThumbnailRenderer::signature(const ImageLayer& layer,
                                                                                     const MediaAsset& asset,
                                                                                     std::int64_t canvasWidth,
                                                                                     std::int64_t canvasHeight) {
    const std::optional<FileStamp> file = stamp(std::filesystem::path(asset.path));
    if (!file) return std::nullopt;
    std::optional<FileStamp> lut;
    if (layer.adjustments.lutPath) {
        lut = stamp(std::filesystem::path(layer.adjustments.lutPath->str()));
        // A LUT that is named but cannot be stamped refuses the whole signature, so the layer gets
        // no thumbnail rather than one without its LUT.
        if (!lut) return std::nullopt;
    }
    SourceSignature s{asset, layer, *file, lut, std::nullopt};
    // Fields reset here do not take part in the comparison, so renaming the layer, editing its
    // masks or changing its opacity finds the same entry again.
    s.asset.name = Text();
    s.layer.masks.reset();
    s.layer.name = Text();
    s.layer.opacity = 1;
    s.layer.blendMode = BlendMode::normal;
    s.layer.isVisible = true;
    if (layer.textRecipe) s.textCanvas = ImageCanvas{canvasWidth, canvasHeight};
    return s;
}

// Runs with mutex_ already held by thumbnail(). Only the project's first layer is considered, so
// the caller has to put the mask's layer there.
std::optional<MaskThumbnailRenderer::SourceEntry> MaskThumbnailRenderer::sourceEntry(const StudioProject& project,
                                                                                     const dispatch::CancellationToken& cancel) {
    if (project.layers.empty()) return std::nullopt;
    const ImageLayer& layer = project.layers.front();
    const MediaAsset* asset = project.asset(layer.assetID);
    if (!asset) return std::nullopt;
    std::optional<SourceSignature> sig = signature(layer, *asset, project.canvasWidth, project.canvasHeight);
    if (!sig) return std::nullopt;
    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
        if (!(it->signature == *sig)) continue;
        // Moving the match to the back keeps the deque ordered by last use, which is why eviction
        // takes from the front.
        SourceEntry entry = std::move(*it);
        sources_.erase(it);
        sources_.push_back(entry);
        ++sourceHits_;
        return entry;
    }
    if (cancel.isCancelled()) return std::nullopt;
    imaging::Image picture;
    try {
        picture = sourceEngine_->layerImage(project, layer.id, static_cast<int>(kSide), true, true, std::nullopt);
    } catch (const std::exception&) {
        return std::nullopt;  // a missing or unreadable picture gives no thumbnail, without a message
    }
    const imaging::Rect extent = picture.extent();
    const double W = extent.width, H = extent.height;
    // Refuses empty or unbounded extents before they reach the divisions below.
    if (!std::isfinite(W) || !std::isfinite(H) || !(W > 0) || !(H > 0)) return std::nullopt;
    const double k = std::min(kSide / std::max(W, H), 1.0);
    // Whole pixel sides, never enlarged: 640 by 4 gives k = 0.1 and 64 by 0.4, which rounds to 0
    // and is raised to 1. The two axes are then scaled separately to fill exactly this size.
    const double pw = std::max(std::round(W * k), 1.0), ph = std::max(std::round(H * k), 1.0);
    const imaging::Image placed = picture.translated(-extent.x, -extent.y)
                                      .transformed(AffineTransform::scale(pw / W, ph / H));
    const imaging::ImageContext& ctx = sourceEngine_->context();
    const imaging::Bitmap pixels = ctx.render(placed, imaging::Rect{0, 0, pw, ph}, imaging::PixelFormat::rgbaHalf,
                                              imaging::ColorSpace::extendedLinearDisplayP3);
    if (cancel.isCancelled()) return std::nullopt;
    SourceEntry entry{Uuid::random(), std::move(*sig), ctx.image(pixels)};
    sources_.push_back(entry);
    while (sources_.size() > kSourceLimit) sources_.pop_front();
    ++sourceRenders_;
    return entry;
}

std::optional<imaging::Bitmap> MaskThumbnailRenderer::thumbnail(const LayerMask& mask, const MaskThumbnailGeometry& geometry,
                                                                const std::optional<StudioProject>& sourceProject,
                                                                double a, const dispatch::CancellationToken& cancel) {
    // Held through rendering as well, so direct callers and the queue take turns. The mutex is not
    // recursive; nothing called from here may lock it again.
    std::lock_guard lock(mutex_);
    if (cancel.isCancelled() || !std::isfinite(a) || !(a > 0)) return std::nullopt;
    std::string json;
    try {
        Json j;
        to_json(j, geometry);
        json = j.dump();  // object keys are kept sorted
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<SourceEntry> entry;
    if (sourceProject) {
        entry = sourceEntry(*sourceProject, cancel);
        if (!entry) return std::nullopt;
    }
    // The mask itself is not in the key, only its geometry, so the geometry passed in must have
    // been built from that same mask.
    const std::string key = sha256Hex(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()) + "|" +
                            Json(a).dump() + "|" + (entry ? entry->token.toString() : std::string("geometry"));
    if (std::optional<imaging::Bitmap> cached = cache_.get(key)) {
        ++thumbnailHits_;
        return cached;
    }
    if (cancel.isCancelled()) return std::nullopt;
    const auto [w, h] = size(a);
    std::optional<imaging::Image> source;
    if (entry) {
        const imaging::Rect e = entry->image.extent();
        // Stretches the layer picture over the whole thumbnail: a 64 by 43 picture at a = 1.5 is
        // scaled by 42.67 / 43 in height.
        source = entry->image.transformed(AffineTransform::scale(w / e.width, h / e.height));
    }
    const imaging::Rect rect{0, 0, w, h};
    const imaging::Image coverage = engine_.maskImage(mask, source, std::nullopt, {}, rect);
    const imaging::ImageContext& ctx = entry ? sourceEngine_->context() : context_;
    imaging::Bitmap bitmap = ctx.render(coverage, rect, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    if (bitmap.width <= 0 || bitmap.height <= 0) return std::nullopt;
    if (cancel.isCancelled()) return std::nullopt;
    // The cost is in bytes: a full 64 by 64 picture with unpadded rows costs 16,384, and 48 of
    // those exactly reach kCacheCost.
    cache_.insert(key, bitmap, bitmap.bytesPerRow() * static_cast<std::size_t>(bitmap.height));
    return bitmap;
}

void MaskThumbnailRenderer::thumbnailAsync(LayerMask mask, std::optional<StudioProject> sourceProject, double aspectRatio,
                                           dispatch::CancellationToken cancel,
                                           std::function<void(std::optional<imaging::Bitmap>)> done) {
    {
        // The lock covers only the creation of the queue and is released before work is queued,
        // since thumbnail() locks the same mutex.
        std::lock_guard lock(mutex_);
        if (!queue_) queue_ = std::make_unique<dispatch::SerialQueue>("app.kavri.mask-thumbnails");
    }
    // The task holds a plain pointer to the renderer, which must outlive it, but owns its copies
    // of the mask and project.
    queue_->async([this, mask = std::move(mask), source = std::move(sourceProject), aspectRatio, cancel,
                   done = std::move(done)]() mutable {
        std::optional<imaging::Bitmap> result = thumbnail(mask, MaskThumbnailGeometry(mask), source, aspectRatio, cancel);
        dispatch::MainQueue::shared()->post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

// Like the other counters, waits for a thumbnail in progress to finish, because that holds the
// mutex throughout.
int MaskThumbnailRenderer::sourceRenders() const {
    std::lock_guard lock(mutex_);
    return sourceRenders_;
}

int MaskThumbnailRenderer::sourceHits() const {
    std::lock_guard lock(mutex_);
    return sourceHits_;
}

int MaskThumbnailRenderer::thumbnailHits() const {
    std::lock_guard lock(mutex_);
    return thumbnailHits_;
}

}  // namespace kavri
