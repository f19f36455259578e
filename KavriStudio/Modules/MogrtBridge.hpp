#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model/MediaAsset.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

class StudioStore;

// The template bridge hands a motion-graphics template (".mogrt") and an export preset (".epr")
// to a plug-in inside Premiere Pro through an exchange folder that both sides see: the studio
// stages one job folder per job ("KAVRI-MOGRT-<id>" holding "template.mogrt", "export.epr" and,
// written last, "job.json"); the plug-in answers in the same folder with "result.json" and, on
// success, the rendered movie "render-….mov|mp4|m4v". Everything in those folders is read as
// outside input.

inline constexpr const char* kMogrtWaitingStatus = "Premiere 플러그인 연결 대기";
inline constexpr const char* kMogrtJobCreatedStatus = "작업 생성됨";
inline constexpr const char* kMogrtMovedMessage = "선택한 파일이 이동되었거나 없습니다. 다시 선택하세요.";
inline constexpr const char* kMogrtJSONSizeMessage = "브리지 JSON 파일의 크기가 올바르지 않습니다.";
inline constexpr const char* kMogrtJobInvalidMessage = "MOGRT 작업 정보가 올바르지 않습니다.";
inline constexpr const char* kMogrtResultInvalidMessage = "다른 작업 또는 지원하지 않는 브리지 응답입니다.";
inline constexpr const char* kMogrtListFullMessage = "MOGRT 목록은 최대 100개입니다.";
inline constexpr const char* kMogrtChoicesMissingMessage = "템플릿, 내보내기 프리셋, 작업 폴더를 모두 선택하세요.";
inline constexpr const char* kMogrtExtensionsMessage = "원본 MOGRT와 Premiere 내보내기 프리셋(.epr)을 선택하세요.";
inline constexpr const char* kMogrtOtherProjectMessage = "이 MOGRT 작업을 만든 KAVRI 프로젝트를 먼저 열어 주세요.";
inline constexpr const char* kMogrtNoRenderMessage = "Premiere에서 렌더 성공을 반환한 영상이 아직 없습니다.";
inline constexpr const char* kMogrtOutsideMessage = "출력 영상이 작업 폴더 밖을 가리킵니다.";
inline constexpr const char* kMogrtEmptyOutputMessage = "출력 영상이 없거나 비어 있습니다.";
inline constexpr const char* kMogrtNotPlayableMessage = "Premiere 출력이 재생 가능한 영상이 아닙니다.";
inline constexpr const char* kMogrtInvalidMovieMessage = "영상 길이 또는 비디오 트랙이 유효하지 않습니다.";
inline constexpr const char* kMogrtStillChangingMessage = "영상 파일이 아직 변경 중입니다. Premiere 렌더가 끝난 후 다시 가져오세요.";
inline constexpr const char* kMogrtStoreBusyMessage = "진행 중인 가져오기 또는 내보내기가 끝난 뒤 다시 시도하세요.";
inline constexpr const char* kMogrtProjectChangedMessage = "검증 중 프로젝트가 변경되었습니다. 다시 가져오세요.";
inline constexpr const char* kMogrtAlreadyInMediaStatus = "이 렌더 영상은 이미 미디어에 있습니다.";
inline constexpr const char* kMogrtAddedStatus = "MOGRT 영상 추가됨";

// A file or folder the user chose. The bookmark is how the choice is found again: here the
// absolute path it was chosen at, as bytes (there is no sandbox to carry permissions across
// launches); `path` is what the user sees and what duplicates are told by.
struct MogrtFileReference {
    Uuid id;
    std::string path;
    Bytes bookmark;

    // A new reference to the absolute path, standardized; refuses a path that cannot be saved.
    static MogrtFileReference make(const std::filesystem::path& chosen);
    // The place the bookmark names; kMogrtMovedMessage when it is not an absolute path or
    // nothing exists there any more.
    std::filesystem::path resolve() const;
    // The last path component of `path`, as the sheet shows it.
    std::string displayName() const;

    friend bool operator==(const MogrtFileReference&, const MogrtFileReference&) = default;
};
void to_json(Json& j, const MogrtFileReference& v);
void from_json(const Json& j, MogrtFileReference& v);

struct MogrtBridgeConfiguration {
    std::vector<MogrtFileReference> templates;  // in the order added, at most kTemplateLimit
    std::optional<Uuid> selectedTemplate;
    std::optional<MogrtFileReference> preset;
    std::optional<MogrtFileReference> exchangeFolder;
    std::optional<MogrtFileReference> lastJobFolder;

    static constexpr std::size_t kTemplateLimit = 100;
    friend bool operator==(const MogrtBridgeConfiguration&, const MogrtBridgeConfiguration&) = default;
};
void to_json(Json& j, const MogrtBridgeConfiguration& v);
void from_json(const Json& j, MogrtBridgeConfiguration& v);

// "job.json": what the plug-in is asked to render.
struct MogrtBridgeJob {
    std::int64_t version = 1;
    Uuid id;
    Uuid projectID;
    std::string name;
    std::string templateName;
    std::string originalTemplatePath;
    std::string originalPresetPath;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t frameRate = 0;

    // kMogrtJobInvalidMessage unless the version is 1, the four texts hold at most 4,096
    // characters and no NUL, the size lies in 1…16,384 and the rate in 1…120.
    void validate() const;
    friend bool operator==(const MogrtBridgeJob&, const MogrtBridgeJob&) = default;
};
void to_json(Json& j, const MogrtBridgeJob& v);
void from_json(const Json& j, MogrtBridgeJob& v);

// "result.json": the plug-in's answer.
struct MogrtBridgeResult {
    std::int64_t version = 1;
    Uuid jobID;
    Uuid projectID;
    std::string state;
    std::string message;
    std::optional<std::string> outputFile;

    friend bool operator==(const MogrtBridgeResult&, const MogrtBridgeResult&) = default;
};
void to_json(Json& j, const MogrtBridgeResult& v);
void from_json(const Json& j, MogrtBridgeResult& v);

// The bridge behind one presentation of the connection sheet: the saved choices, one status line
// and the busy flag the sheet sets around its long operations. Main thread only; the static
// readers touch no shared state and run anywhere.
class MogrtBridge {
public:
    static constexpr const char* kConfigurationKey = "KAVRI.MOGRT.configuration.v1";
    static constexpr std::int64_t kExchangeFileLimit = 65'536;

    // Loads the configuration saved under the key; a missing or undecodable one is the empty one.
    explicit MogrtBridge(UserDefaults& defaults);

    Published<MogrtBridgeConfiguration> configuration;
    Published<std::string> status{kMogrtWaitingStatus};
    Published<bool> isBusy{false};
    const std::string key = kConfigurationKey;

    // Shows a new job folder selected in the file viewer; none in tests.
    std::function<void(const std::filesystem::path&)> revealInFileViewer;

    // Writes the configuration as compact JSON; a failure leaves the saved value as it was.
    void save();

    // One exchange file read whole: kMogrtJSONSizeMessage when it is empty or above the limit.
    static Bytes readBridgeJSON(const std::filesystem::path& file, std::int64_t limit);
    // The checked "job.json" of a job folder.
    static MogrtBridgeJob readJob(const std::filesystem::path& jobFolder);
    // The "result.json" of a job folder, accepted only when it answers that folder's job in
    // version 1 with a known state and a message of at most 4,000 characters.
    static MogrtBridgeResult readResult(const std::filesystem::path& jobFolder);

    // Adds the ".mogrt" files among the chosen ones that the list does not hold yet, selects the
    // last one added and saves; kMogrtListFullMessage when the list is full (what was added
    // before stays, unsaved).
    void addTemplates(const std::vector<std::filesystem::path>& chosen);

    // Stages a new job for the project off the main thread; on success remembers and saves the
    // job folder, sets the status and reveals the folder. `done` gets the failure, if any, on the
    // main thread; the caller keeps the bridge alive until then.
    void createJob(const StudioProject& project, std::function<void(std::exception_ptr)> done);
    // The background part: checks the extensions, builds and checks the job record and stages the
    // job folder; the new folder.
    static std::filesystem::path makeJobFolder(const std::filesystem::path& templateFile, const std::filesystem::path& preset,
                                               const std::filesystem::path& exchangeFolder, const StudioProject& project,
                                               const dispatch::CancellationToken& cancellation = {});

    // The rendered movie the job folder's answer names, after the exchange files and the file
    // itself were checked.
    static std::filesystem::path renderedOutput(const std::filesystem::path& jobFolder, const Uuid& projectID);
    // The media asset of a rendered movie that plays, has a video track and a duration, decodes
    // its first frame and did not change while it was checked. `load` is the store's media probe.
    static MediaAsset validatedRender(const std::filesystem::path& jobFolder, const Uuid& projectID,
                                      const std::function<MediaAsset(const std::string&)>& load);
    // Adds the job's rendered movie to the store's project as one undo step, after checking it off
    // the main thread. `done` gets true when it was added, false when the media already held it,
    // or the failure; the store's status tells the same.
    static void importRender(const std::filesystem::path& jobFolder, const std::shared_ptr<StudioStore>& store,
                             std::function<void(dispatch::Outcome<bool>)> done);

private:
    UserDefaults& defaults_;
};

}  // namespace kavri
