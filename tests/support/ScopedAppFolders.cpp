#include "support/ScopedAppFolders.hpp"

namespace kavri::testing {

ScopedAppFolders::ScopedAppFolders() {
    folders_.home = root_.path() / "home";
    folders_.applicationSupport = root_.path() / "data" / "KAVRI Studio";
    folders_.caches = root_.path() / "cache" / "KAVRI";
    folders_.configuration = root_.path() / "config" / "KAVRI Studio";
    folders_.desktop = folders_.home / "Desktop";
    folders_.videos = folders_.home / "Videos";
    folders_.temporary = root_.path() / "tmp";
    for (const auto& p : {folders_.home, folders_.desktop, folders_.temporary}) std::filesystem::create_directories(p);
    AppFolders::setOverride(folders_);
}

ScopedAppFolders::~ScopedAppFolders() { AppFolders::setOverride(std::nullopt); }

}  // namespace kavri::testing
