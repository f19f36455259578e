#pragma once

#include <functional>
#include <string_view>

namespace kavri {

// Technical lines for developers (library and system texts), never shown to users. They go to
// standard error unless a sink is installed; any thread may log.
using LogSink = std::function<void(std::string_view line)>;

void logError(std::string_view line);

// Installs `sink` (an empty one restores standard error) and returns the one it replaces.
LogSink exchangeLogSink(LogSink sink);

}  // namespace kavri
