#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

// Opaque bytes held by a record (coded as Base64 text in JSON).
struct Bytes {
    std::vector<std::uint8_t> data;

    Bytes() = default;
    explicit Bytes(std::vector<std::uint8_t> d) : data(std::move(d)) {}
    explicit Bytes(std::string_view s) : data(s.begin(), s.end()) {}

    std::size_t size() const { return data.size(); }
    bool empty() const { return data.empty(); }
    std::string_view view() const { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

    friend bool operator==(const Bytes&, const Bytes&) = default;
};

std::string base64Encode(const std::uint8_t* data, std::size_t size);
inline std::string base64Encode(const Bytes& b) { return base64Encode(b.data.data(), b.data.size()); }
// Standard alphabet with padding; whitespace is not accepted. Empty on malformed input.
std::optional<Bytes> base64Decode(std::string_view text);

// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace kavri
