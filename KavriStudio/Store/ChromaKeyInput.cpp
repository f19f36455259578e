/*
 * Captures what a key-colour pick refers to, rebuilds the picture that enters the chroma-key
 * effect, and reads a colour from it. A request is captured from the store and then works on its
 * own project copy, so rendering needs no store. Rendering takes a ticket from the gate, builds
 * either the clip's or the layer's picture with the effects ahead of the key, and reduces it to a
 * frame holding a preview and a float picture. The ticket must be given back on every way out, or
 * later callers wait on. Cancellation is checked between the costly steps.
 */
#include "Store/ChromaKeyInput.hpp"

#include <algorithm>
#include <cmath>

#include "Captions/CaptionRenderer.hpp"
#include "Effects/EffectRenderer.hpp"
#include "ImageEngine/ApplicationImageServices.hpp"
#include "ImageEngine/ImageEngine.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/SourceFrameDecoder.hpp"
#include "VideoEngine/TimelineFrameRenderer.hpp"
#include "VideoEngine/VideoColorGraphRenderer.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri {

using videoengine::kVideoWorkingColorSpace;

namespace {

constexpr const char* kNoChromaKeyMessage = "크로마 키 효과를 선택하세요.";
constexpr const char* kAdjustmentLayerMessage = "조정 레이어에서는 색상 선택을 사용할 수 없습니다.";
constexpr const char* kPlayheadMessage = "재생 헤드를 선택한 클립 안으로 옮기세요.";
constexpr const char* kClipInputMessage = "선택한 클립의 입력 프레임을 찾을 수 없습니다.";
constexpr const char* kNotPictureClipMessage = "영상 또는 사진 클립을 선택하세요.";
constexpr const char* kPhotoClipMessage = "사진 클립의 입력을 읽을 수 없습니다.";
constexpr const char* kNoLayerEffectMessage = "색상을 선택할 효과가 없습니다.";
constexpr const char* kFrameSizeMessage = "입력 프레임 크기를 확인하세요.";

// Both the id and the kind must match, so the id of another kind of effect finds nothing. The
// index is also the number of effects ahead of the key.
template <class List>
std::optional<std::size_t> chromaKeyIndex(const List& effects, const Uuid& effectID) {
    std::size_t i = 0;
    for (const EditorEffect& e : effects) {
        if (e.id == effectID && e.kind == EffectKind::chromaKey) return i;
        ++i;
    }
    return std::nullopt;
}

// The range is half open: a clip with start 2 and duration 3 contains 2 and 4.9 but not 5, which
// belongs to a clip starting there. A NaN or infinite time is outside.
bool insideClip(const TimelineClip& clip, double t) {
    return std::isfinite(t) && clip.start <= t && t < clip.start + clip.duration;
}

std::shared_ptr<ImageEngine> pickEngine() {
    ImageEngine::Options options;
    options.services = ApplicationImageServices::shared();
    return ImageEngine::make(std::move(options));
}

// A picture brought into the video working space through the engine's: rendered over its own
// extent and wrapped again, so that later steps read finished pixels.
imaging::Image flattened(const ImageEngine& engine, const imaging::Image& picture) {
    const imaging::Rect extent = picture.extent();
    // Checked before rendering, because the extent sets the size of the bitmap to be made.
    if (!isUsableExtent(extent)) throw StudioError(kPhotoClipMessage);
    try {
        const imaging::Bitmap flat = engine.context().render(picture, extent, imaging::PixelFormat::rgbaHalf, kVideoWorkingColorSpace);
        // The bitmap itself starts at its own corner; passing the extent's origin puts the picture
        // back where it was.
        return imaging::ImageContext(kVideoWorkingColorSpace).image(flat, {extent.x, extent.y});
    } catch (const UserFacingError&) {
        // Errors that carry their own text for the user pass unchanged; only the others become the
        // general photo message.
        throw;
    } catch (const std::exception&) {
        throw StudioError(kPhotoClipMessage);
    }
}

// Follows one clip from its media to the picture in front of the key: checks, source time,
// decoding or loading, grading, then the effects ahead. The result is in the video working space,
// which the caller relies on when it chooses a context.
imaging::Image clipInputImage(const ChromaKeyInputRequest& request, ImageEngine& engine, const dispatch::CancellationToken& token) {
    const StudioProject& project = request.project;
    const auto found = std::ranges::find_if(project.clips, [&](const TimelineClip& c) { return c.id == request.targetID; });
    if (found == project.clips.end()) throw StudioError(kClipInputMessage);
    const TimelineClip& clip = *found;
    // The lookups and the playhead are tested against the request's own project copy, not the
    // store, which may have moved on since the capture.
    const MediaAsset* asset = project.asset(clip.assetID);
    if (clip.isAdjustmentLayer.value_or(false) || !asset || project.mediaRole(clip) != TimelineMediaRole::video ||
        !insideClip(clip, request.playhead) || !clip.effects)
        throw StudioError(kClipInputMessage);
    const std::optional<std::size_t> key = chromaKeyIndex(*clip.effects, request.effectID);
    if (!key) throw StudioError(kClipInputMessage);
    // The key itself is left out: a key at index 2 gives effects 0 and 1, and a key at index 0
    // gives an empty list.
    const std::vector<EditorEffect> ahead(clip.effects->begin(), clip.effects->begin() + std::ptrdiff_t(*key));
    // Runs before any decoding, so a list that is refused costs no frame.
    validateEffectRenderers(ahead);
    if (asset->kind == MediaKind::audio) throw StudioError(kNotPictureClipMessage);

    // Local time counts from the clip's start, source time runs in the media. With start 10,
    // playhead 12, sourceIn 5 and rate 2, local is 2 and source is 5 + 2 * 2 = 9.
    const double local = request.playhead - clip.start;
    const double source = clip.sourceIn + local * clip.playbackRate.value_or(1);
    // An enabled colour graph grades the picture in place of the clip's adjustments; the photo
    // loader then gets a neutral record carrying only the graph's RAW white balance.
    const VideoColorGraph* graph = clip.colorGraph && clip.colorGraph->isEnabled ? &*clip.colorGraph : nullptr;
    Adjustments record = clip.adjustments;
    if (graph) {
        record = Adjustments{};
        if (graph->rawDevelopment) {
            record.temperature = graph->rawDevelopment->temperature;
            record.tint = graph->rawDevelopment->tint;
        }
    } else {
        // Only needed without a graph, since a graph replaces these adjustments and their LUT.
        engine.validateAdjustments(clip.adjustments);
        if (clip.adjustments.lutPath) engine.cube(*clip.adjustments.lutPath);
    }
    const imaging::ColorSpace engineSpace = engine.context().workingColorSpace();

    imaging::Image picture;
    double offset = 0;
    if (asset->kind == MediaKind::video) {
        // A project without colour settings is decoded as Rec. 709.
        const VideoColorMode mode = project.colorSettings ? project.colorSettings->videoColorMode : VideoColorMode::rec709;
        picture = decodeSourceFrame(*asset, source, mode, kSourceFrameMaximumSide, token);
        // Adjustments work in the engine's space, so the frame is converted there and back. With a
        // graph the frame stays in the video working space and goes to the graph as decoded.
        if (!graph) {
            const imaging::Image crossed = imaging::convertFromWorkingSpace(picture, kVideoWorkingColorSpace, engineSpace);
            picture = imaging::convertToWorkingSpace(engine.applyAdjustments(crossed, clip.adjustments, {}, std::nullopt, local),
                                                     engineSpace, kVideoWorkingColorSpace);
        }
        offset = clip.multicam ? clip.multicam->effectTimeOffset : 0;
    } else {
        imaging::Image loaded;
        if (clip.caption) {
            // A caption is drawn alone at the canvas size, reduced to at most 1024 on its longer side.
            const double scale =
                std::min(double(ChromaKeyInputFrame::kMaximumSide) /
                             double(std::max<std::int64_t>({project.canvasWidth, project.canvasHeight, 1})),
                         1.0);
            // Each side stays at least one pixel: a 20480 by 10 canvas has scale 0.05, and its
            // height of 0.5 would truncate to 0.
            const int width = std::max(1, static_cast<int>(double(project.canvasWidth) * scale));
            const int height = std::max(1, static_cast<int>(double(project.canvasHeight) * scale));
            const CaptionRenderer::Layout layout =
                CaptionRenderer::layout(*clip.caption, width, height, clip.isTitle.value_or(false));
            loaded = engine.context().image(
                CaptionRenderer::draw(layout, clip.caption->background, CaptionRect{0, 0, double(width), double(height)}));
        } else {
            // The record goes into the loader so that a RAW file is developed with its temperature
            // and tint.
            loaded = engine.loadSource(*asset, ChromaKeyInputFrame::kMaximumSide, record, std::nullopt);
        }
        token.throwIfCancelled();
        Adjustments applied = record;
        if (asset->kind == MediaKind::raw) {  // the white balance went into the RAW development
            // Left as they were, the same temperature and tint would be applied a second time by
            // applyAdjustments.
            applied.temperature = 6500;
            applied.tint = 0;
        }
        // With a graph the loaded picture is passed on unadjusted, as the graph does the grading
        // below.
        picture = flattened(engine, graph ? loaded : engine.applyAdjustments(loaded, applied));
        offset = clip.maskTimeOffset.value_or(0);
    }
    if (graph) {
        // Node masks are drawn as playback draws them (automatic mattes are not computed here).
        const MaskEngine masks;
        videoengine::VideoColorGraphRenderer renderer([] { return pickEngine(); },
                                                      videoengine::nodeMaskRenderer(masks, kVideoWorkingColorSpace));
        picture = renderer.render(picture, *graph, source + clip.maskTimeOffset.value_or(0), {}, local, kVideoWorkingColorSpace);
    }
    token.throwIfCancelled();
    // Measured after grading, so the effects get the size of the picture they really receive.
    const imaging::Rect e = picture.extent();
    EffectRenderContext clock;
    // Effects run on source time plus an offset: the multicam offset for a video, the mask offset
    // for a photo or caption.
    clock.time = source + offset;
    clock.sourceSize = std::make_pair(e.width, e.height);
    clock.frameRate = double(project.frameRate);
    clock.workingSpace = kVideoWorkingColorSpace;
    return renderEditorEffects(picture, ahead, clock);
}

// Cuts the layer's effect list at the key in a project copy and lets the engine draw that layer,
// so the layer path needs no effect rendering of its own.
imaging::Image layerInputImage(const ChromaKeyInputRequest& request, ImageEngine& engine) {
    StudioProject copy = request.project;
    // In the image workspace the image canvas, when there is one, sets the canvas size the layer
    // is drawn with.
    if (copy.workspace == Workspace::image && copy.imageCanvas) {
        copy.canvasWidth = copy.imageCanvas->width;
        copy.canvasHeight = copy.imageCanvas->height;
    }
    for (std::size_t i = 0; i < copy.layers.size(); ++i) {
        if (copy.layers[i].id != request.targetID) continue;
        const std::optional<std::size_t> key =
            copy.layers[i].effects ? chromaKeyIndex(*copy.layers[i].effects, request.effectID) : std::nullopt;
        if (!key) throw StudioError(kNoLayerEffectMessage);
        std::vector<EditorEffect>& effects = *copy.layers.mutableAt(i).effects;
        // Removes the key and all that follows: from A, key, B only A is left.
        effects.erase(effects.begin() + std::ptrdiff_t(*key), effects.end());
        return engine.layerImage(copy, request.targetID, ChromaKeyInputFrame::kMaximumSide, true, true, std::nullopt);
    }
    // Reached when no layer has the target id.
    throw StudioError(kNoLayerEffectMessage);
}

}  // namespace

ChromaKeyInputRequest ChromaKeyInputRequest::capture(const StudioStore& store, const Uuid& effectID) {
    const std::optional<Uuid> target = store.effectTargetID();
    // A missing target, a store that cannot edit effects and an id that is no chroma key share one
    // message.
    if (!store.canEditEffects() || !target) throw StudioError(kNoChromaKeyMessage);
    const std::vector<EditorEffect> effects = store.targetEffects();
    if (!chromaKeyIndex(effects, effectID)) throw StudioError(kNoChromaKeyMessage);
    const StudioProject& project = *store.project;
    // Stays 0 outside the timeline workspaces, so moving the playhead there does not make a
    // request out of date.
    double playhead = 0;
    if (usesTimeline(project.workspace)) {
        const TimelineClip* clip = store.selectedTimelineClip();
        if (!clip || clip->isAdjustmentLayer.value_or(false)) throw StudioError(kAdjustmentLayerMessage);
        playhead = *store.playheadTime;
        if (!insideClip(*clip, playhead)) throw StudioError(kPlayheadMessage);
    }
    return {project, store.session, *target, effectID, playhead};
}

bool ChromaKeyInputRequest::isCurrent(const StudioStore& store) const {
    try {
        // Compares the whole request, project copy included, so an edit elsewhere in the project
        // or a moved playhead also counts as a change. A capture that throws counts as not
        // current.
        return capture(store, effectID) == *this;
    } catch (const std::exception&) {
        return false;
    }
}

ChromaKeyInputFrame ChromaKeyInputFrame::make(const imaging::Image& image, const imaging::ImageContext& context) {
    const imaging::Rect e = image.extent();
    if (e.isInfinite() || e.isEmpty() || !std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.width) ||
        !std::isfinite(e.height) || e.width < 1 || e.height < 1)
        throw StudioError(kFrameSizeMessage);
    // The longer side decides: 2048 by 1536 gives scale 0.5 and a frame of 1024 by 768, while 500
    // by 400 keeps scale 1. Fractions are dropped by the floor, so 100.7 becomes 100 pixels.
    const double scale = std::min(kMaximumSide / std::max(e.width, e.height), 1.0);
    const int w = std::max(1, int(std::floor(e.width * scale)));
    const int h = std::max(1, int(std::floor(e.height * scale)));
    const imaging::Rect rect{0, 0, double(w), double(h)};
    // Scales and moves the extent's corner to (0, 0): with e.x 200 and scale 0.5 the shift is
    // -100. The crop cuts off the part of a pixel that the floor dropped.
    const imaging::Image placed =
        image.transformed({scale, 0, 0, scale, -e.x * scale, -e.y * scale}).cropped(rect);
    ChromaKeyInputFrame frame;
    frame.width = w;
    frame.height = h;
    try {
        // Input and preview are rendered from the same placed image and rectangle, so a position
        // in the preview names the same pixel in the input. Separate handlers tell the user which
        // of the two failed.
        frame.input = context.render(placed, rect, imaging::PixelFormat::rgbaFloat, imaging::ColorSpace::extendedLinearSRGB);
    } catch (const std::exception&) {
        throw StudioError("입력 프레임을 읽을 수 없습니다.");
    }
    try {
        frame.preview = context.render(placed, rect, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    } catch (const std::exception&) {
        throw StudioError("입력 프레임을 표시할 수 없습니다.");
    }
    return frame;
}

std::optional<RGBColor> ChromaKeyInputFrame::sampleColor(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || x > 1 || y < 0 || y > 1 || width < 1 || height < 1)
        return std::nullopt;
    // The fields are public, so the bitmap is checked against width, height and format before its
    // memory is read as floats.
    if (input.format != imaging::PixelFormat::rgbaFloat || input.width != width || input.height != height) return std::nullopt;
    // At width 1024, x 0.5 gives column 512; x 1 gives 1024, one past the end, and is held at
    // 1023.
    const int column = std::min(width - 1, int(x * width));
    const int row = std::min(height - 1, int(y * height));
    const float* p = reinterpret_cast<const float*>(input.row(row)) + std::size_t(column) * 4;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(p[i])) return std::nullopt;
    // Also keeps the division by alpha below from dividing by zero or blowing up noise.
    if (p[3] <= 0.001f) return std::nullopt;
    // Alpha is divided out before encoding because the sRGB curve is not linear: 0.25 at alpha 0.5
    // is linear 0.5 and encodes to about 0.735. The clamp brings values beyond the sRGB range back
    // to 0…1.
    auto component = [&](float premultiplied) {
        const float encoded = imaging::encodeTransfer(imaging::TransferFunction::sRGB, premultiplied / p[3]);
        return std::clamp(double(encoded), 0.0, 1.0);
    };
    return RGBColor{component(p[0]), component(p[1]), component(p[2])};
}

ChromaKeyInputFrame makeChromaKeyInputFrame(const ChromaKeyInputRequest& request, const dispatch::CancellationToken& token) {
    const std::shared_ptr<ImageEngine> engine = pickEngine();
    const bool timeline = usesTimeline(request.project.workspace);
    const imaging::Image image = timeline ? clipInputImage(request, *engine, token) : layerInputImage(request, *engine);
    token.throwIfCancelled();
    // The context must match the space the picture was built in: the video working space for a
    // clip, the engine's own for a layer.
    return ChromaKeyInputFrame::make(image, timeline ? imaging::ImageContext(kVideoWorkingColorSpace) : engine->context());
}

ChromaKeyRenderGate& ChromaKeyRenderGate::shared() {
    static ChromaKeyRenderGate gate;
    return gate;
}

Uuid ChromaKeyRenderGate::acquire(const dispatch::CancellationToken& token) {
    const Uuid ticket = Uuid::random();
    token.throwIfCancelled();
    // Shared by the queue and this thread, because release and cancel drop the queue's reference
    // while this thread still has to read the flags.
    auto waiter = std::make_shared<Waiter>();
    waiter->ticket = ticket;
    {
        std::lock_guard lock(mutex_);
        // A free gate is taken at once, with no queue entry and no cancel callback.
        if (!active_) {
            active_ = ticket;
            return ticket;
        }
        waiting_.push_back(waiter);
    }
    // Registered outside the lock: a token cancelled already runs the callback here at once.
    dispatch::CancellationRegistration registration = token.onCancel([this, ticket] { cancel(ticket); });
    bool granted = false;
    {
        std::unique_lock lock(mutex_);
        // The predicate handles wake-ups meant for other waiters, and a grant or withdrawal that
        // came before the wait began.
        changed_.wait(lock, [&] { return waiter->granted || waiter->withdrawn; });
        // Only one flag can be set, since release and cancel each take the waiter off the queue
        // under the lock. If the grant came first, a later cancel finds nothing and the ticket is
        // returned.
        granted = waiter->granted;
    }
    registration.reset();
    if (!granted) throw dispatch::Cancelled();
    return ticket;
}

void ChromaKeyRenderGate::release(const Uuid& ticket) {
    std::lock_guard lock(mutex_);
    if (active_ != ticket) return;
    if (waiting_.empty()) {
        active_.reset();
        return;
    }
    // Handed straight on: the gate is never idle between two renders, so nobody overtakes.
    const std::shared_ptr<Waiter> next = waiting_.front();
    waiting_.pop_front();
    active_ = next->ticket;
    next->granted = true;
    // All waiters share one condition variable, so waking just one could wake a thread that was
    // not granted.
    changed_.notify_all();
}

// Locks the gate's mutex, so it must not be called by a thread that already holds it.
void ChromaKeyRenderGate::cancel(const Uuid& ticket) {
    std::lock_guard lock(mutex_);
    const auto found = std::ranges::find_if(waiting_, [&](const auto& w) { return w->ticket == ticket; });
    if (found == waiting_.end()) return;
    (*found)->withdrawn = true;
    // Taken off the queue so that release cannot hand the gate to a waiter that has given up.
    waiting_.erase(found);
    changed_.notify_all();
}

std::optional<Uuid> ChromaKeyRenderGate::active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

// Like active, a snapshot that may be out of date once the lock is dropped; the active ticket is
// not counted.
std::size_t ChromaKeyRenderGate::waitingCount() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

ChromaKeyInputFrame renderChromaKeyInputFrame(const ChromaKeyInputRequest& request, const dispatch::CancellationToken& token,
                                              ChromaKeyRenderGate& gate) {
    token.throwIfCancelled();
    // Outside the try block: when acquire throws there is no ticket to give back.
    const Uuid ticket = gate.acquire(token);
    try {
        // Catches a cancellation that arrived just as the gate was granted, before any rendering
        // starts.
        token.throwIfCancelled();
        ChromaKeyInputFrame frame = makeChromaKeyInputFrame(request, token);
        // A frame finished after cancellation is dropped, not returned.
        token.throwIfCancelled();
        gate.release(ticket);
        return frame;
    } catch (...) {
        gate.release(ticket);
        throw;
    }
}

}  // namespace kavri
