/*
 * Takes an exclusive flock without waiting and keeps the open descriptor as the lock itself, so
 * closing it lets go and -1 means not held.
 */
#include "support/HeldSpeechWorkerLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Captions/LocalCaptionASRRunner.hpp"

namespace kavri::testing {

int HeldSpeechWorkerLock::hold(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// app_ is declared before fd_, so the folders are already redirected when the lock path is
// computed.
HeldSpeechWorkerLock::HeldSpeechWorkerLock() : fd_(hold(LocalCaptionASRRunner::workerLockFile())) {}

HeldSpeechWorkerLock::~HeldSpeechWorkerLock() { release(); }

void HeldSpeechWorkerLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace kavri::testing
