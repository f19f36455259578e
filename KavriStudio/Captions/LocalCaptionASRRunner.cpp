/*
 * Finds out whether a speech worker is running by trying to take the lock it holds, and lets go
 * again at once. A normal return means no worker held the lock at that moment.
 */
#include "Captions/LocalCaptionASRRunner.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {
namespace {

// Closes the descriptor on every way out; closing also drops a lock still held.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::filesystem::path LocalCaptionASRRunner::workerLockFile() {
    return AppFolders::current().applicationSupport / "Local Speech" / "worker.lock";
}

void LocalCaptionASRRunner::ensureNoRunningWorker(const std::filesystem::path& lockFile) {
    Descriptor file;
    // O_NOFOLLOW makes a link at the path an error, and O_CLOEXEC keeps a program started
    // meanwhile from inheriting the descriptor and its lock.
    do file.fd = ::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        if (errno == ENOENT) return;
        throw StudioError(kSpeechWorkerUncheckedMessage);
    }
    int locked;
    do locked = ::flock(file.fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) throw StudioError(errno == EWOULDBLOCK ? kSpeechWorkerRunningMessage : kSpeechWorkerUncheckedMessage);
    // The file may have been replaced between open and lock, and a lock on the old one says
    // nothing about the worker. Device and inode together identify a file.
    struct stat opened {}, named {};
    const bool same = ::fstat(file.fd, &opened) == 0 && ::lstat(lockFile.c_str(), &named) == 0 && S_ISREG(opened.st_mode) &&
                      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    ::flock(file.fd, LOCK_UN);
    if (!same) throw StudioError(kSpeechWorkerChangedMessage);
}

}  // namespace kavri
