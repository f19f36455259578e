/*
 * Folds, trims, searches and orders text with ICU, working in UTF-16 between UTF-8 input and
 * output. There are two degrees of folding: the simple one composes and folds case, for substring
 * search and the fallback order, while the search form also evens out width and drops accents.
 * Ordering normally goes through a collator that each thread builds at its first comparison.
 */
#include "Platform/Foundation/TextSearch.hpp"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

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

std::unique_ptr<icu::Collator> makeNumericCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !collator) return nullptr;
    // Secondary strength ignores case but keeps accents: "a" equals "A" and differs from "á".
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    // ICU calls do nothing once the status holds a failure, so one check covers both attributes.
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

// U+3000, the ideographic space, lies outside the block of half-width and full-width forms and is
// named separately.
bool isWidthVariant(UChar32 c) { return c == 0x3000 || (c >= 0xFF00 && c <= 0xFFEF); }

}  // namespace

std::string foldedForSearch(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* compatible = icu::Normalizer2::getNFKCInstance(status);
    const icu::Normalizer2* decomposed = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composed = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    const icu::UnicodeString source = fromUtf8(canonicalComposed(utf8));
    // Only the width forms take their compatibility mapping; other compatibility characters
    // (ligatures, circled digits) stay as they are.
    icu::UnicodeString widened;
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        const UChar32 c = source.char32At(i);
        if (isWidthVariant(c)) {
            icu::UnicodeString one(c);
            widened += compatible->normalize(one, status);
        } else {
            widened += c;
        }
    }
    // Case is folded before marks are removed because folding can produce marks: U+0130 becomes
    // "i" plus U+0307, and the dot is dropped below.
    widened.foldCase(U_FOLD_CASE_DEFAULT);
    // Decomposing makes accents separate characters: "ö" becomes "o" plus U+0308, of which only
    // "o" is kept.
    const icu::UnicodeString parts = decomposed->normalize(widened, status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < parts.length(); i = parts.moveIndex32(i, 1)) {
        const UChar32 c = parts.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare += c;
    }
    // Joins again what decomposing split without loss, such as the jamo of a Hangul syllable,
    // which are not non-spacing marks.
    const icu::UnicodeString result = composed->normalize(bare, status);
    if (U_FAILURE(status)) return std::string(utf8);
    std::string out;
    result.toUTF8String(out);
    return out;
}

std::string trimmedWhitespace(std::string_view utf8) {
    icu::UnicodeString u = fromUtf8(utf8);
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end && u_isUWhiteSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
    // The end is exclusive, so the character before it is examined. For text that is all white
    // space, start has already reached end and the result is empty.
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
    // Folding can change the length ("ß" becomes "ss", so "Straße" contains "SS"); the index found
    // is therefore no position in the original text and only its sign is used.
    return folded(text).indexOf(folded(search)) >= 0;
}

int localizedStandardCompare(std::string_view a, std::string_view b) {
    // A collator is not safe to share between threads while comparing: one per thread.
    thread_local const std::unique_ptr<icu::Collator> collator = makeNumericCollator();
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = collator->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    // Without a collator the folded texts are compared by code unit, so digits lose their numeric
    // order: "clip10" sorts before "clip2".
    const int byBytes = folded(a).compare(folded(b));
    return byBytes < 0 ? -1 : byBytes > 0 ? 1 : 0;
}

}  // namespace kavri
