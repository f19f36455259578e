#pragma once

#include <string_view>

namespace kavri {

// Writes a failure's technical text (a library's message, a path, a cause) to the log, which is
// standard error; such text is for developers and is never shown to the user.
// `where` names the part of the system that failed. Safe from any thread.
void logError(std::string_view where, std::string_view text);

}  // namespace kavri
