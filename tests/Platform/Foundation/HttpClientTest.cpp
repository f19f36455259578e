#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/HttpClient.hpp"
#include "support/LoopbackHttpsServer.hpp"
#include "support/PacedHttpsServer.hpp"

namespace kavri {
namespace {

using namespace std::chrono_literals;
using testing::Certificates;
using testing::PacedHttpsServer;
using Limit = http::TransferTimedOut::Limit;
using Steps = std::vector<PacedHttpsServer::Step>;

constexpr http::Timeouts kSmallTimeouts{.idleSeconds = 1, .totalSeconds = 3};

std::string head(std::size_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The head at once, then the body a byte at a time with `pause` before each byte.
Steps trickled(const std::string& body, std::chrono::milliseconds pause) {
    Steps steps{{head(body.size()), pause}};
    for (char byte : body) steps.push_back({std::string(1, byte), pause});
    return steps;
}

// The body of a reply that arrived whole, or the limit a transfer ran past (neither: another failure).
struct Outcome {
    std::optional<std::string> body;
    std::optional<Limit> timedOut;
};

Outcome fetch(const Certificates& certs, int port, http::Timeouts timeouts) {
    http::Request request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/reply";
    request.caFile = certs.path("ca.pem");
    request.timeouts = timeouts;
    try {
        return {http::get(request).body, std::nullopt};
    } catch (const http::TransferTimedOut& e) {
        return {std::nullopt, e.limit};
    } catch (const http::TransferError&) {
        return {};
    }
}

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
    struct Case { Steps steps; Outcome expected; const char* why; };
    const Case cases[] = {
        {trickled("12345", 300ms), {"12345", std::nullopt}, "a byte every 0.3 s for 1.5 s outlives an idle limit of 1 s"},
        {trickled(std::string(20, 'x'), 300ms), {std::nullopt, Limit::total}, "a byte every 0.3 s for 6 s passes a total of 3 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PacedHttpsServer server(certs.path("server.pem"), certs.path("server.key"), c.steps);
        ASSERT_GT(server.port(), 0);
        const Outcome outcome = fetch(certs, server.port(), kSmallTimeouts);
        EXPECT_EQ(outcome.body, c.expected.body);
        EXPECT_EQ(outcome.timedOut, c.expected.timedOut);
    }
}

TEST(HttpClient, FailsAReplyThatFallsSilentAtTheIdleLimit) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    // The total limit is far off, so that only the idle one can end these transfers.
    constexpr http::Timeouts timeouts{.idleSeconds = 1, .totalSeconds = 30};
    struct Case { Steps steps; const char* why; };
    const Case cases[] = {
        {{{"", 10s}}, "no answer to the request"},
        {{{head(10), 10s}, {std::string(10, 'x')}}, "silence after the head"},
        {{{head(10) + "xx", 2s}, {std::string(8, 'x')}}, "silence of 2 s in the middle of the body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PacedHttpsServer server(certs.path("server.pem"), certs.path("server.key"), c.steps);
        ASSERT_GT(server.port(), 0);
        const Outcome outcome = fetch(certs, server.port(), timeouts);
        EXPECT_EQ(outcome.body, std::nullopt);
        EXPECT_EQ(outcome.timedOut, Limit::idle);
    }

    SCOPED_TRACE("a server that never answers the handshake");
    SilentListener listener;
    ASSERT_GT(listener.port(), 0);
    EXPECT_EQ(fetch(certs, listener.port(), timeouts).timedOut, Limit::idle);
}

}  // namespace
}  // namespace kavri
