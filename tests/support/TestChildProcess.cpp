#include "support/TestChildProcess.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kavri::testing {

namespace {

constexpr const char* kChildFlag = "--kavri-child";

std::map<std::string, ChildEntry>& entries() {
    static std::map<std::string, ChildEntry> registered;
    return registered;
}

int& parentLines() {
    static int fd = -1;
    return fd;
}

}  // namespace

bool registerChildEntry(const std::string& name, ChildEntry entry) {
    entries()[name] = std::move(entry);
    return true;
}

// argv: program --kavri-child NAME LINE-FD ARGUMENTS…
std::optional<int> runChildEntryIfAsked(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[1], kChildFlag) != 0) return std::nullopt;
    auto found = entries().find(argv[2]);
    if (found == entries().end()) return 2;
    parentLines() = std::atoi(argv[3]);
    return found->second(std::vector<std::string>(argv + 4, argv + argc));
}

void tellParent(const std::string& line) {
    const std::string text = line + "\n";
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0 && parentLines() >= 0) {
        const ssize_t n = ::write(parentLines(), data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

TestChild::TestChild(const std::string& entry, const std::vector<std::string>& arguments) {
    int lines[2], input[2];
    if (::pipe2(lines, O_CLOEXEC) != 0) return;
    if (::pipe2(input, O_CLOEXEC) != 0) {
        ::close(lines[0]), ::close(lines[1]);
        return;
    }
    // The line pipe becomes descriptor 3 in the child; dup2 clears its close-on-exec flag.
    constexpr int kChildLines = 3;
    std::vector<std::string> argvText{"/proc/self/exe", kChildFlag, entry, std::to_string(kChildLines)};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, lines[1], kChildLines);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(lines[1]);
    ::close(input[0]);
    if (spawned != 0) {
        ::close(lines[0]), ::close(input[1]);
        return;
    }
    pid_ = pid;
    lines_ = lines[0];
    holding_ = input[1];
}

TestChild::~TestChild() {
    if (pid_ > 0) killAndReap();
    if (lines_ >= 0) ::close(lines_);
    if (holding_ >= 0) ::close(holding_);
}

std::optional<std::string> TestChild::nextLine() {
    for (;;) {
        const std::size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        if (lines_ < 0) return std::nullopt;
        char piece[4096];
        const ssize_t n = ::read(lines_, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;  // every writer is gone: the child ended
        buffered_.append(piece, static_cast<std::size_t>(n));
    }
}

int TestChild::killAndReap() {
    if (pid_ <= 0) return 0;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace kavri::testing
