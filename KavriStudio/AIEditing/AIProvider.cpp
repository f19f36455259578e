/*
 * Answers fixed questions about each provider through switches, checks model IDs and API keys, and
 * keeps one key per provider in the secret store. The same raw provider string names both the
 * stored secret and the legacy key file. Reading looks at the legacy file first and moves a usable
 * key into the store, so a leftover file outranks a stored key. Saving and deleting therefore deal
 * with that file as well as the store.
 */
#include "AIEditing/AIProvider.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

// These strings name saved secrets and legacy files, so changing one would leave keys already
// saved under the old name unfound.
std::string_view rawValue(AIProvider provider) {
    switch (provider) {
        case AIProvider::openAI: return "openAI";
        case AIProvider::claude: return "claude";
        case AIProvider::gemini: return "gemini";
    }
    // Reached only by a value outside the enumerators; the result is then an empty view.
    return {};
}

std::string_view label(AIProvider provider) {
    switch (provider) {
        case AIProvider::openAI: return "GPT";
        case AIProvider::claude: return "Claude";
        case AIProvider::gemini: return "Gemini";
    }
    return {};
}

std::string_view companyName(AIProvider provider) {
    switch (provider) {
        case AIProvider::openAI: return "OpenAI";
        case AIProvider::claude: return "Anthropic";
        case AIProvider::gemini: return "Google";
    }
    return {};
}

// Bare host names: makeRequest puts the scheme before and a path starting with "/" after.
std::string_view apiHost(AIProvider provider) {
    switch (provider) {
        case AIProvider::openAI: return "api.openai.com";
        case AIProvider::claude: return "api.anthropic.com";
        case AIProvider::gemini: return "generativelanguage.googleapis.com";
    }
    return {};
}

std::string_view apiKeyPage(AIProvider provider) {
    switch (provider) {
        case AIProvider::openAI: return "https://platform.openai.com/api-keys";
        case AIProvider::claude: return "https://console.anthropic.com/settings/keys";
        case AIProvider::gemini: return "https://aistudio.google.com/app/apikey";
    }
    return {};
}

bool makesImages(AIProvider provider) { return provider != AIProvider::claude; }

// The empty image model for Claude agrees with makesImages; isValidModelID would refuse it in a
// request.
AIConnection AIConnection::defaultFor(AIProvider provider) {
    switch (provider) {
        case AIProvider::openAI: return {"gpt-6-astra", "gpt-image-2.5-sunburst"};
        case AIProvider::claude: return {"claude-sonnet-5-5", ""};
        case AIProvider::gemini: return {"gemini-3.8-flash", "gemini-nano-banana-2.1"};
    }
    return {};
}

void to_json(Json& j, const AIConnection& v) {
    j = Json::object();
    json::put(j, "model", v.model);
    json::put(j, "imageModel", v.imageModel);
}

void from_json(const Json& j, AIConnection& v) {
    json::requireObject(j);
    v.model = json::required<std::string>(j, "model");
    v.imageModel = json::required<std::string>(j, "imageModel");
}

// Reading bytes as unsigned makes every byte of a non-ASCII letter fall outside the ranges.
// Refusing "/", ":" and "?" also matters because the Gemini request puts the model into its URL
// path.
bool hasInvalidModelCharacters(std::string_view model) {
    for (unsigned char c : model) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '.' || c == '_';
        if (!allowed) return true;
    }
    return false;
}

bool isValidModelID(std::string_view model) {
    return !model.empty() && model.size() <= 120 && !hasInvalidModelCharacters(model);
}

// The key is sent as a header value, so refusing control characters keeps a line break from ending
// the header early.
bool isWellFormedAPIKey(std::string_view key) {
    if (key.empty() || key.size() > 2048) return false;
    for (unsigned char c : key)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

namespace {

constexpr const char* kKeySchema = "kr.kavri.Studio.APIKey";

std::string secretName(AIProvider provider) { return std::string(rawValue(provider)); }

std::string secretLabel(AIProvider provider) { return "KAVRI Studio " + std::string(label(provider)) + " API 키"; }

}  // namespace

AIKeyStore::AIKeyStore()
    : AIKeyStore(SecretStore::desktop(kKeySchema), AppFolders::current().configuration / "AI 키") {}

AIKeyStore::AIKeyStore(std::shared_ptr<SecretStore> secrets, std::filesystem::path legacyFolder)
    : secrets_(std::move(secrets)), folder_(std::move(legacyFolder)) {}

std::filesystem::path AIKeyStore::file(AIProvider provider) const {
    return folder_ / (std::string(rawValue(provider)) + ".key");
}

// Returns the key from the legacy file after storing it, or nothing when there is no file or its
// content is unusable. A failed store throws before the file is removed, so the next read can try
// again.
std::optional<std::string> AIKeyStore::takeLegacyKey(AIProvider provider) const {
    // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a named pipe from
    // hanging the call until a writer appears.
    const int fd = ::open(file(provider).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // No file or no folder is the normal state once a key has moved; other errors, such as
        // denied access, are reported with their errno.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw StudioError(kAIKeyReadPrefix + std::to_string(errno) + ").");
    }
    Bytes bytes;
    try {
        bytes = readRegularDescriptor(fd, 4096, kAIKeyReadPrefix + std::string("0") + ").");
    } catch (const PosixError& e) {
        ::close(fd);
        throw StudioError(kAIKeyReadPrefix + std::to_string(e.errnoValue()) + ").");
    } catch (...) {
        ::close(fd);
        // Without an errno to report, the message ends in "(0)." so that its form stays the same.
        throw StudioError(kAIKeyReadPrefix + std::string("0") + ").");
    }
    ::close(fd);
    std::string text(bytes.view());
    std::optional<std::string> key;
    // Trimming lets a file that ends in a line break pass: "abc" plus a newline gives "abc".
    if (unicodeScalars(text) && isWellFormedAPIKey(trimmedWhitespace(text))) key = trimmedWhitespace(text);
    if (key) {
        try {
            secrets_->store(secretName(provider), secretLabel(provider), *key);
        } catch (const SecretStoreError& e) {
            throw StudioError(kAIKeySavePrefix + std::to_string(e.code()) + ").");
        }
    }
    // The key now lives in the secret store (or was unusable): the clear copy goes.
    ::unlink(file(provider).c_str());
    ::rmdir(folder_.c_str());
    return key;
}

std::optional<std::string> AIKeyStore::readKey(AIProvider provider) const {
    // A key just moved is returned directly, with no second lookup.
    if (auto moved = takeLegacyKey(provider)) return moved;
    try {
        std::optional<std::string> key = secrets_->lookup(secretName(provider));
        if (key && !unicodeScalars(*key)) return std::nullopt;
        return key;
    } catch (const SecretStoreError& e) {
        throw StudioError(kAIKeyReadPrefix + std::to_string(e.code()) + ").");
    }
}

void AIKeyStore::saveKey(std::string_view key, AIProvider provider) const {
    const std::string trimmed = trimmedWhitespace(key);
    if (!isWellFormedAPIKey(trimmed)) throw StudioError(kAIInvalidKeyMessage);
    try {
        // The legacy file goes only after the store succeeds. Left in place, its old key would
        // replace the new one at the next readKey.
        secrets_->store(secretName(provider), secretLabel(provider), trimmed);
    } catch (const SecretStoreError& e) {
        throw StudioError(kAIKeySavePrefix + std::to_string(e.code()) + ").");
    }
    ::unlink(file(provider).c_str());
}

void AIKeyStore::deleteKey(AIProvider provider) const {
    // The file goes first: if it stayed while the secret was erased, the next readKey would move
    // the key back. A failure here throws with the stored secret untouched.
    if (::unlink(file(provider).c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
        throw StudioError(kAIKeyDeletePrefix + std::to_string(errno) + ").");
    try {
        secrets_->erase(secretName(provider));
    } catch (const SecretStoreError& e) {
        throw StudioError(kAIKeyDeletePrefix + std::to_string(e.code()) + ").");
    }
}

}  // namespace kavri
