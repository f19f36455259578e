/*
 * Smooths skin, enhances eyes and narrows jaws on video frames. For each active frame, apply()
 * renders a small copy of the source, takes the faces from a recent identical frame or from the
 * detector, steadies new ones against the frame before, and filters the image through masks drawn
 * from them. The last frame's faces, a short list of recent frames and the last masks are kept
 * between calls, so results depend on the order in which frames arrive. When there is nothing to
 * apply or the faces can't be had, the frame history is dropped and the image is returned as it
 * came.
 */
#include "Retouch/VideoFaceRetouchEngine.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Retouch/GreyRaster.hpp"
#include "Retouch/PhotoSkinPipeline.hpp"

namespace kavri {

using imaging::Color;
using imaging::Image;
using imaging::Rect;

namespace {

// Non-finite amounts become 0, so an infinite amount switches a step off instead of running it at
// full strength.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// A share of the picture's width, 0 without faces. Blur radii are derived from it so that they
// grow with the face.
double widestFace(const std::vector<VideoFaceLandmarks>& faces) {
    double F = 0;
    for (const VideoFaceLandmarks& f : faces) F = std::max(F, f.bounds.width);
    return F;
}

struct Box {
    double x0, y0, x1, y1;
};

std::optional<Box> boxOf(const std::vector<Point>& points) {
    if (points.empty()) return std::nullopt;
    Box b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points) {
        b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

// Normalised points (y up) as raster pixels (rows down).
std::vector<Point> toRaster(const std::vector<Point>& points, int W, int H) {
    std::vector<Point> out;
    out.reserve(points.size());
    for (const Point& p : points) out.push_back({p.x * W, (1 - p.y) * H});
    return out;
}

// Fills the face with 255 and then cuts ellipses of 0 for eyes, brows, lips and nose. The order
// matters: filled last, the outline would close this face's holes again.
void drawSkin(GreyRaster& raster, const VideoFaceLandmarks& face) {
    const int W = raster.width(), H = raster.height();
    if (face.contour.empty()) return;
    const Point first = face.contour.front(), last = face.contour.back();
    // The forehead rises 0.24 of the face height above the higher contour end, but not beyond the
    // box. With ends at 0.60 and 0.62, a height of 0.4 and a box top of 0.70, 0.716 is cut to
    // 0.70.
    const double top = std::min(std::max(first.y, last.y) + 0.24 * face.bounds.height, face.bounds.maxY());
    std::vector<Point> outline = face.contour;
    // The forehead: a cubic from the last contour point back to the first, pulled up to `top`.
    const Point c1{last.x, top}, c2{first.x, top};
    // Steps 0 and 32 are left out because they are the contour's own end points. If both ends are
    // level, the curve's peak gets three quarters of the way up to `top`.
    for (int i = 1; i < 32; ++i) {
        const double t = i / 32.0, u = 1 - t;
        outline.push_back({u * u * u * last.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * first.x,
                           u * u * u * last.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * first.y});
    }
    raster.fillPolygon(toRaster(outline, W, H), 255);
    for (const auto* region : {&face.leftEye, &face.rightEye, &face.leftBrow, &face.rightBrow, &face.lips, &face.nose}) {
        std::optional<Box> b = boxOf(toRaster(*region, W, H));
        if (!b) continue;
        const double w = b->x1 - b->x0, h = b->y1 - b->y0;
        // Each half axis grows by 0.225 of the full box side, at least one pixel: a region 40
        // pixels wide gets 20 + 9 = 29.
        const double gx = std::max(0.225 * w, 1.0), gy = std::max(0.225 * h, 1.0);
        raster.fillEllipse((b->x0 + b->x1) / 2, (b->y0 + b->y1) / 2, w / 2 + gx, h / 2 + gy, 0);
    }
}

void drawEyes(GreyRaster& raster, const VideoFaceLandmarks& face) {
    const int W = raster.width(), H = raster.height();
    for (const auto* region : {&face.leftEye, &face.rightEye}) {
        std::optional<Box> b = boxOf(toRaster(*region, W, H));
        if (!b) continue;
        const double w = b->x1 - b->x0, h = b->y1 - b->y0;
        const double ow = w + 2, oh = h + 2;  // the box grown by a pixel on each side
        // Nearly closed eyes are left out. A 30 × 2 pixel eye counts as 32 × 4, ratio 0.125, and
        // is drawn; a 30 × 1 eye gives 3/32, about 0.09, and is skipped.
        const bool open = (ow >= 1 && oh / ow > 0.12) || (ow < 1 && oh > 0.12);
        if (!open) continue;
        // A smaller margin than the skin mask's holes: an eye 40 pixels wide gets a half axis of
        // 23 here against 29 there, which keeps the two effects apart before the masks are
        // blurred.
        const double gx = std::max(0.075 * w, 1.0), gy = std::max(0.075 * h, 1.0);
        raster.fillEllipse((b->x0 + b->x1) / 2, (b->y0 + b->y1) / 2, w / 2 + gx, h / 2 + gy, 255);
    }
}

Image maskImage(const GreyRaster& raster, const Rect& extent, double F) {
    const double sx = extent.width / raster.width(), sy = extent.height / raster.height();
    // Scaling comes before moving; the other way round, the extent's offset would be scaled as
    // well.
    Image scaled = raster.image().transformed(AffineTransform::scale(sx, sy).then(AffineTransform::translation(extent.x, extent.y)));
    // Blurring happens at picture size, so the radius is in picture pixels: 1920 wide with a face
    // of 0.25 gives 5.76.
    const double radius = std::clamp(extent.width * F * 0.012, 0.6, 12.0);
    return imaging::gaussianBlur(scaled, float(radius)).cropped(extent);
}

Rect faceRect(const VideoFaceLandmarks& f, const Rect& E) {
    // Rows run down: the face box's top edge lies (1 − maxY) of the way down.
    return {E.x + f.bounds.x * E.width, E.y + (1 - f.bounds.maxY()) * E.height, f.bounds.width * E.width,
            f.bounds.height * E.height};
}

// Narrows the lower face by fetching each pixel from a point farther from the centre line. Only x
// changes, and only inside an ellipse around the centre.
Image jawWarp(const Image& current, const Rect& E, const Rect& R, double amount) {
    // The centre lies 0.31 of the face's height above its bottom edge.
    const Point centre{R.x + R.width / 2, R.maxY() - 0.31 * R.height};
    const double rx = 0.72 * R.width, ry = 0.46 * R.height;
    // Has to cover the farthest fetch. At the largest amount in use, 0.11, the shift peaks at
    // about 0.023 of the face width, so 0.035 plus two pixels is enough; a larger amount needs a
    // larger margin.
    const double margin = 0.035 * R.width + 2;
    return imaging::applyWarpKernel(
               [centre, rx, ry, amount](Point p) {
                   const double qx = (p.x - centre.x) / rx, qy = (p.y - centre.y) / ry;
                   // Falls from 1 at the centre to 0 on the ellipse. Its square is used below, so
                   // the shift fades out without a visible seam.
                   const double support = std::max(0.0, 1 - (qx * qx + qy * qy));
                   return Point{p.x + (p.x - centre.x) * amount * support * support, p.y};
               },
               current.clampedToExtent(), E,
               [margin](const Rect& r) { return Rect{r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin}; })
        .cropped(E);
}

}  // namespace

// Room for one extra entry, because apply() appends a frame before it trims the list.
VideoFaceRetouchEngine::VideoFaceRetouchEngine(Detector detect) : detect_(std::move(detect)) { recent_.reserve(kRecentLimit + 1); }

bool VideoFaceRetouchEngine::isUsableExtent(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) && !r.isEmpty() &&
           !r.isInfinite();
}

VideoFaceRetouchEngine::Amounts VideoFaceRetouchEngine::clampedAmounts(double skin, double eyes, double jaw) {
    return {clamp01(skin), clamp01(eyes), clamp01(jaw)};
}

// Multiplies the mask's colour channels, which sets the greatest share a filtered picture can take
// in the blend.
Image VideoFaceRetouchEngine::scaledMask(const Image& mask, double x) {
    imaging::ColorMatrixVectors m;
    m.r = {float(x), 0, 0, 0};
    m.g = {0, float(x), 0, 0};
    m.b = {0, 0, float(x), 0};
    return imaging::colorMatrix(mask, m);
}

// No value means that the detector failed; an empty list means that it ran and no face passed the
// conversion.
std::optional<std::vector<VideoFaceLandmarks>> VideoFaceRetouchEngine::detectFaces(vision::FaceLandmarkProvider& provider,
                                                                                   const imaging::Bitmap& picture,
                                                                                   double minimumWidth, double minimumHeight) {
    std::vector<vision::FaceObservation> found;
    try {
        found = provider.detectFaces(picture);
    } catch (...) {
        return std::nullopt;
    }
    std::vector<VideoFaceLandmarks> faces;
    for (const vision::FaceObservation& o : found)
        if (auto f = faceLandmarks(o, picture.width, picture.height, minimumWidth, minimumHeight)) faces.push_back(std::move(*f));
    return faces;
}

std::vector<VideoFaceLandmarks> VideoFaceRetouchEngine::preparedFaces(const std::vector<VideoFaceLandmarks>& faces) {
    std::vector<VideoFaceLandmarks> kept;
    for (const VideoFaceLandmarks& f : faces)
        if (f.isPlausible()) kept.push_back(f);
    // Largest faces first, so that the cut below drops the smallest ones. Faces of equal area keep
    // the detector's order.
    std::stable_sort(kept.begin(), kept.end(), [](const VideoFaceLandmarks& a, const VideoFaceLandmarks& b) {
        return a.bounds.width * a.bounds.height > b.bounds.width * b.bounds.height;
    });
    if (kept.size() > kMaxFaces) kept.resize(kMaxFaces);
    return kept;
}

std::optional<VideoFaceRetouchEngine::Masks> VideoFaceRetouchEngine::makeMasks(const std::vector<VideoFaceLandmarks>& faces,
                                                                                const Rect& extent) {
    // All or nothing: a single undrawable face means no masks for any of them.
    if (!isUsableExtent(extent) || faces.empty()) return std::nullopt;
    for (const VideoFaceLandmarks& f : faces)
        if (!f.isDrawable()) return std::nullopt;
    // The longer side is held to 768 and small pictures are not enlarged: 1920 × 1080 gives 0.4
    // and a raster of 768 × 432.
    const double k = std::min(768 / std::max(extent.width, extent.height), 1.0);
    const int W = std::max(1, int(std::lround(k * extent.width))), H = std::max(1, int(std::lround(k * extent.height)));
    GreyRaster skin(W, H), eyes(W, H);
    for (const VideoFaceLandmarks& f : faces) drawSkin(skin, f);
    for (const VideoFaceLandmarks& f : faces) drawEyes(eyes, f);
    const double F = widestFace(faces);
    return Masks{maskImage(skin, extent, F), maskImage(eyes, extent, F)};
}

// Takes faces as detected and filters them first, whereas makeMasks() draws every face it is
// given.
std::optional<Image> VideoFaceRetouchEngine::skinMask(const std::vector<VideoFaceLandmarks>& faces, const Rect& extent) {
    if (!isUsableExtent(extent)) return std::nullopt;
    std::vector<VideoFaceLandmarks> prepared = preparedFaces(faces);
    if (prepared.empty()) return std::nullopt;
    std::optional<Masks> masks = makeMasks(prepared, extent);
    if (!masks) return std::nullopt;
    return masks->skin;
}

// Each step works on the result of the one before. The jaw comes last because the masks are drawn
// for the unwarped face and would no longer fit after it.
Image VideoFaceRetouchEngine::applyRetouch(const Image& image, const std::vector<VideoFaceLandmarks>& faces, const Image& skinMask,
                                           const std::optional<Image>& eyeMask, double s, double e, double j) {
    const Rect E = image.extent();
    // The widest face in pixels. At 1920 × 0.25 = 480 the smoothing blur is 1.44 and the
    // sharpening radius 1.92.
    const double P = E.width * widestFace(faces);
    Image current = image;
    if (s > 0) {
        // The edge pixels are extended before filtering and the result is cropped afterwards;
        // otherwise the filters would draw transparency in from outside the frame.
        Image smooth = imaging::noiseReduction(current.clampedToExtent(), float(0.025 + 0.065 * s), 0.35f);
        smooth = imaging::gaussianBlur(smooth, float(std::clamp(0.003 * P, 0.35, 3.0))).cropped(E);
        // Even full smoothing keeps detail: s = 1 mixes in at most 0.62 of the smooth picture, s =
        // 0.5 at most 0.31.
        current = imaging::blendedWithMask(smooth, current, scaledMask(skinMask, 0.62 * s));
    }
    if (e > 0 && eyeMask) {
        Image sharp = imaging::unsharpMask(current.clampedToExtent(), float(std::clamp(0.004 * P, 0.6, 3.0)), 0.45f);
        sharp = imaging::exposureAdjust(sharp, 0.1f).cropped(E);
        current = imaging::blendedWithMask(sharp, current, scaledMask(*eyeMask, 0.75 * e));
    }
    if (j > 0 && !faces.empty()) {
        for (const VideoFaceLandmarks& f : faces) {
            // Turned or tilted faces keep their shape but still get the skin and eye steps.
            if (!f.frontal) continue;
            const Rect R = faceRect(f, E);
            if (!isUsableExtent(R)) continue;
            current = jawWarp(current, E, R, 0.11 * j);
        }
    }
    return current.cropped(E);
}

std::optional<imaging::Bitmap> VideoFaceRetouchEngine::detectionImage(const Image& source, const imaging::ImageContext& context) {
    const Rect e = source.extent();
    if (!isUsableExtent(e)) return std::nullopt;
    // Holds the longer side to 480 without enlarging: 1920 × 1080 becomes 480 × 270.
    const double k = std::min(480 / std::max(e.width, e.height), 1.0);
    const int w = std::max(int(std::floor(k * e.width)), 1), h = std::max(int(std::floor(k * e.height)), 1);
    // The extent's corner is moved to the origin first, since the render below starts at 0, 0.
    Image moved = source.transformed(AffineTransform::translation(-e.x, -e.y).then(AffineTransform::scale(k, k)));
    try {
        return context.render(moved, Rect{0, 0, double(w), double(h)}, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    } catch (...) {
        return std::nullopt;
    }
}

// A 16 × 16 grid of brightness samples for judging how alike two frames are. An empty picture or
// another pixel format gives all zeros.
std::vector<std::uint8_t> VideoFaceRetouchEngine::fingerprint(const imaging::Bitmap& picture) {
    std::vector<std::uint8_t> out(256, 0);
    if (picture.width <= 0 || picture.height <= 0 || picture.format != imaging::PixelFormat::rgba8) return out;
    for (int ty = 0; ty < 16; ++ty) {
        for (int tx = 0; tx < 16; ++tx) {
            // Low quality: the nearest source pixel to the cell's centre.
            const int x = std::min(picture.width - 1, int((tx + 0.5) * picture.width / 16));
            const int y = std::min(picture.height - 1, int((ty + 0.5) * picture.height / 16));
            const std::uint8_t* p = picture.row(y) + std::size_t(x) * 4;
            // The weights add up to 1, so the rounded sum stays within a byte.
            out[std::size_t(ty) * 16 + tx] = std::uint8_t(std::lround(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]));
        }
    }
    return out;
}

// A 64-bit FNV-1a hash of the pixels, for recognising an exact repeat where the fingerprint only
// measures likeness. The size is mixed in at the end, so equal bytes in another shape give another
// value.
std::uint64_t VideoFaceRetouchEngine::imageSignature(const imaging::Bitmap& picture) {
    if (picture.data.empty()) return 0;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::uint8_t byte : picture.data) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash ^ (std::uint64_t(picture.height) << 32) ^ std::uint64_t(picture.width);
}

// Mean difference from 0 to 1. Lists that can't be compared count as entirely different; a
// difference of 51 in each cell gives 0.2, which apply() no longer accepts as the same scene.
double VideoFaceRetouchEngine::fingerprintDistance(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / (double(a.size()) * 255);
}

VideoFaceLandmarks VideoFaceRetouchEngine::stabilized(const VideoFaceLandmarks& face, const std::vector<VideoFaceLandmarks>& previous) {
    auto iou = [](const NormalizedRect& a, const NormalizedRect& b) {
        const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y), x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
        if (x1 <= x0 || y1 <= y0) return 0.0;
        const double inter = (x1 - x0) * (y1 - y0);
        // The lower bound keeps the division defined for boxes of almost no area.
        return inter / std::max(a.width * a.height + b.width * b.height - inter, 0.00001);
    };
    const VideoFaceLandmarks* best = nullptr;
    double bestIoU = -1;
    for (const VideoFaceLandmarks& p : previous) {
        const double v = iou(face.bounds, p.bounds);
        if (v > bestIoU) bestIoU = v, best = &p;
    }
    if (!best || bestIoU <= 0.55) return face;
    // Four parts new to one part old: 0.51 after 0.50 gives 0.508.
    auto mix = [](double n, double o) { return 0.8 * n + 0.2 * o; };
    VideoFaceLandmarks out = face;
    out.bounds = {mix(face.bounds.x, best->bounds.x), mix(face.bounds.y, best->bounds.y), mix(face.bounds.width, best->bounds.width),
                  mix(face.bounds.height, best->bounds.height)};
    auto blend = [&](std::vector<Point>& n, const std::vector<Point>& o) {
        // Points are paired by index, so a region whose point count changed keeps its new points.
        if (n.size() != o.size()) return;
        for (std::size_t i = 0; i < n.size(); ++i) n[i] = {mix(n[i].x, o[i].x), mix(n[i].y, o[i].y)};
    };
    blend(out.contour, best->contour);
    blend(out.leftEye, best->leftEye);
    blend(out.rightEye, best->rightEye);
    blend(out.leftBrow, best->leftBrow);
    blend(out.rightBrow, best->rightBrow);
    blend(out.nose, best->nose);
    blend(out.lips, best->lips);
    return out;
}

// The mask cache may stay: it is compared with the faces and extent before each use and so can't
// bring back outdated masks.
void VideoFaceRetouchEngine::forget() {
    previous_.reset();
    recent_.clear();
}

Image VideoFaceRetouchEngine::apply(const Image& image, const Image& source, const std::optional<PhotoFaceAdjustmentValues>& portrait,
                                    double time, double skinSmoothing, double eyeEnhancement, double jawSlimming) {
    const Amounts a = clampedAmounts(skinSmoothing, eyeEnhancement, jawSlimming);
    const bool portraitActive = portrait && portrait->hasAdjustments();
    // Dropping the history here means that switching the effect on again starts with a fresh
    // detection, not with a mix of old faces.
    if (a.skin == 0 && a.eyes == 0 && a.jaw == 0 && !portraitActive) {
        forget();
        return image;
    }
    if (!std::isfinite(time) || time < 0 || !isUsableExtent(image.extent())) {
        forget();
        return image;
    }
    std::optional<imaging::Bitmap> picture = detectionImage(source, context_);
    if (!picture) {
        forget();
        return image;
    }
    const std::vector<std::uint8_t> print = fingerprint(*picture);
    const std::uint64_t signature = imageSignature(*picture);

    std::vector<VideoFaceLandmarks> faces;
    bool reused = false;
    for (const FrameGeometry& frame : recent_) {
        // Both must match: the time alone would miss a changed source, and the picture alone could
        // belong to another moment. A repeat, such as a still frame with new amounts, needs no
        // detection and leaves the history untouched.
        if (frame.time == time && frame.signature == signature) {
            faces = frame.geometry;
            reused = true;
            break;
        }
    }
    if (!reused) {
        ++detectionCount_;
        // A missing detector is handled like a failed detection.
        std::optional<std::vector<VideoFaceLandmarks>> found = detect_ ? detect_(*picture) : std::nullopt;
        if (!found) {
            forget();
            return image;
        }
        faces = preparedFaces(*found);
        if (faces.empty()) {
            forget();
            return image;
        }
        // Steadying needs a small step forward in time, a similar picture and the same number of
        // faces. A jump back, a cut or a face coming or going fails this test.
        const bool continues = previous_ && time - previous_->time > 0 && time - previous_->time <= 0.2 &&
                               fingerprintDistance(print, previous_->fingerprint) < 0.2 &&
                               faces.size() == previous_->geometry.size();
        if (continues) {
            for (VideoFaceLandmarks& f : faces) f = stabilized(f, previous_->geometry);
        } else {
            // Frames from before the break are no longer offered for reuse.
            recent_.clear();
        }
        // The steadied faces are stored, not the detected ones, so each frame carries a fading
        // share of the earlier ones.
        previous_ = FrameGeometry{time, signature, print, faces};
        recent_.push_back(*previous_);
        while (recent_.size() > kRecentLimit) recent_.erase(recent_.begin());
    }

    const Rect extent = image.extent();
    // The amounts are not part of the key, so changing them on the same frame reuses the masks. An
    // exact match is needed, and the slightest movement redraws them.
    if (!maskCache_ || !(maskCache_->extent == extent) || !(maskCache_->geometry == faces)) {
        std::optional<Masks> masks = makeMasks(faces, extent);
        if (!masks) return image;
        ++maskDrawCount_;
        maskCache_ = MaskCache{faces, extent, *masks};
    }
    const Masks& masks = maskCache_->masks;
    Image result = applyRetouch(image, faces, masks.skin, masks.eyes, a.skin, a.eyes, a.jaw);
    // Runs on the retouched result, but recognises skin in the source, whose colours the steps
    // above have not changed.
    if (portraitActive) result = PhotoSkinPipeline::apply(result, source, faces, *portrait, masks.skin, masks.eyes);
    return result;
}

}  // namespace kavri
