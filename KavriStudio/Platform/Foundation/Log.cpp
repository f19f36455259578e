#include "Platform/Foundation/Log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace kavri {

namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& installedSink() {
    static LogSink sink;
    return sink;
}

}  // namespace

void logError(std::string_view line) {
    std::lock_guard lock(logMutex());
    if (installedSink()) return installedSink()(line);
    std::fprintf(stderr, "kavri: %.*s\n", static_cast<int>(line.size()), line.data());
}

LogSink exchangeLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    return std::exchange(installedSink(), std::move(sink));
}

}  // namespace kavri
