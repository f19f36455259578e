#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"

namespace kavri::videoengine {

class AudioEffectsCacheLease;

inline constexpr const char* kAudioCacheStoreMessage = "오디오 캐시를 저장할 수 없습니다.";
inline constexpr const char* kAudioCacheVerifyMessage = "오디오 캐시를 검증할 수 없습니다.";
inline constexpr const char* kAudioCacheBusyMessage = "오디오 캐시가 사용 중입니다. 잠시 후 다시 재생하세요.";
inline constexpr const char* kAudioCacheChangedMessage = "오디오 캐시가 변경되었습니다. 다시 재생해 주세요.";

// What a receipt records of one cache file: its identity when it was installed and its last use.
struct AudioEffectsCacheReceipt {
    int version = 1;
    std::string fileName;
    std::int64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t bytes = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    double lastUsed = 0;  // seconds since 1970
    friend bool operator==(const AudioEffectsCacheReceipt&, const AudioEffectsCacheReceipt&) = default;
};

// An exclusive, non-blocking lock on an existing cache file, held while it is replaced.
class AudioEffectsCacheReplacementLock {
public:
    // Nothing when there is no file; StudioError when a lease holds it or the path changed;
    // PosixError when it cannot be opened.
    static std::unique_ptr<AudioEffectsCacheReplacementLock> make(const std::filesystem::path& url);
    ~AudioEffectsCacheReplacementLock();
    int descriptor() const { return descriptor_; }

private:
    explicit AudioEffectsCacheReplacementLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

// The on-disk half of the audio effects cache: one flat folder of processed files named by their
// key's SHA-256 ("<64 hex>.caf"), each vouched for by a small receipt ("managed-<name>.json") that
// records the file's identity and last use. Only files whose receipt matches them count against
// the byte budget and may be evicted, least recently used first; files held by a lease (a shared
// lock) are never evicted or replaced. Everything rests on the file system, so the rules hold
// between threads and processes sharing the folder. Receipts are written atomically.
struct AudioEffectsCacheStorage {
    std::filesystem::path directory;
    std::int64_t maximumBytes = 2147483648LL;

    bool isCacheFileURL(const std::filesystem::path& url) const;
    static bool isUsableRender(const std::filesystem::path& url, std::int64_t frameCount);
    static std::optional<struct stat> regularFileStatus(const std::filesystem::path& url);
    static bool sameFile(int descriptor, const std::filesystem::path& url);
    static std::optional<AudioEffectsCacheReceipt> readReceipt(const std::filesystem::path& url);
    bool receiptMatches(const AudioEffectsCacheReceipt& receipt, const std::filesystem::path& file) const;
    std::filesystem::path managedReceiptURL(const std::filesystem::path& file) const;
    std::optional<AudioEffectsCacheReceipt> managedReceipt(const std::filesystem::path& file) const;
    bool isPendingReceiptURL(const std::filesystem::path& url) const;
    std::filesystem::path writePendingReceipt(const std::filesystem::path& rendered,
                                              const std::filesystem::path& destination) const;
    void adoptPendingReceipt(const std::filesystem::path& url) const;
    // Moves a finished render into the folder under `destination` and returns a lease on it; a
    // usable file already there is leased instead and the render left alone.
    std::shared_ptr<AudioEffectsCacheLease> install(const std::filesystem::path& rendered,
                                                    const std::filesystem::path& destination, std::int64_t frameCount,
                                                    const std::function<void()>& onRelease,
                                                    const std::function<bool()>& isCancelled = {}) const;
    void markUsed(const std::filesystem::path& file, Date when) const;
    void trimToBudget() const;

    static void writeReceipt(const std::filesystem::path& url, const AudioEffectsCacheReceipt& receipt);
};

}  // namespace kavri::videoengine
