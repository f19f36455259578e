#pragma once

#include <optional>
#include <string_view>

#include "Platform/Foundation/Date.hpp"

namespace kavri {

// An internet date-time (YYYY-MM-DDTHH:MM:SS, optional fraction, then Z or ±HH:MM), or none when
// the text has any other form or names a day or time that does not exist.
std::optional<Date> parseInternetDateTime(std::string_view text);

}  // namespace kavri
