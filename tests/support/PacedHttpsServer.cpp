#include "support/PacedHttpsServer.hpp"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include <openssl/ssl.h>

namespace kavri::testing {
namespace {

constexpr std::size_t kRequestHeadLimit = 65'536;
// However the client behaves, a read or write on the connection gives up after this long: a
// guard against a client that went away, far beyond what a loaded machine needs.
constexpr timeval kConnectionBound{300, 0};

struct ContextDeleter {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslDeleter {
    void operator()(SSL* s) const { SSL_free(s); }
};

bool readRequestHead(SSL* ssl) {
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0 || head.size() > kRequestHeadLimit) return false;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

PacedHttpsServer::PacedHttpsServer(const std::string& certificateFile, const std::string& keyFile, std::vector<std::string> steps) {
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0) return;
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listening_ < 0 || ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening_, 1) != 0 || ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, certificateFile, keyFile, steps = std::move(steps)]() mutable {
        serve(certificateFile, keyFile, std::move(steps));
    });
}

bool PacedHttpsServer::waitForRequest() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return requestRead_ || ended_; });
    return requestRead_;
}

void PacedHttpsServer::sendNext() {
    std::lock_guard lock(mutex_);
    ++permits_;
    changed_.notify_all();
}

bool PacedHttpsServer::waitForPermit() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return permits_ > 0 || stopping_; });
    if (stopping_) return false;
    --permits_;
    return true;
}

PacedHttpsServer::~PacedHttpsServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (stopWrite_ >= 0) {
        [[maybe_unused]] const ssize_t told = ::write(stopWrite_, "x", 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int fd : {connection_.load(), listening_, stopRead_, stopWrite_})
        if (fd >= 0) ::close(fd);
}

void PacedHttpsServer::serve(const std::string& certificateFile, const std::string& keyFile, std::vector<std::string> steps) {
    struct Ending {
        PacedHttpsServer& server;
        ~Ending() {
            std::lock_guard lock(server.mutex_);
            server.ended_ = true;
            server.changed_.notify_all();
        }
    } ending{*this};
    // Writing to a client that has hung up then fails on this thread instead of ending the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    std::unique_ptr<SSL_CTX, ContextDeleter> context(SSL_CTX_new(TLS_server_method()));
    if (!context || SSL_CTX_use_certificate_file(context.get(), certificateFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return;
    pollfd waits[2] = {{listening_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (::poll(waits, 2, -1) <= 0 || waits[1].revents != 0) return;
    const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    connection_ = fd;  // closed by the destructor, after this thread has ended
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kConnectionBound, sizeof kConnectionBound);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kConnectionBound, sizeof kConnectionBound);

    std::unique_ptr<SSL, SslDeleter> ssl(SSL_new(context.get()));
    if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || SSL_accept(ssl.get()) != 1 || !readRequestHead(ssl.get())) return;
    {
        std::lock_guard lock(mutex_);
        requestRead_ = true;
        changed_.notify_all();
    }
    for (const std::string& bytes : steps) {
        if (!waitForPermit()) return;
        if (!bytes.empty() && SSL_write(ssl.get(), bytes.data(), static_cast<int>(bytes.size())) <= 0) return;
    }
    SSL_shutdown(ssl.get());
}

}  // namespace kavri::testing
