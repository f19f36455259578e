#pragma once

#include <algorithm>
#include <cstdint>

namespace kavri::av {

// Pictures of this many pixels in all are decoded at once by a movie's frame threads: every thread
// holds a picture of its own (and its tables), so that UHD decodes on eight threads, while HD and
// smaller keep the decoder's own choice (a thread more than the cores, at most 16).
inline constexpr std::int64_t kPixelsDecodedAtOnce = 8LL * 3840 * 2160;

// The frame threads for pictures of width × height on `cores` cores, or 0 for the decoder's choice.
constexpr int decoderThreadCount(int width, int height, unsigned cores) {
    const std::int64_t own = std::min<std::int64_t>(std::int64_t(cores) + 1, 16);
    const std::int64_t fit = kPixelsDecodedAtOnce / (std::int64_t(std::max(width, 1)) * std::max(height, 1));
    if (fit >= own) return 0;
    return static_cast<int>(std::max<std::int64_t>(fit, 2));
}

}  // namespace kavri::av
