#pragma once

#include "Platform/Foundation/AppFolders.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::testing {

// Points the process's application folders into a fresh temporary folder for the scope's life.
class ScopedAppFolders {
public:
    ScopedAppFolders();
    ~ScopedAppFolders();
    ScopedAppFolders(const ScopedAppFolders&) = delete;
    ScopedAppFolders& operator=(const ScopedAppFolders&) = delete;

    const AppFolders& folders() const { return folders_; }

private:
    TemporaryFolder root_;
    AppFolders folders_;
};

}  // namespace kavri::testing
