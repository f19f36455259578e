#include "Modules/ModuleDownloadLimit.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "Modules/ModuleFixtures.hpp"
#include "Modules/ResourceModuleInstaller.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "support/LoopbackHttpsServer.hpp"
#include "support/ScopedAppFolders.hpp"

namespace kavri::test {
namespace {

constexpr const char* kArchiveFile = "modules/pack.kavrimodule";

std::string reply(const std::string& statusAndHeaders, const std::string& body) { return statusAndHeaders + "\r\n\r\n" + body; }

ModuleDownloadOptions trustOf(const testing::Certificates& certs) { return {certs.path("ca.pem")}; }

std::string addressOf(const testing::LoopbackServer& server) {
    return "https://127.0.0.1:" + std::to_string(server.port()) + "/" + kArchiveFile;
}

// A module archive signed by the publisher key "studio".
struct SignedArchive {
    TestPublisherKey key;
    std::string bytes;
    explicit SignedArchive(const char* id) {
        const auto files = sampleModuleFiles();
        const std::string manifest = manifestText(manifestFor(id, "1.0.0", files));
        bytes = moduleArchive(manifest, files, key.signatureJson("studio", manifest));
    }
};

std::vector<std::string> temporaryFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(AppFolders::current().temporary))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(ModuleDownload, RefusesAddressesThatAreNotHTTPSWithAHostAndNoUser) {
    for (const char* address : {"http://modules.example.test/a.kavrimodule", "ftp://modules.example.test/a.kavrimodule",
                                "file:///tmp/a.kavrimodule", "https://user:secret@modules.example.test/a.kavrimodule",
                                "https://user@modules.example.test/a.kavrimodule", "https://", "   "}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(refusalOf([&] { ModuleDownloadLimit::download(address, {}, nullptr); }), kModuleAddressMessage);
    }
}

TEST(ModuleDownload, FetchesAnArchiveThatTheInstallerAccepts) {
    testing::ScopedAppFolders folders;
    testing::Certificates certs;
    ASSERT_TRUE(certs.made);
    const SignedArchive pack("remote-pack");
    const std::string& archive = pack.bytes;
    testing::LoopbackServer server(certs, "server.pem", "server.key", kArchiveFile,
                                   reply("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(archive.size()), archive));
    ASSERT_GT(server.port(), 0);
    std::vector<double> progress;
    const auto file = ModuleDownloadLimit::download(addressOf(server), trustOf(certs), [&](double p) { progress.push_back(p); });
    EXPECT_EQ(file.parent_path(), AppFolders::current().temporary);
    EXPECT_TRUE(file.filename().string().starts_with("KAVRI-module-"));
    EXPECT_EQ(file.extension(), ".kavrimodule");
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    for (double p : progress) EXPECT_LE(p, 1.0);

    testing::LoopbackServer unannounced(certs, "server.pem", "server.key", kArchiveFile, reply("HTTP/1.0 200 OK", archive));
    ASSERT_GT(unannounced.port(), 0);
    progress.clear();
    const auto second =
        ModuleDownloadLimit::download(addressOf(unannounced), trustOf(certs), [&](double p) { progress.push_back(p); });
    EXPECT_TRUE(progress.empty()) << "no report while the length is unknown";
    EXPECT_EQ(testing::readFileText(second), archive);

    ResourceModuleInstaller installer(folders.folders().applicationSupport / "Modules");
    const auto installed = installer.install(file, true, {{"studio", pack.key.publicBytes()}}, nullptr);
    EXPECT_EQ(installed.manifest.id, "remote-pack");
}

TEST(ModuleDownload, FollowsRedirectsOnlyWhileTheyStayOnHTTPS) {
    testing::ScopedAppFolders folders;
    testing::Certificates certs;
    ASSERT_TRUE(certs.made);
    const std::string archive = SignedArchive("moved-pack").bytes;
    struct Case { const char* why; int status; bool https; std::optional<std::string> message; };
    for (const Case& c : {Case{"moved for good, to another HTTPS server", 301, true, std::nullopt},
                          Case{"found elsewhere on HTTPS", 302, true, std::nullopt},
                          Case{"a temporary redirect on HTTPS", 307, true, std::nullopt},
                          Case{"a redirect to plain HTTP is not followed", 302, false, kModuleArchiveMessage}}) {
        SCOPED_TRACE(c.why);
        testing::LoopbackServer target(certs, "server.pem", "server.key", kArchiveFile,
                                       reply("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(archive.size()), archive));
        ASSERT_GT(target.port(), 0);
        const std::string location = std::string(c.https ? "https" : "http") + "://127.0.0.1:" + std::to_string(target.port()) + "/" +
                                     kArchiveFile;
        testing::LoopbackServer redirecting(certs, "server.pem", "server.key", kArchiveFile,
                                            reply("HTTP/1.0 " + std::to_string(c.status) + " Redirect\r\nLocation: " + location,
                                                  "the redirect's own body, never the archive"));
        ASSERT_GT(redirecting.port(), 0);
        std::vector<double> progress;
        if (c.message) {
            EXPECT_EQ(refusalOf([&] { ModuleDownloadLimit::download(addressOf(redirecting), trustOf(certs), nullptr); }), *c.message);
            EXPECT_TRUE(temporaryFiles().empty());
            continue;
        }
        const auto file =
            ModuleDownloadLimit::download(addressOf(redirecting), trustOf(certs), [&](double p) { progress.push_back(p); });
        EXPECT_EQ(testing::readFileText(file), archive);
        ASSERT_FALSE(progress.empty());
        EXPECT_DOUBLE_EQ(progress.back(), 1.0) << "progress counts the archive, not the redirect";
        std::filesystem::remove(file);
    }
}

TEST(ModuleDownload, RefusesOtherAnswersAndLeavesNoFileBehind) {
    testing::ScopedAppFolders folders;
    testing::Certificates certs;
    ASSERT_TRUE(certs.made);
    struct Case { const char* why; std::string answer; const char* certificate; const char* message; };
    const std::string kStrangerRefusal = std::string(kModuleDownloadFailedMessage) + " 서버 인증서를 신뢰할 수 없습니다.";
    const std::vector<Case> cases = {
        {"partial content", reply("HTTP/1.0 206 Partial Content", "zip"), "server", kModuleArchiveMessage},
        {"not modified", reply("HTTP/1.0 304 Not Modified", ""), "server", kModuleArchiveMessage},
        {"announced over 128 MiB", reply("HTTP/1.0 200 OK\r\nContent-Length: 200000000", "zip"), "server", kModuleArchiveMessage},
        {"a certificate no one vouches for", reply("HTTP/1.0 200 OK", "zip"), "stranger", kStrangerRefusal.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::LoopbackServer server(certs, std::string(c.certificate) + ".pem", std::string(c.certificate) + ".key", kArchiveFile,
                                       c.answer);
        ASSERT_GT(server.port(), 0);
        EXPECT_EQ(refusalOf([&] { ModuleDownloadLimit::download(addressOf(server), trustOf(certs), nullptr); }), c.message);
        EXPECT_TRUE(temporaryFiles().empty());
    }
    testing::LoopbackServer server(certs, "server.pem", "server.key", kArchiveFile, reply("HTTP/1.0 200 OK", "zip"));
    dispatch::CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(ModuleDownloadLimit::download(addressOf(server), trustOf(certs), nullptr, cancelled.token()),
                 dispatch::Cancelled);
    EXPECT_TRUE(temporaryFiles().empty());
}

}  // namespace
}  // namespace kavri::test
