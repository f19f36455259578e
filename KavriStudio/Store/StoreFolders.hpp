#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/AppFolders.hpp"

namespace kavri {

// Where a store keeps its session files and, when it has managed storage, its project folders.
struct StoreFolders {
    std::filesystem::path recoveryDirectory;
    std::optional<std::string> managedRoot;  // standardized with links resolved; absent: no managed storage
    friend bool operator==(const StoreFolders&, const StoreFolders&) = default;
};

// A given recovery folder is used as it is, else the application support folder. A given project
// root wins; else the Desktop, but only for the application's own store (no recovery folder
// given) outside a test run.
StoreFolders chooseStoreFolders(const std::optional<std::filesystem::path>& recoveryDirectory,
                                const std::optional<std::filesystem::path>& projectRoot, bool testHost,
                                const AppFolders& folders);

// Whether this process is a test executable ("tests_…"), which must not touch the user's Desktop
// or restore the user's last session.
bool isTestHost();

}  // namespace kavri
