#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ImageEngine/ImageEngine.hpp"
#include "ImageEngine/ImageLayerCanvasHitTester.hpp"
#include "ImageEngine/ImageExportService.hpp"
#include "ImageEngine/PhotoHistogramEngine.hpp"
#include "Platform/Dispatch/LatestWinsWorker.hpp"
#include "Store/PhotoPreviewImage.hpp"
#include "Store/ScopePlaybackSource.hpp"
#include "Store/StoreServices.hpp"
#include "Store/VideoScopesEngine.hpp"

namespace kavri {

// The store's image engine service on a real ImageEngine: liquify preparation and LUT loading.
class StoreImageEngineService : public StoreImageEngine {
public:
    explicit StoreImageEngineService(std::shared_ptr<ImageEngine> engine) : engine_(std::move(engine)) {}

    void cancelLiquifyPreparation() override { engine_->cancelLiquifyPreparation(); }
    void prepareLiquifyPreview(const StudioProject& project, const Uuid& layerID, int maxDimension,
                               const LiquifyStroke& probe) override {
        engine_->prepareLiquify(project, layerID, maxDimension, probe);
    }
    bool loadCube(const std::filesystem::path& path) override {
        engine_->cube(path.string());
        return true;
    }
    // Through the process's one hit tester, on its own engine.
    std::optional<Uuid> hitLayerOnCanvas(const StudioProject& project, int maxPreviewDimension, double x, double y,
                                         const dispatch::CancellationToken& token) override {
        return ImageLayerCanvasHitTester::shared().hitLayer(project, maxPreviewDimension, x, y, token);
    }
    void exportPhoto(const StudioProject& project, const std::filesystem::path& destination,
                     const ImageExportSettings& settings) override {
        ImageExportService(engine_).exportProject(project, destination, settings);
    }
    const std::shared_ptr<ImageEngine>& engine() const { return engine_; }

private:
    std::shared_ptr<ImageEngine> engine_;
};

// The editor service of an application window: the preset file reader, the selected layer's
// canvas geometry and the store's frequency band; every other question keeps the store's default
// answer until its feature provides one.
class StoreApplicationEditorService : public StoreEditorServices {
public:
    std::optional<Adjustments> readPhotoPresetFile(const std::filesystem::path& path) override;
    std::optional<MaskCanvasGeometry> maskCanvasGeometry(const StudioStore& store) override;
    std::optional<FrequencyPreviewRequest> frequencyPreviewRequest(const StudioStore& store) override;
    bool isFrequencyPreviewActive(const StudioStore& store) override;
    // Point-colour picking and the range preview of the store's colour panel.
    void endColorSampling(StudioStore& store) override;
    std::optional<ColorPreviewRequest> colorPreviewRequest(const StudioStore& store) override;
    // Commits what the store's colour node name fields are typing.
    void endColorNodeNameEditing(StudioStore& store) override;
    // The selected colour node's comparison, rewritten into the preview copy of the project.
    void applyColorNodeComparison(const StudioStore& store, StudioProject& project) override;
    // The scopes: the program monitor's player followed by a playback source (when the store
    // shows timelines on a player) and one analysis engine.
    void startScopePlayback(StudioStore& store) override;
    void stopScopePlayback() override { scopePlayback_.detach(); }
    std::shared_ptr<const VideoScopeSnapshot> analyzeScopeFrame(const imaging::Image& picture, ScopeSignal signal) override;
    const ScopePlaybackSource& scopePlayback() const { return scopePlayback_; }

private:
    VideoScopesEngine scopeEngine_;
    std::shared_ptr<ScopeFramePlayer> scopePlayer_;
    ScopePlaybackSource scopePlayback_;
};

// What one photo preview render produced.
struct PhotoPreviewResult {
    std::shared_ptr<const PhotoPreviewImage> image;
    std::optional<imaging::Image> scopeImage;  // when the scopes were analysed
    std::optional<PhotoHistogramSnapshot> histogram;
    bool analyzedHistogram = false;  // the histogram was asked for, whether or not one came out
    std::optional<imaging::Image> samplingInput;  // what colour picking reads, for a request with a colour request
};

// Renders the store's photo preview requests on the image queue "app.kavri.image", newest first:
// a request that arrives while one renders replaces the waiting one, and outcomes are handed to
// StudioStore::presentPhotoPreview, which drops the stale ones. During a gesture the histogram
// and scopes are analysed at most every 0.25 s (by the requests' times), otherwise whenever asked.
class PhotoPreviewRenderer : public StorePhotoPreviewRenderer {
public:
    static constexpr double kInteractiveAnalysisInterval = 0.25;

    explicit PhotoPreviewRenderer(std::shared_ptr<ImageEngine> engine) : engine_(std::move(engine)) {}

    void attach(StudioStore& store) override;
    void submit(PhotoPreviewRequest request) override;
    void cancel() override;

    // The render job itself, on the calling thread.
    PhotoPreviewResult render(const PhotoPreviewRequest& request);

private:
    // The bytes of a picture handed out earlier that nobody holds any more, to be written over.
    std::vector<std::uint8_t> takeUnshownBytes();

    std::shared_ptr<ImageEngine> engine_;
    PhotoHistogramEngine histogramEngine_;
    double lastAnalysisAt_ = -1e300;  // touched on the image queue only
    // The last two pictures handed out (on the image queue only). While the canvas shows one, the
    // one before it is let go by the store and the canvas, and the next frame is drawn over it.
    std::array<std::shared_ptr<PhotoPreviewImage>, 2> handedOut_;
    std::unique_ptr<dispatch::LatestWinsWorker<PhotoPreviewRequest, PhotoPreviewResult>> worker_;
};

}  // namespace kavri
