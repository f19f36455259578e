#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kavri {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(const std::uint8_t* data, std::size_t size);

// SHA-256 fed in pieces (a file read chunk by chunk); finishHex() ends it with the text form above.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    void update(const std::uint8_t* data, std::size_t size);
    std::string finishHex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kavri
