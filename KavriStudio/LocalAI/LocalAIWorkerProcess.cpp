/*
 * Spawns the worker process and reports its end. startLocalAIWorker builds the argument and
 * environment arrays, sets up the child's descriptors and folder, and leaves a detached thread to
 * wait for the exit. The environment and the interpreter name test are separate helpers for the
 * caller to use when it fills in the launch.
 */
#include "LocalAI/LocalAIWorkerProcess.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <thread>

#include "Platform/Foundation/Errors.hpp"

namespace kavri {

std::map<std::string, std::string> localAIWorkerEnvironment(const std::filesystem::path& home,
                                                            const std::filesystem::path& temporary) {
    // The two offline switches keep the model libraries from downloading, so the models must
    // already be on disk.
    return {
        {"HOME", home.string()},
        {"TMPDIR", temporary.string()},
        {"PATH", "/usr/bin:/bin:/opt/homebrew/bin:/usr/local/bin"},
        {"LANG", "en_US.UTF-8"},
        {"LC_ALL", "en_US.UTF-8"},
        {"HF_HUB_OFFLINE", "1"},
        {"TRANSFORMERS_OFFLINE", "1"},
        {"HF_HUB_DISABLE_TELEMETRY", "1"},
        {"DO_NOT_TRACK", "1"},
        {"TOKENIZERS_PARALLELISM", "false"},
        {"PYTORCH_ENABLE_MPS_FALLBACK", "1"},
    };
}

bool isAcceptableInterpreterName(std::string_view fileName) {
    // "python3.11" passes; "python2", "python3.11.4" and a full path do not.
    static const std::regex pattern("^python(3(\\.[0-9]+)?)?$");
    return std::regex_match(std::string(fileName), pattern);
}

int startLocalAIWorker(const LocalAIWorkerLaunch& launch, std::function<void(int status)> terminated) {
    std::vector<std::string> argumentTexts{launch.executable.string()};
    argumentTexts.insert(argumentTexts.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once the vector is complete, because growing it could move the
    // strings and leave them dangling. Both vectors must outlive the spawn call.
    for (std::string& a : argumentTexts) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentTexts;
    for (const auto& [name, value] : launch.environment) environmentTexts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : environmentTexts) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // With a negative descriptor the child keeps the application's own output streams.
    if (launch.outputDescriptor >= 0) {
        posix_spawn_file_actions_adddup2(&actions, launch.outputDescriptor, 1);
        posix_spawn_file_actions_adddup2(&actions, launch.outputDescriptor, 2);
    }
    posix_spawn_file_actions_addchdir_np(&actions, launch.workingFolder.c_str());
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, launch.executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0) throw PosixError(result, launch.executable.string());

    // The wait also reaps the child; an unreaped one would still count as existing in
    // localAIProcessExists. The callback may run before this function has returned the identifier,
    // and an exception leaving it would end the application.
    std::thread([pid, terminated = std::move(terminated)] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        // Exit code 9 and death by signal 9 both give 9, so the callback cannot tell them apart.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : status;
        if (terminated) terminated(code);
    }).detach();
    return pid;
}

}  // namespace kavri
