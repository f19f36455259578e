/*
 * Splits an absolute URL into its parts, refuses text outside a narrow set of characters and
 * forms, and rebuilds a normalised URL from the parts it took. The parser cuts the text into
 * ranges, and small predicates check the range for each part before it is stored. The character
 * tests feed one shared percent-encoding check, while host and port have stricter checks that
 * allow no '%'. There is no shared state, and the first failed check ends the parse with no
 * result.
 */
#include "Platform/Foundation/UrlParts.hpp"

#include <arpa/inet.h>

#include <cstddef>
#include <string>

namespace kavri::http {
namespace {

// Explicit ranges keep the test to ASCII whatever the locale, so bytes of a multi-byte UTF-8
// character never count as letters.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isLetter(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelimiter(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
// Covers user and password together, so the ':' between them is accepted here and split off later.
bool isUserCharacter(char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':'; }
bool isPathCharacter(char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '/'; }
// Serves queries and fragments alike. '#' is not in the set, so a second '#' inside a fragment
// refuses the URL.
bool isQueryCharacter(char c) { return isPathCharacter(c) || c == '?'; }
bool isSchemeCharacter(char c) { return isLetter(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; }

// Every byte one that `allowed` takes, or a '%' with two hexadecimal digits.
bool isEncoded(std::string_view text, bool (*allowed)(char)) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both digits must lie inside the text: in "a%2" the '%' is at 1 and 1 + 2 reaches the
            // size 3, so it is refused, while "a%2F" passes.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
            i += 2;
        } else if (!allowed(text[i])) {
            return false;
        }
    }
    return true;
}

// Four decimal numbers 0–255 without leading zeros, joined by dots.
bool isDottedQuad(std::string_view host) {
    int parts = 0;
    while (true) {
        std::size_t length = 0;
        int value = 0;
        while (length < host.size() && isDigit(host[length]) && length < 3) value = value * 10 + (host[length++] - '0');
        // At most three digits are read, so value cannot overflow. A lone "0" passes but "01" does
        // not. In "1234" the fourth digit is left over and fails the dot check below.
        if (length == 0 || value > 255 || (length > 1 && host.front() == '0')) return false;
        host.remove_prefix(length);
        // Nothing may follow the fourth number, so "1.2.3.4." with a closing dot is refused.
        if (++parts == 4) return host.empty();
        if (host.empty() || host.front() != '.') return false;
        host.remove_prefix(1);
    }
}

bool isHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // The shortest bracketed address is "[::]", and 47 leaves room for 45 characters, the
        // longest text form of an IPv6 address.
        if (host.size() < 4 || host.size() > 47 || host.back() != ']') return false;
        const std::string address(host.substr(1, host.size() - 2));
        in6_addr parsed{};
        return inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
    }
    for (char c : host)
        if (!isUnreserved(c)) return false;
    // A host whose last name starts with a digit is an IPv4 address to clients, which also read
    // short, octal and hexadecimal forms ("1" is 0.0.0.1): only the plain dotted form is taken.
    std::string_view last = host;
    while (!last.empty() && last.back() == '.') last.remove_suffix(1);
    // Takes the name after the last inner dot. "1.example" gives "example" and passes; "example.1"
    // gives "1", which sends the whole host to the dotted check, where it fails.
    last = last.substr(last.rfind('.') == std::string_view::npos ? 0 : last.rfind('.') + 1);
    return last.empty() || !isDigit(last.front()) || isDottedQuad(host);
}

bool isPort(std::string_view port) {
    // Refusing a leading zero also rules out port 0, and five digits at most keep value below
    // 100000.
    if (port.empty() || port.size() > 5 || port.front() == '0') return false;
    long value = 0;
    for (char c : port) {
        if (!isDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    return value <= 65535;
}

// The path without its "." and ".." segments, read as a browser or curl reads them.
std::string withoutDotSegments(std::string_view path) {
    // Segments move to out together with their leading slash, so ".." can drop the last one by
    // cutting at the last '/'. "/a/b/../c" builds "/a", then "/a/b", falls back to "/a" and ends
    // as "/a/c".
    std::string out;
    while (!path.empty()) {
        if (path.substr(0, 3) == "../") path.remove_prefix(3);
        else if (path.substr(0, 2) == "./") path.remove_prefix(2);
        else if (path.substr(0, 3) == "/./") path.remove_prefix(2);
        else if (path == "/.") path = "/";
        else if (path.substr(0, 4) == "/../" || path == "/..") {
            // The slash after ".." stays in path to open the next segment, so "/a/b/.." becomes
            // "/a/" and not "/a".
            path = path.size() == 3 ? std::string_view("/") : path.substr(3);
            const std::size_t last = out.rfind('/');
            // A ".." above the root finds no slash in out and leaves it empty.
            out.erase(last == std::string::npos ? 0 : last);
        } else if (path == "." || path == "..") {
            path = {};
        } else {
            // The search starts at 1 to skip the segment's own slash. Empty segments survive:
            // "//a" is copied as "/" and then "/a".
            const std::size_t next = path.find('/', 1);
            const std::size_t length = next == std::string_view::npos ? path.size() : next;
            out.append(path.substr(0, length));
            path.remove_prefix(length);
        }
    }
    return out;
}

}  // namespace

// Cuts from the end towards the front: fragment, query, path, then the authority. The order
// matters because a '?' in a fragment, or a '/' or '@' in a query, is plain data and must be gone
// before the next delimiter is searched for.
std::optional<UrlParts> parseUrl(std::string_view text) {
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0 || !isLetter(text.front())) return std::nullopt;
    UrlParts parts;
    for (char c : text.substr(0, schemeEnd)) {
        if (!isSchemeCharacter(c)) return std::nullopt;
        // Setting bit 0x20 turns an ASCII capital into its small letter ('H' 0x48 becomes 'h'
        // 0x68); digits and signs are copied unchanged.
        parts.scheme += isLetter(c) ? static_cast<char>(c | 0x20) : c;
    }
    std::string_view rest = text.substr(schemeEnd + 3);

    const std::size_t fragmentStart = rest.find('#');
    if (fragmentStart != std::string_view::npos) {
        const std::string_view fragment = rest.substr(fragmentStart + 1);
        if (!isEncoded(fragment, isQueryCharacter)) return std::nullopt;
        if (!fragment.empty()) parts.fragment = std::string(fragment);
        rest = rest.substr(0, fragmentStart);
    }
    const std::size_t queryStart = rest.find('?');
    if (queryStart != std::string_view::npos) {
        const std::string_view query = rest.substr(queryStart + 1);
        if (!isEncoded(query, isQueryCharacter)) return std::nullopt;
        parts.query = std::string(query);
        rest = rest.substr(0, queryStart);
    }
    const std::size_t pathStart = rest.find('/');
    std::string_view authority = rest.substr(0, pathStart);
    const std::string_view path = pathStart == std::string_view::npos ? std::string_view("/") : rest.substr(pathStart);
    if (!isEncoded(path, isPathCharacter)) return std::nullopt;
    parts.path = withoutDotSegments(path);
    if (parts.path.empty()) parts.path = "/";

    // The first '@' ends the user information. A second one stays in the authority and fails the
    // port or host check.
    const std::size_t userEnd = authority.find('@');
    if (userEnd != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, userEnd);
        if (!isEncoded(userInfo, isUserCharacter)) return std::nullopt;
        const std::size_t colon = userInfo.find(':');
        parts.user = std::string(userInfo.substr(0, colon));
        // Only the first ':' separates, so later colons belong to the password. "me:@host" has an
        // empty password, "me@host" has none.
        if (colon != std::string_view::npos) parts.password = std::string(userInfo.substr(colon + 1));
        authority = authority.substr(userEnd + 1);
    }
    const std::size_t portStart = authority.rfind(':');
    // A ']' after the last ':' means the colon belongs to an IPv6 address: "[::1]" has no port,
    // "[::1]:80" has port 80.
    if (portStart != std::string_view::npos && authority.find(']', portStart) == std::string_view::npos) {
        const std::string_view port = authority.substr(portStart + 1);
        if (!isPort(port)) return std::nullopt;
        parts.port = std::string(port);
        authority = authority.substr(0, portStart);
    }
    if (!isHost(authority)) return std::nullopt;
    parts.host = std::string(authority);

    parts.url = parts.scheme + "://";
    if (parts.user) parts.url += *parts.user + (parts.password ? ":" + *parts.password : std::string()) + "@";
    parts.url += parts.host + (parts.port ? ":" + *parts.port : std::string()) + parts.path;
    if (parts.query && !parts.query->empty()) parts.url += "?" + *parts.query;
    if (parts.fragment) parts.url += "#" + *parts.fragment;
    return parts;
}

}  // namespace kavri::http
