#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

// Number of user-perceived characters (extended grapheme clusters) of UTF-8 text: a letter with
// combining marks or an emoji sequence counts once. Invalid bytes count as one character each.
std::size_t graphemeCount(std::string_view utf8);

// The first `count` user-perceived characters of UTF-8 text (all of it when it has fewer).
std::string graphemePrefix(std::string_view utf8, std::size_t count);

// The Unicode scalars of UTF-8 text, or none when the text is not valid UTF-8.
std::optional<std::u32string> unicodeScalars(std::string_view utf8);

// True when any Unicode scalar of the text is a control (Cc) or format (Cf) character.
bool containsControlOrFormatScalar(std::string_view utf8);

// True when the text is empty or holds only white space and line breaks (Unicode White_Space).
bool isBlank(std::string_view utf8);

}  // namespace kavri
