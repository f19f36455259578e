/*
 * Resolves a location to a path and reads the regular file there whole, within a byte limit set by
 * the caller. readRegularFile opens the file and hands its descriptor to readRegularDescriptor,
 * which checks type and size on that same descriptor, so the file checked is the file read. The
 * limit is then enforced again on the bytes that arrive. Two further helpers search text by byte
 * or by decoded Unicode scalar.
 */
#include "Platform/Foundation/BoundedFileReader.hpp"

#include "Platform/Foundation/Bytes.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

constexpr std::size_t kMaximumReadSize = 1'048'576;

[[noreturn]] void failUnreadable() { throw StudioError(std::string(kUnreadableDocumentMessage)); }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of an RFC 3986 scheme ("https:") at the start of the text, 0 when there is none.
std::size_t schemeLength(std::string_view text) {
    // A scheme must start with a letter, so "./a:b" gives 0 and stays a plain path, while "a:b"
    // gives 1.
    if (text.empty() || !isAsciiLetter(text[0])) return 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') return i;
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be present: "%4" at the end is refused instead of being read past the
        // text.
        if (i + 2 >= text.size()) failUnreadable();
        int hi = hexDigitValue(text[i + 1]), lo = hexDigitValue(text[i + 2]);
        if (hi < 0 || lo < 0) failUnreadable();
        out.push_back(static_cast<char>(hi << 4 | lo));
        // Skips the two digits, so decoded output is never decoded again: "%2541" becomes "%41",
        // not "A".
        i += 2;
    }
    return out;
}

std::string pathOfFileUrl(std::string_view url) {
    std::string_view rest = url.substr(5);  // after "file:"
    if (rest.substr(0, 2) != "//") failUnreadable();
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) failUnreadable();
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") failUnreadable();
    std::string_view path = rest.substr(slash);
    // The query and fragment are cut before decoding, so an encoded "%3F" or "%23" remains part of
    // the file name.
    path = path.substr(0, path.find_first_of("?#"));
    return percentDecoded(path);
}

// Closes the descriptor on every way out; an error from closing is ignored.
struct DescriptorCloser {
    int fd;
    ~DescriptorCloser() { ::close(fd); }
};

}  // namespace

std::string filePathOfLocation(std::string_view location) {
    std::size_t scheme = schemeLength(location);
    if (scheme == 0) return std::string(location);
    std::string name(location.substr(0, scheme));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (name != "file") failUnreadable();
    return pathOfFileUrl(location);
}

Bytes readRegularDescriptor(int fd, std::int64_t limit, const std::string& tooLargeMessage, const DescriptorRead& read) {
    if (limit < 0) throw StudioError(tooLargeMessage);
    struct stat info {};
    if (::fstat(fd, &info) != 0) throwPosixError("fstat");
    // The type is checked before any read, because a pipe or device could block or never end.
    if ((info.st_mode & S_IFMT) != S_IFREG || info.st_size < 0) failUnreadable();
    if (info.st_size > limit) throw StudioError(tooLargeMessage);

    Bytes out;
    // The reported size only sets the initial capacity; the loop reads to end of file, so a file
    // that shrank gives fewer bytes.
    out.data.reserve(static_cast<std::size_t>(info.st_size));
    std::vector<std::uint8_t> chunk;
    for (;;) {
        auto remaining = static_cast<std::uint64_t>(limit) - out.data.size();
        // The extra byte keeps the request above zero, so a read of 0 can only mean end of file.
        // With limit 10 and 10 bytes held, remaining is 0 and one byte is requested: getting none
        // ends the loop, getting one refuses the file.
        std::size_t request = static_cast<std::size_t>(std::min<std::uint64_t>(remaining + 1, kMaximumReadSize));
        chunk.resize(request);
        ssize_t got = read ? read(fd, chunk.data(), request) : ::read(fd, chunk.data(), request);
        if (got < 0) {
            // A signal interrupted the read before any data came, so the same request is made
            // again.
            if (errno == EINTR) continue;
            throwPosixError("read");
        }
        if (got == 0) break;
        // One byte more than may still be accepted was asked for: getting it means the file grew.
        if (static_cast<std::uint64_t>(got) > remaining) throw StudioError(tooLargeMessage);
        out.data.insert(out.data.end(), chunk.begin(), chunk.begin() + got);
    }
    return out;
}

Bytes readRegularFile(const std::string& location, std::int64_t limit, const std::string& tooLargeMessage) {
    if (limit < 0) throw StudioError(tooLargeMessage);
    std::string path = filePathOfLocation(location);
    // Checked after decoding, as "%00" yields a NUL too; c_str() would end the path there and open
    // a different file.
    if (utf8Contains(path, [](std::uint8_t b) { return b == 0; })) failUnreadable();
    // O_NONBLOCK lets the open of a pipe return at once, so that the type check can refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throwPosixError("open");
    DescriptorCloser closer{fd};
    return readRegularDescriptor(fd, limit, tooLargeMessage);
}

bool utf8Contains(std::string_view text, const std::function<bool(std::uint8_t)>& predicate) {
    for (char c : text)
        if (predicate(static_cast<std::uint8_t>(c))) return true;
    return false;
}

namespace {

// Decodes one scalar at `i` and advances past it; an ill-formed sequence gives U+FFFD for its
// longest valid prefix (at least one byte), as Unicode recommends.
char32_t nextScalar(std::string_view text, std::size_t& i) {
    // The caller must ensure that `i` is inside the text, since the lead byte is read unchecked.
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(i++);
    if (lead < 0x80) return lead;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    char32_t scalar = 0;
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; scalar = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        // The narrowed bounds for the second byte shut out overlong forms (E0, F0), surrogates
        // (ED) and values above U+10FFFF (F4).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0xFFFD;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (i >= text.size()) return 0xFFFD;
        std::uint8_t b = byte(i);
        // The offending byte is not consumed and is read next as a lead: E2 82 41 gives U+FFFD,
        // then "A".
        if (b < low || b > high) return 0xFFFD;
        // Only the second byte has special bounds; later ones use the full continuation range.
        low = 0x80;
        high = 0xBF;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        scalar = scalar << 6 | (b & 0x3F);
        ++i;
    }
    return scalar;
}

}  // namespace

bool scalarContains(std::string_view text, const std::function<bool(char32_t)>& predicate) {
    std::size_t i = 0;
    while (i < text.size())
        if (predicate(nextScalar(text, i))) return true;
    return false;
}

}  // namespace kavri
