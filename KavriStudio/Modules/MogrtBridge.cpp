/*
 * Exchanges work with an outside renderer through a folder: it writes a job with copies of the
 * chosen template and preset, and later reads the result and imports the rendered movie. Creating
 * a job and importing a render share one pattern: quick checks on the calling thread, file work on
 * the shared pool, then changes to the configuration or project on the main queue. Job and result
 * carry the same two identifiers, which tie a result to its job and project. An import checks the
 * store again after the background work, because the project may have changed meanwhile.
 */
#include "Modules/MogrtBridge.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <regex>
#include <sys/stat.h>

#include "Model/SchemaVersion.hpp"
#include "Modules/MogrtStagingCopy.hpp"
#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

// Both text limits count graphemes, not bytes, so a Korean syllable counts as one.
constexpr std::size_t kJobTextLimit = 4'096;
constexpr std::size_t kResultMessageLimit = 4'000;
constexpr std::int64_t kJobSideLimit = 16'384;
constexpr std::int64_t kJobRateLimit = 120;
// A result in another state is refused when read; of these, only "exported" lets a movie be
// imported.
constexpr const char* kResultStates[] = {"connected", "ready", "exporting", "exported", "error"};

// The dot is part of the result: "Title.MOGRT" gives ".mogrt". A file named just ".mogrt" has no
// extension for std::filesystem and gives an empty string.
std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::string absoluteStandardPath(const std::filesystem::path& chosen) {
    std::error_code ignored;
    const std::filesystem::path absolute = chosen.is_absolute() ? chosen : std::filesystem::absolute(chosen, ignored);
    return standardizedPath(absolute.string());
}

// Empty text is accepted; a NUL is refused because C file calls would end a path there.
bool isJobText(const std::string& text) {
    return text.find('\0') == std::string::npos && graphemeCount(text) <= kJobTextLimit;
}

// Runs `work` on the shared pool and hands its outcome to `then` on the main queue.
template <class T>
void runOffMain(std::function<T()> work, std::function<void(dispatch::Outcome<T>)> then) {
    std::shared_ptr<dispatch::MainQueue> main = dispatch::MainQueue::shared();
    dispatch::ThreadPool::shared().async([main, work = std::move(work), then = std::move(then)] {
        // The outcome is held through a shared pointer so that the posted closure can be copied
        // and can still move the value out, although its own captures are const.
        auto outcome = std::make_shared<dispatch::Outcome<T>>(dispatch::Outcome<T>::capture(work));
        main->post([outcome, then] { then(std::move(*outcome)); });
    });
}

// Size and modification time of a file at one moment. Two readings that differ show that the file
// was written to in between.
struct FileReading {
    off_t size = 0;
    timespec modified{};
};

FileReading readingOf(const std::filesystem::path& file) {
    struct stat s {};
    if (::stat(file.c_str(), &s) != 0) throwPosixError();
    return {s.st_size, s.st_mtim};
}

}  // namespace

// ---- file references ----

MogrtFileReference MogrtFileReference::make(const std::filesystem::path& chosen) {
    const std::string path = absoluteStandardPath(chosen);
    // The configuration is JSON text: a path that is not UTF-8 could not be saved.
    if (!unicodeScalars(path)) throw StudioError(kInvalidTextMessage);
    // The bookmark holds the bytes of the same path. It is what resolve() follows, while the path
    // field serves display and the search for duplicates.
    return MogrtFileReference{Uuid::random(), path, Bytes(path)};
}

std::filesystem::path MogrtFileReference::resolve() const {
    const std::string_view stored = bookmark.view();
    // A stored value that is not an absolute path is treated like a moved file, so the user is
    // asked to choose again rather than have it resolved against the current folder.
    if (!stored.starts_with('/') || stored.find('\0') != std::string_view::npos) throw StudioError(kMogrtMovedMessage);
    const std::filesystem::path place{std::string(stored)};
    std::error_code error;
    // With an error code, exists answers false instead of throwing, so a place that cannot be
    // examined also counts as moved.
    if (!std::filesystem::exists(place, error)) throw StudioError(kMogrtMovedMessage);
    return place;
}

std::string MogrtFileReference::displayName() const { return std::filesystem::path(path).filename().string(); }

void to_json(Json& j, const MogrtFileReference& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "path", v.path);
    json::put(j, "bookmark", v.bookmark);
}

void from_json(const Json& j, MogrtFileReference& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.path = json::required<std::string>(j, "path");
    v.bookmark = json::required<Bytes>(j, "bookmark");
}

void to_json(Json& j, const MogrtBridgeConfiguration& v) {
    j = Json::object();
    json::put(j, "templates", v.templates);
    json::put(j, "selectedTemplate", v.selectedTemplate);
    json::put(j, "preset", v.preset);
    json::put(j, "exchangeFolder", v.exchangeFolder);
    json::put(j, "lastJobFolder", v.lastJobFolder);
}

// Only the list is required. The choices are optional because a configuration is saved before the
// user has made them all, for example right after adding a template.
void from_json(const Json& j, MogrtBridgeConfiguration& v) {
    json::requireObject(j);
    v.templates = json::required<std::vector<MogrtFileReference>>(j, "templates");
    v.selectedTemplate = json::optional<Uuid>(j, "selectedTemplate");
    v.preset = json::optional<MogrtFileReference>(j, "preset");
    v.exchangeFolder = json::optional<MogrtFileReference>(j, "exchangeFolder");
    v.lastJobFolder = json::optional<MogrtFileReference>(j, "lastJobFolder");
}

// ---- exchange files ----

void MogrtBridgeJob::validate() const {
    // The limits are inclusive: 1920 × 1080 at 30 passes, while a frame rate of 0 or 121 fails.
    // The check runs both before a job is written and after one is read.
    const bool valid = version == 1 && isJobText(name) && isJobText(templateName) && isJobText(originalTemplatePath) &&
                       isJobText(originalPresetPath) && width >= 1 && width <= kJobSideLimit && height >= 1 &&
                       height <= kJobSideLimit && frameRate >= 1 && frameRate <= kJobRateLimit;
    if (!valid) throw StudioError(kMogrtJobInvalidMessage);
}

// These keys are the format of job.json, so a key renamed here must be renamed in from_json as
// well, and folders written earlier would no longer read.
void to_json(Json& j, const MogrtBridgeJob& v) {
    j = Json::object();
    json::put(j, "version", v.version);
    json::put(j, "id", v.id);
    json::put(j, "projectID", v.projectID);
    json::put(j, "name", v.name);
    json::put(j, "templateName", v.templateName);
    json::put(j, "originalTemplatePath", v.originalTemplatePath);
    json::put(j, "originalPresetPath", v.originalPresetPath);
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
    json::put(j, "frameRate", v.frameRate);
}

void from_json(const Json& j, MogrtBridgeJob& v) {
    json::requireObject(j);
    v.version = json::required<std::int64_t>(j, "version");
    v.id = json::required<Uuid>(j, "id");
    v.projectID = json::required<Uuid>(j, "projectID");
    v.name = json::required<std::string>(j, "name");
    v.templateName = json::required<std::string>(j, "templateName");
    v.originalTemplatePath = json::required<std::string>(j, "originalTemplatePath");
    v.originalPresetPath = json::required<std::string>(j, "originalPresetPath");
    v.width = json::required<std::int64_t>(j, "width");
    v.height = json::required<std::int64_t>(j, "height");
    v.frameRate = json::required<std::int64_t>(j, "frameRate");
}

void to_json(Json& j, const MogrtBridgeResult& v) {
    j = Json::object();
    json::put(j, "version", v.version);
    json::put(j, "jobID", v.jobID);
    json::put(j, "projectID", v.projectID);
    json::put(j, "state", v.state);
    json::put(j, "message", v.message);
    json::put(j, "outputFile", v.outputFile);
}

void from_json(const Json& j, MogrtBridgeResult& v) {
    json::requireObject(j);
    v.version = json::required<std::int64_t>(j, "version");
    v.jobID = json::required<Uuid>(j, "jobID");
    v.projectID = json::required<Uuid>(j, "projectID");
    v.state = json::required<std::string>(j, "state");
    v.message = json::required<std::string>(j, "message");
    v.outputFile = json::optional<std::string>(j, "outputFile");
}

// ---- the bridge ----

MogrtBridge::MogrtBridge(UserDefaults& defaults) : defaults_(defaults) {
    // With nothing saved yet, the bridge starts from an empty configuration.
    configuration.setQuietly(defaults_.get<MogrtBridgeConfiguration>(key).value_or(MogrtBridgeConfiguration{}));
}

// The configuration in memory keeps its change even when encoding fails; exceptions of other types
// reach the caller.
void MogrtBridge::save() {
    try {
        defaults_.set(key, *configuration);
    } catch (const JsonEncodingError&) {
        // The saved value stays as it was.
    }
}

Bytes MogrtBridge::readBridgeJSON(const std::filesystem::path& file, std::int64_t limit) {
    // An empty file and an oversized one are refused with the same message, before the decoder
    // sees any text.
    Bytes bytes = readRegularFile(file.string(), limit, kMogrtJSONSizeMessage);
    if (bytes.empty()) throw StudioError(kMogrtJSONSizeMessage);
    return bytes;
}

MogrtBridgeJob MogrtBridge::readJob(const std::filesystem::path& jobFolder) {
    const Bytes bytes = readBridgeJSON(jobFolder / "job.json", kExchangeFileLimit);
    MogrtBridgeJob job;
    try {
        // Only decoding errors are translated below; a file that is missing or too large keeps the
        // error from reading it.
        job = json::decodeText<MogrtBridgeJob>(bytes.view(), 8);
    } catch (const JsonDecodingError&) {
        // The decoder's texts are English and technical.
        throw StudioError(kMogrtJobInvalidMessage);
    }
    job.validate();
    return job;
}

MogrtBridgeResult MogrtBridge::readResult(const std::filesystem::path& jobFolder) {
    // The job is read first because its identifiers are what the result is compared with; a
    // damaged job.json therefore fails here even if result.json is sound.
    const MogrtBridgeJob job = readJob(jobFolder);
    const Bytes bytes = readBridgeJSON(jobFolder / "result.json", kExchangeFileLimit);
    MogrtBridgeResult result;
    try {
        result = json::decodeText<MogrtBridgeResult>(bytes.view(), 8);
    } catch (const JsonDecodingError&) {
        throw StudioError(kMogrtResultInvalidMessage);
    }
    const bool knownState = std::any_of(std::begin(kResultStates), std::end(kResultStates),
                                        [&](const char* state) { return result.state == state; });
    // Both identifiers must match, so a result.json copied from another job's folder is refused.
    if (result.version != 1 || result.jobID != job.id || result.projectID != job.projectID || !knownState ||
        graphemeCount(result.message) > kResultMessageLimit)
        throw StudioError(kMogrtResultInvalidMessage);
    return result;
}

void MogrtBridge::addTemplates(const std::vector<std::filesystem::path>& chosen) {
    for (const std::filesystem::path& file : chosen) {
        // Files of other types are skipped without an error, as are templates already listed.
        if (lowerExtension(file) != ".mogrt") continue;
        const std::string path = absoluteStandardPath(file);
        // Taken anew on each pass, because the assignment at the end of the loop replaces the
        // configuration this refers to.
        const auto& listed = configuration->templates;
        if (std::any_of(listed.begin(), listed.end(), [&](const MogrtFileReference& t) { return t.path == path; })) continue;
        if (listed.size() >= MogrtBridgeConfiguration::kTemplateLimit) throw StudioError(kMogrtListFullMessage);
        MogrtFileReference reference = MogrtFileReference::make(path);
        // Editing a copy lets the list and the selection change in one assignment, so the selected
        // identifier is never set without its template. With several files, the last one added
        // stays selected.
        MogrtBridgeConfiguration changed = *configuration;
        changed.selectedTemplate = reference.id;
        changed.templates.push_back(std::move(reference));
        configuration = std::move(changed);
    }
    save();
}

void MogrtBridge::createJob(const StudioProject& project, std::function<void(std::exception_ptr)> done) {
    std::filesystem::path templateFile, preset, exchangeFolder;
    try {
        const MogrtBridgeConfiguration& c = *configuration;
        // An unset selection equals no identifier, so it ends in the same missing-choice error as
        // one whose template is gone.
        const auto chosen = std::find_if(c.templates.begin(), c.templates.end(),
                                         [&](const MogrtFileReference& t) { return c.selectedTemplate == t.id; });
        if (chosen == c.templates.end() || !c.preset || !c.exchangeFolder) throw StudioError(kMogrtChoicesMissingMessage);
        templateFile = chosen->resolve();
        preset = c.preset->resolve();
        exchangeFolder = c.exchangeFolder->resolve();
    } catch (...) {
        // Here done runs before createJob returns; after the background work it runs later, on the
        // main queue.
        done(std::current_exception());
        return;
    }
    // The closure owns copies of the paths and the project, so edits made meanwhile do not reach
    // the pool thread.
    std::function<std::filesystem::path()> work = [templateFile, preset, exchangeFolder, project] {
        return makeJobFolder(templateFile, preset, exchangeFolder, project);
    };
    // The callback uses this object, so the bridge must still exist when the main queue runs it.
    runOffMain<std::filesystem::path>(std::move(work), [this, done](dispatch::Outcome<std::filesystem::path> outcome) {
        try {
            const std::filesystem::path folder = outcome.value();
            MogrtBridgeConfiguration changed = *configuration;
            changed.lastJobFolder = MogrtFileReference::make(folder);
            configuration = std::move(changed);
            save();
            status = std::string(kMogrtJobCreatedStatus);
            if (revealInFileViewer) revealInFileViewer(folder);
        } catch (...) {
            done(std::current_exception());
            return;
        }
        // Called outside the try, so an exception thrown by done itself does not lead to a second
        // call with an error.
        done(nullptr);
    });
}

std::filesystem::path MogrtBridge::makeJobFolder(const std::filesystem::path& templateFile, const std::filesystem::path& preset,
                                                 const std::filesystem::path& exchangeFolder, const StudioProject& project,
                                                 const dispatch::CancellationToken& cancellation) {
    // The same identifier goes into job.json and the folder's name.
    const Uuid jobID = Uuid::random();
    if (lowerExtension(templateFile) != ".mogrt" || lowerExtension(preset) != ".epr") throw StudioError(kMogrtExtensionsMessage);
    MogrtBridgeJob job;
    job.version = 1;
    job.id = jobID;
    job.projectID = project.id;
    job.name = project.name.str();
    job.templateName = templateFile.filename().string();
    job.originalTemplatePath = templateFile.string();
    job.originalPresetPath = preset.string();
    job.width = project.canvasWidth;
    job.height = project.canvasHeight;
    job.frameRate = project.frameRate;
    // Validating before staging means that a canvas or name outside the limits leaves nothing in
    // the exchange folder.
    job.validate();
    const Bytes data(json::writeDocument(json::encode(job)));
    const std::string folderName = std::string(MogrtStagingCopy::kFolderPrefix) + jobID.toString();
    return MogrtStagingCopy::stage(templateFile, preset, exchangeFolder, folderName, data, cancellation);
}

// ---- the rendered movie ----

std::filesystem::path MogrtBridge::renderedOutput(const std::filesystem::path& jobFolder, const Uuid& projectID) {
    const MogrtBridgeJob job = readJob(jobFolder);
    const MogrtBridgeResult result = readResult(jobFolder);
    if (job.projectID != projectID) throw StudioError(kMogrtOtherProjectMessage);
    // regex_match tests the whole name, so no folder part can slip in: "render-a1.mov" matches,
    // "../render-a1.mov" and "Render-A1.MOV" do not. Being static, the pattern is compiled once.
    static const std::regex pattern("render-[a-z0-9-]+\\.(mov|mp4|m4v)");
    if (result.state != "exported" || !result.outputFile || !std::regex_match(*result.outputFile, pattern))
        throw StudioError(kMogrtNoRenderMessage);

    // The folder is resolved as well as the movie. If it were not, a job folder reached through a
    // link would differ from the movie's resolved parent, and a proper render would be refused.
    const std::filesystem::path folder = resolvedPath(jobFolder.string());
    const std::filesystem::path movie = resolvedPath((folder / *result.outputFile).string());
    // A name that is a link to a file elsewhere ends here.
    if (movie.parent_path() != folder) throw StudioError(kMogrtOutsideMessage);
    struct stat s {};
    if (::stat(movie.c_str(), &s) != 0) {
        // A missing movie is reported like an empty one, since for the user both mean there is no
        // output; other failures, such as denied access, keep their system error.
        if (errno == ENOENT || errno == ENOTDIR) throw StudioError(kMogrtEmptyOutputMessage);
        throwPosixError();
    }
    if (!S_ISREG(s.st_mode) || s.st_size <= 0) throw StudioError(kMogrtEmptyOutputMessage);
    return movie;
}

MediaAsset MogrtBridge::validatedRender(const std::filesystem::path& jobFolder, const Uuid& projectID,
                                        const std::function<MediaAsset(const std::string&)>& load) {
    const std::filesystem::path movie = renderedOutput(jobFolder, projectID);
    // Taken before probing, loading and decoding, so that the comparison at the end covers the
    // whole time in which the file was being read.
    const FileReading first = readingOf(movie);

    av::MediaInfo info;
    try {
        info = av::probeMedia(movie.string());
    } catch (const av::MediaError&) {
        throw StudioError(kMogrtNotPlayableMessage);
    }
    if (info.videoTracks.empty()) throw StudioError(kMogrtNotPlayableMessage);

    MediaAsset asset = load(movie.string());
    // The finite test is needed beside the comparison: an infinite duration would pass "greater
    // than zero".
    if (asset.kind != MediaKind::video || !std::isfinite(asset.duration) || asset.duration <= 0)
        throw StudioError(kMogrtInvalidMovieMessage);

    av::FrameReaderOptions options;
    // A small frame is enough here: decoding at time zero shows that the picture data can be read,
    // beyond the container merely listing a video track. The frame is discarded.
    options.maximumSize = 256;
    av::FrameReader reader(movie.string(), options);
    (void)reader.frameAt(av::MediaTime::zero());

    const FileReading second = readingOf(movie);
    // Comparing nanoseconds too catches a rewrite within the same second that leaves the size
    // equal. A renderer still writing the movie typically shows up here.
    if (first.size != second.size || first.modified.tv_sec != second.modified.tv_sec ||
        first.modified.tv_nsec != second.modified.tv_nsec)
        throw StudioError(kMogrtStillChangingMessage);
    return asset;
}

void MogrtBridge::importRender(const std::filesystem::path& jobFolder, const std::shared_ptr<StudioStore>& store,
                               std::function<void(dispatch::Outcome<bool>)> done) {
    if (*store->isBusy) {
        done(dispatch::Outcome<bool>::failure(std::make_exception_ptr(StudioError(kMogrtStoreBusyMessage))));
        return;
    }
    // Both values are remembered now and compared when the work is done, to tell whether the store
    // still holds the project the import was started for.
    const Uuid projectID = store->project->id;
    const Uuid session = store->session;
    // The loader is fetched from the store on the calling thread; the pool closure carries it
    // along and never touches the store.
    std::function<MediaAsset()> work = [jobFolder, projectID, load = store->mediaAssetLoader()] {
        return validatedRender(jobFolder, projectID, load);
    };
    // The captured shared pointer keeps the store alive until the callback has run.
    runOffMain<MediaAsset>(std::move(work), [store, projectID, session, done](dispatch::Outcome<MediaAsset> outcome) {
        if (!outcome.hasValue()) {
            done(outcome.isCancelled() ? dispatch::Outcome<bool>::cancelled() : dispatch::Outcome<bool>::failure(outcome.error()));
            return;
        }
        StudioStore& s = *store;
        // The session is compared besides the project's identifier, since the identifier alone
        // stays equal when the same project is opened again.
        if (s.project->id != projectID || s.session != session || *s.isBusy) {
            done(dispatch::Outcome<bool>::failure(std::make_exception_ptr(StudioError(kMogrtProjectChangedMessage))));
            return;
        }
        MediaAsset asset = std::move(outcome.value());
        const auto& assets = s.project->assets;
        // The path decides what counts as a duplicate. Success with false tells the caller that
        // nothing went wrong but nothing was added.
        if (std::any_of(assets.begin(), assets.end(), [&](const MediaAsset& a) { return a.path == asset.path; })) {
            s.status = std::string(kMogrtAlreadyInMediaStatus);
            done(dispatch::Outcome<bool>::success(false));
            return;
        }
        // Comes before the copy below, so that whatever ending an edit changes in the project is
        // part of that copy and is not overwritten by it.
        s.endEditing();
        StudioProject changed = *s.project;
        // Kept aside because asset is moved from on the next line, while the selection needs the
        // identifier at the end.
        const Uuid assetID = asset.id;
        changed.assets.push_back(std::move(asset));
        raiseSchemaVersion(changed);
        // Runs while the store still holds the project without the movie; after the assignment
        // below, that earlier state would be gone.
        if (!s.editing) s.commitHistory();
        s.project = std::move(changed);
        s.reconcileSelection();
        // The commit stamps the modified date with the store's clock.
        s.commitDocumentChange({.touchModified = true, .requestPreview = true});
        // Selected after the project has been replaced, so the identifier already refers to an
        // asset in it.
        s.selectedAsset = assetID;
        s.status = std::string(kMogrtAddedStatus);
        done(dispatch::Outcome<bool>::success(true));
    });
}

}  // namespace kavri
