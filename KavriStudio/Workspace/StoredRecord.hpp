#pragma once

#include <exception>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

namespace kavri {

// The JSON text stored under a settings key (settings hold it as text, as the record's own
// data), decoded as T; absent when missing, of another form or unreadable.
template <class T>
std::optional<T> loadStoredRecord(const UserDefaults& defaults, const std::string& key, std::size_t byteLimit = 1'000'000) {
    std::optional<std::string> text = defaults.get<std::string>(key);
    if (!text || text->size() >= byteLimit) return std::nullopt;
    try {
        return json::decodeText<T>(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Stores the record's compact JSON text under the key; a value that cannot be encoded writes
// nothing. False when the settings could not keep the text durably.
template <class T>
bool saveStoredRecord(UserDefaults& defaults, const std::string& key, const T& value) {
    try {
        return defaults.setValue(key, Json(json::writeCompact(json::encode(value))));
    } catch (const std::exception&) {  // a value JSON cannot hold: nothing is written
        return true;
    }
}

}  // namespace kavri
