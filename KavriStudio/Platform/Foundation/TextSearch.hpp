#pragma once

#include <string>
#include <string_view>

namespace kavri {

// The text without white space and line breaks at either end (Unicode white space).
std::string trimmedWhitespace(std::string_view utf8);

// Whether `text` contains `search` when letter case is ignored (Unicode case folding, after
// canonical composition so that two spellings of one letter match). An empty search matches.
bool containsIgnoringCase(std::string_view text, std::string_view search);

// File-name order as a file manager shows it: ICU collation of the root locale that ignores
// letter case and compares runs of digits by value ("Clip1" < "clip2" < "clip10").
// Negative, zero or positive as `a` sorts before, with or after `b`.
int localizedStandardCompare(std::string_view a, std::string_view b);

// The text as searches compare it, the same in every locale: canonically composed, then with
// full-width and half-width forms made regular, letter case folded and diacritics removed.
// Hangul syllables stay whole ("가" folds to "가", "ｃｏｌｏｒ" and "Colör" to "color").
std::string foldedForSearch(std::string_view utf8);

}  // namespace kavri
