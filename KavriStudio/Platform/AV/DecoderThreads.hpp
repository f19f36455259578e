#pragma once

#include <algorithm>
#include <cstdint>

namespace kavri::av {

// Pictures of this many pixels in all are decoded at once by a movie's frame threads: every thread
// holds a picture of its own (and its tables), so that UHD decodes on eight threads.
inline constexpr std::int64_t kPixelsDecodedAtOnce = 8LL * 3840 * 2160;
// Frame threads of one decoder at most. Every thread's context and picture are taken and cleared
// when the decoder opens and first decodes, a few milliseconds each, while past twelve threads an
// HD decode reads on no faster; so a decoder opens sooner with twelve than with the decoder's own
// count (a thread more than the cores, up to sixteen).
inline constexpr int kMaxFrameThreads = 12;

// The frame threads for pictures of width × height on `cores` cores, or 0 where the decoder's own
// choice stays within both bounds.
constexpr int decoderThreadCount(int width, int height, unsigned cores) {
    const std::int64_t own = std::min<std::int64_t>(std::int64_t(cores) + 1, 16);
    const std::int64_t fit = kPixelsDecodedAtOnce / (std::int64_t(std::max(width, 1)) * std::max(height, 1));
    const std::int64_t bound = std::min<std::int64_t>(fit, kMaxFrameThreads);
    if (bound >= own) return 0;
    return static_cast<int>(std::max<std::int64_t>(bound, 2));
}

}  // namespace kavri::av
