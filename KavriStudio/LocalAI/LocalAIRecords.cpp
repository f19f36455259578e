/*
 * Holds the codecs for the shared local AI records, the reading and writing of their JSON files,
 * and the path functions that adapters and job results are checked with. LocalAIAdapter::load()
 * ties these together: it resolves the folder, reads and decodes its metadata, compares that with
 * the supported constants, then checks the required files. The codecs compare no values
 * themselves. Path comparisons work on resolved paths, so canonicalLocalAIPath() has to run before
 * liesStrictlyInside().
 */
#include "LocalAI/LocalAIRecords.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

// Lists the final states by name, so a state added to the enum counts as unfinished until it is
// added here.
bool isFinished(LocalAIJobState state) {
    return state == LocalAIJobState::completed || state == LocalAIJobState::cancelled ||
           state == LocalAIJobState::failed;
}

// The emptiness test has to come before front(). The limit counts bytes, not graphemes, and 4096
// itself is allowed. Only the text is examined, not the disk.
bool isAcceptableLocalAIPath(std::string_view path) {
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos &&
           path.size() <= kLocalAIPathByteLimit;
}

void to_json(Json& j, const LocalAIAdapter& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "kind", v.kind);
    json::put(j, "path", v.path);
    json::put(j, "triggerWord", v.triggerWord);
}

void from_json(const Json& j, LocalAIAdapter& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<std::string>(j, "name");
    v.kind = json::required<LocalAIAdapterKind>(j, "kind");
    v.path = json::required<std::string>(j, "path");
    v.triggerWord = json::required<std::string>(j, "triggerWord");
}

void to_json(Json& j, const LocalAIAdapterInput& v) {
    j = Json::object();
    json::put(j, "path", v.path);
    json::put(j, "weight", v.weight);
    json::put(j, "kind", v.kind);
    json::put(j, "triggerWord", v.triggerWord);
}

// The weight is taken as written; its range of 0 to 2 is enforced by
// LocalAIJobRequest::validate().
void from_json(const Json& j, LocalAIAdapterInput& v) {
    json::requireObject(j);
    v.path = json::required<std::string>(j, "path");
    v.weight = json::required<double>(j, "weight");
    v.kind = json::required<LocalAIAdapterKind>(j, "kind");
    v.triggerWord = json::required<std::string>(j, "triggerWord");
}

void to_json(Json& j, const LocalAIVolumeIdentity& v) {
    j = Json::object();
    json::put(j, "mountPath", v.mountPath);
    json::put(j, "uuid", v.uuid);
}

void from_json(const Json& j, LocalAIVolumeIdentity& v) {
    json::requireObject(j);
    v.mountPath = json::required<std::string>(j, "mountPath");
    v.uuid = json::required<std::string>(j, "uuid");
}

// Only joins paths: nothing is created or looked up. With a root of "/a", jobsPath becomes
// "/a/jobs". storageVolumes stays unset.
LocalAIConfiguration LocalAIConfiguration::defaults(const std::filesystem::path& root) {
    LocalAIConfiguration c;
    c.pythonPath = (root / ".venv/bin/python").string();
    c.modelPath = (root / "models/sdxl-base-1.0").string();
    c.jobsPath = (root / "jobs").string();
    return c;
}

void to_json(Json& j, const LocalAIConfiguration& v) {
    j = Json::object();
    json::put(j, "pythonPath", v.pythonPath);
    json::put(j, "modelPath", v.modelPath);
    json::put(j, "jobsPath", v.jobsPath);
    json::put(j, "storageVolumes", v.storageVolumes);
}

void from_json(const Json& j, LocalAIConfiguration& v) {
    json::requireObject(j);
    v.pythonPath = json::required<std::string>(j, "pythonPath");
    v.modelPath = json::required<std::string>(j, "modelPath");
    v.jobsPath = json::required<std::string>(j, "jobsPath");
    v.storageVolumes = json::optional<std::vector<LocalAIVolumeIdentity>>(j, "storageVolumes");
}

// Fills in the values only; LocalAIAdapter::load() decides whether they describe a supported
// adapter.
void from_json(const Json& j, LocalAIAdapterMetadata& v) {
    json::requireObject(j);
    v.version = json::required<std::int64_t>(j, "version");
    v.name = json::required<std::string>(j, "name");
    v.adapterKind = json::required<LocalAIAdapterKind>(j, "adapterKind");
    v.triggerWord = json::required<std::string>(j, "triggerWord");
    v.baseModel = json::required<std::string>(j, "baseModel");
    v.baseRevision = json::required<std::string>(j, "baseRevision");
    v.license = json::required<std::string>(j, "license");
    v.steps = json::required<std::int64_t>(j, "steps");
}

Json readLocalAIJSONFile(const std::filesystem::path& file) {
    // The bounded reader would speak of a document; this file is the worker's (a folder or a pipe
    // in its place), and the refusal names it.
    struct stat info {};
    // A failing stat is passed over on purpose, so that the reader below reports a missing file.
    // stat follows links, so a link to a regular file is accepted.
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw StudioError("로컬 작업 파일 " + file.filename().string() + "을 읽을 수 없습니다.");
    Bytes bytes = readRegularFile(file.string(), kLocalAIFileLimit, kLocalAIFileTooLargeMessage);
    return json::parse(bytes.view());
}

// A Json argument selects this overload over the template of the same name, which encodes its
// value first and then ends up here.
void writeLocalAIJSON(const Json& value, const std::filesystem::path& file) {
    writeFileAtomically(file, json::writeDocument(value));
}

std::filesystem::path canonicalLocalAIPath(const std::filesystem::path& path) {
    std::error_code error;
    // lexically_normal removes ".." by text before links are resolved, so "/a/link/../b" becomes
    // "/a/b" wherever the link leads. weakly_canonical accepts a tail that does not exist, so a
    // missing file is no error here and callers have to test for it.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path.lexically_normal(), error);
    if (error) throw PosixError(error.value(), path.string());
    // A trailing separator would count as an extra, empty component.
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Compares whole components, so "/jobs/a1" is not inside "/jobs/a" although the text begins alike.
// It never touches the disk and expects both paths in the form canonicalLocalAIPath() returns.
bool liesStrictlyInside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;
        if (i == inner.end() || *i != *o) return false;
    }
    // Something has to remain after the shared beginning, which is why a folder is not inside
    // itself.
    for (; i != inner.end(); ++i)
        if (!i->empty()) return true;
    return false;
}

LocalAIAdapter LocalAIAdapter::load(const std::filesystem::path& folder) {
    // The resolved form is needed below, where each file's parent is compared with it.
    const std::filesystem::path f = canonicalLocalAIPath(folder);
    const LocalAIAdapterMetadata meta = json::decode<LocalAIAdapterMetadata>(readLocalAIJSONFile(f / "adapter.json"));
    // The base model, revision and licence must match the constants exactly. The name may not be
    // empty, but the trigger word may.
    if (meta.version != 1 || meta.name.empty() || graphemeCount(meta.name) > kLocalAINameLimit ||
        graphemeCount(meta.triggerWord) > kLocalAINameLimit || meta.steps < 1 || meta.baseModel != kLocalAIBaseModel ||
        meta.baseRevision != kLocalAIBaseRevision || meta.license != kLocalAILicense)
        throw StudioError(kAdapterMetadataMessage);
    // Unlike weakly_canonical, canonical fails when the file does not exist, so a missing file
    // ends in PosixError.
    for (const char* name : {"pytorch_lora_weights.safetensors", "LICENSE.md", "MODIFICATIONS.txt"}) {
        std::error_code error;
        const std::filesystem::path resolved = std::filesystem::canonical(f / name, error);
        if (error) throw PosixError(error.value(), (f / name).string());
        struct stat info {};
        if (::stat(resolved.c_str(), &info) != 0) throwPosixError(resolved.string());
        // The parent is taken after links are resolved: a link to a file elsewhere is refused, one
        // to a file in this same folder passes. Sizes from 1 byte up to and including
        // kAdapterFileLimit are accepted.
        if (resolved.parent_path() != f || !S_ISREG(info.st_mode) || info.st_size < 1 || info.st_size > kAdapterFileLimit)
            throw StudioError(kAdapterFilesMessage);
    }
    LocalAIAdapter adapter;
    adapter.id = Uuid::random();
    adapter.name = meta.name;
    adapter.kind = meta.adapterKind;
    adapter.triggerWord = meta.triggerWord;
    adapter.path = f.string();
    return adapter;
}

}  // namespace kavri
