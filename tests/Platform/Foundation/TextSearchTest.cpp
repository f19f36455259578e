#include "Platform/Foundation/TextSearch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using kavri::foldedForSearch;

TEST(TextSearch, FoldingIgnoresCaseWidthDiacriticsAndCompositionButKeepsHangulWhole) {
    struct Case {
        const char* text;
        const char* folded;
        const char* why;
    };
    for (const Case& c : {Case{"Colour", "colour", "capitals"}, Case{"ＣＯＬＯＲ", "color", "full-width Latin"},
                          Case{"Colör Café", "color cafe", "composed diacritics"}, Case{"Cafe\u0301", "cafe", "decomposed diacritic"},
                          Case{"색보정", "색보정", "Hangul syllables"}, Case{"\u1109\u1162\u11A8", "색", "decomposed Hangul"},
                          Case{"ｶ", "カ", "half-width katakana"}, Case{"REC.709　HDR", "rec.709 hdr", "ideographic space"},
                          Case{"①", "①", "a circled digit is not a width form"}, Case{"Straße", "strasse", "full case folding"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(foldedForSearch(c.text), c.folded);
    }
}

namespace kavri {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(LocalizedStandardCompare, OrdersDigitRunsByValueAndIgnoresLetterCase) {
    struct Case { const char* a; const char* b; int expected; const char* why; };
    for (const Case& c : {
             Case{"clip2.mov", "clip10.mov", -1, "digit runs compare by value"},
             Case{"Clip1.mov", "clip2.mov", -1, "upper case does not sort first"},
             Case{"Clip 10", "clip 10", 0, "letter case alone is no difference"},
             Case{"a", "b", -1, "letters in order"},
             Case{"file9", "file09", 0, "leading zeros do not change the value"},
             Case{"é", "e", 1, "an accent still counts"},
             Case{"가나", "가다", -1, "Hangul in order"},
             Case{"", "a", -1, "empty first"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(sign(localizedStandardCompare(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(localizedStandardCompare(c.b, c.a)), -c.expected);
    }
}

TEST(LocalizedStandardCompare, SortsFileNamesAsAFileManagerShowsThem) {
    std::vector<std::string> names{"clip10.mov", "Clip1.mov", "clip2.mov", "clip100.mov"};
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return localizedStandardCompare(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"Clip1.mov", "clip2.mov", "clip10.mov", "clip100.mov"}));
}

}  // namespace
}  // namespace kavri
