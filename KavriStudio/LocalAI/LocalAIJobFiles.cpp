/*
 * Converts job requests, statuses and results to and from JSON and checks their values. The
 * from_json functions compare no values, so ranges, paths and rules between fields are tested only
 * when a caller runs validate() or assetURLs() on the decoded object. Both take the expected job's
 * id where a file could belong to another job. The checks report through StudioError and leave the
 * object unchanged. Asset paths are the one part that is also tested against the file system.
 */
#include "LocalAI/LocalAIJobFiles.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {

// Both bounds are inclusive; NaN and the infinities are refused.
bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Empty text counts as blank, since the search then finds nothing. Only these six ASCII characters
// are skipped, so a lone U+3000 space counts as content.
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

// An absent path is fine, but a present empty string is not, because an acceptable path has to
// begin with a slash.
bool optionalPathOK(const std::optional<std::string>& path) { return !path || isAcceptableLocalAIPath(*path); }

}  // namespace

// Rules run from general to specific, and the first broken group decides the message: numbers,
// then paths, then what the operation needs. Each operation returns once its own rules are met,
// and video_inpaint runs through to the end. The numeric rules ignore the operation, so an image
// job with a rank of 0 is refused as well.
void LocalAIJobRequest::validate() const {
    // Text limits count graphemes, not bytes: a Korean syllable counts as one although it takes
    // three bytes in UTF-8.
    auto chars = [](const std::string& s) { return graphemeCount(s); };
    // Some limits depend on each other. Sizes must be multiples of 8, so 512 passes and 500 fails
    // (500 % 8 = 4). checkpointEvery may not exceed maxTrainSteps, so lowering maxTrainSteps to 20
    // while checkpointEvery keeps its default of 25 is refused. The seed has to fit an unsigned
    // 32-bit number although the field is 64 bits wide.
    bool numbers = version == 1 && chars(prompt) <= 8000 && chars(negativePrompt) <= 8000 && seed >= 0 &&
                   seed <= 4'294'967'295LL && width >= 64 && width <= 1024 && height >= 64 && height <= 1024 &&
                   width % 8 == 0 && height % 8 == 0 && steps >= 1 && steps <= 100 && within(guidanceScale, 0, 30) &&
                   within(strength, 0.01, 1) && maxTrainSteps >= 1 && maxTrainSteps <= 10'000 && checkpointEvery >= 1 &&
                   checkpointEvery <= maxTrainSteps && rank >= 1 && rank <= 32 &&
                   (resolution == 256 || resolution == 512 || resolution == 768 || resolution == 1024) &&
                   gradientAccumulationSteps >= 1 && gradientAccumulationSteps <= 16 &&
                   within(learningRate, 0.000001, 0.01) && chars(name) <= kLocalAINameLimit &&
                   chars(triggerWord) <= kLocalAINameLimit && adapterPaths.size() <= 2;
    // Runs only after the size check above has passed, so the pairwise comparison sees two
    // adapters at most.
    if (numbers) {
        for (std::size_t i = 0; i < adapterPaths.size(); ++i) {
            const LocalAIAdapterInput& a = adapterPaths[i];
            if (!within(a.weight, 0, 2) || chars(a.triggerWord) > kLocalAINameLimit) numbers = false;
            // Compares with the earlier entries only, which covers each pair once. Kinds may not
            // repeat, so two adapters have to be one style and one subject.
            for (std::size_t k = 0; k < i; ++k)
                if (adapterPaths[k].kind == a.kind) numbers = false;
        }
    }
    if (!numbers) throw StudioError(kLocalAIValuesMessage);

    // The model, output and checkpoint paths are mandatory for every operation; the others may be
    // absent. This looks at the text of the paths only, so a path that names nothing on disk still
    // passes here.
    bool paths = isAcceptableLocalAIPath(modelPath) && isAcceptableLocalAIPath(outputDirectory) &&
                 isAcceptableLocalAIPath(checkpointDirectory) && optionalPathOK(adapterPath) &&
                 optionalPathOK(inputPath) && optionalPathOK(maskPath) && optionalPathOK(datasetManifest) &&
                 optionalPathOK(resumeCheckpoint);
    for (const LocalAIAdapterInput& a : adapterPaths) paths = paths && isAcceptableLocalAIPath(a.path);
    if (!paths) throw StudioError(kLocalAIPathsMessage);

    // Training leaves before the prompt, source and mask rules, so those fields may stay empty.
    // The trigger word may be empty too.
    if (operation == LocalAIOperation::train) {
        if (!datasetManifest || isBlank(name)) throw StudioError(kLocalAITrainNeedsMessage);
        return;
    }
    if (isBlank(prompt)) throw StudioError(kLocalAIPromptMessage);
    if (operation == LocalAIOperation::image) return;
    if (!inputPath || !maskPath) throw StudioError(kLocalAISourceMaskMessage);
    // The truncated product of steps and strength has to reach at least 1, even when both values
    // are in range by themselves. With 20 steps, a strength of 0.65 gives 13 and passes; 0.04
    // gives 0.8, which truncates to 0 and is refused.
    if (std::trunc(static_cast<double>(steps) * strength) < 1) throw StudioError(kLocalAIStrengthMessage);
    if (operation == LocalAIOperation::inpaint) return;

    // The three presence tests must stay ahead of the dereferences, as the || chain stops at the
    // first true term. videoStart needs isfinite because NaN < 0 is false. The 768 limit on the
    // longer side is tighter than the general 1024 above.
    if (!videoStart || !videoDuration || !videoFPS || !std::isfinite(*videoStart) || *videoStart < 0 ||
        !within(*videoDuration, 0.01, 3) || std::max(width, height) > 768 || !within(*videoFPS, 1, 12))
        throw StudioError(kLocalAIVideoRangeMessage);
    // An absent value is accepted; a present one has to match an entry exactly, case included.
    const auto oneOf = [](const std::optional<std::string>& value, std::initializer_list<const char*> allowed) {
        return !value || std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return *value == a; });
    };
    if (!oneOf(videoMatrix, {"bt709", "bt601", "bt2020"}) || !oneOf(videoRange, {"tv", "pc"}))
        throw StudioError(kLocalAIVideoRangeMessage);
    // Without per-frame masks the request is complete, and mask_strategy is not looked at.
    if (!frame_mask_paths) return;
    // One mask is needed per started frame. 2.5 s at 12 fps is 30 frames, and 2.51 s is 30.12, so
    // 31. The small subtraction keeps a product that rounding left just above 30 from becoming 31.
    // Given the ranges checked above, the result lies between 1 and 36.
    const double expected = std::ceil(*videoDuration * *videoFPS - 0.000001);
    // An absent mask_strategy compares unequal to the constant, so frame masks without a strategy
    // are refused.
    bool masks = static_cast<double>(frame_mask_paths->size()) == expected && mask_strategy == kLocalAIMaskStrategy;
    for (const std::string& p : *frame_mask_paths) masks = masks && isAcceptableLocalAIPath(p);
    if (!masks) throw StudioError(kLocalAIFrameMasksMessage);
}

// Encodes whatever it is given, valid or not. Each key has to stay identical to the one from_json
// reads; frame_mask_paths and mask_strategy are in snake case in the JSON too.
void to_json(Json& j, const LocalAIJobRequest& v) {
    j = Json::object();
    json::put(j, "version", v.version);
    json::put(j, "id", v.id);
    json::put(j, "projectID", v.projectID);
    json::put(j, "documentSessionID", v.documentSessionID);
    json::put(j, "operation", v.operation);
    json::put(j, "prompt", v.prompt);
    json::put(j, "negativePrompt", v.negativePrompt);
    json::put(j, "seed", v.seed);
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
    json::put(j, "steps", v.steps);
    json::put(j, "guidanceScale", v.guidanceScale);
    json::put(j, "strength", v.strength);
    json::put(j, "modelPath", v.modelPath);
    json::put(j, "adapterPath", v.adapterPath);
    json::put(j, "adapterPaths", v.adapterPaths);
    json::put(j, "inputPath", v.inputPath);
    json::put(j, "maskPath", v.maskPath);
    json::put(j, "datasetManifest", v.datasetManifest);
    json::put(j, "resumeCheckpoint", v.resumeCheckpoint);
    json::put(j, "outputDirectory", v.outputDirectory);
    json::put(j, "checkpointDirectory", v.checkpointDirectory);
    json::put(j, "learningRate", v.learningRate);
    json::put(j, "rank", v.rank);
    json::put(j, "maxTrainSteps", v.maxTrainSteps);
    json::put(j, "checkpointEvery", v.checkpointEvery);
    json::put(j, "resolution", v.resolution);
    json::put(j, "gradientAccumulationSteps", v.gradientAccumulationSteps);
    json::put(j, "adapterKind", v.adapterKind);
    json::put(j, "name", v.name);
    json::put(j, "triggerWord", v.triggerWord);
    json::put(j, "videoStart", v.videoStart);
    json::put(j, "videoDuration", v.videoDuration);
    json::put(j, "videoFPS", v.videoFPS);
    json::put(j, "frame_mask_paths", v.frame_mask_paths);
    json::put(j, "mask_strategy", v.mask_strategy);
    json::put(j, "videoMatrix", v.videoMatrix);
    json::put(j, "videoRange", v.videoRange);
    json::put(j, "storageVolumes", v.storageVolumes);
}

// The parameter carries only a type, so this overload can be chosen before any request exists. The
// member initializer of id calls Uuid::random(); the default Uuid then replaces that value, and
// from_json sets the real one.
LocalAIJobRequest decodingStart(std::type_identity<LocalAIJobRequest>) {
    LocalAIJobRequest r;
    r.id = Uuid();
    return r;
}

// Every field is assigned, so neither the struct defaults nor earlier contents of v survive a
// decode that runs to the end. If a read throws midway, the fields before it have already changed.
// A new field needs a line here and in to_json.
void from_json(const Json& j, LocalAIJobRequest& v) {
    json::requireObject(j);
    v.version = json::required<std::int64_t>(j, "version");
    v.id = json::required<Uuid>(j, "id");
    v.projectID = json::required<Uuid>(j, "projectID");
    v.documentSessionID = json::required<Uuid>(j, "documentSessionID");
    v.operation = json::required<LocalAIOperation>(j, "operation");
    v.prompt = json::required<std::string>(j, "prompt");
    v.negativePrompt = json::required<std::string>(j, "negativePrompt");
    v.seed = json::required<std::int64_t>(j, "seed");
    v.width = json::required<std::int64_t>(j, "width");
    v.height = json::required<std::int64_t>(j, "height");
    v.steps = json::required<std::int64_t>(j, "steps");
    v.guidanceScale = json::required<double>(j, "guidanceScale");
    v.strength = json::required<double>(j, "strength");
    v.modelPath = json::required<std::string>(j, "modelPath");
    v.adapterPath = json::optional<std::string>(j, "adapterPath");
    v.adapterPaths = json::required<std::vector<LocalAIAdapterInput>>(j, "adapterPaths");
    v.inputPath = json::optional<std::string>(j, "inputPath");
    v.maskPath = json::optional<std::string>(j, "maskPath");
    v.datasetManifest = json::optional<std::string>(j, "datasetManifest");
    v.resumeCheckpoint = json::optional<std::string>(j, "resumeCheckpoint");
    v.outputDirectory = json::required<std::string>(j, "outputDirectory");
    v.checkpointDirectory = json::required<std::string>(j, "checkpointDirectory");
    v.learningRate = json::required<double>(j, "learningRate");
    v.rank = json::required<std::int64_t>(j, "rank");
    v.maxTrainSteps = json::required<std::int64_t>(j, "maxTrainSteps");
    v.checkpointEvery = json::required<std::int64_t>(j, "checkpointEvery");
    v.resolution = json::required<std::int64_t>(j, "resolution");
    v.gradientAccumulationSteps = json::required<std::int64_t>(j, "gradientAccumulationSteps");
    v.adapterKind = json::required<LocalAIAdapterKind>(j, "adapterKind");
    v.name = json::required<std::string>(j, "name");
    v.triggerWord = json::required<std::string>(j, "triggerWord");
    v.videoStart = json::optional<double>(j, "videoStart");
    v.videoDuration = json::optional<double>(j, "videoDuration");
    v.videoFPS = json::optional<double>(j, "videoFPS");
    v.frame_mask_paths = json::optional<std::vector<std::string>>(j, "frame_mask_paths");
    v.mask_strategy = json::optional<std::string>(j, "mask_strategy");
    v.videoMatrix = json::optional<std::string>(j, "videoMatrix");
    v.videoRange = json::optional<std::string>(j, "videoRange");
    v.storageVolumes = json::optional<std::vector<LocalAIVolumeIdentity>>(j, "storageVolumes");
}

// Status.

void LocalAIJobStatus::validate(const Uuid& forJob) const {
    // Optional fields are checked only when present. Progress is a fraction, so half done is 0.5
    // and 50 is refused. The check on jobID ties the status to the job the caller asked about.
    const bool ok = version == 1 && jobID == forJob && within(progress, 0, 1) && graphemeCount(stage) <= 500 &&
                    (!error || graphemeCount(*error) <= 4000) &&
                    (!checkpointPath || graphemeCount(*checkpointPath) <= 4096) &&
                    (!processStartedAt || (std::isfinite(*processStartedAt) && *processStartedAt > 0));
    if (!ok) throw StudioError(kLocalAIStatusMessage);
}

// State, progress and version come from the member initializers, so changing those defaults
// changes this status too. The result passes validate() for the same jobID.
LocalAIJobStatus LocalAIJobStatus::initial(const Uuid& jobID) {
    LocalAIJobStatus s;
    s.jobID = jobID;
    s.stage = "준비";
    return s;
}

void to_json(Json& j, const LocalAIJobStatus& v) {
    j = Json::object();
    json::put(j, "version", v.version);
    json::put(j, "jobID", v.jobID);
    json::put(j, "state", v.state);
    json::put(j, "progress", v.progress);
    json::put(j, "stage", v.stage);
    json::put(j, "error", v.error);
    json::put(j, "checkpointPath", v.checkpointPath);
    json::put(j, "workerPID", v.workerPID);
    json::put(j, "processStartedAt", v.processStartedAt);
}

// The jobID is taken as written; comparing it with the expected job is left to validate().
void from_json(const Json& j, LocalAIJobStatus& v) {
    json::requireObject(j);
    v.version = json::required<std::int64_t>(j, "version");
    v.jobID = json::required<Uuid>(j, "jobID");
    v.state = json::required<LocalAIJobState>(j, "state");
    v.progress = json::required<double>(j, "progress");
    v.stage = json::required<std::string>(j, "stage");
    v.error = json::optional<std::string>(j, "error");
    v.checkpointPath = json::optional<std::string>(j, "checkpointPath");
    v.workerPID = json::optional<std::int32_t>(j, "workerPID");
    v.processStartedAt = json::optional<double>(j, "processStartedAt");
}

// Result.

void to_json(Json& j, const LocalAIJobResult::Asset& v) {
    j = Json::object();
    json::put(j, "path", v.path);
    json::put(j, "kind", v.kind);
}

// The path stays the relative text from the file until resolveAssetPath() turns it into a
// location.
void from_json(const Json& j, LocalAIJobResult::Asset& v) {
    json::requireObject(j);
    v.path = json::required<std::string>(j, "path");
    v.kind = json::required<MediaKind>(j, "kind");
}

void to_json(Json& j, const LocalAIJobResult& v) {
    j = Json::object();
    json::put(j, "version", v.version);
    json::put(j, "jobID", v.jobID);
    json::put(j, "assets", v.assets);
    json::put(j, "adapterPath", v.adapterPath);
    json::put(j, "checkpointPath", v.checkpointPath);
}

void from_json(const Json& j, LocalAIJobResult& v) {
    json::requireObject(j);
    v.version = json::required<std::int64_t>(j, "version");
    v.jobID = json::required<Uuid>(j, "jobID");
    v.assets = json::required<std::vector<LocalAIJobResult::Asset>>(j, "assets");
    v.adapterPath = json::optional<std::string>(j, "adapterPath");
    v.checkpointPath = json::optional<std::string>(j, "checkpointPath");
}

// All or nothing: one bad asset throws and no list is returned. An empty asset list gives an empty
// result, and 16 assets are still accepted.
std::vector<std::filesystem::path> LocalAIJobResult::assetURLs(const std::filesystem::path& folder,
                                                               const Uuid& forJob) const {
    if (version != 1 || jobID != forJob || assets.size() > 16) throw StudioError(kLocalAIOtherResultMessage);
    std::vector<std::filesystem::path> urls;
    for (const Asset& asset : assets) {
        // Tests the kind the result declares; the file's contents are not examined.
        if (asset.kind != MediaKind::image && asset.kind != MediaKind::video)
            throw StudioError(kLocalAIUnsupportedAssetMessage);
        urls.push_back(resolveAssetPath(asset.path, folder));
    }
    return urls;
}

// Works in two stages with different messages: a malformed path is refused from its text alone,
// while a well-formed one that leads to no usable file is reported as missing.
std::filesystem::path LocalAIJobResult::resolveAssetPath(const std::string& path, const std::filesystem::path& folder) {
    bool ok = !path.empty() && path.front() != '/' && path.find('\0') == std::string::npos;
    // Walks the components between slashes. For "a/../b" it sees "a", then "..", and stops there;
    // names such as "a..b" or "..." pass because the whole component has to equal "..".
    for (std::size_t start = 0; ok && start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) ok = false;
        start = end + 1;
    }
    if (!ok) throw StudioError(kLocalAIAssetPathMessage);
    std::filesystem::path b, c;
    // Both sides are resolved the same way. If the folder were reached through a link and left
    // unresolved, its components would not match the start of the resolved file path.
    try {
        b = canonicalLocalAIPath(folder);
        c = canonicalLocalAIPath(folder.lexically_normal() / path);
    } catch (const PosixError&) {
        throw StudioError(kLocalAIAssetMissingMessage);
    }
    struct stat info {};
    // As links are already resolved, one that leads out of the folder fails the containment test.
    // A path of "." resolves to the folder itself and fails too. stat must succeed before info is
    // read, and an empty file counts as missing.
    if (!liesStrictlyInside(c, b) || ::stat(c.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        throw StudioError(kLocalAIAssetMissingMessage);
    return c;
}

}  // namespace kavri
