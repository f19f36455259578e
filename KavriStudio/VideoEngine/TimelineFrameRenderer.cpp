#include "VideoEngine/TimelineFrameRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/Compositing.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri::videoengine {
namespace {

struct Motion {
    double x = 0, y = 0, scale = 1, opacity = 1;
};

// The keyframed motion at clip time t: held before the first and after the last key, and between
// keys timed by the earlier key's outgoing curve.
Motion keyframedMotion(const TimelineClip& clip, double t) {
    std::vector<MotionKeyframe> keys = clip.keyframes;
    std::ranges::stable_sort(keys, {}, &MotionKeyframe::time);
    const auto motionOf = [](const MotionKeyframe& k) { return Motion{k.x, k.y, k.scale, k.opacity}; };
    if (t <= keys.front().time) return motionOf(keys.front());
    if (t >= keys.back().time) return motionOf(keys.back());
    const auto next = std::ranges::upper_bound(keys, t, {}, &MotionKeyframe::time);
    const MotionKeyframe& k1 = *next;
    const MotionKeyframe& k0 = *(next - 1);
    const double u = (t - k0.time) / (k1.time - k0.time);
    const double p = k0.outgoingCurve.value_or(MotionTimingCurve::linear).progress(u);
    const auto mix = [p](double a, double b) { return a + (b - a) * p; };
    return {mix(k0.x, k1.x), mix(k0.y, k1.y), mix(k0.scale, k1.scale), mix(k0.opacity, k1.opacity)};
}

Motion clipMotion(const TimelineClip& clip, double t) {
    Motion m = clip.keyframes.empty() ? Motion{clip.x, clip.y, clip.scale, clip.opacity} : keyframedMotion(clip, t);
    if (clip.quickMotion && !clip.quickMotion->isEmpty()) {
        const QuickMotionOffset offset = clip.quickMotion->sample(t, clip.duration);
        m.x += offset.dx;
        m.y += offset.dy;
        m.scale *= offset.scale;
        m.opacity *= offset.opacity;
    }
    return m;
}

bool hasEnabledEffects(const TimelineClip& clip) {
    return clip.effects && std::ranges::any_of(*clip.effects, &EditorEffect::isEnabled);
}

// Layers whose look depends on an area that renders them later fail instead of rendering wrongly.
void requireRenderable(const VideoRenderLayer& layer) {
    const TimelineClip& clip = layer.clip;
    const bool unsupported = layer.stillAsset || clip.caption || clip.isTitle.value_or(false) ||
                             clip.isAdjustmentLayer.value_or(false) || !(clip.adjustments == Adjustments{}) ||
                             hasEnabledEffects(clip) || (clip.masks && !clip.masks->empty()) || clip.colorGraph ||
                             (clip.layerTracking && clip.layerTracking->isEnabled) || !layer.automaticComponents.empty();
    if (unsupported) throw StudioError(kUnsupportedLayerMessage + clip.name);
}

imaging::ColorSpace sourceColorSpace(const av::ColorTags& tags) {
    if (tags.transfer == av::TransferFunction::pq) return imaging::ColorSpace::bt2100PQ;
    if (tags.transfer == av::TransferFunction::hlg) return imaging::ColorSpace::bt2100HLG;
    if (tags.transfer == av::TransferFunction::srgb) return imaging::ColorSpace::sRGB;
    return imaging::ColorSpace::bt709;
}

// BGRA frames become straight-order RGBA bitmaps; both are premultiplied.
imaging::Bitmap bitmapOf(const av::PixelBuffer& frame) {
    if (frame.format() != av::PixelFormat::bgra8) throw StudioError("영상 프레임 형식을 읽을 수 없습니다.");
    imaging::Bitmap bitmap;
    bitmap.width = frame.width();
    bitmap.height = frame.height();
    bitmap.format = imaging::PixelFormat::rgba8;
    bitmap.colorSpace = sourceColorSpace(frame.colorTags);
    bitmap.data.resize(bitmap.bytesPerRow() * static_cast<std::size_t>(bitmap.height));
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* s = frame.row(0, y);
        std::uint8_t* d = bitmap.row(y);
        for (int x = 0; x < frame.width(); ++x, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    }
    return bitmap;
}

void copyInto(const imaging::Bitmap& bitmap, av::PixelBuffer& frame) {
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* s = bitmap.row(y);
        std::uint8_t* d = frame.row(0, y);
        for (int x = 0; x < frame.width(); ++x, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    }
}

}  // namespace

OrientedSize orientedSize(const AffineTransform& t, double width, double height) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (Point corner : {Point{0, 0}, Point{width, 0}, Point{0, height}, Point{width, height}}) {
        const Point p = t.apply(corner);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {maxX - minX, maxY - minY};
}

LayerPlacement placeLayer(const VideoRenderLayer& layer, double width, double height, double t, double canvasWidth,
                          double canvasHeight) {
    const TimelineClip& clip = layer.clip;
    const double local = t - clip.start;
    const Motion motion = clipMotion(clip, local);

    // Orient upright with the picture's corner at the origin, then fit, scale and place its centre.
    AffineTransform upright = layer.sourceTransform;
    double minX = INFINITY, minY = INFINITY;
    for (Point corner : {Point{0, 0}, Point{width, 0}, Point{0, height}, Point{width, height}}) {
        const Point p = upright.apply(corner);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
    }
    upright = upright.then(AffineTransform::translation(-minX, -minY));
    const OrientedSize shown = orientedSize(layer.sourceTransform, width, height);
    const double fit = std::min(canvasWidth / shown.width, canvasHeight / shown.height) * motion.scale;
    const AffineTransform transform = upright.then(AffineTransform::translation(-shown.width / 2, -shown.height / 2))
                                          .then(AffineTransform::scale(fit, fit))
                                          .then(AffineTransform::translation(canvasWidth / 2 + motion.x,
                                                                             canvasHeight / 2 + motion.y));
    return {transform, std::clamp(motion.opacity * fadeFactor(clip, local), 0.0, 1.0)};
}

av::PixelBuffer renderTimelineFrame(const VideoRenderInstruction& instruction, const SourceFrameLookup& sourceFrame,
                                    double time, const av::VideoRenderContext& context,
                                    const dispatch::CancellationToken& token) {
    const imaging::ImageContext images(kVideoWorkingColorSpace);
    const imaging::Rect canvas{0, 0, static_cast<double>(context.width), static_cast<double>(context.height)};
    imaging::Image frame = imaging::Image::constant({0, 0, 0, 1}).cropped(canvas);
    for (const VideoRenderLayer& layer : instruction.layers()) {
        token.throwIfCancelled();
        requireRenderable(layer);
        const std::optional<av::PixelBuffer> source = sourceFrame(layer.trackID);
        if (!source || source->isEmpty()) continue;  // no picture delivered at this time
        const LayerPlacement placement =
            placeLayer(layer, source->width(), source->height(), time, context.width, context.height);
        // Opacity scales all four premultiplied channels; scaling alpha alone would brighten the layer.
        const imaging::Image picture =
            imaging::withOpacity(images.image(bitmapOf(*source)).transformed(placement.transform),
                                 static_cast<float>(placement.opacity));
        frame = picture.composited(frame).cropped(canvas);
    }
    token.throwIfCancelled();
    const imaging::Bitmap rendered =
        images.render(frame, canvas, imaging::PixelFormat::rgba8, videoColorSpace(instruction.colorMode()));
    av::PixelBuffer output(context.width, context.height, av::PixelFormat::bgra8);
    copyInto(rendered, output);
    applyColorModeAttachments(output, instruction.colorMode());
    return output;
}

}  // namespace kavri::videoengine
