#pragma once

#include <string>
#include <sys/types.h>

#include "support/TemporaryFolder.hpp"

namespace kavri::testing {

// A test certificate authority, a server certificate it signed for 127.0.0.1, and a self-signed
// one for the same address that no one vouches for (made with the openssl command line).
struct Certificates {
    TemporaryFolder folder;
    bool made = false;

    Certificates();
    std::string path(const char* name) const { return (folder.path() / name).string(); }
};

// openssl's test server on a free loopback port, answering one connection for `file` (a path
// under the server's root) with a prepared response: status line, headers and body as written.
class LoopbackServer {
public:
    LoopbackServer(const Certificates& certs, const std::string& certificate, const std::string& key, const std::string& file,
                   const std::string& response);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    int port() const { return port_; }

private:
    TemporaryFolder root_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace kavri::testing
