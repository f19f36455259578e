#pragma once

// One assisted-editing request as exactly one HTTPS POST to the chosen service, and its reply as
// the text of an edit plan or the bytes of one generated picture. Replies are outside input:
// their size, status, type and every key read are checked before anything is used.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AIEditing/AIEditingSkill.hpp"
#include "AIEditing/AIProvider.hpp"
#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/HttpClient.hpp"

namespace kavri {

// One entry of the conversation: the user's ("나") or a reply (the provider's label).
struct AIChatEntry {
    Uuid id = Uuid::random();
    std::string role;
    std::string text;
    friend bool operator==(const AIChatEntry&, const AIChatEntry&) = default;
};

struct AIProviderClient {
    // Performs one request; the HTTPS client in the application, a fake in tests.
    using Transport = std::function<http::Response(const http::Request&)>;
    Transport transport;

    // A long reply may be slow to start and slow to finish: it fails only after 180 s without a byte
    // or after 300 s in all.
    static constexpr http::Timeouts kTimeouts{.idleSeconds = 180, .totalSeconds = 300};

    // The client over the HTTPS client (certificates checked, redirects refused).
    static AIProviderClient standard();

    // The request for the provider; checks the model ID and the key first, and refuses images
    // from a provider that makes none.
    static http::Request makeRequest(AIProvider provider, const std::string& key, const std::string& model,
                                     const std::string& instructions, const std::string& input, bool imageMode);
    // Sends the request (on the calling thread) and returns the reply's top-level JSON object.
    // `isCancelled` is asked while the reply arrives; a cancelled request throws
    // http::RequestCancelled.
    Json fetchJSON(http::Request request, std::size_t limit, std::function<bool()> isCancelled = {}) const;

    static std::string responseText(const Json& reply, AIProvider provider);
    static Bytes imageData(const Json& reply, AIProvider provider);
    // The user-input envelope: the request with the untrusted context (enabled skills, the last
    // 8 entries of the conversation and the project summary when given), compact, keys sorted.
    static std::string makeUserInput(const std::string& request, const std::optional<std::string>& project,
                                     const std::vector<AIChatEntry>& conversation,
                                     const std::vector<AIEditingSkill>& skills);
};

inline constexpr std::size_t kAIReplyLimit = 80'000'000;

inline constexpr const char* kAIModelCharactersMessage = "모델 ID에는 영문, 숫자, 마침표, 밑줄, 하이픈만 사용할 수 있습니다.";
inline constexpr const char* kAIRequestKeyMessage = "연결 설정에 API 키를 입력하세요.";
inline constexpr const char* kAIClaudeImageMessage =
    "Claude 연결은 영상 편집 명령에 사용합니다. 이미지 생성은 GPT 또는 Gemini를 선택하세요.";
inline constexpr const char* kAIReplyFormatMessage = "API 응답의 크기 또는 형식이 올바르지 않습니다.";
inline constexpr const char* kAITransferFailedMessage = "AI 서비스에 연결하지 못했습니다. 네트워크 상태를 확인한 뒤 다시 시도하세요.";
inline constexpr const char* kAIReplyTruncatedMessage = "AI 응답이 길이 제한으로 중단되었습니다. 요청을 더 작게 나누세요.";
inline constexpr const char* kAINoUsableReplyMessage =
    "사용할 수 있는 AI 응답이 없습니다. 거절 또는 지원하지 않는 요청인지 확인하세요.";
inline constexpr const char* kAINoPictureMessage = "생성 응답에 유효한 이미지가 없습니다.";
inline constexpr const char* kAIEnvelopeTooLargeMessage = "AI에 보낼 문맥이 너무 큽니다.";

// "API 오류 <status>. <hint>"
std::string aiStatusMessage(long status);

}  // namespace kavri
