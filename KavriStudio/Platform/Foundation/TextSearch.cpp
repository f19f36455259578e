#include "Platform/Foundation/TextSearch.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Text.hpp"

namespace kavri {

namespace {

icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

icu::UnicodeString folded(std::string_view s) {
    icu::UnicodeString u = fromUtf8(canonicalComposed(s));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return u;
}

}  // namespace

std::string trimmedWhitespace(std::string_view utf8) {
    icu::UnicodeString u = fromUtf8(utf8);
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end && u_isUWhiteSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
    while (end > start) {
        const int32_t previous = u.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(u.char32At(previous))) break;
        end = previous;
    }
    std::string out;
    u.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

bool containsIgnoringCase(std::string_view text, std::string_view search) {
    if (search.empty()) return true;
    return folded(text).indexOf(folded(search)) >= 0;
}

}  // namespace kavri
