#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/PrintableText.hpp"

namespace kavri {
namespace {

TEST(PrintableText, LeavesOutControlsAndBidirectionalMarksAndTrims) {
    struct Case { std::string text; std::string shown; const char* why; };
    for (const Case& c : {Case{"모델을 열 수 없습니다.", "모델을 열 수 없습니다.", "plain text stays"},
                          Case{"\xE2\x80\xAE" "abc", "abc", "a right-to-left override would reverse the rest"},
                          Case{"a\x07" "b\x1B[0mc", "ab[0mc", "bell and escape go, the rest stays"},
                          Case{std::string("a\0b", 3), "ab", "NUL"},
                          Case{"  줄 하나\n줄 둘\t끝 \xE3\x80\x80", "줄 하나\n줄 둘\t끝", "line feeds and tabs inside stay; ends trimmed"},
                          Case{"\xE2\x81\xA6\xC2\x85 \t", "", "nothing printable left"},
                          Case{"\xFF\xFE", "", "not UTF-8"},
                          Case{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
                               "a joiner inside an emoji sequence stays"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(printableText(c.text), c.shown);
    }
}

}  // namespace
}  // namespace kavri
