#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavri::testing {

// An HTTPS server on a free loopback port, run on a thread of its own, that reads one request and
// answers it at the test's pace: each sendNext() lets the next of `steps` go out, so that no answer
// depends on how fast the machine is. The certificate and key are files (see Certificates).
// Destroying the server ends it at once, in whatever step it is.
class PacedHttpsServer {
public:
    PacedHttpsServer(const std::string& certificateFile, const std::string& keyFile, std::vector<std::string> steps);
    ~PacedHttpsServer();
    PacedHttpsServer(const PacedHttpsServer&) = delete;
    PacedHttpsServer& operator=(const PacedHttpsServer&) = delete;

    int port() const { return port_; }  // 0 when the server could not start

    // Blocks until the request has been read, the client then waiting for its answer; false when
    // the server ended first.
    bool waitForRequest();
    // Lets the next step's bytes go out.
    void sendNext();

private:
    void serve(const std::string& certificateFile, const std::string& keyFile, std::vector<std::string> steps);
    bool waitForPermit();

    int listening_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::atomic<int> connection_{-1};
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool requestRead_ = false;
    bool ended_ = false;
    bool stopping_ = false;
    std::size_t permits_ = 0;
    std::thread thread_;
};

}  // namespace kavri::testing
