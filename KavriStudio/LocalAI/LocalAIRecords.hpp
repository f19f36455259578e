#pragma once

// The values that local AI jobs, the local AI panel, the job files and the settings share: the
// operation of a job, adapters, the worker configuration, the editor selection a job works on and
// the job state.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

enum class LocalAIOperation { image, inpaint, train, video_inpaint };
KAVRI_ENUM(LocalAIOperation, {LocalAIOperation::image, "image"}, {LocalAIOperation::inpaint, "inpaint"},
           {LocalAIOperation::train, "train"}, {LocalAIOperation::video_inpaint, "video_inpaint"})

enum class LocalAIAdapterKind { style, subject };
KAVRI_ENUM(LocalAIAdapterKind, {LocalAIAdapterKind::style, "style"}, {LocalAIAdapterKind::subject, "subject"})

enum class LocalAIJobState { queued, running, completed, cancelled, failed };
KAVRI_ENUM(LocalAIJobState, {LocalAIJobState::queued, "queued"}, {LocalAIJobState::running, "running"},
           {LocalAIJobState::completed, "completed"}, {LocalAIJobState::cancelled, "cancelled"},
           {LocalAIJobState::failed, "failed"})

// Completed, cancelled and failed jobs are finished; queued and running ones are not.
bool isFinished(LocalAIJobState state);

// Limits shared by the local AI files.
inline constexpr std::int64_t kLocalAIFileLimit = 128'000;
inline constexpr const char* kLocalAIFileTooLargeMessage = "로컬 작업 파일이 너무 큽니다.";
inline constexpr std::size_t kLocalAIPathByteLimit = 4096;
inline constexpr std::size_t kLocalAINameLimit = 120;

// An absolute path of at most 4,096 UTF-8 bytes without NUL.
bool isAcceptableLocalAIPath(std::string_view path);

// A registered adapter: a trained add-on of the image model.
struct LocalAIAdapter {
    Uuid id;
    std::string name;
    LocalAIAdapterKind kind = LocalAIAdapterKind::style;
    std::string path;         // absolute path of the adapter folder, links resolved
    std::string triggerWord;  // may be empty

    friend bool operator==(const LocalAIAdapter&, const LocalAIAdapter&) = default;

    // Checks an adapter folder: its "adapter.json" must describe an adapter of the supported base
    // model and its weights and licence records must lie directly in the folder. A new `id` each
    // time. Throws StudioError, the bounded reader's and the decoder's errors, or PosixError.
    static LocalAIAdapter load(const std::filesystem::path& folder);
};
void to_json(Json& j, const LocalAIAdapter& v);
void from_json(const Json& j, LocalAIAdapter& v);

inline constexpr const char* kAdapterMetadataMessage = "지원하는 KAVRI 모델 정보가 아닙니다.";
inline constexpr const char* kAdapterFilesMessage = "모델 파일 또는 라이선스 기록을 확인하세요.";
inline constexpr std::int64_t kAdapterFileLimit = 1'073'741'824;

// One adapter a job applies.
struct LocalAIAdapterInput {
    std::string path;
    double weight = 1.0;  // 0 to 2
    LocalAIAdapterKind kind = LocalAIAdapterKind::style;
    std::string triggerWord;
    friend bool operator==(const LocalAIAdapterInput&, const LocalAIAdapterInput&) = default;
};
void to_json(Json& j, const LocalAIAdapterInput& v);
void from_json(const Json& j, LocalAIAdapterInput& v);

// A volume that holds local AI storage, recorded so that another disk mounted at the same place
// is noticed.
struct LocalAIVolumeIdentity {
    std::string mountPath;
    std::string uuid;
    friend bool operator==(const LocalAIVolumeIdentity&, const LocalAIVolumeIdentity&) = default;
};
void to_json(Json& j, const LocalAIVolumeIdentity& v);
void from_json(const Json& j, LocalAIVolumeIdentity& v);

// Where the worker's interpreter, the base model and the job folders are.
struct LocalAIConfiguration {
    std::string pythonPath;
    std::string modelPath;
    std::string jobsPath;
    std::optional<std::vector<LocalAIVolumeIdentity>> storageVolumes;
    friend bool operator==(const LocalAIConfiguration&, const LocalAIConfiguration&) = default;

    // The default layout under the local AI base folder.
    static LocalAIConfiguration defaults(const std::filesystem::path& root);
};
void to_json(Json& j, const LocalAIConfiguration& v);
void from_json(const Json& j, LocalAIConfiguration& v);

// The part of the editor's media an inpaint job works on; memory only.
struct LocalAISelectionInput {
    std::filesystem::path inputURL;
    std::optional<std::filesystem::path> maskURL;
    MediaKind kind = MediaKind::image;
    std::optional<double> videoStart;
    std::optional<double> videoDuration;
    std::optional<double> videoFPS;
    int width = 0;
    int height = 0;
    std::optional<std::vector<std::filesystem::path>> frameMaskURLs;
    std::optional<std::string> maskStrategy;
    // How the movie's samples become the colours the application shows: the matrix
    // ("bt709", "bt601", "bt2020") and the range ("tv" limited, "pc" full).
    std::optional<std::string> videoMatrix;
    std::optional<std::string> videoRange;
};

// "adapter.json" of an adapter folder (read only).
struct LocalAIAdapterMetadata {
    std::int64_t version = 0;
    std::string name;
    LocalAIAdapterKind adapterKind = LocalAIAdapterKind::style;
    std::string triggerWord;
    std::string baseModel;
    std::string baseRevision;
    std::string license;
    std::int64_t steps = 0;
};
void from_json(const Json& j, LocalAIAdapterMetadata& v);

inline constexpr const char* kLocalAIBaseModel = "stabilityai/stable-diffusion-xl-base-1.0";
inline constexpr const char* kLocalAIBaseRevision = "462165984030d82259a11f4367a4eed129e94a7b";
inline constexpr const char* kLocalAILicense = "CreativeML Open RAIL++-M";

// Reads a local AI JSON file whole (at most 128,000 bytes) and decodes it.
Json readLocalAIJSONFile(const std::filesystem::path& file);
// Writes a JSON value pretty-printed with sorted keys, replacing the file in one step.
void writeLocalAIJSON(const Json& value, const std::filesystem::path& file);
template <class T>
void writeLocalAIJSON(const T& value, const std::filesystem::path& file) {
    writeLocalAIJSON(json::encode(value), file);
}

// The path with its links resolved, standardised; throws PosixError when it cannot be resolved.
std::filesystem::path canonicalLocalAIPath(const std::filesystem::path& path);
// True when `inner` has more components than `outer` and begins with all of them.
bool liesStrictlyInside(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace kavri
