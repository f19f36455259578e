#pragma once

// Starting the local AI worker: a fixed command line run with an argument vector (no shell), a
// fixed environment, a working folder and one log file for both output streams; and learning of
// its end on a thread of its own.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

// The worker's whole environment; nothing is inherited from the application.
std::map<std::string, std::string> localAIWorkerEnvironment(const std::filesystem::path& home,
                                                            const std::filesystem::path& temporary);

// Interpreter files named python, python3 or python3.N pass.
bool isAcceptableInterpreterName(std::string_view fileName);

struct LocalAIWorkerLaunch {
    std::filesystem::path executable;
    std::vector<std::string> arguments;  // after the program name
    std::filesystem::path workingFolder;
    std::map<std::string, std::string> environment;
    int outputDescriptor = -1;  // standard output and standard error
};

// Starts the process; its process identifier. Throws PosixError when it cannot be started.
// `terminated` is called once with the exit status (the signal number when a signal ended it)
// on a thread of its own.
int startLocalAIWorker(const LocalAIWorkerLaunch& launch, std::function<void(int status)> terminated);

}  // namespace kavri
