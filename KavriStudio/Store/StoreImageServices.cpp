/*
 * Renders photo previews through a worker and answers the editor's requests for presets, masks,
 * colour picks and scopes. A submitted request reaches render() on the worker, and its outcome
 * goes to the store through a weak handle, so nothing is delivered once the store is gone.
 * render() keeps the last two pictures it handed out to reuse their pixel memory, and analyses
 * less often during interactive edits. The editor service mostly forwards to the store, but also
 * feeds frames of the playing timeline to the scopes.
 */
#include "Store/StoreImageServices.hpp"

#include "Color/AdvancedColorEngine.hpp"
#include "InspectorRows/AdjustmentsPresetFile.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Store/ColorNodeNameEditors.hpp"
#include "Store/ColorNodePreview.hpp"
#include "Store/ListLookup.hpp"
#include "Store/ScopePlaybackFrames.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

#include <atomic>
#include <utility>

namespace kavri {

// Until this has run there is no worker, and submit() and cancel() do nothing. The render callback
// uses this object directly, while the other two hold just the store's handle.
void PhotoPreviewRenderer::attach(StudioStore& store) {
    std::weak_ptr<StudioStore*> life = store.lifeHandle();
    worker_ = std::make_unique<dispatch::LatestWinsWorker<PhotoPreviewRequest, PhotoPreviewResult>>(
        "app.kavri.image", [this](const PhotoPreviewRequest& request) { return render(request); },
        [life](const PhotoPreviewRequest& request, dispatch::Outcome<PhotoPreviewResult> outcome, double seconds) {
            if (auto store = life.lock()) (*store)->presentPhotoPreview(request, outcome, seconds);
        },
        [life] {
            if (auto store = life.lock()) (*store)->photoPreviewRendererBecameIdle();
        });
}

void PhotoPreviewRenderer::submit(PhotoPreviewRequest request) {
    if (worker_) worker_->submit(std::move(request));
}

void PhotoPreviewRenderer::cancel() {
    if (worker_) worker_->cancel();
}

std::optional<Adjustments> StoreApplicationEditorService::readPhotoPresetFile(const std::filesystem::path& path) {
    return readAdjustmentsPreset(path);
}

std::optional<MaskCanvasGeometry> StoreApplicationEditorService::maskCanvasGeometry(const StudioStore& store) {
    return store.selectedLayerCanvasGeometry();
}

std::optional<FrequencyPreviewRequest> StoreApplicationEditorService::frequencyPreviewRequest(const StudioStore& store) {
    return store.frequencyPreviewRequest();
}

void StoreApplicationEditorService::endColorNodeNameEditing(StudioStore& store) {
    ColorNodeNameEditors::finishAll(store);
}

bool StoreApplicationEditorService::isFrequencyPreviewActive(const StudioStore& store) {
    return store.isFrequencyPreviewActive();
}

void StoreApplicationEditorService::endColorSampling(StudioStore& store) { store.endColorSampling(); }

std::optional<ColorPreviewRequest> StoreApplicationEditorService::colorPreviewRequest(const StudioStore& store) {
    return store.colorPreviewRequest();
}

void StoreApplicationEditorService::applyColorNodeComparison(const StudioStore& store, StudioProject& project) {
    // The qualifier is needed: the plain name would find this member function first and call
    // itself without end.
    kavri::applyColorNodeComparison(store, project);
}

void StoreApplicationEditorService::startScopePlayback(StudioStore& store) {
    // Detached before the player is replaced, and also when no suitable scheduler follows, so an
    // old player stops feeding the scopes.
    scopePlayback_.detach();
    const auto scheduler = std::dynamic_pointer_cast<TimelinePreviewScheduler>(store.services().videoPreviewScheduler);
    if (!scheduler) return;
    scopePlayer_ = makeScopeFramePlayer(scheduler->player());
    std::weak_ptr<StudioStore*> life = store.lifeHandle();
    // Weak, so the frame callback keeps neither the store nor the scheduler alive; a frame that
    // arrives after either is gone is dropped.
    std::weak_ptr<TimelinePreviewScheduler> weakScheduler = scheduler;
    scopePlayback_.attach(scopePlayer_, [life, weakScheduler](const imaging::Image& picture, double) {
        const auto owner = life.lock();
        const auto shownOn = weakScheduler.lock();
        if (!owner || !shownOn) return;
        // The request is read when the frame arrives, so the frame is paired with what the
        // scheduler shows then and not with what it showed at the start.
        handlePlaybackScopeFrame(**owner, shownOn->shownRequest(), picture);
    });
}

std::shared_ptr<const VideoScopeSnapshot> StoreApplicationEditorService::analyzeScopeFrame(const imaging::Image& picture,
                                                                                         ScopeSignal signal) {
    return std::make_shared<const VideoScopeSnapshot>(scopeEngine_.snapshot(picture, signal));
}

namespace {

// What a colour pick reads: for the current adjustments the layer as their grading receives it,
// without its advanced colour, retouch and effects; for a mask's colour the layer's full render as
// that mask's grading receives it; for a mask range the full render. A range preview reads what
// the grading of its point colour's settings receives.
imaging::Image renderSamplingInput(ImageEngine& engine, const PhotoPreviewRequest& request) {
    // Requires request.colorRequest to be set; render() checks it before calling.
    const ColorPreviewRequest& colour = *request.colorRequest;
    const bool graded = colour.purpose != ColorPreviewPurpose::maskRange;
    // A pick for the whole layer reads before grading, a pick for a mask passes that mask's ID,
    // and a mask range does neither and gets the full render.
    const bool beforeGrading = graded && colour.target.isGlobal();
    // A copy, because the layer's advanced colour is removed for this one render and the request
    // must keep it.
    StudioProject project = request.project;
    if (beforeGrading)
        for (std::size_t i = 0; i < project.layers.size(); ++i)
            if (project.layers[i].id == colour.layerID) project.layers.mutableAt(i).adjustments.advancedColor.reset();
    return engine.renderColorSamplingInput(project, colour.projectID, colour.layerID, request.maxDimension,
                                           request.context.actualPixels, !beforeGrading,
                                           graded ? colour.target.maskID : std::nullopt);
}

// The settings a range preview's point colour belongs to, if the layer still holds them.
const AdvancedColorSettings* rangeSettings(const StudioProject& project, const ColorPreviewRequest& request) {
    // The returned pointer leads into `project` and is valid only while that project lives
    // unchanged. Null means the layer, the mask or its settings are gone, and the caller then
    // shows the plain input.
    const ImageLayer* layer = findByID(project.layers, request.layerID);
    if (!layer) return nullptr;
    if (request.target.isGlobal()) return layer->adjustments.advancedColor ? &*layer->adjustments.advancedColor : nullptr;
    const LayerMask* mask = layer->masks ? findByID(*layer->masks, request.target.maskID) : nullptr;
    return mask && mask->adjustments.advancedColor ? &*mask->adjustments.advancedColor : nullptr;
}

// The picture shown for a colour request: for a range preview the point colour's selection keeps
// its look and the rest turns grey and darker; otherwise (and when the point colour is gone) the
// sampling input itself.
imaging::Image colorPreviewPicture(const StudioProject& project, const ColorPreviewRequest& request, const imaging::Image& input,
                                   imaging::ColorSpace workingSpace) {
    if (request.purpose != ColorPreviewPurpose::range) return input;
    const AdvancedColorSettings* settings = rangeSettings(project, request);
    const PointColorAdjustment* point = settings ? findByID(settings->pointColors, request.pointID) : nullptr;
    if (!point) return input;
    const imaging::Image selection = AdvancedColorEngine::selectionMask(*point, input, workingSpace);
    const imaging::Image dimmed = imaging::colorControls(input, 0, -0.15f, 1);
    return imaging::blendedWithMask(input, dimmed, selection);
}

}  // namespace

std::vector<std::uint8_t> PhotoPreviewRenderer::takeUnshownBytes() {
    for (std::shared_ptr<PhotoPreviewImage>& picture : handedOut_) {
        // A count of 1 means this slot is the sole owner. With any other holder the bytes may
        // still be read, so they must not be written again.
        if (!picture || picture.use_count() != 1) continue;
        // The last other holder let go with a release; this pairs with it before the bytes are reused.
        std::atomic_thread_fence(std::memory_order_acquire);
        // The memory moves out and the slot is emptied, so the same buffer cannot be given away
        // twice.
        std::vector<std::uint8_t> bytes = std::move(picture->bitmap.data);
        picture.reset();
        return bytes;
    }
    return {};
}

PhotoPreviewResult PhotoPreviewRenderer::render(const PhotoPreviewRequest& request) {
    bool scopes = request.wantsScopes, histogram = request.wantsHistogram;
    // Interactive requests that come too soon after the last analysis skip it, which keeps
    // dragging quick; a request that is not interactive gets the analysis it asks for.
    if (request.interactive && request.requestedAt - lastAnalysisAt_ < kInteractiveAnalysisInterval) scopes = histogram = false;
    // Advances only when an analysis is made. If skipped requests moved it too, a steady stream of
    // them would postpone the next analysis for as long as it lasted.
    if (scopes || histogram) lastAnalysisAt_ = request.requestedAt;

    PhotoPreviewResult result;
    auto picture = std::make_shared<PhotoPreviewImage>();
    ImageEngine::ProjectOptions options;
    options.maxPixelSize = request.maxDimension;
    options.showsOriginal = request.original;
    options.overlayMaskID = request.overlayID;
    options.actualPixels = request.context.actualPixels;
    if (request.interactive && request.liquifyActive) options.liquifyLayerID = request.context.layerID;
    // Made even when the frequency preview supplies the visible picture below, since the result
    // carries it separately.
    if (request.colorRequest) result.samplingInput = renderSamplingInput(*engine_, request);
    // The order sets the priority: frequency preview, then colour pick, then the ordinary project
    // render.
    if (request.context.frequencyPreview) {
        picture->bitmap = engine_->renderFrequencyPreview(request.project, *request.context.frequencyPreview, request.maxDimension,
                                                          request.context.actualPixels);
    } else if (result.samplingInput) {
        // While picking, the monitor shows the picture the pick reads.
        const imaging::Rect frame = result.samplingInput->extent();
        const imaging::Image shown = colorPreviewPicture(request.project, *request.colorRequest, *result.samplingInput,
                                                         engine_->context().workingColorSpace());
        picture->bitmap = engine_->context().render(shown, frame, imaging::PixelFormat::rgba8, previewColorSpace(request.project));
        // An empty bitmap is turned into an error here, so it is not handed out as a finished
        // picture.
        if (picture->bitmap.width <= 0 || picture->bitmap.height <= 0) throw StudioError(kColorPickingPictureFailedMessage);
    } else {
        // Only this path takes an old buffer; when both earlier pictures are still held elsewhere,
        // it passes an empty vector.
        picture->bitmap = engine_->renderProject(request.project, options, takeUnshownBytes());
    }
    // The newest picture goes to slot 0 and the one before to slot 1. What was in slot 1 is let go
    // and lives on only if someone else holds it.
    handedOut_[1] = std::exchange(handedOut_[0], picture);
    result.image = std::move(picture);
    if (scopes || histogram) {
        // One image serves both analyses, so a histogram made together with scopes is computed
        // from the 512 size instead of 256.
        imaging::Image analysis = engine_->renderAnalysisImage(request.project, scopes ? 512 : 256, request.original);
        // The scopes read pictures of the video working space.
        if (scopes)
            result.scopeImage = imaging::convertFromWorkingSpace(analysis, engine_->context().workingColorSpace(),
                                                                 videoengine::kVideoWorkingColorSpace);
        if (histogram) result.histogram = histogramEngine_.histogram(analysis);
    }
    // Lets the receiver tell a histogram skipped for this request from one that was computed.
    result.analyzedHistogram = histogram;
    return result;
}

}  // namespace kavri
