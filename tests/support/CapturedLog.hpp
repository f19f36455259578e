#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Log.hpp"

namespace kavri::testing {

// Collects the technical log lines written while it lives, in place of standard error.
class CapturedLog {
public:
    CapturedLog() : previous_(exchangeLogSink([this](std::string_view line) { lines.emplace_back(line); })) {}
    ~CapturedLog() { exchangeLogSink(std::move(previous_)); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    bool contains(std::string_view text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> lines;

private:
    LogSink previous_;
};

}  // namespace kavri::testing
