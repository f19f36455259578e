#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavri::http {

// The parts of an absolute URL as written (the path stays percent-encoded).
struct UrlParts {
    std::string scheme;
    std::string host;
    std::optional<std::string> port;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    // The URL rebuilt from the parts.
    std::string url;
};

// None when the text is not an absolute URL with a host. Read in plain C++, without the network
// module: a link is checked before anything is fetched. As the HTTPS client reads a URL, the
// scheme is lowercased, dot segments leave the path, an empty path becomes "/", an empty query is
// kept but not written and an empty fragment is none. Only a URL's own characters are taken: white
// space, controls, backslashes, bytes past ASCII, a stray '%' or '@', a host with anything but
// letters, digits, '-', '.', '_' and '~' (or a bracketed IPv6 address), an IPv4 address in any but
// the dotted decimal form and a port outside 1–65535 refuse the text, so that no text names one
// host, user or path here and another to the client.
std::optional<UrlParts> parseUrl(std::string_view text);

}  // namespace kavri::http
