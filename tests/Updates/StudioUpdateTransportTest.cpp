/*
 * Runs StudioUpdateTransport::fetch against a TLS server on the loopback address and checks which
 * replies become a release and which become exceptions. Each test makes its certificates, starts a
 * server holding one canned reply, and then builds a transport from that server's port, so the
 * server must exist first. A refused reply surfaces as StudioUpdateInvalidResponse, an unvouched
 * certificate as http::TransferError and a cancelled request as http::RequestCancelled.
 */
#include "Updates/StudioUpdateFeed.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/HttpClient.hpp"
#include "support/LoopbackHttpsServer.hpp"

using namespace kavri;

namespace {

constexpr const char* kHost = "download.example.test";
constexpr const char* kFeedFile = "v1/desktop/updates?platform=linux-x86_64&channel=stable";

using kavri::testing::Certificates;
using kavri::testing::LoopbackServer;

std::string feedJson() {
    const StudioUpdateRelease release{"1.4.0", 57, "5.10", std::string("https://") + kHost + "/downloads/app-1.4.0.zip",
                                      std::string(64, 'e'), {"안정성 개선"}, "2025-03-01T09:00:00Z"};
    // The platform and channel repeat the values in kFeedFile's query, so the feed answers the
    // request that the servers are set up for.
    return Json{{"schemaVersion", 1}, {"platform", "linux-x86_64"}, {"channel", "stable"}, {"release", Json(release)}}.dump();
}

// The connection goes to the numeric loopback address and the server's port, while kHost is passed
// separately as the host name. ca.pem is the authority the server's certificate is judged by.
StudioUpdateTransport transportTo(const LoopbackServer& server, const Certificates& certs) {
    return StudioUpdateTransport({"127.0.0.1:" + std::to_string(server.port()), kHost, certs.path("ca.pem")});
}

// The blank line ends the header block, so statusAndHeaders must come without a trailing line
// break.
std::string response(const std::string& statusAndHeaders, const std::string& body) { return statusAndHeaders + "\r\n\r\n" + body; }

}  // namespace

TEST(StudioUpdateTransport, FetchesTheFeedFromAServerItsAuthorityVouchesFor) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    const std::string feed = feedJson();
    struct Case {
        std::string reply;
        bool accepted;
        const char* why;
    };
    // The limit is 65,536 bytes, inclusive. The padded bodies add spaces after the JSON, which
    // leaves it valid, so size alone separates the last two cases. The announced-length case sends
    // the short feed, so there only the header exceeds the limit.
    const std::vector<Case> cases = {
        {response("HTTP/1.0 200 OK\r\nContent-Type: application/json; charset=utf-8", feed), true, "a good feed"},
        {response("HTTP/1.0 200 OK\r\nContent-Type: text/json", feed), false, "another content type"},
        {response("HTTP/1.0 302 Found\r\nLocation: https://127.0.0.1:1/elsewhere\r\nContent-Type: application/json", feed), false,
         "a redirect is not followed"},
        {response("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: 65537", feed), false,
         "an announced length over the limit"},
        {response("HTTP/1.0 200 OK\r\nContent-Type: application/json", feed + std::string(65'537 - feed.size(), ' ')), false,
         "a body over the limit"},
        {response("HTTP/1.0 200 OK\r\nContent-Type: application/json", feed + std::string(65'536 - feed.size(), ' ')), true,
         "a body at the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LoopbackServer server(certs, "server.pem", "server.key", kFeedFile, c.reply);
        ASSERT_GT(server.port(), 0);
        const StudioUpdateTransport transport = transportTo(server, certs);
        if (c.accepted) {
            const auto release = transport.fetch();
            ASSERT_TRUE(release.has_value());
            // The key joins version and build number: "1.4.0" and 57 give "1.4.0(57)".
            EXPECT_EQ(release->key(), "1.4.0(57)");
            EXPECT_EQ(release->notes, std::vector<std::string>{"안정성 개선"});
        } else {
            EXPECT_THROW(transport.fetch(), StudioUpdateInvalidResponse);
        }
    }
}

TEST(StudioUpdateTransport, RefusesAServerWhoseCertificateNoAuthorityVouchesFor) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    // The reply is one that would be accepted, which leaves the certificate as the only reason to
    // refuse.
    LoopbackServer server(certs, "stranger.pem", "stranger.key", kFeedFile,
                          response("HTTP/1.0 200 OK\r\nContent-Type: application/json", feedJson()));
    ASSERT_GT(server.port(), 0);
    EXPECT_THROW(transportTo(server, certs).fetch(), http::TransferError);
}

TEST(StudioUpdateTransport, ACancelledRequestStopsAndDisabledChecksSendNothing) {
    Certificates certs;
    ASSERT_TRUE(certs.made);
    LoopbackServer server(certs, "server.pem", "server.key", kFeedFile,
                          response("HTTP/1.0 200 OK\r\nContent-Type: application/json", feedJson()));
    ASSERT_GT(server.port(), 0);
    // The callback asks for cancellation from its first call, so even a good reply must not be
    // returned.
    EXPECT_THROW(transportTo(server, certs).fetch([] { return true; }), http::RequestCancelled);
    EXPECT_THROW(StudioUpdateTransport(StudioUpdateEndpoints{"", kHost, {}}).fetch(), StudioUpdateInvalidResponse);
}
