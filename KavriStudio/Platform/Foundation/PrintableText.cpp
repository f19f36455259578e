/*
 * Filters the text scalar by scalar with ICU, then trims both ends. Trimming comes second because
 * dropping a control character can leave white space at an end.
 */
#include "Platform/Foundation/PrintableText.hpp"

#include <climits>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kavri {

std::string printableText(std::string_view utf8) {
    // ICU's macros index with int32_t, so a longer text gives an empty result.
    if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    std::string out;
    out.reserve(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT gives a negative value for an ill-formed sequence; one of them rejects the whole
        // text.
        if (c < 0) return {};
        const bool control = u_charType(c) == U_CONTROL_CHAR && c != U'\t' && c != U'\n';
        if (control || u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL)) continue;
        out.append(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    // Trimmed scalar by scalar: white space may be more than one byte (U+3000).
    auto firstKept = [&]() -> std::size_t {
        const auto* t = reinterpret_cast<const uint8_t*>(out.data());
        const auto n = static_cast<int32_t>(out.size());
        for (int32_t i = 0; i < n;) {
            const int32_t at = i;
            UChar32 c;
            U8_NEXT(t, i, n, c);
            if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return static_cast<std::size_t>(at);
        }
        return out.size();
    };
    out.erase(0, firstKept());
    while (!out.empty()) {
        const auto* t = reinterpret_cast<const uint8_t*>(out.data());
        int32_t end = static_cast<int32_t>(out.size());
        UChar32 c;
        // Steps end back to the start of the last scalar: for "A" followed by U+3000, from 4 to 1,
        // and the resize then leaves "A".
        U8_PREV(t, 0, end, c);
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
        out.resize(static_cast<std::size_t>(end));
    }
    return out;
}

}  // namespace kavri
