#pragma once

#include <filesystem>

#include "support/ScopedAppFolders.hpp"

namespace kavri::testing {

// Points the application folders at a fresh temporary folder and holds the local speech worker's
// lock file there, as a running worker would, until released or destroyed.
class HeldSpeechWorkerLock {
public:
    HeldSpeechWorkerLock();
    ~HeldSpeechWorkerLock();
    HeldSpeechWorkerLock(const HeldSpeechWorkerLock&) = delete;
    HeldSpeechWorkerLock& operator=(const HeldSpeechWorkerLock&) = delete;

    // Holds the lock on `file` instead (created when missing), without changing the folders.
    static int hold(const std::filesystem::path& file);
    bool isHeld() const { return fd_ >= 0; }
    void release();

private:
    ScopedAppFolders app_;
    int fd_ = -1;
};

}  // namespace kavri::testing
