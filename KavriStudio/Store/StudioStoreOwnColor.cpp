/*
 * Estimates a colour recipe for the selected photo layer and applies it to that layer. The calling
 * thread copies the layer and asset and builds a project holding only the unedited picture; a pool
 * thread renders it and computes the recipe. A block on the main queue then applies the recipe if
 * the copies still equal what the store holds. A stale result is dropped without a message.
 */
#include "Store/StudioStoreOwnColor.hpp"

#include <memory>

#include "ImageEngine/AutomaticMaskInput.hpp"
#include "LocalAI/OwnColorPrediction.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreColorGraph.hpp"

namespace kavri {

namespace {

// What the recipe was estimated from; it is applied only while all of it still holds.
struct OwnColorSnapshot {
    Uuid projectID;
    ImageLayer layer;
    MediaAsset asset;
};

// Whole values are compared, so a colour change made by hand during the estimate wins over the
// recipe.
bool stillHolds(const StudioStore& store, const OwnColorSnapshot& s) {
    const ImageLayer* layer = store.selectedImageLayer();
    if (store.project->id != s.projectID || usesTimeline(store.project->workspace) || !layer || !(*layer == s.layer)) return false;
    if (*store.selectedLayer != std::optional<Uuid>(s.layer.id)) return false;
    const MediaAsset* asset = store.project->asset(s.layer.assetID);
    return asset && *asset == s.asset;
}

// The layer's picture as imported: the layer alone, at its asset's size, without any of its edits.
StudioProject sourceProjectOf(const StudioProject& project, const ImageLayer& layer, const MediaAsset& asset) {
    StudioProject render = project;
    // A fresh layer keeps its default settings apart from id, asset and name, so corrections
    // already made do not influence the estimate.
    ImageLayer alone;
    alone.id = layer.id;
    alone.assetID = layer.assetID;
    alone.name = layer.name;
    render.layers = CowList<ImageLayer>{alone};
    // The canvas takes the asset's size: a 4000 by 3000 photo is rendered on a 4000 by 3000 canvas
    // whatever the project uses.
    render.canvasWidth = asset.width;
    render.canvasHeight = asset.height;
    return render;
}

}  // namespace

void generateOwnColorRecipe(StudioStore& store, dispatch::CancellationToken cancellation,
                            std::function<void(std::optional<std::string>)> done) {
    const ImageLayer* layer = store.selectedImageLayer();
    const MediaAsset* asset = layer ? store.project->asset(layer->assetID) : nullptr;
    // Text layers and assets without a usable size are turned away silently.
    if (usesTimeline(store.project->workspace) || !layer || layer->textRecipe || !asset || asset->width < 1 || asset->height < 1)
        return done(std::nullopt);
    store.stopColorSampling();
    store.endMaskGesture();
    store.setMaskEditingEnabled(false);
    store.showMaskOverlay = false;
    store.refreshPreview();
    auto snapshot = std::make_shared<OwnColorSnapshot>(OwnColorSnapshot{store.project->id, *layer, *asset});
    auto render = std::make_shared<StudioProject>(sourceProjectOf(*store.project, *layer, *asset));
    // Only this pointer reaches the main-queue block, which checks for cancellation before using
    // it; the token must be cancelled before the store goes away.
    StudioStore* s = &store;
    dispatch::ThreadPool::shared().async([=] {
        std::optional<OwnColorRecipe> recipe;
        std::optional<std::string> failure;
        try {
            const imaging::Bitmap picture = AutomaticMaskInput::shared().render(*render, cancellation);
            recipe = ownAutomaticColorRecipe(picture, cancellation);
        } catch (const dispatch::Cancelled&) {
        } catch (...) {
            failure = userFacingMessage(std::current_exception(), "automatic colour");
        }
        dispatch::MainQueue::shared()->post([=]() mutable {
            // A cancelled run, or one whose panel went, must not touch the store.
            if (cancellation.isCancelled()) return done(std::nullopt);
            if (failure) return done(failure);
            // The block is mutable and owns its copy of the recipe, so controls and curves can be
            // moved out.
            if (recipe && stillHolds(*s, *snapshot))
                applyOwnColorRecipe(*s, std::move(recipe->controls), std::move(recipe->curves), recipe->strength, recipe->modelID.str());
            done(std::nullopt);
        });
    });
}

}  // namespace kavri
