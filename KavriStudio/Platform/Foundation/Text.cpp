/*
 * Brings UTF-8 text to NFC with ICU and compares texts by that form. Equality tries the cheap
 * answers first, and only texts that differ in bytes and are not both ASCII get normalised.
 */
#include "Platform/Foundation/Text.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace kavri {

namespace {
bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}
}  // namespace

std::string canonicalComposed(std::string_view utf8) {
    // ASCII is already in NFC, so ICU is not needed.
    if (isAscii(utf8)) return std::string(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // Without a normaliser the input comes back unchanged, and comparison falls back to bytes.
    if (U_FAILURE(status)) return std::string(utf8);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    icu::UnicodeString composed = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::string(utf8);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Texts that are both plain ASCII have one spelling only.
    if (isAscii(a) && isAscii(b)) return false;
    // "e" followed by U+0301 and the single U+00E9 both become U+00E9 here.
    return canonicalComposed(a) == canonicalComposed(b);
}

bool operator==(const Text& a, const Text& b) {
    return canonicallyEqual(std::string_view(a), std::string_view(b));
}

}  // namespace kavri
