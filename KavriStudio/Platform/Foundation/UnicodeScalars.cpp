/*
 * Counts and cuts UTF-8 text at grapheme cluster boundaries, decodes it to scalars and tests what
 * kinds of character it holds. The cluster functions walk ASCII byte by byte and otherwise run an
 * ICU break iterator over the UTF-8 itself, so its boundaries are byte offsets. The scalar
 * functions differ in how they take an invalid sequence: decoding gives up, the control test
 * passes over it, and the blank test counts it as content.
 */
#include "Platform/Foundation/UnicodeScalars.hpp"

#include <climits>
#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace kavri {

namespace {
bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Whether `found` holds for a scalar of the text (an invalid sequence is passed as a negative
// value); stops at the first. The text must be shorter than 2^31 bytes.
template <class Found>
bool anyScalar(std::string_view utf8, Found found) {
    // U8_NEXT moves i past at least one byte, also on invalid input, so the loop ends.
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (found(c)) return true;
    }
    return false;
}

std::size_t asciiGraphemeCount(std::string_view s) {
    // CR LF is the one ASCII pair that forms a single cluster.
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Skips the CR so that the pair counts once: "a\r\nb" gives 3, while "\n\r" gives 2.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        ++count;
    }
    return count;
}
}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
    if (isAscii(utf8)) return asciiGraphemeCount(utf8);
    UErrorCode status = U_ZERO_ERROR;
    // The UText refers to the caller's bytes without copying them and must be closed on every way
    // out.
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        utext_close(text);
        // The byte count is an upper bound, as a cluster takes at least one byte.
        return utf8.size();
    }
    it->setText(text, status);
    std::size_t count = 0;
    if (U_SUCCESS(status))
        for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    utext_close(text);
    return count;
}

std::string graphemePrefix(std::string_view utf8, std::size_t count) {
    if (isAscii(utf8)) {
        // CR LF is one character; anything else ASCII is one byte each.
        std::size_t i = 0;
        // Here n counts characters and i bytes: "a\r\nb" with count 2 stops at i = 3. A count
        // beyond the text takes all of it.
        for (std::size_t n = 0; n < count && i < utf8.size(); ++n)
            i += (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ? 2 : 1;
        return std::string(utf8.substr(0, i));
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The whole length stands when the text has fewer clusters than asked for or ICU cannot start.
    std::size_t end = utf8.size();
    if (U_SUCCESS(status) && it) {
        it->setText(text, status);
        std::size_t n = 0;
        for (int32_t p = it->next(); U_SUCCESS(status) && p != icu::BreakIterator::DONE; p = it->next())
            if (++n == count) {
                // The boundary is a byte offset: for "e", U+0301, "x" and count 1 it is 3, since
                // U+0301 takes two bytes.
                end = static_cast<std::size_t>(p);
                break;
            }
        // The loop increments n before comparing, so it never matches a count of 0.
        if (count == 0) end = 0;
    }
    utext_close(text);
    return std::string(utf8.substr(0, end));
}

std::optional<std::u32string> unicodeScalars(std::string_view utf8) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    // Checked before the cast below, which could not hold a larger size.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    const auto length = static_cast<int32_t>(utf8.size());
    std::u32string out;
    // A scalar takes at least one byte, so this is room enough for all of them.
    out.reserve(utf8.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return std::nullopt;
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

bool containsControlOrFormatScalar(std::string_view utf8) {
    // Text too long to scan is reported as containing such a scalar, and by isBlank as not blank.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return true;
    return anyScalar(utf8, [](UChar32 c) {
        if (c < 0) return false;  // invalid bytes are no scalar
        const auto type = u_charType(c);
        return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
    });
}

bool isBlank(std::string_view utf8) {
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    // The search is for a counterexample, so empty text, which has none, is blank.
    return !anyScalar(utf8, [](UChar32 c) { return c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); });
}

}  // namespace kavri
