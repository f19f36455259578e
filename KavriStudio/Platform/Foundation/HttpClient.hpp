#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/UrlParts.hpp"

namespace kavri::http {

// How long a transfer may take. It fails when nothing has come or gone for `idleSeconds` (the
// connection and the wait for the answer included), and when it has run `totalSeconds` in all,
// however steadily the answer is still arriving. Both are checked as bytes move and about once a
// second while none do.
struct Timeouts {
    double idleSeconds = 8.0;
    double totalSeconds = 8.0;
    friend bool operator==(const Timeouts&, const Timeouts&) = default;
};

// One HTTPS GET, or a POST when `postBody` is set. Only https is spoken, certificates and host names are always verified, and a
// redirect is followed only as `maxRedirects` allows (otherwise the 3xx answer is the response).
// `caFile`, when set, replaces the system's certificate authorities (tests use their own).
struct Request {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    Timeouts timeouts;  // the total limit covers every hop of the redirects
    // How many redirects (301, 302, 303, 307, 308) a GET follows, each to an https address only;
    // a redirect anywhere else is the response, as is every redirect when this is 0. Their
    // bodies are never kept. A further followable redirect beyond the count is a TransferError.
    int maxRedirects = 0;
    std::size_t bodyLimit = 65'536;
    std::string caFile;
    std::optional<std::string> postBody;  // sent as is; set the Content-Type header with it
    // Asked while the transfer runs; true stops it with RequestCancelled.
    std::function<bool()> isCancelled;
    // When set, the body is handed here piece by piece instead of kept in Response::body (the
    // limit still holds); false stops the transfer with TransferError.
    std::function<bool(const char* data, std::size_t size)> bodySink;
    // Told as the body arrives: bytes received so far and the announced length (-1: unknown).
    std::function<void(std::int64_t received, std::int64_t announced)> onProgress;
    // The monotonic clock (seconds) the time limits are counted on; the steady clock when empty.
    std::function<double()> clock;
};

struct Response {
    long status = 0;
    std::string url;       // the address that answered (after the redirects followed)
    std::string mimeType;  // lowercased, without parameters; empty when not sent
    std::int64_t announcedLength = -1;
    std::string body;
};

// What ended a failed transfer, as far as the client can tell; the caller says it in its words.
enum class TransferFailure {
    other,
    hostNotFound,      // the name did not resolve
    refused,           // the server's machine refused the connection
    unreachable,       // no connection could be made for another reason
    timedOut,          // a time limit ran out
    certificate,       // the server's certificate was not trusted or did not match
    secureConnection,  // the TLS handshake failed otherwise
    connectionLost,    // the connection broke or the server sent nothing
    tooManyRedirects,
    bodyNotKept,       // the body sink refused a piece
    networkModule,     // the network module could not be loaded
};

// A transfer that failed (no network, time-out, certificate refused). The text is technical and
// never shown to users; `failure` is its kind.
class TransferError : public std::runtime_error {
public:
    explicit TransferError(const std::string& what, TransferFailure failure = TransferFailure::other)
        : std::runtime_error(what), failure(failure) {}
    TransferFailure failure;
};

// The transfer ran past one of its time limits.
class TransferTimedOut : public TransferError {
public:
    enum class Limit { idle, total };
    explicit TransferTimedOut(Limit limit)
        : TransferError(limit == Limit::idle ? "no data within the idle limit" : "transfer ran past its total limit",
                        TransferFailure::timedOut),
          limit(limit) {}
    Limit limit;
};

// The announced or received body is larger than the request's limit.
class BodyTooLarge : public std::runtime_error {
public:
    BodyTooLarge() : std::runtime_error("body too large") {}
};

class RequestCancelled : public std::runtime_error {
public:
    RequestCancelled() : std::runtime_error("request cancelled") {}
};

// Performs the request on the calling thread; throws the errors above.
Response get(const Request& request);
// The same for any request (a POST when it has a body).
inline Response send(const Request& request) { return get(request); }

}  // namespace kavri::http
