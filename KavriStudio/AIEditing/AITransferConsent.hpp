#pragma once

// Nothing leaves the machine for an AI service until the user agreed to send that kind of
// request to that service and model; agreements are remembered per transfer scope.

#include <string>

#include "AIEditing/AIProvider.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

struct AITransferScope {
    AIProvider provider = AIProvider::openAI;
    std::string model;
    bool imageMode = false;
    bool includeMediaNames = false;  // always false for an image request

    // "v1|provider|host|model|image or edit|names or no-names"
    std::string id() const;
    friend bool operator==(const AITransferScope&, const AITransferScope&) = default;
};

void to_json(Json& j, const AITransferScope& v);
void from_json(const Json& j, AITransferScope& v);

// One consent question being asked.
struct AITransferDisclosure {
    Uuid id;
    AITransferScope scope;
    friend bool operator==(const AITransferDisclosure&, const AITransferDisclosure&) = default;
};

// The scopes agreed to, oldest first, at most 40, in the user defaults shared by all windows.
class AITransferConsentLedger {
public:
    explicit AITransferConsentLedger(UserDefaults& defaults) : defaults_(defaults) {}
    bool contains(const AITransferScope& scope) const;
    void record(const AITransferScope& scope);
    void reset();

    static constexpr const char* kKey = "ai.transfer-consent.v1";
    static constexpr std::size_t kLimit = 40;

private:
    std::vector<std::string> entries() const;
    UserDefaults& defaults_;
};

// What one send would transfer, in the words of the confirmation sheet.
std::string transferDescription(const AITransferScope& scope);

inline constexpr const char* kAITransferTitle = "외부 AI로 보내기";
inline constexpr const char* kAITransferOriginalsNotice =
    "사진·영상 원본과 파일 경로는 보내지 않습니다. 요청·대화·스킬 속 개인정보는 함께 전송될 수 있습니다.";
inline constexpr const char* kAITransferRememberNotice =
    "같은 서비스·모델·전송 범위의 동의를 기억합니다. 연결에서 초기화할 수 있습니다.";
inline constexpr const char* kAIPrivacyPage = "https://kavri.studio/privacy";

}  // namespace kavri
