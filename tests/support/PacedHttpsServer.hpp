#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kavri::testing {

// An HTTPS server on a free loopback port, run on a thread of its own, that reads one request and
// answers it at its own pace: each step sends its bytes, then waits before the next one. The
// certificate and key are files (see Certificates). Destroying the server ends it at once, in
// whatever step it is.
class PacedHttpsServer {
public:
    struct Step {
        std::string bytes;
        std::chrono::milliseconds pauseAfter{0};
    };

    PacedHttpsServer(const std::string& certificateFile, const std::string& keyFile, std::vector<Step> steps);
    ~PacedHttpsServer();
    PacedHttpsServer(const PacedHttpsServer&) = delete;
    PacedHttpsServer& operator=(const PacedHttpsServer&) = delete;

    int port() const { return port_; }  // 0 when the server could not start

private:
    void serve(const std::string& certificateFile, const std::string& keyFile, std::vector<Step> steps);

    int listening_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::atomic<int> connection_{-1};
    int port_ = 0;
    std::thread thread_;
};

}  // namespace kavri::testing
