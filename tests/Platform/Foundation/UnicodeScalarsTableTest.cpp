#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {
namespace {

TEST(UnicodeScalarsTable, CountsUserPerceivedCharacters) {
    struct Case { std::string text; std::size_t count; const char* why; };
    for (const Case& c : {Case{"", 0, "empty"}, Case{"abc", 3, "ASCII"}, Case{"보정 1", 4, "Hangul syllables"},
                          Case{"e\xCC\x81", 1, "letter with a combining accent"},
                          Case{"\xE1\x84\x80\xE1\x85\xA1", 1, "conjoining jamo"},
                          Case{"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1, "emoji with a skin tone"},
                          Case{"\r\n", 1, "CR LF"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(graphemeCount(c.text), c.count);
    }
}

TEST(UnicodeScalarsTable, BlankMeansWhiteSpaceAndLineBreaksOnly) {
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank(" \t\n\r"));
    EXPECT_TRUE(isBlank("\xE3\x80\x80\xC2\x85"));  // ideographic space, next line
    EXPECT_FALSE(isBlank(" a "));
    EXPECT_FALSE(isBlank("\xE2\x80\x8B")) << "a zero-width space is not white space";
}

}  // namespace
}  // namespace kavri
