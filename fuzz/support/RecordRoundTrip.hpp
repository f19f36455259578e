#pragma once
// Shared by the record fuzz targets: decode leniently, and require that whatever decodes writes
// out and reads back unchanged.

#include <cstdlib>
#include <optional>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri::fuzzing {

// The record, or none when its decoding refused the input (a refusal is not a finding).
template <class T>
std::optional<T> decoded(const Json& j) {
    try {
        return json::decode<T>(j);
    } catch (const UserFacingError&) {
        return std::nullopt;
    }
}

template <class T>
void requireRoundTrip(const T& value) {
    Json encoded;
    try {
        encoded = json::encode(value);
    } catch (const JsonEncodingError&) {
        return;  // a number that overflowed to infinity while parsing cannot be written back
    }
    if (!(json::decode<T>(json::parse(json::writeCompact(encoded))) == value)) std::abort();
}

}  // namespace kavri::fuzzing
