#pragma once

// The three cloud services of assisted editing, the models used with each, and the user's API
// keys. Keys are kept in the desktop's secret service (the log-in keyring), read when needed and
// never logged or shown; without a secret service they are held in memory for this run only.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/SecretStore.hpp"

namespace kavri {

enum class AIProvider { openAI, claude, gemini };
KAVRI_ENUM(AIProvider, {AIProvider::openAI, "openAI"}, {AIProvider::claude, "claude"}, {AIProvider::gemini, "gemini"})

inline constexpr std::array<AIProvider, 3> kAIProviders{AIProvider::openAI, AIProvider::claude, AIProvider::gemini};

std::string_view rawValue(AIProvider provider);
std::string_view label(AIProvider provider);        // "GPT", "Claude", "Gemini"
std::string_view companyName(AIProvider provider);  // "OpenAI", "Anthropic", "Google"
std::string_view apiHost(AIProvider provider);
std::string_view apiKeyPage(AIProvider provider);
bool makesImages(AIProvider provider);

// The models used with one provider; the image model is empty for a provider without images.
struct AIConnection {
    std::string model;
    std::string imageModel;
    friend bool operator==(const AIConnection&, const AIConnection&) = default;
    static AIConnection defaultFor(AIProvider provider);
};

void to_json(Json& j, const AIConnection& v);
void from_json(const Json& j, AIConnection& v);

// True when some character lies outside ASCII letters, digits, "-", "." and "_"; false for "".
bool hasInvalidModelCharacters(std::string_view model);
// Not empty, at most 120 characters, no invalid character.
bool isValidModelID(std::string_view model);
// Not empty, at most 2,048 characters, every one printable ASCII other than the space.
bool isWellFormedAPIKey(std::string_view key);

// The user's API keys, one secret per provider. Keys that an earlier version kept in plain files
// (one per provider in `legacyFolder`) move into the secret store when first read, and the files
// are removed.
class AIKeyStore {
public:
    // The desktop's secret service; legacy files in "AI 키" of the application's configuration folder.
    AIKeyStore();
    AIKeyStore(std::shared_ptr<SecretStore> secrets, std::filesystem::path legacyFolder);

    std::optional<std::string> readKey(AIProvider provider) const;
    // Trims white space and line breaks at both ends, checks the key and replaces the stored one.
    void saveKey(std::string_view key, AIProvider provider) const;
    // Removing a key that is not there succeeds.
    void deleteKey(AIProvider provider) const;

    // False when keys are kept for this run only (no secret service answers).
    bool keepsKeysAcrossRuns() const { return secrets_->keepsAcrossRuns(); }
    const std::filesystem::path& legacyFolder() const { return folder_; }

private:
    std::filesystem::path file(AIProvider provider) const;
    std::optional<std::string> takeLegacyKey(AIProvider provider) const;
    std::shared_ptr<SecretStore> secrets_;
    std::filesystem::path folder_;
};

// Shown in the connection sheet when keys cannot be kept across runs.
inline constexpr const char* kAIKeysForThisRunMessage =
    "시스템 키 저장소를 사용할 수 없어 API 키를 앱을 닫을 때까지만 기억합니다. 키는 디스크에 저장되지 않습니다.";
inline constexpr const char* kAIInvalidKeyMessage = "유효한 API 키를 입력하세요.";
inline constexpr const char* kAIKeyReadPrefix = "키 저장소에서 API 키를 읽지 못했습니다 (";
inline constexpr const char* kAIKeySavePrefix = "API 키를 키 저장소에 저장하지 못했습니다 (";
inline constexpr const char* kAIKeyDeletePrefix = "키 저장소의 API 키를 삭제하지 못했습니다 (";

}  // namespace kavri
