#pragma once

#include "Platform/Foundation/UserDefaults.hpp"

namespace kavri::test {

// User defaults in memory that count the writes reaching them.
class CountingUserDefaults final : public UserDefaults {
public:
    std::optional<Json> value(const std::string& key) const override { return inner_.value(key); }
    bool setValue(const std::string& key, Json value) override {
        ++writes;
        return inner_.setValue(key, std::move(value));
    }
    int writes = 0;

private:
    MemoryUserDefaults inner_;
};

}  // namespace kavri::test
