#include "VideoEngine/AudioEffectsCacheStorage.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <vector>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "VideoEngine/AudioEffectsCacheLease.hpp"

namespace kavri::videoengine {
namespace {

constexpr std::int64_t kReceiptLimit = 2048;

std::string normalFolder(const std::filesystem::path& folder) {
    std::string text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isCacheFileName(const std::string& name) {
    if (name.size() != 68 || name.substr(64) != ".caf") return false;
    return std::all_of(name.begin(), name.begin() + 64, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

int openReadOnly(const std::filesystem::path& url) { return ::open(url.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }

void removeQuietly(const std::filesystem::path& url) {
    std::error_code ignored;
    std::filesystem::remove(url, ignored);
}

Json receiptJson(const AudioEffectsCacheReceipt& r) {
    Json j = Json::object();
    j["version"] = r.version;
    j["fileName"] = r.fileName;
    j["device"] = r.device;
    j["inode"] = r.inode;
    j["bytes"] = r.bytes;
    j["modifiedSeconds"] = r.modifiedSeconds;
    j["modifiedNanoseconds"] = r.modifiedNanoseconds;
    j["lastUsed"] = r.lastUsed;
    return j;
}

AudioEffectsCacheReceipt receiptOf(const struct stat& status, std::string fileName, double lastUsed) {
    return {1,
            std::move(fileName),
            static_cast<std::int64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec),
            lastUsed};
}

}  // namespace

std::unique_ptr<AudioEffectsCacheReplacementLock> AudioEffectsCacheReplacementLock::make(const std::filesystem::path& url) {
    const int fd = openReadOnly(url);
    if (fd < 0) {
        if (errno == ENOENT) return nullptr;
        throw PosixError(errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw StudioError(kAudioCacheBusyMessage);
    }
    if (!AudioEffectsCacheStorage::sameFile(fd, url)) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        throw StudioError(kAudioCacheChangedMessage);
    }
    return std::unique_ptr<AudioEffectsCacheReplacementLock>(new AudioEffectsCacheReplacementLock(fd));
}

AudioEffectsCacheReplacementLock::~AudioEffectsCacheReplacementLock() {
    ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
}

bool AudioEffectsCacheStorage::isCacheFileURL(const std::filesystem::path& url) const {
    const std::filesystem::path normal = url.lexically_normal();
    return normalFolder(normal.parent_path()) == normalFolder(directory) && isCacheFileName(normal.filename().string());
}

bool AudioEffectsCacheStorage::isUsableRender(const std::filesystem::path& url, std::int64_t frameCount) {
    try {
        av::AudioFileReader reader(url.string());
        return reader.frameCount() == frameCount && reader.format().channelCount == 2 && reader.format().sampleRate == 48000;
    } catch (...) {
        return false;
    }
}

std::optional<struct stat> AudioEffectsCacheStorage::regularFileStatus(const std::filesystem::path& url) {
    struct stat status {};
    if (::lstat(url.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return status;
}

bool AudioEffectsCacheStorage::sameFile(int descriptor, const std::filesystem::path& url) {
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
    const auto named = regularFileStatus(url);
    return named && named->st_dev == opened.st_dev && named->st_ino == opened.st_ino;
}

std::optional<AudioEffectsCacheReceipt> AudioEffectsCacheStorage::readReceipt(const std::filesystem::path& url) {
    if (!regularFileStatus(url)) return std::nullopt;
    try {
        const Bytes bytes = readRegularFile(url.string(), kReceiptLimit, "캐시 기록이 너무 큽니다.");
        const Json j = Json::parse(bytes.view());
        AudioEffectsCacheReceipt r;
        r.version = j.at("version").get<int>();
        r.fileName = j.at("fileName").get<std::string>();
        r.device = j.at("device").get<std::int64_t>();
        r.inode = j.at("inode").get<std::uint64_t>();
        r.bytes = j.at("bytes").get<std::int64_t>();
        r.modifiedSeconds = j.at("modifiedSeconds").get<std::int64_t>();
        r.modifiedNanoseconds = j.at("modifiedNanoseconds").get<std::int64_t>();
        r.lastUsed = j.at("lastUsed").get<double>();
        if (r.version != 1 || r.bytes <= 0 || !std::isfinite(r.lastUsed)) return std::nullopt;
        return r;
    } catch (...) {
        return std::nullopt;
    }
}

bool AudioEffectsCacheStorage::receiptMatches(const AudioEffectsCacheReceipt& r, const std::filesystem::path& file) const {
    if (!isCacheFileURL(file) || r.fileName != file.filename().string()) return false;
    const auto status = regularFileStatus(file);
    return status && r.device == static_cast<std::int64_t>(status->st_dev) &&
           r.inode == static_cast<std::uint64_t>(status->st_ino) && r.bytes == static_cast<std::int64_t>(status->st_size) &&
           r.modifiedSeconds == static_cast<std::int64_t>(status->st_mtim.tv_sec) &&
           r.modifiedNanoseconds == static_cast<std::int64_t>(status->st_mtim.tv_nsec);
}

std::filesystem::path AudioEffectsCacheStorage::managedReceiptURL(const std::filesystem::path& file) const {
    return directory / ("managed-" + file.filename().string() + ".json");
}

std::optional<AudioEffectsCacheReceipt> AudioEffectsCacheStorage::managedReceipt(const std::filesystem::path& file) const {
    if (!isCacheFileURL(file)) return std::nullopt;
    auto receipt = readReceipt(managedReceiptURL(file));
    if (!receipt || !receiptMatches(*receipt, file)) return std::nullopt;
    return receipt;
}

bool AudioEffectsCacheStorage::isPendingReceiptURL(const std::filesystem::path& url) const {
    const std::filesystem::path normal = url.lexically_normal();
    if (normalFolder(normal.parent_path()) != normalFolder(directory)) return false;
    const std::string name = normal.filename().string();
    if (name.size() <= 13 || name.rfind("pending-", 0) != 0 || name.substr(name.size() - 5) != ".json") return false;
    return Uuid::parse(name.substr(8, name.size() - 13)).has_value();
}

void AudioEffectsCacheStorage::writeReceipt(const std::filesystem::path& url, const AudioEffectsCacheReceipt& receipt) {
    writeFileAtomically(url, receiptJson(receipt).dump());
}

std::filesystem::path AudioEffectsCacheStorage::writePendingReceipt(const std::filesystem::path& rendered,
                                                                    const std::filesystem::path& destination) const {
    if (!isCacheFileURL(destination) || rendered.lexically_normal() == destination.lexically_normal())
        throw StudioError(kAudioCacheStoreMessage);
    const double now = Date::now().unixSeconds();
    const auto status = regularFileStatus(rendered);
    if (!status || status->st_size <= 0) throw StudioError(kAudioCacheStoreMessage);
    const std::filesystem::path url = directory / ("pending-" + Uuid::random().toString() + ".json");
    writeReceipt(url, receiptOf(*status, destination.filename().string(), now));
    return url;
}

void AudioEffectsCacheStorage::adoptPendingReceipt(const std::filesystem::path& url) const {
    if (!isPendingReceiptURL(url)) return;
    const auto receipt = readReceipt(url);
    if (!receipt) return;
    const std::filesystem::path entry = directory / receipt->fileName;
    if (!receiptMatches(*receipt, entry)) return;
    const auto lease = AudioEffectsCacheLease::make(entry, entry, {});
    if (!lease || !receiptMatches(*receipt, entry)) return;
    if (const auto managed = readReceipt(managedReceiptURL(entry)); managed && receiptMatches(*managed, entry)) {
        removeQuietly(url);
        return;
    }
    try {
        writeReceipt(managedReceiptURL(entry), *receipt);
    } catch (...) {
        return;
    }
    removeQuietly(url);
}

std::shared_ptr<AudioEffectsCacheLease> AudioEffectsCacheStorage::install(const std::filesystem::path& rendered,
                                                                          const std::filesystem::path& destination,
                                                                          std::int64_t frameCount,
                                                                          const std::function<void()>& onRelease,
                                                                          const std::function<bool()>& isCancelled) const {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (isCancelled && isCancelled()) throw dispatch::Cancelled();
        if (auto existing = AudioEffectsCacheLease::make(destination, destination, onRelease);
            existing && isUsableRender(destination, frameCount)) {
            markUsed(destination, Date::now());
            return existing;
        }
        const auto lock = AudioEffectsCacheReplacementLock::make(destination);
        auto lease = AudioEffectsCacheLease::make(destination, rendered, onRelease);
        if (!lease) throw StudioError(kAudioCacheVerifyMessage);
        const std::filesystem::path pending = writePendingReceipt(rendered, destination);
        int failure = 0;
        if (lock) {
            if (!sameFile(lock->descriptor(), destination)) {
                removeQuietly(pending);
                throw StudioError(kAudioCacheChangedMessage);
            }
            if (::rename(rendered.c_str(), destination.c_str()) != 0) failure = errno;
        } else {
            try {
                moveUnlessTaken(rendered, destination);
            } catch (const NameTakenError&) {
                failure = EEXIST;
            } catch (const PosixError& error) {
                failure = error.code().value() ? error.code().value() : EIO;
            }
        }
        if (failure == 0) {
            adoptPendingReceipt(pending);
            if (!isUsableRender(destination, frameCount)) throw StudioError(kAudioCacheVerifyMessage);
            return lease;
        }
        removeQuietly(pending);
        if (lock || failure != EEXIST) throw PosixError(failure);
    }
    throw StudioError(kAudioCacheChangedMessage);
}

void AudioEffectsCacheStorage::markUsed(const std::filesystem::path& file, Date when) const {
    auto receipt = managedReceipt(file);
    if (!receipt) return;
    receipt->lastUsed = when.unixSeconds();
    try {
        writeReceipt(managedReceiptURL(file), *receipt);
    } catch (...) {
    }
}

void AudioEffectsCacheStorage::trimToBudget() const {
    std::vector<std::filesystem::path> listed;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.') listed.push_back(it->path());
    }
    if (error) return;
    for (const auto& url : listed)
        if (isPendingReceiptURL(url)) adoptPendingReceipt(url);
    std::vector<std::pair<std::filesystem::path, AudioEffectsCacheReceipt>> candidates;
    for (const auto& url : listed)
        if (isCacheFileURL(url))
            if (auto receipt = managedReceipt(url)) candidates.emplace_back(url, *receipt);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; });
    std::int64_t total = 0;
    for (const auto& [url, receipt] : candidates)
        total = receipt.bytes > std::numeric_limits<std::int64_t>::max() - total ? std::numeric_limits<std::int64_t>::max()
                                                                                   : total + receipt.bytes;
    const std::int64_t budget = std::max<std::int64_t>(maximumBytes, 0);
    for (const auto& [url, receipt] : candidates) {
        if (total <= budget) break;
        const int fd = openReadOnly(url);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        const auto again = sameFile(fd, url) ? readReceipt(managedReceiptURL(url)) : std::nullopt;
        if (again && receiptMatches(*again, url) && again->device == receipt.device && again->inode == receipt.inode &&
            again->bytes == receipt.bytes && again->lastUsed == receipt.lastUsed && ::unlink(url.c_str()) == 0) {
            removeQuietly(managedReceiptURL(url));
            total -= receipt.bytes;
        }
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

}  // namespace kavri::videoengine
