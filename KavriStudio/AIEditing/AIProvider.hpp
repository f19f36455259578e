#pragma once

// The three cloud services of assisted editing, the models used with each, and the user's API
// keys. Keys are kept only in files readable by the user alone (mode 0600, in a folder of mode
// 0700 under the application's configuration folder), read when needed and never cached, logged
// or shown.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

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

// The user's API keys, one file per provider.
class AIKeyStore {
public:
    // The folder "AI 키" in the application's configuration folder.
    AIKeyStore();
    explicit AIKeyStore(std::filesystem::path folder);

    std::optional<std::string> readKey(AIProvider provider) const;
    // Trims white space and line breaks at both ends, checks the key and replaces the stored one.
    void saveKey(std::string_view key, AIProvider provider) const;
    // Removing a key that is not there succeeds.
    void deleteKey(AIProvider provider) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path file(AIProvider provider) const;
    std::filesystem::path folder_;
};

inline constexpr const char* kAIInvalidKeyMessage = "유효한 API 키를 입력하세요.";
inline constexpr const char* kAIKeyReadPrefix = "키 저장소에서 API 키를 읽지 못했습니다 (";
inline constexpr const char* kAIKeySavePrefix = "API 키를 키 저장소에 저장하지 못했습니다 (";
inline constexpr const char* kAIKeyDeletePrefix = "키 저장소의 API 키를 삭제하지 못했습니다 (";

}  // namespace kavri
