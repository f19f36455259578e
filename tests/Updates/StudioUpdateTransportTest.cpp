#include "Updates/StudioUpdateFeed.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Foundation/HttpClient.hpp"
#include "support/TemporaryFolder.hpp"

extern char** environ;

using namespace kavri;

namespace {

constexpr const char* kHost = "download.example.test";
constexpr const char* kFeedFile = "v1/desktop/updates?platform=linux-x86_64&channel=stable";

std::vector<char*> argvOf(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Runs a program with an argument vector in `folder`; its exit status.
int run(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    std::vector<char*> argv = argvOf(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A test certificate authority, a server certificate it signed for 127.0.0.1, and a self-signed
// one for the same address that no one vouches for.
struct Certificates {
    kavri::testing::TemporaryFolder folder;
    bool made = false;

    Certificates() {
        const auto dir = folder.path();
        folder.write("san.cnf", "subjectAltName=IP:127.0.0.1\n");
        const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        auto req = [&](std::vector<std::string> extra) {
            std::vector<std::string> a = {"openssl", "req"};
            a.insert(a.end(), ec.begin(), ec.end());
            a.insert(a.end(), extra.begin(), extra.end());
            return run(a, dir) == 0;
        };
        made = req({"-x509", "-days", "1", "-subj", "/CN=KAVRI Test CA", "-keyout", "ca.key", "-out", "ca.pem"}) &&
               req({"-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr"}) &&
               run({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-days", "1", "-extfile", "san.cnf", "-out", "server.pem"},
                   dir) == 0 &&
               req({"-x509", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                    "stranger.key", "-out", "stranger.pem"});
    }
    std::string path(const char* name) const { return (folder.path() / name).string(); }
};

// openssl's test server on a free loopback port, answering one connection with a prepared
// response (status line, headers and body as written).
class LoopbackServer {
public:
    LoopbackServer(const Certificates& certs, const std::string& certificate, const std::string& key, const std::string& response) {
        std::filesystem::create_directories(root_.path() / "v1/desktop");
        root_.write(kFeedFile, response);
        int out[2];
        if (pipe(out) != 0) return;
        const std::vector<std::string> arguments = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", certs.path(certificate.c_str()),
                                                    "-key", certs.path(key.c_str()), "-HTTP", "-naccept", "1"};
        std::vector<char*> argv = argvOf(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, root_.path().c_str());
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            pid_ = -1;
            close(out[0]);
            return;
        }
        // The server announces "ACCEPT 127.0.0.1:<port>" once it listens; the read ends with it.
        std::string said;
        char c;
        while (said.find("ACCEPT") == std::string::npos || said.back() != '\n') {
            if (read(out[0], &c, 1) != 1 || said.size() > 4096) break;
            said += c;
        }
        close(out[0]);
        const auto colon = said.rfind(':');
        if (said.find("ACCEPT 127.0.0.1:") != std::string::npos && colon != std::string::npos)
            port_ = std::stoi(said.substr(colon + 1));
    }
    ~LoopbackServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }

private:
    kavri::testing::TemporaryFolder root_;
    pid_t pid_ = -1;
    int port_ = 0;
};

std::string feedJson() {
    const StudioUpdateRelease release{"1.4.0", 57, "5.10", std::string("https://") + kHost + "/downloads/app-1.4.0.zip",
                                      std::string(64, 'e'), {"안정성 개선"}, "2025-03-01T09:00:00Z"};
    return Json{{"schemaVersion", 1}, {"platform", "linux-x86_64"}, {"channel", "stable"}, {"release", Json(release)}}.dump();
}

StudioUpdateTransport transportTo(const LoopbackServer& server, const Certificates& certs) {
    return StudioUpdateTransport({"127.0.0.1:" + std::to_string(server.port()), kHost, certs.path("ca.pem")});
}

std::string response(const std::string& statusAndHeaders, const std::string& body) { return statusAndHeaders + "\r\n\r\n" + body; }

}  // namespace

TEST(StudioUpdateTransport, FetchesTheFeedFromAServerItsAuthorityVouchesFor) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    const std::string feed = feedJson();
    struct Case {
        std::string reply;
        bool accepted;
        const char* why;
    };
    const std::vector<Case> cases = {
        {response("HTTP/1.0 200 OK\r\nContent-Type: application/json; charset=utf-8", feed), true, "a good feed"},
        {response("HTTP/1.0 200 OK\r\nContent-Type: text/json", feed), false, "another content type"},
        {response("HTTP/1.0 302 Found\r\nLocation: https://127.0.0.1:1/elsewhere\r\nContent-Type: application/json", feed), false,
         "a redirect is not followed"},
        {response("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: 65537", feed), false,
         "an announced length over the limit"},
        {response("HTTP/1.0 200 OK\r\nContent-Type: application/json", feed + std::string(65'537 - feed.size(), ' ')), false,
         "a body over the limit"},
        {response("HTTP/1.0 200 OK\r\nContent-Type: application/json", feed + std::string(65'536 - feed.size(), ' ')), true,
         "a body at the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LoopbackServer server(certs, "server.pem", "server.key", c.reply);
        ASSERT_GT(server.port(), 0);
        const StudioUpdateTransport transport = transportTo(server, certs);
        if (c.accepted) {
            const auto release = transport.fetch();
            ASSERT_TRUE(release.has_value());
            EXPECT_EQ(release->key(), "1.4.0(57)");
            EXPECT_EQ(release->notes, std::vector<std::string>{"안정성 개선"});
        } else {
            EXPECT_THROW(transport.fetch(), StudioUpdateInvalidResponse);
        }
    }
}

TEST(StudioUpdateTransport, RefusesAServerWhoseCertificateNoAuthorityVouchesFor) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    LoopbackServer server(certs, "stranger.pem", "stranger.key",
                          response("HTTP/1.0 200 OK\r\nContent-Type: application/json", feedJson()));
    ASSERT_GT(server.port(), 0);
    EXPECT_THROW(transportTo(server, certs).fetch(), http::TransferError);
}

TEST(StudioUpdateTransport, ACancelledRequestStopsAndDisabledChecksSendNothing) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    LoopbackServer server(certs, "server.pem", "server.key",
                          response("HTTP/1.0 200 OK\r\nContent-Type: application/json", feedJson()));
    ASSERT_GT(server.port(), 0);
    EXPECT_THROW(transportTo(server, certs).fetch([] { return true; }), http::RequestCancelled);
    EXPECT_THROW(StudioUpdateTransport(StudioUpdateEndpoints{"", kHost, {}}).fetch(), StudioUpdateInvalidResponse);
}
