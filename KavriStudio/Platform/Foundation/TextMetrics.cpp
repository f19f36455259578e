/*
 * Counts characters as a reader sees them and tests for blank text, both on a UTF-16 copy of the
 * input.
 */
#include "Platform/Foundation/TextMetrics.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kavri {

namespace {
icu::UnicodeString fromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}
}  // namespace

std::size_t graphemeClusterCount(std::string_view utf8) {
    if (utf8.empty()) return 0;
    const icu::UnicodeString text = fromUtf8(utf8);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The fallback counts code points, which can be more: "e" plus U+0301 gives 2 instead of 1.
    if (U_FAILURE(status) || !it) return static_cast<std::size_t>(text.countChar32());
    it->setText(text);
    std::size_t count = 0;
    // The iterator starts at boundary 0, so each further boundary closes one cluster.
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

bool isBlankText(std::string_view utf8) {
    const icu::UnicodeString text = fromUtf8(utf8);
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        // White space and line breaks in Unicode's sense, including NEL and the line separators.
        if (!u_isUWhiteSpace(c)) return false;
        // Two units for a character outside the BMP, so a surrogate pair is never split.
        i += U16_LENGTH(c);
    }
    return true;
}

}  // namespace kavri
