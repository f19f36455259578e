#include "VideoEngine/TimelineFrameRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Captions/CaptionRenderer.hpp"
#include "Effects/EffectRenderer.hpp"
#include "Motion/MotionValue.hpp"
#include "ImageEngine/LocalDetail.hpp"
#include "Platform/Foundation/FileVersion.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/GeometryFilters.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/PixelRows.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "VideoEngine/LayerTrackingPlacement.hpp"
#include "VideoEngine/StandardRangeFrameComposer.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri::videoengine {
namespace {

struct Motion {
    double x = 0, y = 0, scale = 1, opacity = 1;
};

Motion clipMotion(const TimelineClip& clip, double t) {
    // Keyframes replace the clip's own values; the quick motion plays on top of either.
    Motion m{clip.x, clip.y, clip.scale, clip.opacity};
    if (const std::optional<MotionValue> keyed = evaluateKeyframes(clip.keyframes, t))
        m = {keyed->x, keyed->y, keyed->scale, keyed->opacity};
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

bool isAdjustmentLayer(const VideoRenderLayer& layer) { return layer.clip.isAdjustmentLayer.value_or(false); }

// The clip's colour graph when rendering uses it in place of the clip's adjustments.
const VideoColorGraph* activeColorGraph(const TimelineClip& clip) {
    return clip.colorGraph && clip.colorGraph->isEnabled ? &*clip.colorGraph : nullptr;
}

bool hasEnabledMasks(const TimelineClip& clip) {
    return clip.masks && std::ranges::any_of(*clip.masks, &LayerMask::isEnabled);
}

// Layers whose look depends on an area that renders them later fail instead of rendering wrongly:
// automatic mattes follow a movie's own frames, so a photo or adjustment layer cannot have them.
void requireRenderable(const VideoRenderLayer& layer) {
    const TimelineClip& clip = layer.clip;
    const bool movie = !layer.stillAsset && !isAdjustmentLayer(layer);
    if (!movie && !automaticMaskComponents(clip).empty()) throw StudioError(kUnsupportedLayerMessage + clip.name);
    if (hasEnabledEffects(clip)) validateEffectRenderers(std::vector<EditorEffect>(clip.effects->begin(), clip.effects->end()));
}

// The clock the clip's effects run on at clip-local time `local`: the source time of a movie
// (plus its multicam offset), else the source time plus the mask offset.
double effectTime(const VideoRenderLayer& layer, double local) {
    const TimelineClip& clip = layer.clip;
    const double source = clip.sourceIn + local * clip.playbackRate.value_or(1);
    const bool movie = !layer.stillAsset && !isAdjustmentLayer(layer);
    if (movie) return source + (clip.multicam ? clip.multicam->effectTimeOffset : 0);
    return source + clip.maskTimeOffset.value_or(0);
}

// The clip's mask clock at clip-local time `local`: its source time plus the mask offset.
double maskTime(const TimelineClip& clip, double local) {
    return clip.sourceIn + local * clip.playbackRate.value_or(1) + clip.maskTimeOffset.value_or(0);
}

bool hasEnabledTracking(const TimelineClip& clip) { return clip.layerTracking && clip.layerTracking->isEnabled; }

// A movie layer that needs nothing but placement and opacity.
bool isPlainMovieLayer(const VideoRenderLayer& layer) {
    return !layer.stillAsset && !isAdjustmentLayer(layer) && !hasEnabledTracking(layer.clip) &&
           layer.clip.adjustments == Adjustments{} &&
           !activeColorGraph(layer.clip) && !hasEnabledEffects(layer.clip) && !hasEnabledMasks(layer.clip);
}

// One row of pixels between a frame and a bitmap: half floats as they are, 8-bit pixels with red
// and blue swapped (BGRA and RGBA either way).
void copyRow(const std::uint8_t* s, std::uint8_t* d, int width, bool half) {
    if (half) {
        std::memcpy(d, s, static_cast<std::size_t>(width) * 8);
        return;
    }
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[3];
    }
}

// The bitmap's pixels into a frame of the same size: RGBA8 into BGRA, half floats as they are.
void copyInto(const imaging::Bitmap& bitmap, av::PixelBuffer& frame) {
    const bool half = frame.format() == av::PixelFormat::rgbaHalf;
    for (int y = 0; y < frame.height(); ++y) copyRow(bitmap.row(y), frame.row(0, y), frame.width(), half);
}

}  // namespace

imaging::ColorSpace sourceColorSpace(const av::ColorTags& tags) {
    if (tags.transfer == av::TransferFunction::pq) return imaging::ColorSpace::bt2100PQ;
    if (tags.transfer == av::TransferFunction::hlg) return imaging::ColorSpace::bt2100HLG;
    if (tags.transfer == av::TransferFunction::srgb) return imaging::ColorSpace::sRGB;
    return imaging::ColorSpace::bt709;
}

bool isHighDynamicRange(const av::ColorTags& tags) {
    return tags.transfer == av::TransferFunction::pq || tags.transfer == av::TransferFunction::hlg;
}

// An HDR source in an SDR timeline: its reference white (203 cd/m² for PQ, whose linear 1.0 is
// 100 cd/m²; the 75 % signal level for HLG, linear 0.265 of its peak) becomes SDR white, and the
// range above it up to the signal's peak rolls off into SDR instead of clipping.
imaging::Image toneMappedToStandardRange(const imaging::Image& picture, av::TransferFunction transfer) {
    const bool pq = transfer == av::TransferFunction::pq;
    const float white = pq ? 2.03f : 0.2650f;
    const float peak = pq ? 100.0f : 1.0f;
    const float gain = 1 / white;
    const imaging::Image scaled = imaging::mapPixels(picture, [gain](imaging::Color c) {
        return imaging::Color{c.r * gain, c.g * gain, c.b * gain, c.a};
    });
    return imaging::toneMapHDRToSDR(scaled, peak * gain);
}

// BGRA frames become straight-order RGBA bitmaps, both premultiplied; half-float frames, already
// in RGBA order, are copied row by row so that no bit of a deep source is lost.
imaging::Bitmap frameBitmap(const av::PixelBuffer& frame) {
    const bool half = frame.format() == av::PixelFormat::rgbaHalf;
    if (frame.format() != av::PixelFormat::bgra8 && !half) throw StudioError("영상 프레임 형식을 읽을 수 없습니다.");
    imaging::Bitmap bitmap;
    bitmap.width = frame.width();
    bitmap.height = frame.height();
    bitmap.format = half ? imaging::PixelFormat::rgbaHalf : imaging::PixelFormat::rgba8;
    bitmap.colorSpace = sourceColorSpace(frame.colorTags);
    bitmap.data.resize(bitmap.bytesPerRow() * static_cast<std::size_t>(bitmap.height));
    for (int y = 0; y < frame.height(); ++y) copyRow(frame.row(0, y), bitmap.row(y), frame.width(), half);
    return bitmap;
}

namespace {

// A frame as a working-space image: half floats are read in place from the frame's rows, BGRA
// through a bitmap with red and blue swapped.
imaging::Image frameImage(const imaging::ImageContext& images, const av::PixelBuffer& frame) {
    if (frame.format() != av::PixelFormat::rgbaHalf) return images.image(frameBitmap(frame));
    return imaging::workingImage(images, imaging::PixelRows{frame.width(), frame.height(), imaging::PixelFormat::rgbaHalf,
                                                            sourceColorSpace(frame.colorTags), true, frame.data(0),
                                                            frame.bytesPerRow(0)});
}

// Zeroes the bytes past each row's last pixel, so that a frame written pixel by pixel holds what a
// black one would there.
void clearRowPadding(av::PixelBuffer& frame) {
    const std::size_t used = static_cast<std::size_t>(frame.width()) * frame.bytesPerPixel(0);
    if (frame.bytesPerRow(0) == used) return;
    for (int y = 0; y < frame.height(); ++y) std::memset(frame.row(0, y) + used, 0, frame.bytesPerRow(0) - used);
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

int stillDimension(const TimelineClip& clip, double canvasWidth, double canvasHeight) {
    double zoom = clip.scale;
    if (!clip.keyframes.empty()) zoom = std::ranges::max(clip.keyframes, {}, &MotionKeyframe::scale).scale;
    if (clip.quickMotion && !clip.quickMotion->isEmpty()) zoom *= clip.quickMotion->maximumScale();
    const double larger = std::max(canvasWidth, canvasHeight);
    const double wanted = std::isfinite(zoom) && zoom >= 1 ? larger * zoom : larger;
    return static_cast<int>(std::ceil(std::min(wanted, double(ImageEngine::kMaxPictureSide))));
}

TimelineFrameRenderer::TimelineFrameRenderer(EngineMaker makeEngine)
    : makeEngine_(std::move(makeEngine)),
      masks_(imaging::ColorSpace::extendedLinearDisplayP3, [](const imaging::Image& image, double texture, double clarity,
                                                              double vibrance) {
          return applyLocalDetail(image, texture, clarity, vibrance);
      }) {
    if (!makeEngine_) makeEngine_ = [] { return ImageEngine::make(); };
}

// Enough for the frames a player holds in flight and on screen; more are made when all are held.
constexpr std::size_t kPooledOutputs = 8;

av::PixelBuffer TimelineFrameRenderer::outputBuffer(int width, int height) {
    std::erase_if(outputs_, [&](const av::PixelBuffer& b) { return b.width() != width || b.height() != height; });
    for (const av::PixelBuffer& b : outputs_) {
        if (!b.isShared()) return b;
    }
    av::PixelBuffer made = av::PixelBuffer::uninitialized(width, height, av::PixelFormat::bgra8);
    if (outputs_.size() < kPooledOutputs) outputs_.push_back(made);
    return made;
}

ImageEngine& TimelineFrameRenderer::engineFor(av::TrackID track) {
    auto found = engines_.find(track);
    if (found == engines_.end()) found = engines_.emplace(track, makeEngine_()).first;
    return *found->second;
}

// The engine works in linear Display P3: the picture crosses over and comes back to BT.2020.
imaging::Image TimelineFrameRenderer::adjusted(const imaging::Image& picture, const VideoRenderLayer& layer,
                                               double localTime, const std::map<Uuid, imaging::Image>& mattes) {
    if (const VideoColorGraph* graph = activeColorGraph(layer.clip)) {
        auto& renderer = graphs_[layer.trackID];
        if (!renderer)
            renderer = std::make_unique<VideoColorGraphRenderer>(makeEngine_, nodeMaskRenderer(masks_, kVideoWorkingColorSpace));
        const TimelineClip& clip = layer.clip;
        const double maskTime =
            clip.sourceIn + localTime * clip.playbackRate.value_or(1) + clip.maskTimeOffset.value_or(0);
        return renderer->render(picture, *graph, maskTime, mattes, localTime, kVideoWorkingColorSpace);
    }
    const Adjustments& adjustments = layer.clip.adjustments;
    if (adjustments == Adjustments{}) return picture;
    ImageEngine& engine = engineFor(layer.trackID);
    engine.validateAdjustments(adjustments);
    const imaging::ColorSpace engineSpace = engine.context().workingColorSpace();
    const imaging::Image crossed = imaging::convertFromWorkingSpace(picture, kVideoWorkingColorSpace, engineSpace);
    const imaging::Image result = engine.applyAdjustments(crossed, adjustments, {}, std::nullopt, localTime);
    return imaging::convertToWorkingSpace(result, engineSpace, kVideoWorkingColorSpace);
}

// Masks work in the image engine's space: the picture crosses over and comes back, like adjustments.
imaging::Image TimelineFrameRenderer::masked(const imaging::Image& picture, const VideoRenderLayer& layer,
                                             double localTime, const std::map<Uuid, imaging::Image>& mattes) const {
    const std::vector<LayerMask> masks(layer.clip.masks->begin(), layer.clip.masks->end());
    const imaging::ColorSpace space = masks_.workingColorSpace();
    const imaging::Image crossed = imaging::convertFromWorkingSpace(picture, kVideoWorkingColorSpace, space);
    const MaskEngine::AutomaticMattes byComponent(mattes.begin(), mattes.end());
    const imaging::Image result = masks_.applyMasks(crossed, masks, maskTime(layer.clip, localTime), byComponent);
    return imaging::convertToWorkingSpace(result, space, kVideoWorkingColorSpace);
}

std::map<Uuid, imaging::Image> TimelineFrameRenderer::automaticMattes(const imaging::Image& upright,
                                                                      const VideoRenderLayer& layer, double localTime,
                                                                      const dispatch::CancellationToken& token) {
    std::map<Uuid, imaging::Image> mattes;
    const std::vector<MaskComponent> components = automaticMaskComponents(layer.clip);
    if (components.empty()) return mattes;
    if (!layer.automaticSourceID) throw StudioError(kAutomaticMaskFrameMessage);
    // The frame's time in its file; a cancelled frame stops its running inference.
    const double sourceTime = layer.clip.sourceIn + localTime * layer.clip.playbackRate.value_or(1);
    VideoAutomaticMaskCancellation cancellation;
    const dispatch::CancellationRegistration stop = token.onCancel([&cancellation] { cancellation.cancel(); });
    for (const MaskComponent& c : components) {
        if (mattes.contains(c.id)) continue;
        try {
            mattes[c.id] = automaticMasks_.segmentationMask(upright, *layer.automaticSourceID, c.automaticVideo->selection,
                                                            c.automaticVideo->revision, cancellation, sourceTime);
        } catch (const OwnAIError& e) {
            // Without its model the mask cannot be built: it renders empty (the preview's status says why).
            if (e.errorCase() != OwnAIError::Case::missingModels && e.errorCase() != OwnAIError::Case::invalidModel) throw;
        }
    }
    return mattes;
}

const imaging::Image& TimelineFrameRenderer::stillPicture(const VideoRenderLayer& layer, double canvasWidth,
                                                          double canvasHeight) {
    const MediaAsset& asset = *layer.stillAsset;
    StillRecipe recipe{asset, layer.clip.adjustments, stillDimension(layer.clip, canvasWidth, canvasHeight),
                       layer.clip.caption, static_cast<int>(canvasWidth), static_cast<int>(canvasHeight)};
    if (const VideoColorGraph* graph = activeColorGraph(layer.clip)) {
        // The graph grades the picture per frame; only the RAW white balance goes into the still.
        recipe.graded = true;
        recipe.adjustments = Adjustments{};
        if (graph->rawDevelopment) {
            recipe.adjustments.temperature = graph->rawDevelopment->temperature;
            recipe.adjustments.tint = graph->rawDevelopment->tint;
        }
    }
    // A file put back or replaced under the same name is read again.
    if (!recipe.caption) recipe.file = fileVersion(asset.path);
    const auto kept = stills_.find(layer.trackID);
    if (kept != stills_.end() && kept->second.recipe == recipe) return kept->second.picture;

    ImageEngine& engine = engineFor(layer.trackID);
    if (!recipe.graded) engine.validateAdjustments(recipe.adjustments);
    imaging::Image picture;
    if (recipe.caption) {
        // Captions and titles are drawn from their style at the render size, not from their picture.
        const CaptionRenderer::Layout layout = CaptionRenderer::layout(
            *recipe.caption, recipe.captionWidth, recipe.captionHeight, layer.clip.isTitle.value_or(false));
        const CaptionRect frame{0, 0, double(recipe.captionWidth), double(recipe.captionHeight)};
        picture = engine.context().image(CaptionRenderer::draw(layout, recipe.caption->background, frame));
    } else {
        // The pixel budget bounds a still's memory however far the clip zooms in.
        picture = engine.loadSource(asset, recipe.dimension, recipe.adjustments, ImageEngine::kFullSizePixelBudget);
    }
    Adjustments applied = recipe.adjustments;
    if (asset.kind == MediaKind::raw) {  // white balance went into the RAW development
        applied.temperature = 6500;
        applied.tint = 0;
    }
    if (!recipe.graded) picture = engine.applyAdjustments(picture, applied);
    const imaging::Rect extent = picture.extent();
    if (extent.isEmpty() || extent.isInfinite()) throw StudioError(kStillRenderMessagePrefix + asset.name);
    const imaging::Bitmap flat =
        engine.context().render(picture, extent, imaging::PixelFormat::rgbaHalf, kVideoWorkingColorSpace);
    const imaging::ImageContext video(kVideoWorkingColorSpace);
    ++stillBuilds_;
    Still& still = stills_[layer.trackID];
    still = Still{std::move(recipe), video.image(flat)};
    return still.picture;
}

av::PixelBuffer TimelineFrameRenderer::render(const VideoRenderInstruction& instruction,
                                              const SourceFrameLookup& sourceFrame, double time,
                                              const av::VideoRenderContext& context,
                                              const dispatch::CancellationToken& token, FramePath path) {
    std::erase_if(engines_, [&](const auto& entry) {
        return std::ranges::none_of(instruction.layers(), [&](const VideoRenderLayer& l) { return l.trackID == entry.first; });
    });
    std::erase_if(stills_, [&](const auto& entry) {
        return std::ranges::none_of(instruction.layers(), [&](const VideoRenderLayer& l) { return l.trackID == entry.first; });
    });
    std::erase_if(graphs_, [&](const auto& entry) {
        return std::ranges::none_of(instruction.layers(), [&](const VideoRenderLayer& l) {
            return l.trackID == entry.first && activeColorGraph(l.clip);
        });
    });
    for (const VideoRenderLayer& layer : instruction.layers()) requireRenderable(layer);

    std::vector<std::optional<av::PixelBuffer>> sources;
    sources.reserve(instruction.layers().size());
    for (const VideoRenderLayer& layer : instruction.layers()) {
        const bool readsFrames = !layer.stillAsset && !isAdjustmentLayer(layer);
        sources.push_back(readsFrames ? sourceFrame(layer.trackID) : std::nullopt);
        // A black or see-through layer in place of the clip would pass for a picture.
        if (readsFrames && (!sources.back() || sources.back()->isEmpty()))
            throw StudioError(kMissingSourceFrameMessagePrefix + layer.clip.name);
    }
    token.throwIfCancelled();

    // Frames of a deep context (half floats, for 10-bit and HDR output) never take the 8-bit path.
    const bool deep = context.pixelFormat == av::PixelFormat::rgbaHalf;
    const bool standardRange =
        path == FramePath::fastest && !deep && instruction.colorMode() == VideoColorMode::rec709 &&
        std::ranges::all_of(instruction.layers(), isPlainMovieLayer) &&
        std::ranges::all_of(sources, [](const auto& s) { return !s || isStandardRangeFrame(*s); });
    if (standardRange) {
        std::vector<StandardRangeLayer> layers;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const LayerPlacement placement = placeLayer(instruction.layers()[i], sources[i]->width(),
                                                        sources[i]->height(), time, context.width, context.height);
            layers.push_back({&*sources[i], placement.transform, static_cast<float>(placement.opacity)});
        }
        av::PixelBuffer output = outputBuffer(context.width, context.height);
        composeStandardRangeFrame(layers, output);
        applyColorModeAttachments(output, instruction.colorMode());
        return output;
    }

    const imaging::ImageContext images(kVideoWorkingColorSpace);
    const imaging::Rect canvas{0, 0, static_cast<double>(context.width), static_cast<double>(context.height)};
    imaging::Image frame = imaging::Image::constant({0, 0, 0, 1}).cropped(canvas);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        token.throwIfCancelled();
        const VideoRenderLayer& layer = instruction.layers()[i];
        const double local = time - layer.clip.start;
        imaging::Image picture;
        std::map<Uuid, imaging::Image> mattes;
        if (isAdjustmentLayer(layer)) {
            picture = adjusted(frame, layer, local);
        } else if (layer.stillAsset) {
            picture = stillPicture(layer, context.width, context.height);
            if (activeColorGraph(layer.clip)) picture = adjusted(picture, layer, local);
        } else {
            imaging::Image source = isStandardRangeFrame(*sources[i])
                                        ? standardRangeWorkingImage(*sources[i], kVideoWorkingColorSpace)
                                        : frameImage(images, *sources[i]);
            if (instruction.colorMode() == VideoColorMode::rec709 && isHighDynamicRange(sources[i]->colorTags))
                source = toneMappedToStandardRange(source, sources[i]->colorTags.transfer);
            if (!automaticMaskComponents(layer.clip).empty()) {
                // Mattes are found in the unadjusted source as it shows upright.
                imaging::Image upright = source;
                if (!(layer.sourceTransform == AffineTransform{})) {
                    const imaging::Rect turned = source.extent().transformed(layer.sourceTransform);
                    upright = source.transformed(
                        layer.sourceTransform.then(AffineTransform::translation(-turned.x, -turned.y)));
                }
                mattes = automaticMattes(upright, layer, local, token);
            }
            picture = adjusted(source, layer, local, mattes);
        }
        if (hasEnabledEffects(layer.clip)) {
            const imaging::Rect e = picture.extent();
            const EffectRenderContext clock{effectTime(layer, local), std::make_pair(e.width, e.height), instruction.frameRate(),
                                            kVideoWorkingColorSpace};
            picture = renderEditorEffects(picture, std::vector<EditorEffect>(layer.clip.effects->begin(), layer.clip.effects->end()),
                                          clock);
        }
        VideoRenderLayer placedLayer = layer;
        if (hasEnabledMasks(layer.clip)) {
            // Mask points are fractions of the picture as it shows: a turned source is made
            // upright first, then placed without its own turn.
            if (!isAdjustmentLayer(layer) && !(layer.sourceTransform == AffineTransform{})) {
                const imaging::Rect e = picture.extent();
                const imaging::Rect turned = e.transformed(layer.sourceTransform);
                picture = picture.transformed(layer.sourceTransform.then(AffineTransform::translation(-turned.x, -turned.y)));
                placedLayer.sourceTransform = AffineTransform{};
            }
            picture = masked(picture, layer, local, mattes);
        }
        const imaging::Rect extent = picture.extent();
        const double width = isAdjustmentLayer(layer) ? canvas.width : extent.width;
        const double height = isAdjustmentLayer(layer) ? canvas.height : extent.height;
        const LayerPlacement placement = placeLayer(placedLayer, width, height, time, context.width, context.height);
        imaging::Image positioned = picture.transformed(placement.transform);
        if (hasEnabledTracking(layer.clip) && !isAdjustmentLayer(layer)) {
            // Tracking acts after keyframes and quick motion, before opacity.
            const Motion motion = clipMotion(layer.clip, local);
            const LayerTrackingPlacement tracked = layerTrackingPlacement(layer.clip, local, canvas.width, canvas.height,
                                                                          motion.x, motion.y, motion.scale);
            if (tracked.kind == LayerTrackingPlacement::Kind::hidden) continue;
            if (tracked.kind == LayerTrackingPlacement::Kind::moved)
                positioned = picture.transformed(placement.transform.then(AffineTransform::translation(tracked.dx, tracked.dy)));
            if (tracked.kind == LayerTrackingPlacement::Kind::warped) {
                // The whole upright picture lands on the quadrilateral; no fitting takes place.
                const imaging::Rect e = picture.extent();
                const imaging::Rect turned = e.transformed(placedLayer.sourceTransform);
                const imaging::Image upright = picture.transformed(
                    placedLayer.sourceTransform.then(AffineTransform::translation(-turned.x, -turned.y)));
                const auto& q = tracked.corners;
                positioned = imaging::perspectiveTransform(upright, q[0], q[1], q[2], q[3]).cropped(canvas);
            }
        }
        // Opacity scales all four premultiplied channels; scaling alpha alone would brighten the layer.
        const imaging::Image placed = imaging::withOpacity(positioned, static_cast<float>(placement.opacity));
        frame = placed.composited(frame).cropped(canvas);
    }
    token.throwIfCancelled();
    if (deep) {
        // Rendered straight into the frame's rows; only the rows' padding is left to clear.
        av::PixelBuffer output = av::PixelBuffer::uninitialized(context.width, context.height, av::PixelFormat::rgbaHalf);
        imaging::renderHalfFloats(images, frame, canvas, videoColorSpace(instruction.colorMode()), output.data(0),
                                  output.bytesPerRow(0));
        clearRowPadding(output);
        applyColorModeAttachments(output, instruction.colorMode());
        return output;
    }
    if (instruction.colorMode() == VideoColorMode::rec709) {
        // The canvas is opaque: encoded through the table as the render finishes each span, into a
        // kept buffer (every pixel is written).
        av::PixelBuffer output = outputBuffer(context.width, context.height);
        encodeStandardRange(frame, kVideoWorkingColorSpace, output);
        applyColorModeAttachments(output, instruction.colorMode());
        return output;
    }
    av::PixelBuffer output(context.width, context.height, av::PixelFormat::bgra8);
    copyInto(images.render(frame, canvas, imaging::PixelFormat::rgba8, videoColorSpace(instruction.colorMode())), output);
    applyColorModeAttachments(output, instruction.colorMode());
    return output;
}

av::PixelBuffer standardRangeDisplayFrame(const av::PixelBuffer& frame) {
    if (frame.format() != av::PixelFormat::bgra8 || !isHighDynamicRange(frame.colorTags)) return frame;
    const imaging::ImageContext images(kVideoWorkingColorSpace);
    const imaging::Image shown = toneMappedToStandardRange(images.image(frameBitmap(frame)), frame.colorTags.transfer);
    const imaging::Rect rect{0, 0, double(frame.width()), double(frame.height())};
    av::PixelBuffer output(frame.width(), frame.height(), av::PixelFormat::bgra8);
    copyInto(images.render(shown, rect, imaging::PixelFormat::rgba8, videoColorSpace(VideoColorMode::rec709)), output);
    applyColorModeAttachments(output, VideoColorMode::rec709);
    return output;
}

}  // namespace kavri::videoengine
