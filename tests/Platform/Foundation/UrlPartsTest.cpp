#include "Platform/Foundation/UrlParts.hpp"

#include <gtest/gtest.h>

namespace kavri::http {
namespace {

TEST(UrlParts, SplitsAnAbsoluteUrlIntoItsWrittenParts) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        std::optional<std::string> port, user, password;
        const char* path;
        std::optional<std::string> query, fragment;
        const char* url;
    };
    const Case cases[] = {
        {"https://download.example.test/downloads/app.zip", "https", "download.example.test", {}, {}, {},
         "/downloads/app.zip", {}, {}, "https://download.example.test/downloads/app.zip"},
        {"HTTPS://Host.Example:8443", "https", "Host.Example", "8443", {}, {}, "/", {}, {}, "https://Host.Example:8443/"},
        {"https://user:secret@127.0.0.1:443/a%20b?x=1&y=/?#top", "https", "127.0.0.1", "443", "user", "secret",
         "/a%20b", "x=1&y=/?", "top", "https://user:secret@127.0.0.1:443/a%20b?x=1&y=/?#top"},
        {"https://user@h/", "https", "h", {}, "user", {}, "/", {}, {}, "https://user@h/"},
        {"https://1a.example/", "https", "1a.example", {}, {}, {}, "/", {}, {}, "https://1a.example/"},
        {"https://0.0.0.0/", "https", "0.0.0.0", {}, {}, {}, "/", {}, {}, "https://0.0.0.0/"},
        {"https://[::1]:65535/m.kavrimodule", "https", "[::1]", "65535", {}, {}, "/m.kavrimodule", {}, {},
         "https://[::1]:65535/m.kavrimodule"},
        {"https://h/a/./b/../../c/./d/..", "https", "h", {}, {}, {}, "/c/", {}, {}, "https://h/c/"},
        {"https://h/../../x?#", "https", "h", {}, {}, {}, "/x", "", {}, "https://h/x"},
        {"ftp://files.example_1~x/a", "ftp", "files.example_1~x", {}, {}, {}, "/a", {}, {}, "ftp://files.example_1~x/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<UrlParts> parts = parseUrl(c.text);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->scheme, c.scheme);
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->port, c.port);
        EXPECT_EQ(parts->user, c.user);
        EXPECT_EQ(parts->password, c.password);
        EXPECT_EQ(parts->path, c.path);
        EXPECT_EQ(parts->query, c.query);
        EXPECT_EQ(parts->fragment, c.fragment);
        EXPECT_EQ(parts->url, c.url);
    }
}

// Each of these is refused, or would be read with another host, user or path by a client.
TEST(UrlParts, RefusesTextsThatAreNotPlainAbsoluteUrls) {
    const char* texts[] = {
        "", "   ", "not a url", "/downloads/app.zip", "https:/h/a", "https://", "file:///tmp/a", "://h/a", "1https://h/",
        "https://h:/a", "https://h:0/a", "https://h:0443/a", "https://h:65536/a", "https://h:44x/a", "https://h:1:2/a",
        "https://a@b@h/", "https://a b@h/", "https://h /a", " https://h/a", "https://h/a b", "https://h/a\tb",
        "https://h\\@evil.test/", "https://h\\evil.test/", "https://h/a\\b", "https://h%2e/a", "https://h/a%", "https://h/a%g0",
        "https://h/a?q%2", "https://h/a#x#y", "https://hö/a", "https://h/ä", "https://h!/a", "https://[::1/a", "https://[]/a",
        "https://[g::1]/a", "https://[:1]/a", "https://[1::2::3]/a", "https://h/a\n", "https:// h/a", "ht\tps://h/a",
        "https://1/a", "https://127.1/a", "https://0x7f.0.0.1/a", "https://0177.0.0.1/a", "https://01.2.3.4/a",
        "https://1.2.3.256/a", "https://1.2.3.4.5/a", "https://a.1/a", "https://1.2.3.4./a",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseUrl(text));
    }
    EXPECT_FALSE(parseUrl(std::string_view("https://h/a\0b", 13)));
}

}  // namespace
}  // namespace kavri::http
