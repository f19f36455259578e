/*
 * Drives the openssl command line to make throwaway certificates and to serve one prepared HTTPS
 * response on a loopback port. Certificates runs each openssl step to its end and records in
 * `made` whether all of them succeeded; its folder then supplies the certificate and key paths for
 * LoopbackServer, so it must outlive the server's start. LoopbackServer leaves its openssl process
 * running, learns the port from what that process prints, and ends and reaps it in the destructor.
 */
#include "support/LoopbackHttpsServer.hpp"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

extern char** environ;

namespace kavri::testing {
namespace {

// The pointers refer into `arguments`, which must outlive the result and stay unchanged. The
// closing null is what the spawn call takes as the end of the vector.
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
    // posix_spawnp returns its error instead of setting errno. A failed spawn and a program ended
    // by a signal both come back as -1, which no exit status (0 to 255) can equal.
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Certificates::Certificates() {
    const auto dir = folder.path();
    folder.write("san.cnf", "subjectAltName=IP:127.0.0.1\n");
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    auto req = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = {"openssl", "req"};
        a.insert(a.end(), ec.begin(), ec.end());
        a.insert(a.end(), extra.begin(), extra.end());
        return run(a, dir) == 0;
    };
    // The && chain stops at the first failure. The order matters: signing server.pem needs the
    // CA's key and certificate from the first step and the request from the second.
    made = req({"-x509", "-days", "1", "-subj", "/CN=KAVRI Test CA", "-keyout", "ca.key", "-out", "ca.pem"}) &&
           req({"-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr"}) &&
           run({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days",
                "1", "-extfile", "san.cnf", "-out", "server.pem"},
               dir) == 0 &&
           req({"-x509", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                "stranger.key", "-out", "stranger.pem"});
}

LoopbackServer::LoopbackServer(const Certificates& certs, const std::string& certificate, const std::string& key,
                               const std::string& file, const std::string& response) {
    std::filesystem::create_directories((root_.path() / file).parent_path());
    root_.write(file, response);
    int out[2];
    if (pipe(out) != 0) return;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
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
    // The parent must drop its copy of the write end, or the read loop below would never see end
    // of file if the server exits without announcing itself.
    close(out[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(out[0]);
        return;
    }
    // The server announces "ACCEPT 127.0.0.1:<port>" once it listens; the read ends with it.
    std::string said;
    char c;
    // The find comes first, so back() is not reached on an empty string. Waiting for the newline
    // as well keeps the port from being read half written.
    while (said.find("ACCEPT") == std::string::npos || said.back() != '\n') {
        if (read(out[0], &c, 1) != 1 || said.size() > 4096) break;
        said += c;
    }
    close(out[0]);
    const auto colon = said.rfind(':');
    if (said.find("ACCEPT 127.0.0.1:") != std::string::npos && colon != std::string::npos) port_ = std::stoi(said.substr(colon + 1));
}

LoopbackServer::~LoopbackServer() {
    // The guard matters: kill with a pid of -1 would signal every process the user may signal. The
    // wait afterwards leaves no zombie.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace kavri::testing
