#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Interface/FileManager.hpp"

namespace kavri {
namespace {

TEST(FileManager, OpensTheContainingFolderWhenNoFileManagerCanBeAskedNeverTheFile) {
    // No session bus: the desktop's file manager cannot be asked to select the file.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved = bus ? bus : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavri-test-bus", 1);
    std::vector<QUrl> opened;
    revealInFileManager("/home/user/Projects/여행.kavri", [&opened](const QUrl& folder) { opened.push_back(folder); });
    if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(QStringLiteral("/home/user/Projects")));
}

}  // namespace
}  // namespace kavri
