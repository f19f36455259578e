/*
 * Builds the whole line first and writes it under one lock, so that lines from several threads do
 * not mix.
 */
#include "Platform/Foundation/Log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace kavri {

void logError(std::string_view where, std::string_view text) {
    static std::mutex mutex;
    const std::string line = "KAVRI Studio [" + std::string(where) + "] " + std::string(text) + "\n";
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace kavri
