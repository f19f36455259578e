/*
 * Stages one job by streaming two source files and a block of JSON bytes into a newly made folder.
 * An Input pins each source with an open descriptor and the status read from it, while Staging
 * holds the exchange folder's descriptor and the count of bytes still to be written. The stage
 * function sets both up, then runs the copies in a fixed order, and the same identity, change and
 * space checks are repeated around each chunk and again after the last write. Failures travel as
 * exceptions to the handlers in stage, which undo the partial folder and rethrow.
 */
#include "Modules/MogrtStagingCopy.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Modules/MogrtBridge.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/FileURL.hpp"

namespace kavri {
namespace {

// Owns one descriptor; closing drops the close call's error.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    // The source is left at -1, so a descriptor that changes hands is still closed exactly once.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { close(); }
    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct stat statusOf(int fd) {
    struct stat s {};
    if (::fstat(fd, &s) != 0) throwPosixError();
    return s;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Tells whether the content may have changed, where isSameFile tells whether a path still leads to
// the same file. The change time is compared too because a program can set the modification time
// back after writing; a mere permission change therefore also counts as a change.
bool isUnchanged(const struct stat& now, const struct stat& snapshot) {
    return now.st_size == snapshot.st_size && sameTime(now.st_mtim, snapshot.st_mtim) && sameTime(now.st_ctim, snapshot.st_ctim);
}

Descriptor openDirectory(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throwPosixError();
    return Descriptor(fd);
}

Descriptor openDirectory(const std::string& name, int parent) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throwPosixError();
    return Descriptor(fd);
}

// O_EXCL refuses a name that already exists, links included, so nothing another program placed in
// the folder is written through or overwritten.
Descriptor createFile(const std::string& name, int parent) {
    const int fd = ::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throwPosixError();
    return Descriptor(fd);
}

// A write may take only part of the data, so the loop moves on by what was accepted and repeats a
// call that a signal interrupted.
void writeAll(int fd, const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            throwPosixError();
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
}

void synchronize(int fd) {
    if (::fsync(fd) != 0) throwPosixError();
}

// One opened source with the status taken when it was opened.
struct Input {
    std::filesystem::path url;
    Descriptor handle;
    struct stat snapshot {};

    Input(const std::filesystem::path& source, std::int64_t limit, const std::string& label, const std::string& limitText)
        : url(source) {
        // O_NONBLOCK keeps the open from hanging on a named pipe without a writer, which the
        // regular-file check below then rejects. A final symbolic link makes the open fail.
        const int fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) throwPosixError();
        handle = Descriptor(fd);
        snapshot = statusOf(handle.get());
        if (!S_ISREG(snapshot.st_mode) || snapshot.st_size == 0) throw StudioError(kMogrtNotRegularMessage);
        if (snapshot.st_size > limit) throw StudioError(label + " 파일은 " + limitText + " 이하여야 합니다.");
    }

    void verifyUnchanged() const {
        if (!isUnchanged(statusOf(handle.get()), snapshot) || !MogrtStagingCopy::isSameFile(url, snapshot))
            throw StudioError(kMogrtChangedDuringCopyMessage);
    }
};

// The prefix test comes first because substr throws when the name is shorter than the prefix. The
// accepted name later goes straight to mkdirat and unlinkat.
bool isJobFolderName(const std::string& name) {
    const std::string prefix = MogrtStagingCopy::kFolderPrefix;
    return name.starts_with(prefix) && Uuid::parse(std::string_view(name).substr(prefix.size())).has_value();
}

// Keeps references to the cancellation token and the hooks, so both must outlive it. The folder
// must be opened and `remaining` set before the first checkFolder.
class Staging {
public:
    Staging(const std::filesystem::path& folder, const dispatch::CancellationToken& cancellation,
            const MogrtStagingCopy::Hooks& hooks)
        : folderURL_(folder), cancellation_(cancellation), hooks_(hooks) {}

    std::int64_t remaining = 0;

    void openFolder() {
        folder_ = openDirectory(folderURL_.string());
        folderSnapshot_ = statusOf(folder_.get());
    }
    int folder() const { return folder_.get(); }

    // The exchange folder is still the one opened and its volume has room for what is left.
    void checkFolder() const {
        if (!MogrtStagingCopy::isSameFile(folderURL_, folderSnapshot_)) throw StudioError(kMogrtFolderChangedMessage);
        const std::int64_t free = hooks_.freeSpace ? hooks_.freeSpace(folderURL_) : MogrtStagingCopy::freeSpace(folderURL_);
        // With 10 MiB left to write, the volume must report at least 74 MiB free.
        if (free < remaining + MogrtStagingCopy::kFreeSpaceMargin) throw StudioError(kMogrtFolderChangedMessage);
    }

    // Copies until a read returns nothing, then requires the total to equal the size in the
    // snapshot, so a source that shrank fails as well as one that grew.
    void copy(const Input& input, const std::string& name, int jobFolder) {
        Descriptor target = createFile(name, jobFolder);
        cancellation_.throwIfCancelled();
        const std::int64_t expected = input.snapshot.st_size;
        std::int64_t copied = 0;
        std::vector<std::uint8_t> buffer;
        for (;;) {
            checkFolder();
            if (!isUnchanged(statusOf(input.handle.get()), input.snapshot) || !MogrtStagingCopy::isSameFile(input.url, input.snapshot))
                throw StudioError(kMogrtChangedDuringCopyMessage);
            if (hooks_.beforeChunk) hooks_.beforeChunk(name, copied);
            // One byte more than expected shows a source that grew.
            const std::int64_t wanted = std::min(expected - copied + 1, MogrtStagingCopy::kChunk);
            buffer.resize(static_cast<std::size_t>(wanted));
            ssize_t got;
            do {
                got = ::read(input.handle.get(), buffer.data(), buffer.size());
            } while (got < 0 && errno == EINTR);
            if (got < 0) throwPosixError();
            if (got == 0) break;
            if (got > expected - copied) throw StudioError(kMogrtChangedDuringCopyMessage);
            writeAll(target.get(), buffer.data(), static_cast<std::size_t>(got));
            copied += got;
            // Written bytes have already lowered the volume's free space, so the demand must fall
            // with them or they would be counted twice.
            remaining -= got;
            cancellation_.throwIfCancelled();
        }
        if (copied != expected) throw StudioError(kMogrtChangedDuringCopyMessage);
        input.verifyUnchanged();
        synchronize(target.get());
    }

    const std::filesystem::path& folderURL() const { return folderURL_; }

private:
    std::filesystem::path folderURL_;
    const dispatch::CancellationToken& cancellation_;
    const MogrtStagingCopy::Hooks& hooks_;
    Descriptor folder_;
    struct stat folderSnapshot_ {};
};

}  // namespace

// Size and times are left out on purpose: a folder's times change as entries are added to it, yet
// it stays the same folder.
bool MogrtStagingCopy::isSameFile(const std::filesystem::path& path, const struct stat& snapshot) {
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0) throwPosixError();
    return now.st_dev == snapshot.st_dev && now.st_ino == snapshot.st_ino && (now.st_mode & S_IFMT) == (snapshot.st_mode & S_IFMT);
}

std::int64_t MogrtStagingCopy::freeSpace(const std::filesystem::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) throwPosixError();
    const unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    // Clamps a huge volume to the largest signed value, since a plain cast could turn it negative
    // and look like a full disk.
    if (bytes > static_cast<unsigned long long>(INT64_MAX)) return INT64_MAX;
    return static_cast<std::int64_t>(bytes);
}

std::filesystem::path MogrtStagingCopy::stage(const std::filesystem::path& templateFile, const std::filesystem::path& preset,
                                              const std::filesystem::path& exchangeFolder, const std::string& folderName,
                                              const Bytes& jobData, const dispatch::CancellationToken& cancellation,
                                              const Hooks& hooks) {
    cancellation.throwIfCancelled();
    // Both sources are opened and checked before anything is created, so a bad choice leaves no
    // trace in the exchange folder.
    const Input templateInput(templateFile, kTemplateLimit, "MOGRT", "1 GiB");
    const Input presetInput(preset, kPresetLimit, "내보내기 프리셋", "16 MiB");
    if (static_cast<std::int64_t>(jobData.size()) > kJobDataLimit || !isJobFolderName(folderName))
        throw StudioError(kMogrtJobInvalidMessage);

    // Links are resolved first because openDirectory refuses a path whose last component is a
    // link.
    Staging staging(resolvedPath(exchangeFolder.string()), cancellation, hooks);
    staging.openFolder();
    staging.remaining = templateInput.snapshot.st_size + presetInput.snapshot.st_size + static_cast<std::int64_t>(jobData.size());
    cancellation.throwIfCancelled();
    staging.checkFolder();

    // mkdirat fails on an existing name, so from here on the folder is known to be this call's
    // own, which is what entitles the handlers below to remove it.
    if (::mkdirat(staging.folder(), folderName.c_str(), 0700) != 0) {
        if (errno == EEXIST) throw StudioError(kMogrtJobFolderExistsMessage);
        throwPosixError();
    }
    const std::filesystem::path jobFolder = staging.folderURL() / folderName;
    // Declared outside the try blocks, since the cleanup needs the descriptor and the snapshot
    // after a failure.
    Descriptor job;
    struct stat jobSnapshot {};
    try {
        job = openDirectory(folderName, staging.folder());
        jobSnapshot = statusOf(job.get());
    } catch (...) {
        ::unlinkat(staging.folder(), folderName.c_str(), AT_REMOVEDIR);
        throw;
    }

    Descriptor jobFile;
    try {
        staging.copy(templateInput, "template.mogrt", job.get());
        staging.copy(presetInput, "export.epr", job.get());
        cancellation.throwIfCancelled();
        staging.checkFolder();
        jobFile = createFile("job.json", job.get());
        writeAll(jobFile.get(), jobData.data.data(), jobData.size());
        staging.remaining -= static_cast<std::int64_t>(jobData.size());
        synchronize(jobFile.get());
        // The template could have changed while the preset was being copied, so both sources are
        // checked once more after the last write.
        templateInput.verifyUnchanged();
        presetInput.verifyUnchanged();
        cancellation.throwIfCancelled();
        // `remaining` is 0 by now: sizes of 10, 5 and 1 bytes count down 16, 6, 1, 0. Only the
        // margin itself is still required.
        staging.checkFolder();
        // Confirms that the path about to be returned still leads to the folder that was filled
        // through the descriptor.
        if (!isSameFile(jobFolder, jobSnapshot)) throw StudioError(kMogrtChangedDuringCopyMessage);
    } catch (...) {
        jobFile.close();
        // Deleting through the descriptor reaches the files even if the folder was renamed. Names
        // not created yet simply fail, and those errors are ignored so that the original exception
        // is the one rethrown.
        for (const char* name : {"job.json", "export.epr", "template.mogrt"}) ::unlinkat(job.get(), name, 0);
        bool same = false;
        try {
            // isSameFile throws when the path is gone, which counts here as not the same folder.
            // The removal that follows works only on an empty folder, so one holding a file from
            // another program stays.
            same = isSameFile(jobFolder, jobSnapshot);
        } catch (...) {
            same = false;
        }
        // A path that names another folder now is never removed.
        if (same) ::unlinkat(staging.folder(), folderName.c_str(), AT_REMOVEDIR);
        throw;
    }
    return jobFolder;
}

}  // namespace kavri
