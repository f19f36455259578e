#pragma once

#include <cstddef>
#include <string_view>

namespace kavri {

// Number of user-perceived characters (extended grapheme clusters) of UTF-8 text.
std::size_t graphemeClusterCount(std::string_view utf8);

// True when the text holds nothing but white space and line breaks (or nothing at all).
bool isBlankText(std::string_view utf8);

}  // namespace kavri
