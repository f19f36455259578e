/*
 * Keeps settings as JSON values by key, either in memory or in one JSON file that several objects
 * and processes may share. A file read compares the file's identity, size and times with those of
 * the last load and parses again only on a difference. A file write takes the object's mutex and
 * then the folder lock, reloads, changes one key and replaces the file. The standard settings
 * forward each call to a file store chosen by the current configuration folder.
 */
#include "Platform/Foundation/UserDefaults.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"

namespace kavri {

namespace {

const std::string kTooLargeMessage = "설정 파일이 너무 큽니다.";

// Nesting depth of a value (a scalar is 0), walked without recursion.
std::size_t depthOf(const Json& value) {
    // The explicit stack keeps deeply nested input from exhausting the call stack. For {"a":[1]}
    // the object counts 1 and the array inside it 2, so the result is 2.
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// Whether the value can be written and read back: UTF-8 text only, bounded nesting.
bool storable(const std::string& key, const Json& value) {
    if (depthOf(value) > UserDefaults::kMaximumValueDepth) return false;
    try {
        // The text is thrown away: encoding is run for its exception alone, and the key is
        // included because it must be encodable too.
        json::writeCompact(Json::object({{key, value}}));
        return true;
    } catch (const JsonEncodingError&) {
        return false;
    }
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Holds an exclusive lock on the settings folder for the scope's life; every writer takes it.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        // A failed folder creation shows up here as a failed open. Each lock opens its own
        // descriptor, and flock treats separate opens as rivals, so two stores in one process
        // exclude each other as well.
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        int result;
        // A signal can interrupt the wait, so EINTR tries again instead of reporting the lock as
        // not held.
        do result = ::flock(fd_, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class StandardUserDefaults final : public UserDefaults {
public:
    std::optional<Json> value(const std::string& key) const override { return current()->value(key); }
    bool setValue(const std::string& key, Json value) override { return current()->setValue(key, std::move(value)); }

private:
    // Returns a shared pointer so that a call in progress keeps its store alive if another thread
    // switches to a new folder meanwhile. The mutex guards the switch alone, not the read or write
    // that follows.
    std::shared_ptr<FileUserDefaults> current() const {
        std::filesystem::path file = AppFolders::current().configuration / "Defaults.json";
        std::lock_guard lock(mutex_);
        if (!defaults_ || defaults_->file() != file) defaults_ = std::make_shared<FileUserDefaults>(file);
        return defaults_;
    }

    mutable std::mutex mutex_;
    mutable std::shared_ptr<FileUserDefaults> defaults_;
};

}  // namespace

UserDefaults& UserDefaults::standard() {
    static StandardUserDefaults standard;
    return standard;
}

// ---- memory ----

std::optional<Json> MemoryUserDefaults::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemoryUserDefaults::setValue(const std::string& key, Json value) {
    if (!storable(key, value)) return false;
    std::lock_guard lock(mutex_);
    if (value.is_null()) values_.erase(key);
    else values_[key] = std::move(value);
    return true;
}

// ---- file ----

FileUserDefaults::FileUserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

FileUserDefaults::~FileUserDefaults() { forget(); }

std::optional<Json> FileUserDefaults::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

bool FileUserDefaults::setValue(const std::string& key, Json value) {
    if (!storable(key, value)) return false;
    std::lock_guard lock(mutex_);
    FolderLock folderLock(file_.parent_path());
    // Under the lock nobody else replaces the file, so what is read here is what gets merged.
    Load loaded = folderLock.held() ? load() : Load::unreadable;
    // Copied after the reload, so the comparison below is against what the file holds now.
    Json before = values_;
    if (value.is_null()) values_.erase(key);
    else values_[key] = std::move(value);
    // A file that exists but cannot be read is never replaced: that would lose every other key.
    if (loaded == Load::unreadable) return false;
    // Storing an equal value or removing a missing key succeeds without touching the file.
    if (values_ == before) return true;
    return persist();
}

// Closes the descriptor and drops the signature together, so that a signature never outlives the
// open file that keeps its inode number from being reused. The values are left alone.
void FileUserDefaults::forget() const {
    if (heldDescriptor_ >= 0) ::close(heldDescriptor_);
    heldDescriptor_ = -1;
    signature_.reset();
}

void FileUserDefaults::refreshIfChanged() const {
    struct stat info {};
    if (::stat(file_.c_str(), &info) != 0) {
        if (signature_) {  // the file went away
            forget();
            values_ = Json::object();
        }
        // Without a signature the values stay as they are, so one that could not be written to a
        // file not yet created can still be read here.
        return;
    }
    // The change time is compared too, because a program can set the modification time back but
    // not this one.
    if (signature_ && signature_->device == info.st_dev && signature_->inode == info.st_ino &&
        signature_->size == info.st_size && sameTime(signature_->modified, info.st_mtim) &&
        sameTime(signature_->changed, info.st_ctim))
        return;
    load();
}

// Opens the file and takes the signature from the descriptor, not the path, so it describes the
// very file that will be read. On failure errno tells the caller why.
bool FileUserDefaults::hold() const {
    // O_NONBLOCK keeps the open from hanging when the path names a FIFO with no writer.
    int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close may overwrite errno, which load inspects after a failure.
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    heldDescriptor_ = fd;
    signature_ = Signature{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    return true;
}

// Starts from empty values, so whatever goes wrong leaves no stale keys. The result tells setValue
// whether it may write: absent and loaded allow it, unreadable forbids it.
FileUserDefaults::Load FileUserDefaults::load() const {
    forget();
    values_ = Json::object();
    if (!hold()) return errno == ENOENT ? Load::absent : Load::unreadable;
    try {
        Bytes bytes = readRegularDescriptor(heldDescriptor_, kFileLimit, kTooLargeMessage);
        // One level more than a single value may have, for the object that holds all the keys.
        Json parsed = json::parse(bytes.view(), kMaximumValueDepth + 1);
        // Valid JSON of another form, such as an array, leaves the values empty but still counts
        // as loaded.
        if (parsed.is_object()) values_ = std::move(parsed);
    } catch (const PosixError&) {
        return Load::unreadable;
    } catch (const StudioError&) {
        // Corrupt, oversized or not a regular file: it reads as empty.
    }
    return Load::loaded;
}

// Needs the folder lock held and values_ freshly merged. If writing fails, the signature of the
// old file is kept, so reads go on showing the new value until that file changes.
bool FileUserDefaults::persist() {
    try {
        writeFileAtomically(file_, json::writeCompact(values_));
    } catch (const PosixError&) {
        return false;
    }
    // Adopt the file just written, so that the next read does not parse it again.
    forget();
    hold();
    return true;
}

}  // namespace kavri
