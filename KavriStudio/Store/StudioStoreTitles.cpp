/*
 * Adds caption-picture titles to the timeline and edits their text. Inserting a title and
 * finishing an edit both render a PNG in a task kept in titleTasks_, and a callback then checks
 * that the project still fits the picture before changing it. Text editing runs from
 * beginTitleEditing through updateEditingTitleText to finishTitleEditing, linked by
 * editingTitleID. While the user types only the caption and the clip name change; the picture is
 * repainted at the end.
 */
#include <cmath>
#include <system_error>

#include "Captions/CaptionPicture.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/TitleClips.hpp"
#include "VideoEngine/TimelineValidation.hpp"
#include "Platform/Foundation/MessageWithCause.hpp"

namespace kavri {

namespace {

namespace fs = std::filesystem;

std::exception_ptr titleError(const std::string& message) { return std::make_exception_ptr(StudioError(message)); }

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

// The error_code overload keeps a failed cleanup from throwing, so the callers can still report
// the failure that led to it.
void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Renders the caption picture off the main thread; stops early when the task is cancelled.
std::function<void(const dispatch::CancellationToken&)> pictureWork(CaptionStyle style, std::int64_t width,
                                                                    std::int64_t height, fs::path file) {
    // Everything is captured by value, because the work can outlive the call that started it.
    return [style = std::move(style), width, height, file = std::move(file)](const dispatch::CancellationToken& token) {
        token.throwIfCancelled();
        writeCaptionPNG(style, static_cast<int>(width), static_cast<int>(height), file.string(), true);
        // A cancel that arrives during the write ends the task here instead of passing as a
        // finished picture.
        token.throwIfCancelled();
    };
}

}  // namespace

// A refused request calls done before this method returns; an accepted one calls it from the
// task's callback.
void StudioStore::insertTitle(double x, double y, std::function<void(dispatch::Outcome<Uuid>)> done) {
    using Result = dispatch::Outcome<Uuid>;
    if (!editsVideo(project->workspace) || *isBusy) return done(Result::failure(titleError(kTitleWorkspaceMessage)));
    if (!std::isfinite(x) || !std::isfinite(y)) return done(Result::failure(titleError(kTitlePositionMessage)));
    // The open gesture is closed before the snapshot, so whatever closing it changes is already
    // part of the state the callback compares with.
    endEditing();
    editorTransport().pause();
    const StudioProject snapshot = *project;
    const std::uint64_t revision = documentMutationRevision;
    const double start = titleStartTime(*playheadTime, snapshot.frameRate);
    const CaptionStyle style = titleStyle(x, y);
    try {
        style.validate(true);
    } catch (...) {
        return done(Result::failure(std::current_exception()));
    }
    const std::optional<std::int64_t> track = freeTitleTrack(snapshot, start, start + kTitleDuration);
    if (!track) return done(Result::failure(titleError(kTitleNoTrackMessage)));

    // Each title gets a randomly named folder of its own, so a failed insert can remove the whole
    // folder without touching other titles' pictures.
    const fs::path folder = recoveryDirectory / kTitleMediaFolderName / Uuid::random().toString();
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) return done(Result::failure(titleError(messageWithCause(kTitleFolderMessage, made.value()))));
    const fs::path file = folder / kTitlePictureName;

    const std::uint64_t key = ++titleTaskCounter_;
    auto finish = [this, key, folder, file, snapshot, revision, style, track = *track, start,
                   done](dispatch::Outcome<void> written) {
        titleTasks_.erase(key);
        if (!written.hasValue()) {
            removeQuietly(folder);
            return done(written.isCancelled() ? Result::cancelled() : Result::failure(written.error()));
        }
        // The new project is built from the snapshot, so committing it after another edit would
        // overwrite that edit. Content, revision and idle state must all still match.
        if (*project != snapshot || documentMutationRevision != revision || *isBusy) {
            removeQuietly(folder);
            return done(Result::failure(titleError(kTitleProjectChangedMessage)));
        }
        const MediaAsset asset = makeTitleAsset(file.string(), snapshot.canvasWidth, snapshot.canvasHeight);
        const TimelineClip clip = makeTitleClip(asset, style, track, start);
        // Asset and clip enter the same copy, so the clip is never committed without its media,
        // and a failed validation leaves the project as it was.
        StudioProject next = snapshot;
        next.assets.push_back(asset);
        next.clips.push_back(clip);
        try {
            videoengine::validate(next);
        } catch (...) {
            removeQuietly(folder);
            return done(Result::failure(std::current_exception()));
        }
        applyDocumentEdit(std::move(next));
        selectedClip = clip.id;
        selectedAsset = asset.id;
        done(Result::success(clip.id));
    };
    titleTasks_.emplace(key, dispatch::Task<void>::run(pictureWork(style, snapshot.canvasWidth, snapshot.canvasHeight, file),
                                                       std::move(finish)));
}

std::optional<Uuid> StudioStore::titleClipID(double x, double y) const {
    return titleClipAt(*project, *playheadTime, x, y);
}

// An unknown id or a clip that is not a title is ignored. Otherwise editing stays open until
// finishTitleEditing closes it.
void StudioStore::beginTitleEditing(const Uuid& clipID) {
    const std::optional<std::size_t> index = indexOfID(project->clips, clipID);
    if (!index || !project->clips[*index].isTitle.value_or(false)) return;
    editorTransport().pause();
    selectedClip = clipID;
    editingTitleID = clipID;
    beginEditing();
}

// Blank text is not stored, so the clip keeps its last accepted text; finishTitleEditing gets the
// blank text itself and decides about removal.
void StudioStore::updateEditingTitleText(const std::string& text) {
    if (!editingTitleID->has_value() || isBlank(text)) return;
    const std::optional<std::size_t> index = indexOfID(project->clips, **editingTitleID);
    if (!index) return;
    const TimelineClip& clip = project->clips[*index];
    // Compared byte for byte: what the field holds, spaces and all.
    if (clip.caption && clip.caption->text.str() == text) return;
    CaptionStyle style = clip.caption.value_or(CaptionStyle{});
    style.text = Text(text);
    try {
        style.validate(true);
    } catch (const StudioError&) {
        return;  // the title keeps its last accepted text
    }
    StudioProject edited = *project;
    TimelineClip& changed = edited.clips.mutableAt(*index);
    changed.caption = style;
    changed.name = Text(captionLabel(text));
    applyDocumentEdit(std::move(edited));
}

// Each path ends by calling done if there is one: at once when no title is being edited, otherwise
// through close, which may have to wait for the repaint.
void StudioStore::finishTitleEditing(const std::string& text, std::function<void()> done) {
    if (!editingTitleID->has_value()) {
        if (done) done();
        return;
    }
    // Copied before editingTitleID is cleared, since the id is still needed to find the clip.
    const Uuid clipID = **editingTitleID;
    editingTitleID = std::nullopt;
    // The whole typing, with its removal or new picture, becomes one undo step here.
    auto close = [this, done] {
        editing = false;
        carouselEditSession.reset();
        commitDocumentChange({.touchModified = false, .requestPreview = true});
        updateLiquifyPreparation();
        if (done) done();
    };
    const std::optional<std::size_t> index = indexOfID(project->clips, clipID);
    if (isBlank(text)) {
        if (index) {
            const TimelineClip& clip = project->clips[*index];
            const bool untouched = clip.caption && clip.caption->text.str() == kTitlePlaceholderText;
            // An emptied field removes the clip, and so do mere spaces while the caption is still
            // the placeholder. Spaces typed over a real title keep the clip.
            if (untouched || text.empty())
                applyProjectEdit([&](StudioProject& p) {
                    // Walking backwards means an erase shifts only clips already visited; the test
                    // before the decrement ends the loop at zero without wrapping.
                    for (std::size_t i = p.clips.size(); i-- > 0;)
                        if (p.clips[i].id == clipID) p.clips.erase(p.clips.begin() + std::ptrdiff_t(i));
                });
        }
        return close();
    }
    if (!index || !project->clips[*index].caption) return close();
    const TimelineClip& clip = project->clips[*index];
    const MediaAsset* asset = project->asset(clip.assetID);
    if (!asset) return close();
    // The callback gets copies of the caption and asset id, because clip and asset point into a
    // project that can change during rendering.
    const CaptionStyle rendered = *clip.caption;
    const Uuid assetID = asset->id;
    // The repaint goes beside the present picture, and the asset's path moves to it only after a
    // successful write.
    const fs::path file = fs::path(asset->path).parent_path() / titleRepaintFileName();
    const std::uint64_t key = ++titleTaskCounter_;
    auto finish = [this, key, clipID, assetID, rendered, file, close](dispatch::Outcome<void> written) {
        titleTasks_.erase(key);
        if (!written.hasValue()) return close();  // the asset keeps its old picture
        const std::optional<std::size_t> now = indexOfID(project->clips, clipID);
        // A caption changed during rendering no longer matches the picture. Only the new file is
        // removed then, as its folder also holds the picture in use.
        if (!now || project->clips[*now].caption != rendered) {
            removeQuietly(file);
            return close();
        }
        applyProjectEdit([&](StudioProject& p) {
            if (const std::optional<std::size_t> a = indexOfID(p.assets, assetID)) p.assets.mutableAt(*a).path = file.string();
        });
        close();
    };
    // The repaint uses the size stored in the asset rather than the project's canvas size, so the
    // picture keeps its dimensions.
    titleTasks_.emplace(key, dispatch::Task<void>::run(pictureWork(rendered, asset->width, asset->height, file),
                                                       std::move(finish)));
}

}  // namespace kavri
