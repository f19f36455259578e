// Applying the photo text editor: the text picture, its asset and the text layer.

#include "Store/PhotoTextApply.hpp"

#include <algorithm>
#include <cmath>

#include "ImageEngine/PhotoTextPicture.hpp"
#include "Model/ProjectValidation.hpp"
#include "Model/SchemaVersion.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {
constexpr double kMaxTextPictureSide = 2048;
constexpr std::size_t kLayerNameLength = 40;
constexpr const char* kPictureFileName = "텍스트.png";
constexpr const char* kAssetNamePrefix = "텍스트 · ";

std::exception_ptr failure(const char* message) { return std::make_exception_ptr(StudioError(message)); }

void removeFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
}  // namespace

// Fits the longer side to the limit and never enlarges. A 6000 × 4000 canvas becomes 2048 × 1365,
// and 800 × 600 stays as it is. The lower bound of 1 matters for extreme shapes: 10000 × 1 would
// otherwise round to a height of 0.
PhotoTextPixelSize photoTextPixelSize(double w, double h) {
    const double scale = std::min(kMaxTextPictureSide / std::max(w, h), 1.0);
    return {std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale)))};
}

std::pair<double, double> photoTextCanvasSize(const StudioProject& project) {
    if (project.imageCanvas) return {double(project.imageCanvas->width), double(project.imageCanvas->height)};
    return {double(project.canvasWidth), double(project.canvasHeight)};
}

// Line breaks become spaces before the cut, so the name is one line, and the cut counts graphemes
// rather than bytes.
std::string photoTextLayerName(const std::string& text) {
    std::string joined = text;
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    return graphemePrefix(joined, kLayerNameLength);
}

// Only builds a path with a random last part, so each apply gets its own folder; afterSave creates
// it.
std::filesystem::path newPhotoTextFolder() {
    return AppFolders::current().applicationSupport / "Text Media" / Uuid::random().toString();
}

// Owned by the PhotoTextApply, while the save and render callbacks hold it weakly. Dropping the
// apply therefore turns a late callback into a no-op. The finished flag marks the single end that
// every path shares.
struct PhotoTextApply::State {
    StudioStore* store = nullptr;
    CaptionStyle style;
    std::optional<Uuid> layerID;
    Completion done;
    Uuid session;
    bool cancelled = false;
    bool finished = false;
    std::optional<StudioProject> snapshot;
    std::filesystem::path folder;
    std::optional<dispatch::Task<bool>> render;

    void finish(dispatch::Outcome<Uuid> outcome) {
        if (finished) return;
        // Set, and the completion moved to a local, before the call. A completion that cancels or
        // releases the apply then finds it finished and cannot be called twice.
        finished = true;
        Completion completion = std::move(done);
        done = nullptr;
        if (completion) completion(std::move(outcome));
    }
    void fail(std::exception_ptr error) { finish(dispatch::Outcome<Uuid>::failure(std::move(error))); }
    // For failures after the folder exists; earlier ones use fail, as there is nothing to remove
    // yet.
    void failAndClean(std::exception_ptr error) {
        removeFolder(folder);
        fail(std::move(error));
    }
    bool storeMovedOn() const {
        return session != store->session || usesTimeline(store->project->workspace) || *store->isBusy;
    }

    // Takes the shared pointer to itself because the render callback needs a weak reference made
    // from it.
    void afterSave(const std::shared_ptr<State>& self);
    void afterRender(dispatch::Outcome<bool> outcome);
};

std::shared_ptr<PhotoTextApply> PhotoTextApply::start(StudioStore& store, CaptionStyle style, std::optional<Uuid> layerID,
                                                      Completion done) {
    auto apply = std::shared_ptr<PhotoTextApply>(new PhotoTextApply());
    auto state = std::make_shared<State>();
    apply->state_ = state;
    state->store = &store;
    state->style = std::move(style);
    state->layerID = layerID;
    state->done = std::move(done);

    // This refusal and a failed validation call the completion before start returns, so the caller
    // does not have the returned pointer yet at that moment.
    if (usesTimeline(store.project->workspace) || *store.isBusy) {
        state->fail(failure(kPhotoTextWorkspaceMessage));
        return apply;
    }
    try {
        state->style.validate(/*usesTextLayerLimits=*/true);
    } catch (...) {
        state->fail(std::current_exception());
        return apply;
    }
    // Comes before the session and the later snapshot are taken, so that work from an open gesture
    // is part of what the apply builds on.
    store.endEditing();
    state->session = store.session;
    if (!store.managedStorage) {
        state->afterSave(state);
        return apply;
    }
    std::weak_ptr<State> weak = state;
    store.confirmReadyToLeaveDocument([weak](bool ready) {
        std::shared_ptr<State> s = weak.lock();
        // A cancel during the wait has already finished the state, and the answer to the save
        // question then no longer matters.
        if (!s || s->finished) return;
        if (!ready) {
            const std::optional<std::string>& shown = *s->store->error;
            if (shown) s->fail(std::make_exception_ptr(StudioError(*shown)));
            else s->fail(failure(kPhotoTextSaveFirstMessage));
            return;
        }
        s->afterSave(s);
    });
    return apply;
}

void PhotoTextApply::State::afterSave(const std::shared_ptr<State>& self) {
    // The wait for saving can be long enough for the session, workspace or busy state to change,
    // so start's conditions are tested again.
    if (cancelled || storeMovedOn()) return finish(dispatch::Outcome<Uuid>::cancelled());
    // The edit is later built from this copy, and afterRender uses it to detect changes made
    // during rendering.
    snapshot = *store->project;
    if (layerID) {
        const ImageLayer* layer = findByID(snapshot->layers, layerID);
        if (!layer || !layer->textRecipe) return fail(failure(kPhotoTextLayerMessage));
    }
    folder = newPhotoTextFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(failure(kPhotoTextFolderMessage));

    const auto [w, h] = photoTextCanvasSize(*snapshot);
    const PhotoTextPixelSize size = photoTextPixelSize(w, h);
    const std::filesystem::path file = folder / kPictureFileName;
    std::weak_ptr<State> weak = self;
    // The work captures copies of the style, size and path and nothing of the state, so it can
    // outlive the apply.
    render = dispatch::Task<bool>::run(
        [style = style, size, file](const dispatch::CancellationToken& token) {
            token.throwIfCancelled();
            writePhotoTextPicture(style, size.width, size.height, file);
            if (token.isCancelled()) {
                // The apply may be gone already: nobody else would remove the folder.
                removeFolder(file.parent_path());
                token.throwIfCancelled();
            }
            return true;
        },
        [weak](dispatch::Outcome<bool> outcome) {
            if (std::shared_ptr<State> s = weak.lock()) s->afterRender(std::move(outcome));
        });
}

void PhotoTextApply::State::afterRender(dispatch::Outcome<bool> outcome) {
    if (finished) return;
    // A render error is reported as a failure even when a cancel was also requested.
    if (outcome.hasError()) return failAndClean(outcome.error());
    if (cancelled || outcome.isCancelled()) {
        removeFolder(folder);
        return finish(dispatch::Outcome<Uuid>::cancelled());
    }
    // The whole project is compared, because the edit starts from the snapshot and would overwrite
    // any change made in the meantime.
    if (session != store->session || !(*store->project == *snapshot) || *store->isBusy)
        return failAndClean(failure(kPhotoTextChangedMessage));

    const auto [w, h] = photoTextCanvasSize(*snapshot);
    // The snapshot has not changed since afterSave, so this gives the size the picture was
    // rendered with.
    const PhotoTextPixelSize size = photoTextPixelSize(w, h);
    const std::string name = photoTextLayerName(style.text);
    MediaAsset asset;
    asset.id = Uuid::random();
    asset.name = Text(kAssetNamePrefix + name);
    asset.path = (folder / kPictureFileName).string();
    asset.kind = MediaKind::image;
    asset.width = size.width;
    asset.height = size.height;
    asset.duration = 0;
    asset.purpose = MediaAssetPurpose::textRender;

    ImageLayer layer;
    if (layerID) {
        // Starting from the existing layer keeps its name, position and other settings; only the
        // asset and the text recipe are replaced below.
        layer = *findByID(snapshot->layers, layerID);
    } else {
        layer.id = Uuid::random();
        layer.name = Text(name);
    }
    layer.assetID = asset.id;
    layer.textRecipe = style;

    StudioProject edited = *snapshot;
    edited.assets.push_back(asset);
    // An edited layer stays at its place in the list, and a new one goes to the end.
    if (const std::optional<std::size_t> index = indexOfID(edited.layers, layer.id)) edited.layers.mutableAt(*index) = layer;
    else edited.layers.push_back(layer);
    try {
        // Checked before the store is touched, so a rejected project costs only the rendered
        // folder.
        validate(edited);
    } catch (...) {
        return failAndClean(std::current_exception());
    }
    store->applyDocumentEdit(std::move(edited));
    // Selected after the edit, when the project contains both ids.
    store->selectedLayer = layer.id;
    store->selectedAsset = asset.id;
    store->showingHome = false;
    finish(dispatch::Outcome<Uuid>::success(layer.id));
}

PhotoTextApply::~PhotoTextApply() {
    if (!state_ || state_->finished) return;
    // Gone without a word: the completion is not called, and the picture is not kept.
    state_->done = nullptr;
    state_->cancelled = true;
    if (state_->render) state_->render->cancel();
    // Covers a picture that is already written; a render still under way removes the folder itself
    // once it sees the cancellation.
    if (!state_->folder.empty()) removeFolder(state_->folder);
}

void PhotoTextApply::cancel() {
    if (!state_ || state_->finished) return;
    state_->cancelled = true;
    if (state_->render) {
        // The completion is still called, with the cancelled outcome, and removes the folder.
        state_->render->cancel();
    } else {
        // No render has been started yet, so no later callback would report the cancellation and
        // it is reported here.
        state_->finish(dispatch::Outcome<Uuid>::cancelled());
    }
}

bool PhotoTextApply::isRunning() const { return state_ && !state_->finished; }

}  // namespace kavri
