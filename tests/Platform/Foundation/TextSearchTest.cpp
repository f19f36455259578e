#include "Platform/Foundation/TextSearch.hpp"

#include <gtest/gtest.h>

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
