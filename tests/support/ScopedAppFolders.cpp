/*
 * Both constructors share one body: an empty root makes and owns a temporary folder, any other is
 * borrowed, and the paths built under it override AppFolders.
 */
#include "support/ScopedAppFolders.hpp"

namespace kavri::testing {

ScopedAppFolders::ScopedAppFolders() : ScopedAppFolders(std::filesystem::path()) {}

ScopedAppFolders::ScopedAppFolders(const std::filesystem::path& root) {
    if (root.empty()) owned_.emplace();
    root_ = owned_ ? owned_->path() : root;
    folders_.home = root_ / "home";
    folders_.applicationSupport = root_ / "data" / "KAVRI Studio";
    folders_.caches = root_ / "cache" / "KAVRI";
    folders_.configuration = root_ / "config" / "KAVRI Studio";
    folders_.desktop = folders_.home / "Desktop";
    folders_.videos = folders_.home / "Videos";
    folders_.temporary = root_ / "tmp";
    // Folders already present in a borrowed root are accepted; the others are only named here.
    for (const auto& p : {folders_.home, folders_.desktop, folders_.temporary}) std::filesystem::create_directories(p);
    AppFolders::setOverride(folders_);
}

// Runs before owned_ is destroyed.
ScopedAppFolders::~ScopedAppFolders() { AppFolders::setOverride(std::nullopt); }

}  // namespace kavri::testing
