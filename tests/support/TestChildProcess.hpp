#pragma once

// Runs part of a test in a child process of the test program itself, so that the test can end it
// the hard way (SIGKILL, as a crash or `kill -9` does) and look at what it left on disk.

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kavri::testing {

using ChildEntry = std::function<int(const std::vector<std::string>& arguments)>;

// Registers an entry that the test program runs instead of its tests when it is started with
// "--kavri-child NAME ARGUMENTS…"; meant for a namespace-scope initialiser. Answers true.
bool registerChildEntry(const std::string& name, ChildEntry entry);
// The exit status of the entry the arguments ask for, or none when they ask for none.
std::optional<int> runChildEntryIfAsked(int argc, char** argv);
// Hands the parent one line; the child's other output never reaches it.
void tellParent(const std::string& line);

// A child running a registered entry. Its lines are read as they come; the child is killed and
// reaped when the object goes, if it still runs.
class TestChild {
public:
    TestChild(const std::string& entry, const std::vector<std::string>& arguments);
    ~TestChild();
    TestChild(const TestChild&) = delete;
    TestChild& operator=(const TestChild&) = delete;

    bool started() const { return pid_ > 0; }
    // The next line the child told, waiting for it; none once the child has ended.
    std::optional<std::string> nextLine();
    // Sends SIGKILL and waits until the child is gone; answers the signal that ended it (0 when
    // it exited by itself).
    int killAndReap();

private:
    pid_t pid_ = -1;
    int lines_ = -1;    // the read end of the child's line pipe
    int holding_ = -1;  // the write end of the child's stdin: the child may block reading it
    std::string buffered_;
};

}  // namespace kavri::testing
