#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kavri {

// Streaming decompression of raw DEFLATE data (RFC 1951, no zlib or gzip wrapper), as ZIP
// archives store it. Fed input piece by piece; each call writes as much output as fits.
class RawInflater {
public:
    RawInflater();
    ~RawInflater();
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    struct Step {
        std::size_t consumed = 0;  // input bytes used
        std::size_t produced = 0;  // output bytes written
        bool finished = false;     // the stream's final block has ended
        bool failed = false;       // the data is not valid DEFLATE
    };
    Step inflate(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output, std::size_t outputSize);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// CRC-32 (the ZIP and PNG checksum) of `size` bytes, continuing from `crc` (0 to start).
std::uint32_t crc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace kavri
