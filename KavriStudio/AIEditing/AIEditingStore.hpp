#pragma once

// The assisted-editing chat of one editor window: the conversation, the composer, the chosen
// service and models, the skills and the transfer consent. It runs at most one request at a
// time; an edit reply is applied to the window's project as one undo step, a picture is saved and
// added to the media library. Work that comes back after the request, the project, the document
// session or the workspace changed is dropped without a word. Main thread only.

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AIEditing/AIEditingSkill.hpp"
#include "AIEditing/AIProvider.hpp"
#include "AIEditing/AIProviderClient.hpp"
#include "AIEditing/AITransferConsent.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace kavri {

class StudioStore;

class AIEditingStore : public std::enable_shared_from_this<AIEditingStore> {
public:
    struct Options {
        AIProviderClient client;
        std::filesystem::path skillsURL;
        std::shared_ptr<const AIKeyStore> keys;
        std::optional<std::filesystem::path> generatedMediaDirectory;  // absent: "생성 미디어" in the data folder
        UserDefaults* preferences = nullptr;                            // the standard user defaults when null
        // Runs the network read and the picture saving; the shared thread pool when empty.
        std::function<void(std::function<void()>)> runInBackground;
        // The window whose project the replies change; held weakly, so a closed window ends a
        // request quietly.
        std::weak_ptr<StudioStore> window;
    };
    struct PendingTransfer {
        std::string prompt;
        Uuid projectID;
        Uuid sessionID;
    };

    explicit AIEditingStore(Options options);
    ~AIEditingStore();
    AIEditingStore(const AIEditingStore&) = delete;
    AIEditingStore& operator=(const AIEditingStore&) = delete;

    Published<AIProvider> provider{AIProvider::openAI};
    Published<std::string> input;
    Published<bool> imageMode{false};
    Published<std::vector<AIChatEntry>> messages;
    Published<bool> running{false};
    Published<std::optional<std::string>> notice;
    Published<std::optional<AITransferDisclosure>> transferDisclosure;
    Published<bool> includeMediaNames{false};
    Published<std::vector<AIEditingSkill>> skills;
    Published<std::map<AIProvider, AIConnection>> connections;

    std::optional<std::string> lastInstruction;
    std::optional<PendingTransfer> pendingTransfer;
    bool skillsLoadFailed = false;
    const Uuid& requestID() const { return requestID_; }
    const AIKeyStore& keys() const { return *keys_; }

    AIConnection connection(AIProvider which) const;
    // Checks the model IDs, stores a typed key first (an empty key text keeps the stored one),
    // then the connection.
    void saveConnection(const std::string& model, const std::string& imageModel, const std::string& key,
                        AIProvider which);
    void setIncludeMediaNames(bool on);
    void resetTransferConsent();
    AITransferScope transferScope() const;

    // Binds the chat to a project and document session (the project's id when none is given):
    // another one cancels the request and empties the conversation.
    void switchContext(const StudioProject& project, std::optional<Uuid> session);
    void cancel();
    void send(StudioStore& store);
    void confirmTransfer(const Uuid& disclosureID, StudioStore& store);
    // The panel's cancel of the consent question.
    void withdrawTransfer();

    // Skill changes; each writes the whole list to the skills file first.
    void saveSkill(const AIEditingSkill& skill);
    void deleteSkill(const Uuid& id);
    void toggleSkill(const Uuid& id);
    void saveLastInstructionAsSkill();
    std::string readSkillMarkdown(const std::filesystem::path& file) const { return kavri::readSkillMarkdown(file); }

    static constexpr std::size_t kMessageLimit = 40;
    static constexpr const char* kIncludeNamesKey = "ai.transfer.includeMediaNames";
    static std::string connectionKey(AIProvider which) { return "ai.connection." + std::string(rawValue(which)); }

private:
    struct Job;
    void sendChecked(StudioStore& store, bool consentGiven);
    void startJob(StudioStore& store, http::Request request, StudioProject project, bool image, std::string prompt,
                  std::string imageModel);
    bool isCurrent(const Job& job, const StudioStore* store) const;
    void finishRequest(const Uuid& id);
    void appendMessage(std::string role, std::string text);
    void showFailure(const Job& job, const std::exception_ptr& failure);
    void handleReply(const std::shared_ptr<Job>& job, const Json& reply);
    void importPicture(const std::shared_ptr<Job>& job, const MediaAsset& asset);
    std::vector<AIEditingSkill> currentSkills() const;

    AIProviderClient client_;
    std::filesystem::path skillsURL_;
    std::shared_ptr<const AIKeyStore> keys_;
    std::optional<std::filesystem::path> generatedMediaDirectory_;
    UserDefaults* preferences_;
    AITransferConsentLedger consentLedger_;
    std::function<void(std::function<void()>)> runInBackground_;
    Uuid requestID_ = Uuid::random();
    std::optional<Uuid> contextID_;
    std::optional<Uuid> contextSessionID_;
    std::shared_ptr<Job> job_;
    std::weak_ptr<StudioStore> window_;
};

// Saves a generated picture as "<label> 생성 XXXXXXXX.png" with a JSON sidecar in the folder
// (created when missing) and makes its media asset with `makeAsset`. Runs off the main thread.
MediaAsset saveGeneratedImage(const Bytes& picture, AIProvider provider, const std::string& imageModel,
                              const std::optional<std::filesystem::path>& folder,
                              const std::function<MediaAsset(const std::string&)>& makeAsset);
std::filesystem::path defaultGeneratedMediaFolder();

inline constexpr const char* kAIUserRole = "나";
inline constexpr const char* kAIRequestLengthMessage = "요청은 12,000자 이내로 입력하세요.";
inline constexpr const char* kAINothingToSaveMessage = "먼저 편집 요청을 적용한 뒤 저장하세요.";
inline constexpr const char* kAIClaudeImageModeMessage = "이미지 생성은 GPT 또는 Gemini 연결을 선택하세요.";
inline constexpr const char* kAISendModelMessage = "연결 설정에서 모델 ID를 확인하세요.";
inline constexpr const char* kAISaveModelMessage = "모델 ID를 확인하세요.";
inline constexpr const char* kAIRequestChangedMessage = "요청이 변경되었습니다. 다시 보내기를 누르세요.";
inline constexpr const char* kAICancelledMessage = "요청 중단 · 이미 서버에서 처리한 요청은 과금될 수 있습니다.";
inline constexpr const char* kAISkillsUnreadableMessage = "스킬 저장 파일을 읽지 못했습니다. 기존 파일은 유지했습니다.";
inline constexpr const char* kAIConnectionSavedMessage = "연결 설정 저장 · API 호출 전에는 권한을 확인할 수 없습니다.";
inline constexpr const char* kAINoChangeMessage = "프로젝트 변경 없음";
inline constexpr const char* kAISkillSaveBlockedMessage =
    "기존 스킬 파일을 읽지 못해 덮어쓰지 않았습니다. 저장 파일을 먼저 확인하세요.";
inline constexpr const char* kAISkillDeleteBlockedMessage = "기존 스킬 파일을 읽지 못해 덮어쓰지 않았습니다.";
inline constexpr const char* kAIPictureAddedMessage =
    "이미지를 생성하여 왼쪽 미디어에 추가했습니다. 타임라인으로 끌어 놓아 사용할 수 있습니다.";
inline constexpr const char* kAIPictureUnreadableMessage = "생성 이미지를 읽지 못했습니다.";
inline constexpr const char* kAIPictureUnwritableMessage = "이미지를 저장하지 못했습니다.";

}  // namespace kavri
