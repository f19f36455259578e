/*
 * Runs an HTTPS request through libcurl on the calling thread and follows redirects itself, one
 * curl transfer per hop. `detail::get` fixes the clock and a single deadline for the whole
 * request, then calls `perform` until a hop yields no redirect to follow. `perform` sets up a curl
 * handle and a `Transfer`, the state that the body, header and progress callbacks share while
 * `curl_easy_perform` runs. A callback that wants to stop sets a flag there and returns curl's
 * abort value; `perform` turns the flag into an exception once curl has returned, so none of the
 * client's own errors is thrown through curl's C frames.
 */
#include "Platform/Foundation/NetworkLibrary.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

namespace kavri::http {
namespace {

// curl's global state has to exist before the first handle is made. Threads that make their first
// requests at once wait here until one of them has set it up.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The zero point of this clock means nothing; only differences count. It does not jump when the
// system time is set, so a limit neither fires early nor stretches.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// State of one hop. The pointers borrow from the arguments and locals of `perform`, so a Transfer
// must not outlive that call.
struct Transfer {
    CURL* handle = nullptr;
    const Request* request = nullptr;
    const std::string* url = nullptr;     // this hop's address
    bool redirectsAllowed = false;        // this hop's answer may be a redirect to follow
    std::optional<std::string> location;  // the answer's Location header
    bool discarding = false;              // the answer is such a redirect: its body is not the resource
    std::string body;
    bool tooLarge = false;
    bool cancelled = false;
    // Bytes accepted so far, whether they went to the sink or to `body`. It stays at or below the
    // body limit, which the subtraction in `receive` relies on.
    std::uint64_t received = 0;
    bool sinkRefused = false;
    std::function<double()> clock;
    double deadline = 0;  // of the total limit, on `clock`
    // The idle limit: when bytes last came or went, and how many had gone by then.
    double lastActivity = 0;
    // The upload total `progress` saw last; a different value at its next call counts as activity.
    curl_off_t sent = 0;
    bool idleExpired = false;
    bool totalExpired = false;
};

// curl gives -1 for a length it does not know, which passes here and leaves the limit to the
// running count in `receive`. A length equal to the limit passes too: with a limit of 65536, 65536
// is accepted and 65537 is not.
bool announcedTooLarge(Transfer& t) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return false;
    return length >= 0 && static_cast<std::uint64_t>(length) > t.request->bodyLimit;
}

// Other 3xx answers, such as 304, name no new place to fetch from and are returned as the
// response.
bool isFollowedStatus(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// `curl_url_get` allocates the text, so it is copied and then released with `curl_free`. A part
// the address lacks gives none.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

// The https address a redirect answer points to, when the answer is one this hop may follow: its
// Location header (kept as the headers arrive, so that this is known before the body comes)
// resolved against the address asked for.
std::optional<std::string> followableRedirect(Transfer& t) {
    if (!t.redirectsAllowed || !t.location) return std::nullopt;
    long status = 0;
    if (curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || !isFollowedStatus(status)) return std::nullopt;
    std::unique_ptr<CURLU, UrlDeleter> target(curl_url());
    // Setting an address on a handle that already holds one resolves a relative reference against
    // it: a path /x/y followed by the Location z becomes /x/z. Hence the order of the two calls.
    if (!target || curl_url_set(target.get(), CURLUPART_URL, t.url->c_str(), 0) != CURLUE_OK
        || curl_url_set(target.get(), CURLUPART_URL, t.location->c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    std::optional<std::string> scheme = part(target.get(), CURLUPART_SCHEME);
    if (!scheme) return std::nullopt;
    std::transform(scheme->begin(), scheme->end(), scheme->begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A redirect to any other scheme is not followed; the 3xx answer then becomes the response and
    // its body is kept like any other.
    if (*scheme != "https") return std::nullopt;
    return part(target.get(), CURLUPART_URL);
}

// curl's write callback. Returning fewer bytes than were handed over makes curl end the transfer
// with a write error, so 0 is the way to stop and the flag set before it tells `perform` why.
size_t receive(char* data, size_t size, size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    t.lastActivity = t.clock();
    if (t.request->isCancelled && t.request->isCancelled()) {
        t.cancelled = true;
        return 0;
    }
    // Decided at the first piece of the body and remembered for the rest. The pieces are reported
    // as taken, so the transfer goes on, but they reach neither the sink nor the limit's count.
    if (t.discarding || (t.redirectsAllowed && followableRedirect(t))) {
        t.discarding = true;
        return bytes;
    }
    // Written as a subtraction so that no sum can overflow. With a limit of 65536 and 65000 bytes
    // received, a piece of 536 fits and one of 537 stops the transfer. Checked before the sink is
    // called, so the sink is not handed a piece that crosses the limit.
    if (announcedTooLarge(t) || bytes > t.request->bodyLimit - t.received) {
        t.tooLarge = true;
        return 0;
    }
    t.received += bytes;
    if (t.request->bodySink) {
        if (!t.request->bodySink(data, bytes)) {
            t.sinkRefused = true;
            return 0;
        }
    } else {
        t.body.append(data, bytes);
    }
    if (t.request->onProgress) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        t.request->onProgress(static_cast<std::int64_t>(t.received), static_cast<std::int64_t>(length));
    }
    return bytes;
}

// Called by curl for each header line, the status line included. Header names are compared without
// regard to case, and the line still carries its line ending, which the trimming below removes
// from the value.
size_t receiveHeader(char* data, size_t size, size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    t.lastActivity = t.clock();
    const std::string_view line(data, size * count);
    auto startsWith = [&](std::string_view prefix) {
        return line.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), line.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    if (startsWith("HTTP/")) {
        t.location.reset();  // a new answer (after an interim one) has its own headers
    } else if (startsWith("location:")) {
        std::string_view value = line.substr(9);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
        t.location = std::string(value);
    }
    return size * count;
}

// Called as bytes move and about once a second while none do.
int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
    // A non-zero result makes curl abort the transfer. Cancellation is asked first, so a request
    // that is both cancelled and out of time is reported as cancelled.
    auto& t = *static_cast<Transfer*>(context);
    if (t.request->isCancelled && t.request->isCancelled()) {
        t.cancelled = true;
        return 1;
    }
    const double now = t.clock();
    // Arriving bytes set `lastActivity` in `receive` and `receiveHeader`; bytes going out have no
    // callback of their own and show only as a change in this total.
    if (sent != t.sent) {
        t.sent = sent;
        t.lastActivity = now;
    }
    // With an idle limit of 8 and the last activity at 100, the first call at 108 or later ends
    // the transfer.
    if (now - t.lastActivity >= t.request->timeouts.idleSeconds) {
        t.idleExpired = true;
        return 1;
    }
    if (now >= t.deadline) {
        t.totalExpired = true;
        return 1;
    }
    return 0;
}

// At least 1 ms, because curl takes a time-out of 0 as its default rather than as no time left.
long millisecondsOf(double seconds) { return static_cast<long>(std::max(0.001, seconds) * 1000.0); }

// "Text/HTML; charset=utf-8" gives "text/html". The null pointer curl hands out when no
// Content-Type was sent gives an empty text.
std::string mimeTypeOf(const char* contentType) {
    if (!contentType) return {};
    std::string text(contentType);
    text = text.substr(0, text.find(';'));
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The kind of a failure curl reports; a refused connection is told from others by its errno.
TransferFailure failureOf(CURLcode code, CURL* handle) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return TransferFailure::hostNotFound;
        case CURLE_COULDNT_CONNECT: {
            long osError = 0;
            if (curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError) == CURLE_OK && osError == ECONNREFUSED)
                return TransferFailure::refused;
            return TransferFailure::unreachable;
        }
        case CURLE_OPERATION_TIMEDOUT: return TransferFailure::timedOut;
        // Covers a certificate that was refused as well as a file of authorities or revocations
        // that could not be used; the next group holds the other TLS failures.
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: return TransferFailure::certificate;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_USE_SSL_FAILED: return TransferFailure::secureConnection;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return TransferFailure::connectionLost;
        case CURLE_TOO_MANY_REDIRECTS: return TransferFailure::tooManyRedirects;
        default: return TransferFailure::other;
    }
}

struct HandleDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
}  // namespace

namespace {

// One hop of a request: the transfer of `url`, to end by `deadline` on `clock`.
Response perform(const Request& request, const std::string& url, const std::function<double()>& clock, double deadline,
                 bool redirectsAllowed, std::optional<std::string>& redirect) {
    std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
    if (!handle) throw TransferError("curl_easy_init failed");
    // curl keeps only a pointer to this list, so it has to live until the transfer has ended.
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        // On failure the append returns null and leaves the old list alone, still owned by
        // `headers`. On success the result is the head of the same list, so ownership is released
        // before the reset; a plain reset would free the list it is about to hold.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) throw TransferError("header list");
        (void)headers.release();
        headers.reset(grown);
    }
    Transfer transfer;
    transfer.handle = handle.get();
    transfer.request = &request;
    transfer.url = &url;
    transfer.redirectsAllowed = redirectsAllowed;
    transfer.clock = clock;
    transfer.deadline = deadline;
    // Starting from now makes connecting and waiting for the answer count towards the idle limit.
    transfer.lastActivity = clock();
    CURL* h = handle.get();
    // The limits are the progress function's, on the request's clock. On the steady clock curl
    // keeps the total one as well, connecting included.
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // curl must not follow redirects itself: `get` does, so that every hop's address is checked
    // and the count and deadline hold over all of them.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host asked for.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (!request.clock) {
        // What is left of the whole request's time, not the full limit: if earlier hops used 12 of
        // 20 seconds, this one gets about 8000 ms.
        const long totalMs = millisecondsOf(deadline - clock());
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, totalMs);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, totalMs);
    }
    if (request.postBody) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // curl does not copy the body, so the request must stay unchanged during the transfer. The
        // explicit size lets a body with NUL bytes go out whole.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.postBody->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody->size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // Without this curl does not call `progress`, and the idle limit and cancellation during
    // silence would go unnoticed.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (!request.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());

    const CURLcode code = curl_easy_perform(h);
    // The flags come before the curl code, since a stop by a callback shows there only as a
    // general write or abort error.
    if (transfer.cancelled) throw RequestCancelled();
    if (transfer.tooLarge) throw BodyTooLarge();
    if (transfer.sinkRefused) throw TransferError("the body could not be kept", TransferFailure::bodyNotKept);
    if (transfer.idleExpired) throw TransferTimedOut(TransferTimedOut::Limit::idle);
    if (transfer.totalExpired) throw TransferTimedOut(TransferTimedOut::Limit::total);
    if (code == CURLE_OPERATION_TIMEDOUT) throw TransferTimedOut(TransferTimedOut::Limit::total);
    if (code != CURLE_OK) throw TransferError(curl_easy_strerror(code), failureOf(code, h));
    // Asked again because a redirect without a body never reaches `receive`. The empty response
    // returned with it is dropped by `get`.
    redirect = followableRedirect(transfer);
    if (redirect) return {};
    // An answer that announces a length but brings no body has not been measured by `receive`, so
    // the announcement is judged here.
    if (announcedTooLarge(transfer)) throw BodyTooLarge();

    Response response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    char* effective = nullptr;
    // The text belongs to the handle and goes with it, so it is copied into the response.
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) response.url = effective;
    char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    response.mimeType = mimeTypeOf(contentType);
    curl_off_t length = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) response.announcedLength = length;
    response.body = std::move(transfer.body);
    return response;
}

}  // namespace

// The deadline is set once, before the first hop, so a chain of redirects cannot renew it. A POST
// is not repeated at another address: its redirect answer is returned as the response.
Response detail::get(const Request& request) {
    initialiseOnce();
    const std::function<double()> clock = request.clock ? request.clock : std::function<double()>(steadySeconds);
    const double deadline = clock() + std::max(0.001, request.timeouts.totalSeconds);
    const bool follows = request.maxRedirects > 0 && !request.postBody;
    std::string url = request.url;
    // `hop` is the number of redirects already followed. With `maxRedirects` 2, hops 0, 1 and 2
    // run, and a followable redirect from hop 2 throws.
    for (int hop = 0;; ++hop) {
        // Keeps a new hop from starting once the time is used up, on the caller's clock as well.
        if (clock() >= deadline) throw TransferTimedOut(TransferTimedOut::Limit::total);
        std::optional<std::string> redirect;
        Response response = perform(request, url, clock, deadline, follows, redirect);
        if (!redirect) return response;
        if (hop >= request.maxRedirects) throw TransferError("too many redirects", TransferFailure::tooManyRedirects);
        url = std::move(*redirect);
    }
}

}  // namespace kavri::http

// C linkage gives the function an unmangled name that can be looked up in a loaded module. The
// table is static: callers share it and must not free it.
extern "C" const kavri::http::detail::NetworkLibrary* kavriNetworkLibrary() {
    static const kavri::http::detail::NetworkLibrary library{kavri::http::detail::get, kavri::http::detail::openSecretService};
    return &library;
}
