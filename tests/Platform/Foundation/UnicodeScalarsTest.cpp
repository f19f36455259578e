#include <gtest/gtest.h>

#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {
namespace {

TEST(UnicodeScalars, CountsUserPerceivedCharacters) {
    struct Case { const char* text; std::size_t count; const char* why; };
    const Case cases[] = {
        {"", 0, "empty"},
        {"abc", 3, "ASCII"},
        {"a\r\nb", 3, "CR LF is one character"},
        {"가나다", 3, "Hangul syllables"},
        {"\xE1\x84\x80\xE1\x85\xA1", 1, "conjoining jamo"},
        {"e\xCC\x81", 1, "letter with combining mark"},
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1, "family emoji"},
        {"\xF0\x9F\x87\xB0\xF0\x9F\x87\xB7", 1, "flag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(graphemeCount(c.text), c.count);
    }
}

TEST(UnicodeScalars, DecodesScalarsAndRefusesInvalidUtf8) {
    EXPECT_EQ(unicodeScalars("a\xEA\xB0\x80"), std::u32string(U"a\uAC00"));
    EXPECT_EQ(unicodeScalars("\xC0\xAF"), std::nullopt);
    EXPECT_EQ(unicodeScalars("\xED\xA0\x80"), std::nullopt);  // a surrogate
}

TEST(UnicodeScalars, FindsControlAndFormatCharacters) {
    struct Case { const char* text; bool found; const char* why; };
    const Case cases[] = {
        {"Noto Sans CJK KR", false, "plain name"},
        {"Noto\tSans", true, "tab"},
        {"a\xE2\x80\x8D" "b", true, "zero-width joiner"},
        {"a\xC2\xAD" "b", true, "soft hyphen"},
        {"a\xC2\x85", true, "next line"},
        {"맑은 고딕", false, "Korean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(containsControlOrFormatScalar(c.text), c.found);
    }
}

TEST(UnicodeScalars, BlankMeansOnlyWhiteSpaceAndLineBreaks) {
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank(" \n\t\r\n\xE3\x80\x80\xE2\x80\xA8"));
    EXPECT_FALSE(isBlank("  가 "));
    EXPECT_FALSE(isBlank("\xE2\x80\x8B"));  // zero-width space is not white space
}

}  // namespace
}  // namespace kavri
