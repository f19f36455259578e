#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavri {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(const std::uint8_t* data, std::size_t size);

}  // namespace kavri
