#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <ctime>
#include <sys/types.h>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Settings kept as one JSON value per key. Reads never fail: a missing key, a value of another
// form or an unreadable store all read as absent. Writes report whether they reached the store.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<Json> value(const std::string& key) const = 0;
    // Stores the value under the key; a null value removes the key. False when it was not stored
    // durably (the value is still seen by this object until the store changes), or when it cannot
    // be written at all (text that is not UTF-8, nesting deeper than kMaximumValueDepth): then
    // nothing changes.
    virtual bool setValue(const std::string& key, Json value) = 0;
    bool remove(const std::string& key) { return setValue(key, nullptr); }

    // The value decoded as T with the records' JSON rules; absent when missing or of another form.
    template <class T>
    std::optional<T> get(const std::string& key) const {
        auto stored = value(key);
        if (!stored) return std::nullopt;
        try {
            return json::decode<T>(*stored);
        } catch (const JsonDecodingError&) {
            return std::nullopt;
        }
    }

    // Encodes and stores the value; JsonEncodingError (a value that is not finite) writes nothing.
    template <class T>
    bool set(const std::string& key, const T& value) {
        return setValue(key, json::encode(value));
    }
    bool set(const std::string& key, const char* text) { return setValue(key, Json(text)); }

    // The user's settings: "Defaults.json" in the configuration folder of AppFolders::current(),
    // following that folder when it changes (tests point it elsewhere).
    static UserDefaults& standard();

    static constexpr std::size_t kMaximumValueDepth = 256;
};

// Settings held in memory only (tests, and callers that must not touch the user's settings).
class MemoryUserDefaults final : public UserDefaults {
public:
    std::optional<Json> value(const std::string& key) const override;
    bool setValue(const std::string& key, Json value) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Json> values_;
};

// Settings persisted in one compact JSON object file, written atomically. Several objects (in
// this process or others) may share the file: each write takes an exclusive lock on the folder,
// re-reads the file and replaces it whole, and every read first checks whether the file changed.
// A corrupt or oversized file reads as empty and is replaced by the next write.
class FileUserDefaults final : public UserDefaults {
public:
    explicit FileUserDefaults(std::filesystem::path file);
    ~FileUserDefaults() override;
    FileUserDefaults(const FileUserDefaults&) = delete;
    FileUserDefaults& operator=(const FileUserDefaults&) = delete;

    const std::filesystem::path& file() const { return file_; }
    std::optional<Json> value(const std::string& key) const override;
    bool setValue(const std::string& key, Json value) override;

    // Largest settings file read; anything larger counts as corrupt.
    static constexpr std::int64_t kFileLimit = 16'777'216;

private:
    struct Signature {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
    };
    enum class Load { loaded, absent, unreadable };

    void refreshIfChanged() const;
    bool hold() const;
    Load load() const;
    void forget() const;
    bool persist();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable Json values_ = Json::object();
    // The file the values came from stays open, so its inode number cannot be reused by another
    // file while it is compared; a replaced file therefore always shows a different inode.
    mutable int heldDescriptor_ = -1;
    mutable std::optional<Signature> signature_;
};

}  // namespace kavri
