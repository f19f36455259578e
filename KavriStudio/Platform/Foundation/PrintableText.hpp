#pragma once

#include <string>
#include <string_view>

namespace kavri {

// Text from outside (a worker's message) as it may be shown: control characters but tab and line
// feed (NUL among them) and bidirectional controls (a right-to-left override would reverse what
// follows) left out, white space trimmed from both ends. Empty when nothing printable is left or
// the text is not valid UTF-8.
std::string printableText(std::string_view utf8);

}  // namespace kavri
