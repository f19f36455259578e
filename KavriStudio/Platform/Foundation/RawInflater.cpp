/*
 * Wraps zlib's inflate for headerless DEFLATE data and adds a running CRC-32. The stream state
 * stays on the heap between calls, so each call resumes where the last one stopped; the caller
 * offers again whatever input was not consumed, until a step reports finished or failed. The
 * inflater does not compute the checksum, so callers run it over the bytes themselves.
 */
#include "Platform/Foundation/RawInflater.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kavri {

struct RawInflater::State {
    z_stream stream{};
    bool finished = false;
};

RawInflater::RawInflater() : state_(std::make_unique<State>()) {
    // Negative window bits: raw DEFLATE without a header.
    if (inflateInit2(&state_->stream, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2 failed");
}

RawInflater::~RawInflater() { inflateEnd(&state_->stream); }

RawInflater::Step RawInflater::inflate(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output,
                                       std::size_t outputSize) {
    Step step;
    // Once the stream has ended, bytes after it are left alone: consumed stays 0.
    if (state_->finished) {
        step.finished = true;
        return step;
    }
    // zlib counts in uInt, so a larger buffer is offered only up to that limit per call.
    constexpr std::size_t kMax = std::numeric_limits<uInt>::max();
    z_stream& s = state_->stream;
    s.next_in = const_cast<Bytef*>(input);
    s.avail_in = static_cast<uInt>(std::min(inputSize, kMax));
    s.next_out = output;
    s.avail_out = static_cast<uInt>(std::min(outputSize, kMax));
    const uInt inBefore = s.avail_in;
    const uInt outBefore = s.avail_out;
    const int result = ::inflate(&s, Z_NO_FLUSH);
    step.consumed = inBefore - s.avail_in;
    step.produced = outBefore - s.avail_out;
    // Z_BUF_ERROR without progress only means that input or output space ran out; the next call
    // can go on.
    if (result == Z_STREAM_END) {
        state_->finished = true;
        step.finished = true;
    } else if (result != Z_OK && !(result == Z_BUF_ERROR && step.consumed == 0 && step.produced == 0)) {
        step.failed = true;
    }
    return step;
}

std::uint32_t crc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    uLong value = crc;
    while (size > 0) {
        // Each piece must fit uInt: 2.5 GiB goes as 1, 1 and 0.5 GiB.
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        value = ::crc32(value, data, piece);
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace kavri
