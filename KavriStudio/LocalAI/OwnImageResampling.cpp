/*
 * Turns pictures into plain 8-bit sRGB pixels and resizes byte and float grids with separable
 * filters. A resize first works out, for each output position, which source samples it reads and
 * with what weights, then runs a pass across the rows and a pass down the columns. Byte pictures
 * use integer weights in units of 2^-22, so the 64-bit, 32-bit and vector routes give identical
 * bytes and the choice between them is one of speed. The integer weight tables sit in a small
 * cache shared by all threads behind a mutex, while pixel work is divided by output row and needs
 * no locks.
 */
#include "LocalAI/OwnImageResampling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <immintrin.h>
#include <numbers>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "LocalAI/OwnAIError.hpp"
#include "Platform/Imaging/ImageContext.hpp"

namespace kavri {

namespace {

// Rows of a frame's work on all cores; every output row depends on its inputs only, so the
// result is the same however the rows are shared out.
template <class RowWork>
void forEachRow(int rows, RowWork&& work) {
    // Ranges are split down to about 16 rows per task. A negative count becomes an empty range, so
    // the callers need no check of their own. Rows run in no fixed order and at the same time, so
    // `work` may write to its own row's output and to nothing another row touches.
    tbb::parallel_for(tbb::blocked_range<int>(0, std::max(rows, 0), 16), [&](const tbb::blocked_range<int>& r) {
        for (int y = r.begin(); y < r.end(); ++y) work(y);
    });
}

// Divides each colour by its alpha, rounding to nearest by adding a / 2 first: 64 at alpha 128
// gives (16320 + 64) / 128 = 128. Alpha 0 is skipped because it would divide by zero, alpha 255
// because nothing would change. The limit of 255 catches a colour larger than its alpha, such as
// 200 at alpha 100, which would otherwise reach 510 and wrap in a byte.
void unpremultiply(std::vector<std::uint8_t>& rgba, int width, int height) {
    forEachRow(height, [&](int y) {
        for (std::size_t p = std::size_t(y) * width * 4, end = p + std::size_t(width) * 4; p < end; p += 4) {
            unsigned a = rgba[p + 3];
            if (a == 0 || a == 255) continue;
            for (int c = 0; c < 3; ++c) rgba[p + c] = std::uint8_t(std::min(255u, (rgba[p + c] * 255u + a / 2) / a));
        }
    });
}

}  // namespace

// Takes the bitmap by value so that pixels already in the wanted form can be moved out instead of
// copied. Every refusal is reported as invalidImage, and the result has straight, not
// premultiplied, colours.
OwnRGBA8 ownReadRGBA8(imaging::Bitmap picture) {
    const int w = picture.width, h = picture.height;
    // The sides are checked before the area, and the area is multiplied in 64 bits so that two
    // large sides cannot overflow an int.
    if (w < 1 || h < 1 || w > kOwnMaximumSide || h > kOwnMaximumSide || std::int64_t(w) * h > kOwnMaximumPixels)
        throw OwnAIError(OwnAIError::Case::invalidImage);
    // The buffer must hold exactly the rows the header promises, since the later steps index it by
    // width and height alone.
    if (picture.data.size() != picture.bytesPerRow() * std::size_t(h)) throw OwnAIError(OwnAIError::Case::invalidImage);
    OwnRGBA8 out{w, h, {}};
    if (picture.format == imaging::PixelFormat::rgba8 && picture.colorSpace == imaging::ColorSpace::sRGB && picture.premultiplied) {
        out.bytes = std::move(picture.data);
    } else {
        // Any other layout or colour space is redrawn at the same size into the form the branch
        // above accepts directly, so that one unpremultiply step serves both.
        imaging::ImageContext context;
        imaging::Bitmap drawn = context.render(context.image(picture), imaging::Rect{0, 0, double(w), double(h)},
                                               imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB, true);
        // The rendered size is checked again because unpremultiply walks w × h × 4 bytes without
        // looking at the vector's length.
        if (drawn.width != w || drawn.height != h || drawn.data.size() != std::size_t(w) * h * 4)
            throw OwnAIError(OwnAIError::Case::invalidImage);
        out.bytes = std::move(drawn.data);
    }
    unpremultiply(out.bytes, w, h);
    return out;
}

// The result has width × height pixels whatever the length of `rgba`. If the input is shorter, the
// whole pixels it does hold are converted and the rest stay 0. A negative side counts as 0 and
// gives an empty result.
std::vector<std::uint8_t> ownDropAlpha(const std::vector<std::uint8_t>& rgba, int width, int height) {
    const std::size_t n = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    std::vector<std::uint8_t> rgb(n * 3);
    const std::size_t available = std::min(n, rgba.size() / 4);
    // At least 1, because the row count below divides by it.
    const std::size_t w = std::size_t(std::max(width, 1));
    // Rounded up so that a partly filled last row is included: 25 available pixels at width 10
    // make (25 + 9) / 10 = 3 rows, and the third stops at pixel 25.
    forEachRow(int((available + w - 1) / w), [&](int y) {
        const std::size_t end = std::min(available, (std::size_t(y) + 1) * w);
        const std::uint8_t* from = rgba.data();
        std::uint8_t* to = rgb.data();
        std::size_t i = std::size_t(y) * w;
        // Four bytes at a time: the fourth lands on the next pixel's first, written over next.
        for (; i + 1 < end; ++i) std::memcpy(to + i * 3, from + i * 4, 4);
        // The last pixel of a row is copied as exactly three bytes. A fourth would land on the
        // first byte of the next row, which another thread may already have written, or past the
        // end of the buffer.
        if (i < end) std::memcpy(to + i * 3, from + i * 4, 3);
    });
    return rgb;
}

// Copies a rectangle row by row. The caller must pass one that lies wholly inside the picture,
// with `width` the picture's full width in pixels, because the source offset is computed from
// these numbers without a bounds check.
std::vector<std::uint8_t> ownCroppedRGB(const std::vector<std::uint8_t>& rgb, int width, int x, int y, int partWidth, int partHeight) {
    const std::size_t rowBytes = std::size_t(std::max(partWidth, 0)) * 3;
    std::vector<std::uint8_t> part(rowBytes * std::size_t(std::max(partHeight, 0)));
    forEachRow(partHeight, [&](int r) {
        std::copy_n(&rgb[(std::size_t(y + r) * std::size_t(width) + std::size_t(x)) * 3], rowBytes, &part[std::size_t(r) * rowBytes]);
    });
    return part;
}

namespace OwnImageResampling {

namespace {

// How far the filter reaches to each side of its centre, in source samples, before weightRun
// widens it for a reduction.
double support(Filter f) {
    switch (f) {
        case Filter::box: return 0.5;
        case Filter::triangle: return 1.0;
        case Filter::lanczos3: return 3.0;
    }
    return 1.0;
}

// The filter's height at distance x from its centre, not yet normalised; weightRun divides by the
// sum. The box includes +0.5 but not -0.5, so a sample lying exactly between two neighbouring
// windows is counted by one of them and not by both. Lanczos is sinc(x) · sinc(x / 3), and x = 0
// is answered separately because the formula would be 0 / 0 there.
double rawWeight(Filter f, double x) {
    switch (f) {
        case Filter::box: return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
        case Filter::triangle: return std::max(0.0, 1.0 - std::abs(x));
        case Filter::lanczos3: {
            if (x == 0) return 1.0;
            if (x < -3.0 || x >= 3.0) return 0.0;
            const double px = std::numbers::pi * x;
            return std::sin(px) / px * (std::sin(px / 3.0) / (px / 3.0));
        }
    }
    return 0.0;
}

// Weight w as the nearest multiple of 2^-22, halves away from zero.
std::int64_t fixedPoint(double w) { return std::llround(w * double(1 << 22)); }

// The sums start at 2^21, half a unit, so the shift by 22 rounds to nearest: samples 10 and 11 at
// weight 0.5 each give 10.5 + 0.5, hence 11. The clamp is needed because the negative lobes of
// Lanczos can push a sum below 0 or above 255 next to a hard edge.
template <class Acc>
std::uint8_t fixedPointSample(Acc acc) { return std::uint8_t(std::clamp<Acc>(acc >> 22, 0, 255)); }

// One output sample's weights in units of 2^-22; values[k] belongs to source sample start + k.
struct FixedWeights {
    int start = 0;
    std::vector<std::int64_t> values;
};

// Each weight is rounded on its own, so a set may miss 2^22 by a few units. Three taps of 1/3
// become 1398101 each and add up to 4194303, and a plain white area still comes out as 255 after
// rounding. A count below 1 gives an empty table.
std::vector<FixedWeights> fixedWeights(int sourceCount, int destinationCount, Filter filter, std::optional<double> extent) {
    const WeightRun run = weightRun(sourceCount, destinationCount, filter, extent);
    std::vector<FixedWeights> out(run.starts.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].start = run.starts[i];
        out[i].values.resize(std::size_t(run.counts[i]));
        for (std::size_t k = 0; k < out[i].values.size(); ++k) out[i].values[k] = fixedPoint(run.values[run.offsets[i] + k]);
    }
    return out;
}

// The same, kept for the sizes last asked for (the least recently asked for go first): a video's
// frames, and the squares cut from them for the networks, ask for the same few again and again, and
// working the weights out is the one part of a resampling that runs on one core.
constexpr std::size_t kKeptWeights = 32;
// The shared pointer lets a caller go on using a table after it has dropped out of the cache, and
// the const contents let several threads read one table at once.
std::shared_ptr<const std::vector<FixedWeights>> keptFixedWeights(int sourceCount, int destinationCount, Filter filter,
                                                                  std::optional<double> extent) {
    struct Key {
        int source, destination;
        Filter filter;
        bool hasExtent;
        double extent;
        bool operator==(const Key&) const = default;
    };
    static std::mutex mutex;
    static std::deque<std::pair<Key, std::shared_ptr<const std::vector<FixedWeights>>>> kept;
    const Key key{sourceCount, destinationCount, filter, extent.has_value(), extent.value_or(0.0)};
    // Found (the mutex held), it moves to the front: the sizes every frame asks for stay while
    // those of people who change size come and go.
    const auto found = [&]() -> std::shared_ptr<const std::vector<FixedWeights>> {
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->first == key) {
                // Moves this one entry to the front and shifts those before it back by one, so the
                // others keep their order of use and the back remains the least recently used.
                std::rotate(kept.begin(), it, it + 1);
                return kept.front().second;
            }
        return nullptr;
    };
    {
        // The lock ends with this block, so other threads can look up their sizes while the
        // weights below are being worked out.
        std::lock_guard lock(mutex);
        if (auto held = found()) return held;
    }
    auto made = std::make_shared<const std::vector<FixedWeights>>(fixedWeights(sourceCount, destinationCount, filter, extent));
    std::lock_guard lock(mutex);
    // Another thread may have made the same size meanwhile: it is kept once.
    if (auto held = found()) return held;
    // The new entry goes in front before the back is dropped, so the one removed is the oldest and
    // not the one just made. Tables still in use elsewhere live on through their own pointers.
    kept.emplace_front(key, made);
    if (kept.size() > kKeptWeights) kept.pop_back();
    return made;
}

}  // namespace

// Output i has its centre at scale · (i + 0.5) in the source, reads the samples within the
// filter's reach of it, and has its weights divided by their sum. Reducing 4 samples to 2 with the
// triangle gives scale 2 and, for output 0, centre 1 and samples 0 to 2; the raw weights 0.75,
// 0.75 and 0.25 become 3/7, 3/7 and 1/7. All outputs' weights lie one after another in `values`,
// found through `offsets`. A count below 1 returns an empty run.
WeightRun weightRun(int sourceCount, int destinationCount, Filter filter, std::optional<double> sourceExtent) {
    WeightRun run;
    if (sourceCount < 1 || destinationCount < 1) return run;
    // The extent is rounded to single precision before use. Whole sizes up to 2^24 pass unchanged,
    // but a fraction such as 100/3 moves slightly, and with it every centre and weight, so
    // removing the casts can change output bytes.
    const double extent = double(float(sourceExtent.value_or(double(sourceCount))));
    const double scale = extent / double(destinationCount);
    const double s = support(filter);
    // When reducing, the filter is stretched by the scale so that no source sample is skipped;
    // when enlarging it keeps its own width. With Lanczos, 6 to 2 reaches 9 samples to each side,
    // while 2 to 6 reaches 3.
    const double e = scale >= 1.0 ? scale : 1.0;
    run.starts.reserve(std::size_t(destinationCount));
    run.counts.reserve(std::size_t(destinationCount));
    run.offsets.reserve(std::size_t(destinationCount));
    for (int i = 0; i < destinationCount; ++i) {
        const double c = scale * (double(i) + 0.5);
        // The window never starts past the last source sample, so that every output reads one.
        int start = std::min(sourceCount - 1, std::max(0, int(std::trunc(c - s * e + 0.5))));
        // At least one sample is read, even where the window is narrower than a sample. Windows
        // running over either border are cut there, and the division by the sum below makes up for
        // the lost weights.
        int end = std::max(start + 1, std::min(sourceCount, int(std::trunc(c + s * e + 0.5))));
        const std::size_t first = run.values.size();
        double sum = 0;
        for (int m = start; m < end; ++m) {
            double v = rawWeight(filter, (double(m) - c + 0.5) / e);
            run.values.push_back(v);
            sum += v;
        }
        // Normalising keeps flat areas at their value. If every raw weight is 0, the weights stay
        // 0, where a division would give NaN.
        for (std::size_t k = first; k < run.values.size(); ++k) run.values[k] = sum == 0 ? 0.0 : run.values[k] / sum;
        run.starts.push_back(start);
        run.counts.push_back(end - start);
        run.offsets.push_back(first);
    }
    return run;
}

// The run from weightRun split into one vector per output, still in double precision;
// resampleFloats works from this form.
std::vector<Weights> weights(int sourceCount, int destinationCount, Filter filter, std::optional<double> sourceExtent) {
    const WeightRun run = weightRun(sourceCount, destinationCount, filter, sourceExtent);
    std::vector<Weights> out;
    out.reserve(run.starts.size());
    for (std::size_t i = 0; i < run.starts.size(); ++i) {
        const auto first = run.values.begin() + std::ptrdiff_t(run.offsets[i]);
        out.push_back({run.starts[i], std::vector<double>(first, first + run.counts[i])});
    }
    return out;
}

namespace {

// The taps of every output sample in one run: output i reads counts[i] samples from starts[i].
template <class Acc>
struct TapTable {
    std::vector<int> starts, counts;
    std::vector<std::size_t> offsets;  // of each output's first weight in `weights`
    std::vector<Acc> weights;
};

// Joins the separate vectors into one block, so that a pass reads its weights from consecutive
// memory. With a 32-bit Acc, the table must have passed fitsIn32Bits first, because both the cast
// here and the sums later rely on that bound.
template <class Acc>
TapTable<Acc> tapTable(const std::vector<FixedWeights>& ws) {
    TapTable<Acc> t;
    for (const FixedWeights& w : ws) {
        t.starts.push_back(w.start);
        t.counts.push_back(int(w.values.size()));
        t.offsets.push_back(t.weights.size());
        for (const std::int64_t v : w.values) t.weights.push_back(Acc(v));
    }
    return t;
}

// Whether every sum of a pass stays within 32 bits: the rounding half plus the weights' magnitudes
// times the largest sample. The sums are then the same in 32 bits as in 64.
bool fitsIn32Bits(const std::vector<FixedWeights>& ws) {
    // Magnitudes are added, so the bound holds for every partial sum too, in whatever order the
    // taps come. Non-negative weights adding up to 1 reach 4194304 · 255 + 2097152 = 1071644672,
    // about half the limit; Lanczos fits as long as its magnitudes add up to no more than about 2.
    for (const FixedWeights& w : ws) {
        std::int64_t reach = std::int64_t(1) << 21;
        for (const std::int64_t v : w.values) reach += (v < 0 ? -v : v) * 255;
        if (reach > std::int64_t(INT32_MAX)) return false;
    }
    return true;
}

// The channel count is a template argument so that the inner loops have a fixed length. The sums
// sit in a small local array, which each output pixel starts afresh at the rounding half.
template <class Acc, int Channels>
void horizontalPass(const std::uint8_t* bytes, int sourceWidth, int sourceHeight, std::uint8_t* out, int destinationWidth,
                    const TapTable<Acc>& taps) {
    forEachRow(sourceHeight, [&](int y) {
        const std::uint8_t* row = bytes + std::size_t(y) * sourceWidth * Channels;
        std::uint8_t* outRow = out + std::size_t(y) * destinationWidth * Channels;
        for (int x = 0; x < destinationWidth; ++x) {
            Acc acc[Channels];
            for (int ch = 0; ch < Channels; ++ch) acc[ch] = Acc(1) << 21;
            const Acc* weight = &taps.weights[taps.offsets[std::size_t(x)]];
            const std::uint8_t* sample = row + std::size_t(taps.starts[std::size_t(x)]) * Channels;
            for (int k = 0, n = taps.counts[std::size_t(x)]; k < n; ++k, sample += Channels)
                for (int ch = 0; ch < Channels; ++ch) acc[ch] += weight[k] * Acc(sample[ch]);
            for (int ch = 0; ch < Channels; ++ch) outRow[std::size_t(x) * Channels + ch] = fixedPointSample(acc[ch]);
        }
    });
}

// Sends 1, 3 and 4 channels to the fixed-length version. Other counts take the general loop below,
// which does the same arithmetic with a sum vector that each row allocates once.
template <class Acc>
void horizontalPass(const std::uint8_t* bytes, int sourceWidth, int sourceHeight, int channels, std::uint8_t* out,
                    int destinationWidth, const TapTable<Acc>& taps) {
    switch (channels) {
        case 1: return horizontalPass<Acc, 1>(bytes, sourceWidth, sourceHeight, out, destinationWidth, taps);
        case 3: return horizontalPass<Acc, 3>(bytes, sourceWidth, sourceHeight, out, destinationWidth, taps);
        case 4: return horizontalPass<Acc, 4>(bytes, sourceWidth, sourceHeight, out, destinationWidth, taps);
        default: break;
    }
    const std::size_t c = std::size_t(channels);
    forEachRow(sourceHeight, [&](int y) {
        const std::uint8_t* row = bytes + std::size_t(y) * sourceWidth * c;
        std::uint8_t* outRow = out + std::size_t(y) * destinationWidth * c;
        std::vector<Acc> acc(c);
        for (int x = 0; x < destinationWidth; ++x) {
            std::fill(acc.begin(), acc.end(), Acc(1) << 21);
            const Acc* weight = &taps.weights[taps.offsets[std::size_t(x)]];
            const std::uint8_t* sample = row + std::size_t(taps.starts[std::size_t(x)]) * c;
            for (int k = 0, n = taps.counts[std::size_t(x)]; k < n; ++k, sample += c)
                for (std::size_t ch = 0; ch < c; ++ch) acc[ch] += weight[k] * Acc(sample[ch]);
            for (std::size_t ch = 0; ch < c; ++ch) outRow[std::size_t(x) * c + ch] = fixedPointSample(acc[ch]);
        }
    });
}

// Works on whole rows: each tap adds one weighted source row to a row of sums, so memory is read
// in order instead of jumping down columns. Channels play no part, as every byte is mixed with the
// bytes directly above and below it. The sums belong to one output row and are not shared between
// threads.
template <class Acc>
void verticalPass(const std::uint8_t* bytes, std::size_t rowBytes, std::uint8_t* out, int destinationHeight,
                  const TapTable<Acc>& taps) {
    forEachRow(destinationHeight, [&](int y) {
        std::vector<Acc> acc(rowBytes, Acc(1) << 21);
        const Acc* weight = &taps.weights[taps.offsets[std::size_t(y)]];
        for (int k = 0, n = taps.counts[std::size_t(y)]; k < n; ++k) {
            const Acc w = weight[k];
            const std::uint8_t* sample = bytes + (std::size_t(taps.starts[std::size_t(y)]) + std::size_t(k)) * rowBytes;
            for (std::size_t i = 0; i < rowBytes; ++i) acc[i] += w * Acc(sample[i]);
        }
        std::uint8_t* outRow = out + std::size_t(y) * rowBytes;
        for (std::size_t i = 0; i < rowBytes; ++i) outRow[i] = fixedPointSample(acc[i]);
    });
}

// The same passes in 256-bit vectors, for processors that have them. Each sum is of the same
// integer products as the plain loops' (in another order, which integer sums do not see), so the
// bytes are the same.
bool hasVectors() {
    // Asked of the processor once and then remembered. The functions marked for avx2 must not be
    // called when this is false, since the processor would stop at an unknown instruction.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The taps of a horizontal pass spread over the bytes each output reads: output x reads `lanes[x]`
// bytes from the byte of its first tap's pixel, each weighed by its pixel's weight and 0 past its
// taps, in whole vectors of eight (for three channels, in threes of them: every third vector's
// lanes then hold the same channels).
struct SpreadTaps {
    std::vector<int> lanes;
    std::vector<std::size_t> offsets;
    std::vector<std::int32_t> weights;
};

// For three channels, 5 taps cover 15 bytes and are padded to 24 lanes, and 9 taps cover 27 and
// are padded to 48. Each tap's weight is repeated once per channel (b / channels is the tap), so a
// vector of weights can be multiplied directly with a vector of interleaved bytes.
SpreadTaps spreadTaps(const TapTable<std::int32_t>& taps, int channels) {
    // 24 is the smallest count divisible by both 3 channels and 8 lanes, so the channel pattern
    // repeats from one group to the next.
    const int group = channels == 3 ? 24 : 8;
    SpreadTaps s;
    for (std::size_t x = 0; x < taps.starts.size(); ++x) {
        const int bytes = taps.counts[x] * channels, lanes = (bytes + group - 1) / group * group;
        s.lanes.push_back(lanes);
        s.offsets.push_back(s.weights.size());
        for (int b = 0; b < lanes; ++b) s.weights.push_back(b < bytes ? taps.weights[taps.offsets[x] + std::size_t(b / channels)] : 0);
    }
    return s;
}

// Eight bytes widened to eight 32-bit lanes; eight weights; eight sums as samples (as fixedPointSample).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i bytesOf(const std::uint8_t* p) {
    // Reads exactly eight bytes, which is what the callers' end checks count on.
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i weightsOf(const std::int32_t* w) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
}
// The two halves are packed as separate 128-bit values because a 256-bit pack works within each
// half and would leave the samples out of order. Exactly eight bytes are written.
[[gnu::target("avx2"), gnu::always_inline]] inline void store(std::uint8_t* to, __m256i acc) {
    acc = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(acc, 22), _mm256_setzero_si256()), _mm256_set1_epi32(255));
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(words, words));
}

// `end` is the end of the whole picture, not of the row. A vector may therefore read into the next
// row, where the padding weights of 0 cancel what it finds.
template <int Channels>
[[gnu::target("avx2")]] void horizontalRowInVectors(const std::uint8_t* row, const std::uint8_t* end, std::uint8_t* outRow,
                                                    int destinationWidth, const SpreadTaps& spread, const TapTable<std::int32_t>& taps) {
    for (int x = 0; x < destinationWidth; ++x) {
        const std::uint8_t* sample = row + std::size_t(taps.starts[std::size_t(x)]) * Channels;
        const int lanes = spread.lanes[std::size_t(x)];
        std::uint8_t* to = outRow + std::size_t(x) * Channels;
        // Compares the padded length, not the taps alone, with the bytes left. In practice the
        // plain branch serves outputs near the right edge of the last rows.
        if (lanes <= end - sample) {
            const std::int32_t* weight = &spread.weights[spread.offsets[std::size_t(x)]];
            // The sums of the channels in the first lanes of `sums`.
            __m128i sums;
            if constexpr (Channels == 3) {
                // One sum per vector position in the group of 24 lanes. They have to stay apart
                // until the loop ends, because the same lane holds a different channel in each of
                // the three.
                __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0;
                for (int j = 0; j < lanes; j += 24) {
                    a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(weightsOf(weight + j), bytesOf(sample + j)));
                    a1 = _mm256_add_epi32(a1, _mm256_mullo_epi32(weightsOf(weight + j + 8), bytesOf(sample + j + 8)));
                    a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(weightsOf(weight + j + 16), bytesOf(sample + j + 16)));
                }
                // Lane i of a0 holds channel i % 3, of a1 (i + 2) % 3, of a2 (i + 1) % 3.
                const __m256i m0 = _mm256_setr_epi32(-1, 0, 0, -1, 0, 0, -1, 0), m1 = _mm256_setr_epi32(0, -1, 0, 0, -1, 0, 0, -1),
                              m2 = _mm256_setr_epi32(0, 0, -1, 0, 0, -1, 0, 0);
                // Channel c: a0's lanes of m_c, a1's of m_(c+1), a2's of m_(c+2).
                const __m256i c0 = _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(a0, m0), _mm256_and_si256(a1, m1)), _mm256_and_si256(a2, m2));
                const __m256i c1 = _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(a0, m1), _mm256_and_si256(a1, m2)), _mm256_and_si256(a2, m0));
                const __m256i c2 = _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(a0, m2), _mm256_and_si256(a1, m0)), _mm256_and_si256(a2, m1));
                // The first round of pairwise adds joins neighbouring lanes and the second leaves,
                // in each half, the partial sums of channels 0, 1, 2 and 2 again. Adding the two
                // halves gives the three totals; the fourth lane is a leftover that is not stored.
                const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(c0, c1), _mm256_hadd_epi32(c2, c2));
                sums = _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
            } else {
                __m256i a = _mm256_setzero_si256();
                for (int j = 0; j < lanes; j += 8) a = _mm256_add_epi32(a, _mm256_mullo_epi32(weightsOf(weight + j), bytesOf(sample + j)));
                // With four channels the eight lanes are two whole pixels, so adding the halves
                // leaves one sum per channel. With one channel all lanes belong together, and the
                // two pairwise adds below bring them into the first.
                sums = _mm_add_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
                if constexpr (Channels == 1) {
                    sums = _mm_hadd_epi32(sums, sums);
                    sums = _mm_hadd_epi32(sums, sums);
                }
            }
            // The rounding half is added at the end here instead of at the start; as the sums are
            // exact integers, the result is the same as in the plain passes.
            sums = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(1 << 21)), 22);
            sums = _mm_min_epi32(_mm_max_epi32(sums, _mm_setzero_si128()), _mm_set1_epi32(255));
            const __m128i words = _mm_packus_epi32(sums, sums);
            const std::uint32_t samples = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
            // Writes just this pixel's bytes. Storing all four for one or three channels would
            // spill into the next pixel and, at the end of a row, into a row that another thread
            // may be writing.
            for (int ch = 0; ch < Channels; ++ch) to[ch] = std::uint8_t(samples >> (8 * ch));
        } else {  // the last bytes of the picture: the vectors would read past them
            // Unsigned sums wrap by definition: a weight of -1 times 10 is held as 4294967286 and
            // reads back as -10 when cast to signed. As fitsIn32Bits held for this table, the
            // value read back is the true sum.
            std::uint32_t sums[Channels] = {};
            const std::int32_t* weight = &taps.weights[taps.offsets[std::size_t(x)]];
            for (int k = 0, n = taps.counts[std::size_t(x)]; k < n; ++k)
                for (int ch = 0; ch < Channels; ++ch) sums[ch] += std::uint32_t(weight[k]) * sample[k * Channels + ch];
            for (int ch = 0; ch < Channels; ++ch) to[ch] = fixedPointSample(std::int32_t(sums[ch] + (1u << 21)));
        }
    }
}

// Makes one output row from `count` source rows beginning at `start`. It takes a strip of columns
// through all taps before moving right, so the sums stay in registers. The strips are 32 bytes
// wide, then 8, then 1: a row of 109 bytes takes three strips of 32, one of 8 and five single
// bytes, and no read or write goes past the row.
[[gnu::target("avx2")]] void verticalRowInVectors(const std::uint8_t* bytes, std::size_t rowBytes, std::uint8_t* outRow,
                                                  const std::int32_t* weight, int start, int count) {
    const std::uint8_t* first = bytes + std::size_t(start) * rowBytes;
    std::size_t i = 0;
    for (; i + 32 <= rowBytes; i += 32) {
        __m256i a0 = _mm256_set1_epi32(1 << 21), a1 = a0, a2 = a0, a3 = a0;
        const std::uint8_t* sample = first + i;
        for (int k = 0; k < count; ++k, sample += rowBytes) {
            const __m256i w = _mm256_set1_epi32(weight[k]);
            a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(w, bytesOf(sample)));
            a1 = _mm256_add_epi32(a1, _mm256_mullo_epi32(w, bytesOf(sample + 8)));
            a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(w, bytesOf(sample + 16)));
            a3 = _mm256_add_epi32(a3, _mm256_mullo_epi32(w, bytesOf(sample + 24)));
        }
        store(outRow + i, a0), store(outRow + i + 8, a1), store(outRow + i + 16, a2), store(outRow + i + 24, a3);
    }
    for (; i + 8 <= rowBytes; i += 8) {
        __m256i a = _mm256_set1_epi32(1 << 21);
        const std::uint8_t* sample = first + i;
        for (int k = 0; k < count; ++k, sample += rowBytes) a = _mm256_add_epi32(a, _mm256_mullo_epi32(_mm256_set1_epi32(weight[k]), bytesOf(sample)));
        store(outRow + i, a);
    }
    // The last fewer than eight bytes, summed in wrapping unsigned arithmetic as in the horizontal
    // tail.
    for (; i < rowBytes; ++i) {
        std::uint32_t acc = 1u << 21;
        for (int k = 0; k < count; ++k) acc += std::uint32_t(weight[k]) * first[std::size_t(k) * rowBytes + i];
        outRow[i] = fixedPointSample(std::int32_t(acc));
    }
}

// The caller must pass 1, 3 or 4 channels: the switch below treats anything that is not 1 or 3 as
// 4. The spread weights are built once and then read by all rows.
void horizontalPassInVectors(const std::vector<std::uint8_t>& bytes, int sourceWidth, int sourceHeight, int channels, std::uint8_t* out,
                             int destinationWidth, const TapTable<std::int32_t>& taps) {
    const SpreadTaps spread = spreadTaps(taps, channels);
    const std::uint8_t* end = bytes.data() + bytes.size();
    forEachRow(sourceHeight, [&](int y) {
        const std::uint8_t* row = bytes.data() + std::size_t(y) * sourceWidth * channels;
        std::uint8_t* outRow = out + std::size_t(y) * destinationWidth * channels;
        switch (channels) {
            case 1: return horizontalRowInVectors<1>(row, end, outRow, destinationWidth, spread, taps);
            case 3: return horizontalRowInVectors<3>(row, end, outRow, destinationWidth, spread, taps);
            default: return horizontalRowInVectors<4>(row, end, outRow, destinationWidth, spread, taps);
        }
    });
}

void verticalPassInVectors(const std::uint8_t* bytes, std::size_t rowBytes, std::uint8_t* out, int destinationHeight,
                           const TapTable<std::int32_t>& taps) {
    forEachRow(destinationHeight, [&](int y) {
        verticalRowInVectors(bytes, rowBytes, out + std::size_t(y) * rowBytes, &taps.weights[taps.offsets[std::size_t(y)]],
                             taps.starts[std::size_t(y)], taps.counts[std::size_t(y)]);
    });
}

}  // namespace

// Resizes interleaved bytes of any channel count, across first and then down, so the second pass
// works on rows of the final width. An extent says how much of the source, in samples, the output
// covers, in place of the full count. Sizes below 1, or a buffer that does not match them exactly,
// throw invalidImage.
std::vector<std::uint8_t> resampleBytes(const std::vector<std::uint8_t>& bytes, int sourceWidth, int sourceHeight, int channels,
                                        int destinationWidth, int destinationHeight, Filter filter,
                                        std::optional<double> horizontalExtent, std::optional<double> verticalExtent) {
    if (sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1 || channels < 1 ||
        bytes.size() != std::size_t(sourceWidth) * sourceHeight * channels)
        throw OwnAIError(OwnAIError::Case::invalidImage);
    // The sums are exact in integers, so the order in which the taps are added does not matter:
    // each pass adds a whole run of samples per tap, in 32 bits wherever no sum can reach past them.
    const std::size_t c = std::size_t(channels);
    // An extent forces the pass even when the sizes agree, because the samples are then still
    // shifted and scaled.
    const bool across = sourceWidth != destinationWidth || horizontalExtent.has_value();
    const bool down = sourceHeight != destinationHeight || verticalExtent.has_value();
    // The pass across, into the result when it is the only one, otherwise into a buffer every byte of
    // which the pass writes (not cleared first).
    std::vector<std::uint8_t> result;
    std::unique_ptr<std::uint8_t[]> between;
    if (across) {
        // `held` must outlive `ws`: another thread may push this table out of the cache during the
        // pass, and the pointer is then what keeps it alive.
        const auto held = keptFixedWeights(sourceWidth, destinationWidth, filter, horizontalExtent);
        const std::vector<FixedWeights>& ws = *held;
        const std::size_t size = std::size_t(destinationWidth) * sourceHeight * c;
        std::uint8_t* out = nullptr;
        if (down) {
            between.reset(new std::uint8_t[size]);
            out = between.get();
        } else {
            result.resize(size);
            out = result.data();
        }
        // The bound on the sums comes first, since the vector code has 32-bit lanes. Tables that
        // fail it take the 64-bit loops, whatever the processor offers.
        if (fitsIn32Bits(ws) && hasVectors() && (channels == 1 || channels == 3 || channels == 4))
            horizontalPassInVectors(bytes, sourceWidth, sourceHeight, channels, out, destinationWidth, tapTable<std::int32_t>(ws));
        else if (fitsIn32Bits(ws))
            horizontalPass(bytes.data(), sourceWidth, sourceHeight, channels, out, destinationWidth, tapTable<std::int32_t>(ws));
        else
            horizontalPass(bytes.data(), sourceWidth, sourceHeight, channels, out, destinationWidth, tapTable<std::int64_t>(ws));
        if (!down) return result;
    }
    // Neither direction changes, so the input is returned as a copy.
    if (!down) return bytes;
    // The second pass reads the buffer of the first, or the input itself if the width stayed the
    // same, and `width` follows that choice.
    const std::uint8_t* current = across ? between.get() : bytes.data();
    const int width = across ? destinationWidth : sourceWidth;
    const auto held = keptFixedWeights(sourceHeight, destinationHeight, filter, verticalExtent);
    const std::vector<FixedWeights>& ws = *held;
    const std::size_t rowBytes = std::size_t(width) * c;
    std::vector<std::uint8_t> next(rowBytes * destinationHeight);
    if (fitsIn32Bits(ws) && hasVectors()) verticalPassInVectors(current, rowBytes, next.data(), destinationHeight, tapTable<std::int32_t>(ws));
    else if (fitsIn32Bits(ws)) verticalPass(current, rowBytes, next.data(), destinationHeight, tapTable<std::int32_t>(ws));
    else verticalPass(current, rowBytes, next.data(), destinationHeight, tapTable<std::int64_t>(ws));
    return next;
}

// Reduces in two steps: whole blocks of pixels are averaged to bring the picture to roughly twice
// the wanted size or a little more, then Lanczos does the rest. The long filter then runs over far
// fewer samples than it would on the full picture.
std::vector<std::uint8_t> downsampleRGB(const std::vector<std::uint8_t>& rgb, int sourceWidth, int sourceHeight,
                                        int destinationWidth, int destinationHeight) {
    if (sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1 ||
        rgb.size() != std::size_t(sourceWidth) * sourceHeight * 3)
        throw OwnAIError(OwnAIError::Case::invalidImage);
    // Half the reduction, cut to a whole number: 1000 to 200 gives 2.5 and so blocks of 2, while
    // 600 to 200 gives 1.5 and so 1, which means no averaging in that direction.
    int bx = int(std::trunc(double(sourceWidth) / double(destinationWidth) * 0.5));
    int by = int(std::trunc(double(sourceHeight) / double(destinationHeight) * 0.5));
    if ((by <= 0 && bx <= 1) || (by == 1 && bx <= 1))
        return resampleBytes(rgb, sourceWidth, sourceHeight, 3, destinationWidth, destinationHeight, Filter::lanczos3);
    // Here the width is being averaged while the height shrinks too little or grows, so a factor
    // of 0 becomes 1 to keep the divisions below valid. The next line does the same for the other
    // direction.
    if (by <= 0) by = 1;
    const int fx = std::max(bx, 1);
    // Rounded up, so pixels left over at the right and bottom get a smaller block of their own:
    // 1001 columns in twos make 501.
    const int rw = (sourceWidth + fx - 1) / fx, rh = (sourceHeight + by - 1) / by;
    std::vector<std::uint8_t> reduced(std::size_t(rw) * rh * 3);
    forEachRow(rh, [&](int ry) {
        const int y0 = ry * by, y1 = std::min(sourceHeight, y0 + by);
        // The band's rows added up sample by sample first, then each block's columns.
        std::vector<std::uint32_t> columns(std::size_t(sourceWidth) * 3, 0);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = &rgb[std::size_t(y) * sourceWidth * 3];
            for (std::size_t i = 0; i < columns.size(); ++i) columns[i] += p[i];
        }
        for (int rx = 0; rx < rw; ++rx) {
            const int x0 = rx * fx, x1 = std::min(sourceWidth, x0 + fx);
            // The pixels really in this block, fewer at the right and bottom edges, so that edge
            // blocks are true averages and not darkened.
            const std::uint64_t n = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
            // A multiplier in place of a division: k is 2^24 / n with its fraction cut off, and
            // the shift by 24 below undoes the scaling. For n = 4, k is 4194304, and a sum of 10
            // gives (10 + 2) · k >> 24 = 3.
            const std::uint64_t k = std::uint64_t(4294967296.0f / float(256 * n));
            std::uint64_t sums[3] = {};
            for (const std::uint32_t* p = &columns[std::size_t(x0) * 3]; p < &columns[std::size_t(x1) * 3]; p += 3)
                sums[0] += p[0], sums[1] += p[1], sums[2] += p[2];
            for (int ch = 0; ch < 3; ++ch)
                reduced[(std::size_t(ry) * rw + rx) * 3 + ch] =
                    std::uint8_t(std::min<std::uint64_t>(255, ((sums[ch] + n / 2) * k) >> 24));
        }
    });
    // The extents tell the filter how many blocks' worth of picture there really is. For 1001
    // columns in twos it is 500.5 and not 501, since the last block holds a single column; without
    // them the picture would be slightly squeezed.
    return resampleBytes(reduced, rw, rh, 3, destinationWidth, destinationHeight, Filter::lanczos3,
                         double(sourceWidth) / double(fx), double(sourceHeight) / double(by));
}

// Resizes a single plane of floats with the triangle filter, with no rounding to bytes and no
// clamp. Both passes run even if the size stays the same; each output then has weight 1 on its own
// sample, so finite values come back unchanged. Halving 2 samples to 1 gives their mean.
std::vector<float> resampleFloats(const std::vector<float>& values, int sourceWidth, int sourceHeight,
                                  int destinationWidth, int destinationHeight) {
    if (sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1 ||
        values.size() != std::size_t(sourceWidth) * sourceHeight)
        throw OwnAIError(OwnAIError::Case::invalidImage);
    const auto wx = weights(sourceWidth, destinationWidth, Filter::triangle);
    const auto wy = weights(sourceHeight, destinationHeight, Filter::triangle);
    const std::size_t dw = std::size_t(destinationWidth);
    // Holds the rows at the new width but the old height. Sums are made in double and stored as
    // float between the passes, and the first pass must be complete before the second starts, as
    // each output row reads several of these.
    std::vector<float> horizontal(dw * std::size_t(sourceHeight));
    forEachRow(sourceHeight, [&](int y) {
        for (std::size_t x = 0; x < dw; ++x) {
            const Weights& w = wx[x];
            double acc = 0;
            for (std::size_t k = 0; k < w.values.size(); ++k) acc += w.values[k] * values[std::size_t(y) * sourceWidth + w.start + k];
            horizontal[std::size_t(y) * dw + x] = float(acc);
        }
    });
    std::vector<float> out(dw * std::size_t(destinationHeight));
    forEachRow(destinationHeight, [&](int y) {
        const Weights& w = wy[std::size_t(y)];
        for (std::size_t x = 0; x < dw; ++x) {
            double acc = 0;
            for (std::size_t k = 0; k < w.values.size(); ++k) acc += w.values[k] * horizontal[(std::size_t(w.start) + k) * dw + x];
            out[std::size_t(y) * dw + x] = float(acc);
        }
    });
    return out;
}

}  // namespace OwnImageResampling

}  // namespace kavri
