#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/HttpClient.hpp"
#include "support/LoopbackHttpsServer.hpp"
#include "support/PacedHttpsServer.hpp"

namespace kavri {
namespace {

using testing::Certificates;
using testing::PacedHttpsServer;
using Limit = http::TransferTimedOut::Limit;

constexpr http::Timeouts kSmallTimeouts{.idleSeconds = 1, .totalSeconds = 3};

std::string head(std::size_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The head, then the body a byte a step.
std::vector<std::string> byteByByte(const std::string& body) {
    std::vector<std::string> steps{head(body.size())};
    for (char byte : body) steps.emplace_back(1, byte);
    return steps;
}

// The body of a reply that arrived whole, or the limit a transfer ran past (neither: another failure).
struct Outcome {
    std::optional<std::string> body;
    std::optional<Limit> timedOut;
};

// One request on a thread of its own, timed on a clock the test moves: the test says when a
// second has passed, and sees each body byte arrive, so no outcome depends on the machine's speed.
class Fetch {
public:
    Fetch(const Certificates& certs, int port, http::Timeouts timeouts) {
        thread_ = std::thread([this, ca = certs.path("ca.pem"), port, timeouts] {
            http::Request request;
            request.url = "https://127.0.0.1:" + std::to_string(port) + "/reply";
            request.caFile = ca;
            request.timeouts = timeouts;
            request.clock = [this] {
                std::lock_guard lock(mutex_);
                ++reads_;
                changed_.notify_all();
                return now_;
            };
            request.isCancelled = [this] {
                std::lock_guard lock(mutex_);
                return givenUp_;
            };
            request.onProgress = [this](std::int64_t received, std::int64_t) {
                std::lock_guard lock(mutex_);
                received_ = received;
                changed_.notify_all();
            };
            Outcome outcome;
            try {
                outcome.body = http::get(request).body;
            } catch (const http::TransferTimedOut& e) {
                outcome.timedOut = e.limit;
            } catch (const http::TransferError&) {
            } catch (const http::RequestCancelled&) {
            }
            std::lock_guard lock(mutex_);
            outcome_ = std::move(outcome);
            changed_.notify_all();
        });
    }
    ~Fetch() {
        if (thread_.joinable()) thread_.join();
    }
    void advance(double seconds) {
        std::lock_guard lock(mutex_);
        now_ += seconds;
    }
    // Waits until `bytes` of the body have arrived; false when the transfer ended first.
    bool received(std::int64_t bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return received_ >= bytes || outcome_; });
        return received_ >= bytes;
    }
    Outcome outcome() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return outcome_.has_value(); });
        return *outcome_;
    }
    // Lets `seconds` of silence pass from whatever the client last heard, however late that
    // reached it: the clock moves on again each time the client looks at it without having ended.
    // After `rounds` of that the transfer is given up (no limit ended it).
    Outcome outcomeAfterSilence(double seconds, int rounds = 20) {
        std::unique_lock lock(mutex_);
        for (int round = 0; round < rounds && !outcome_; ++round) {
            now_ += seconds;
            const std::int64_t seen = reads_;
            changed_.wait(lock, [&] { return outcome_ || reads_ > seen; });
        }
        givenUp_ = !outcome_;
        changed_.wait(lock, [&] { return outcome_.has_value(); });
        return *outcome_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    double now_ = 0;
    std::int64_t reads_ = 0;  // of the clock, by the client
    bool givenUp_ = false;
    std::int64_t received_ = 0;
    std::optional<Outcome> outcome_;
    std::thread thread_;
};

// A loopback port whose connections the kernel takes but no one ever answers.
class SilentListener {
public:
    SilentListener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 1) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    // Blocks until a client's connection waits in the queue (the kernel took it).
    bool waitForConnection() const {
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, -1) == 1;
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port_ = 0;
};

TEST(HttpClient, KeepsAReplyThatIsStillArrivingUntilTheTotalLimit) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    struct Case { std::string body; Outcome expected; const char* why; };
    const Case cases[] = {
        {"12345", {"12345", std::nullopt}, "a byte every 0.3 s for 1.5 s outlives an idle limit of 1 s"},
        {std::string(20, 'x'), {std::nullopt, Limit::total}, "a byte every 0.3 s for 6 s passes a total of 3 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PacedHttpsServer server(certs.path("server.pem"), certs.path("server.key"), byteByByte(c.body));
        ASSERT_GT(server.port(), 0);
        Fetch fetch(certs, server.port(), kSmallTimeouts);
        ASSERT_TRUE(server.waitForRequest());
        server.sendNext();  // the head
        for (std::int64_t k = 1; k <= static_cast<std::int64_t>(c.body.size()); ++k) {
            fetch.advance(0.3);
            server.sendNext();
            if (!fetch.received(k)) break;
        }
        const Outcome outcome = fetch.outcome();
        EXPECT_EQ(outcome.body, c.expected.body);
        EXPECT_EQ(outcome.timedOut, c.expected.timedOut);
    }
}

TEST(HttpClient, FailsAReplyThatFallsSilentAtTheIdleLimit) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    // The total limit is far off, so that only the idle one can end these transfers.
    constexpr http::Timeouts timeouts{.idleSeconds = 1, .totalSeconds = 1e6};
    struct Case { std::vector<std::string> steps; std::size_t sent; std::int64_t bodyBytes; double silence; const char* why; };
    const Case cases[] = {
        {{}, 0, 0, 10, "no answer to the request"},
        {{head(10), std::string(10, 'x')}, 1, 0, 10, "silence after the head"},
        {{head(10) + "xx", std::string(8, 'x')}, 1, 2, 2, "silence of 2 s in the middle of the body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PacedHttpsServer server(certs.path("server.pem"), certs.path("server.key"), c.steps);
        ASSERT_GT(server.port(), 0);
        Fetch fetch(certs, server.port(), timeouts);
        ASSERT_TRUE(server.waitForRequest());
        for (std::size_t i = 0; i < c.sent; ++i) server.sendNext();
        ASSERT_TRUE(fetch.received(c.bodyBytes));
        const Outcome outcome = fetch.outcomeAfterSilence(c.silence);
        EXPECT_EQ(outcome.body, std::nullopt);
        EXPECT_EQ(outcome.timedOut, Limit::idle);
    }

    SCOPED_TRACE("a server that never answers the handshake");
    SilentListener listener;
    ASSERT_GT(listener.port(), 0);
    Fetch fetch(certs, listener.port(), timeouts);
    ASSERT_TRUE(listener.waitForConnection());
    EXPECT_EQ(fetch.outcomeAfterSilence(10).timedOut, Limit::idle);
}

}  // namespace
}  // namespace kavri
