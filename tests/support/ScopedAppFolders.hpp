#pragma once

#include <optional>

#include "Platform/Foundation/AppFolders.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::testing {

// Points the process's application folders into a fresh temporary folder for the scope's life.
class ScopedAppFolders {
public:
    ScopedAppFolders();
    // The folders another test process made under `root` (a child of the test program works in
    // its parent's folders); they are left in place at the end.
    explicit ScopedAppFolders(const std::filesystem::path& root);
    ~ScopedAppFolders();
    ScopedAppFolders(const ScopedAppFolders&) = delete;
    ScopedAppFolders& operator=(const ScopedAppFolders&) = delete;

    const AppFolders& folders() const { return folders_; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::optional<TemporaryFolder> owned_;
    std::filesystem::path root_;
    AppFolders folders_;
};

}  // namespace kavri::testing
