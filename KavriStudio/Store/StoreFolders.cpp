/*
 * Chooses a store's folders from explicit paths, the application folders and whether a test is
 * running.
 */
#include "Store/StoreFolders.hpp"

#include <cerrno>
#include <string_view>

#include "Platform/Foundation/FileURL.hpp"

namespace kavri {

StoreFolders chooseStoreFolders(const std::optional<std::filesystem::path>& recoveryDirectory,
                                const std::optional<std::filesystem::path>& projectRoot, bool testHost,
                                const AppFolders& folders) {
    // A recovery folder given alone leaves managedRoot empty, even outside tests.
    StoreFolders chosen{recoveryDirectory.value_or(folders.applicationSupport), std::nullopt};
    if (projectRoot) chosen.managedRoot = resolvedPath(projectRoot->string());
    else if (!recoveryDirectory && !testHost) chosen.managedRoot = resolvedPath(folders.desktop.string());
    return chosen;
}

bool isTestHost() {
    // The glibc name is the part of argv[0] after the last slash, so renaming the executable can
    // change the answer.
    std::string_view name = program_invocation_short_name;
    return name.starts_with("tests_") || name.find("xctest") != std::string_view::npos;
}

}  // namespace kavri
