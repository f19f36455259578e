/*
 * Reads a cube text file into a three-dimensional colour table and maps pictures through it.
 * readCubeFile loads the bytes and hands them to parseCube, which checks the whole text as UTF-8,
 * gathers keywords and colour triples line by line and throws a StudioError at the first problem.
 * applyCube then treats each span of pixels in three steps: colours become table positions,
 * cubeLookups replaces those with table outputs, and the outputs are turned back into working
 * colours. The domain checks made while parsing keep the scales used there finite.
 */
#include "ImageEngine/LutCube.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "ImageEngine/LutCubeLookups.hpp"
#include "ImageEngine/WorkingSRGB.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/FastMath.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

namespace {

[[noreturn]] void refuse(const char* message) { throw StudioError(message); }

// One scalar of well-formed UTF-8 at `i`: its value and byte length; none for ill-formed bytes.
std::optional<std::pair<char32_t, std::size_t>> scalarAt(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) return std::pair<char32_t, std::size_t>{b0, 1};
    // Continuation bytes and 0xC0 or 0xC1, which could only start an overlong form, get length 0
    // and are refused.
    std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (n == 0 || b0 > 0xF4 || i + n > s.size()) return std::nullopt;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. C3 A9 gives 3, then 3 × 64 + 0x29 = 0xE9.
    char32_t c = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, surrogates and values beyond the Unicode range. Two-byte forms need
    // no test, since a lead byte from 0xC2 up already gives at least 0x80.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return std::pair<char32_t, std::size_t>{c, n};
}

// CR and LF each count as a break, so a CR LF pair yields an extra empty line, which the parser
// skips.
bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t' || isLineBreak(c) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// The words of one line's text before "#", split at white space.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < line.size();) {
        // Dereferenced without a test: the line must be valid UTF-8 cut at scalar boundaries,
        // which parseCube ensures before it splits the text.
        auto [c, n] = *scalarAt(line, i);
        if (c == '#') break;
        if (isSpace(c)) {
            if (start != std::string_view::npos) words.push_back(line.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i += n;
    }
    // A word is still open when the line ends or a "#" touches it: "0.5#note" gives "0.5".
    if (start != std::string_view::npos) {
        std::size_t end = line.find('#', start);
        words.push_back(line.substr(start, (end == std::string_view::npos ? line.size() : end) - start));
    }
    return words;
}

std::optional<double> readDouble(std::string_view word) {
    // strtod needs a terminated string, which a view into the text does not offer.
    std::string s(word);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // The whole word must be consumed, so "1.5x" is refused. "inf" and "nan" do pass and are left
    // to the callers' finite checks.
    if (s.empty() || end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

std::optional<float> readFloat(std::string_view word) {
    std::string s(word);
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

std::optional<long long> readInteger(std::string_view word) {
    std::string s(word);
    // Accepts only digits after an optional sign, so "33.0" is no integer; strtoll alone would
    // stop at the point and return 33.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '+' || s[0] == '-')) return std::nullopt;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    if (s.size() == 1 && !std::isdigit(static_cast<unsigned char>(s[0]))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno == ERANGE) return std::nullopt;
    return v;
}

std::array<double, 3> domainOf(const std::vector<std::string_view>& words) {
    std::vector<double> values;
    for (std::size_t i = 1; i < words.size(); ++i)
        if (auto v = readDouble(words[i])) values.push_back(*v);
    // Words that are not numbers were skipped above; exactly three finite numbers have to remain.
    if (values.size() != 3 || !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
        refuse(kLutDomainMessage);
    return {values[0], values[1], values[2]};
}

// A value such as 1e39 is finite as a double but becomes infinite as a float, the type the lookups
// work in.
bool finiteAsFloat(double v) { return std::isfinite(static_cast<float>(v)); }

}  // namespace

LutCube parseCube(std::string_view text) {
    // Runs over the whole text before any line is read, so the later passes can decode without
    // checking.
    for (std::size_t i = 0; i < text.size();) {
        auto scalar = scalarAt(text, i);
        if (!scalar) refuse(kLutNotUTF8Message);
        i += scalar->second;
    }
    LutCube cube;
    std::optional<int> size;
    std::size_t lineStart = 0;
    auto handleLine = [&](std::string_view line) {
        std::vector<std::string_view> words = wordsOf(line);
        if (words.empty()) return;
        const std::string_view key = words[0];
        if (key == "TITLE") return;
        if (key == "LUT_1D_SIZE") refuse(kLut1DMessage);
        if (key == "LUT_3D_SIZE") {
            // The keyword takes exactly one number; a missing or additional word leaves n empty
            // and is refused like a size out of range.
            std::optional<long long> n = words.size() == 2 ? readInteger(words[1]) : std::nullopt;
            if (!n || *n < LutCube::kMinSize || *n > LutCube::kMaxSize) refuse(kLutSizeMessage);
            size = int(*n);
            // Size 33 reserves 35,937 entries. If the keyword appears again, the last size counts.
            if (cube.table.capacity() < std::size_t(*n * *n * *n)) cube.table.reserve(std::size_t(*n * *n * *n));
            return;
        }
        if (key == "DOMAIN_MIN") {
            cube.minimum = domainOf(words);
            return;
        }
        if (key == "DOMAIN_MAX") {
            cube.maximum = domainOf(words);
            return;
        }
        // Every line without a known keyword is taken as data. An unknown keyword followed by two
        // numbers yields two values and is therefore refused.
        std::vector<float> values;
        for (std::string_view w : words)
            if (auto v = readFloat(w)) values.push_back(*v);
        if (values.size() != 3 || !std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); }))
            refuse(kLutDataMessage);
        // Tested before the entry is added, so the table stays bounded even in a text that never
        // states a size.
        if (cube.table.size() >= LutCube::kMaxEntries) refuse(kLutTooManyEntriesMessage);
        cube.table.push_back({values[0], values[1], values[2]});
    };
    for (std::size_t i = 0; i < text.size();) {
        auto [c, n] = *scalarAt(text, i);
        if (isLineBreak(c)) {
            handleLine(text.substr(lineStart, i - lineStart));
            lineStart = i + n;
        }
        i += n;
    }
    // Handles the last line when no break follows it; after a final break this is an empty line
    // and has no effect.
    handleLine(text.substr(lineStart));

    // Compared only at the end, because the size may be stated after the data.
    if (!size || cube.table.size() != std::size_t(*size) * std::size_t(*size) * std::size_t(*size)) refuse(kLutMismatchMessage);
    for (int c = 0; c < 3; ++c) {
        double lo = cube.minimum[c], hi = cube.maximum[c];
        // !(hi > lo) refuses an empty or reversed domain. The last test catches a span so narrow
        // that the scale overflows: 32 ÷ 1e-40 does not fit a float.
        if (!(hi > lo) || !finiteAsFloat(lo) || !finiteAsFloat(hi) || !finiteAsFloat((*size - 1) / (hi - lo)))
            refuse(kLutMismatchMessage);
    }
    cube.size = *size;
    return cube;
}

LutCube readCubeFile(const std::string& path) {
    Bytes bytes;
    try {
        bytes = readRegularFile(path, LutCube::kFileSizeLimit - 1, kLutTooLargeMessage);
    } catch (const StudioError& e) {
        // The message about size reaches the caller as it is; other read failures become the
        // general unreadable message. What refuse throws here is not caught by the handler below,
        // which belongs to the same try.
        if (e.message() == kLutTooLargeMessage) throw;
        refuse(kLutUnreadableMessage);
    } catch (const std::exception&) {
        refuse(kLutUnreadableMessage);
    }
    // Outside the try, so that the parser's own messages are not replaced.
    return parseCube(bytes.view());
}

namespace {

// The cube works on a span of unpremultiplied colour in three passes, in place: the arithmetic on
// either side vectorises, and the lookups between them read the table a pixel at a time.

// Working colour → table positions (matrix, extended sRGB encoding, domain).
[[gnu::always_inline]] inline void positionsOf(float* __restrict r, float* __restrict g, float* __restrict b, int n,
                                               const float* __restrict to, const float* __restrict minimum,
                                               const float* __restrict scale) {
    for (int i = 0; i < n; ++i) {
        // All three sums are taken before r, g and b are overwritten, as each needs the original
        // components.
        const float x = to[0] * r[i] + to[1] * g[i] + to[2] * b[i];
        const float y = to[3] * r[i] + to[4] * g[i] + to[5] * b[i];
        const float z = to[6] * r[i] + to[7] * g[i] + to[8] * b[i];
        // With 33 points over the domain 0 to 1 the scale is 32, so an encoded 0.5 lands on
        // position 16.
        r[i] = (imaging::fastmath::srgbEncodeWithoutLog(x) - minimum[0]) * scale[0];
        g[i] = (imaging::fastmath::srgbEncodeWithoutLog(y) - minimum[1]) * scale[1];
        b[i] = (imaging::fastmath::srgbEncodeWithoutLog(z) - minimum[2]) * scale[2];
    }
}

// Encoded table outputs → working colour.
[[gnu::always_inline]] inline void coloursOf(float* __restrict r, float* __restrict g, float* __restrict b, int n,
                                             const float* __restrict from) {
    for (int i = 0; i < n; ++i) {
        const float x = imaging::fastmath::srgbDecodeWithoutLog(r[i]), y = imaging::fastmath::srgbDecodeWithoutLog(g[i]),
                    z = imaging::fastmath::srgbDecodeWithoutLog(b[i]);
        r[i] = from[0] * x + from[1] * y + from[2] * z;
        g[i] = from[3] * x + from[4] * y + from[5] * z;
        b[i] = from[6] * x + from[7] * y + from[8] * z;
    }
}

using PositionsFunction = void (*)(float*, float*, float*, int, const float*, const float*, const float*);
using ColoursFunction = void (*)(float*, float*, float*, int, const float*);

// The series of the encoding and decoding are chains of products and sums: with fused
// multiply-adds they take half the instructions (each rounds once instead of twice, a change far
// below the float tolerance).
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2,fma")]] void cubePositions256(float* r, float* g, float* b, int n, const float* to, const float* minimum,
                                                  const float* scale) {
    // The loop has to be inlined here to be built with this function's AVX2 and FMA instructions;
    // an ordinary call would run the baseline build.
    positionsOf(r, g, b, n, to, minimum, scale);
}
[[gnu::target("avx2,fma")]] void cubeColours256(float* r, float* g, float* b, int n, const float* from) { coloursOf(r, g, b, n, from); }
#endif
void cubePositions128(float* r, float* g, float* b, int n, const float* to, const float* minimum, const float* scale) {
    positionsOf(r, g, b, n, to, minimum, scale);
}
void cubeColours128(float* r, float* g, float* b, int n, const float* from) { coloursOf(r, g, b, n, from); }

// The encoding and decoding for this processor: 256-bit vectors with fused multiply-adds where it
// has them (checked once), otherwise the plain build.
struct CubeSteps {
    PositionsFunction positions;
    ColoursFunction colours;
};

CubeSteps cubeSteps() {
#if defined(__x86_64__) && defined(__GNUC__)
    // The wide versions may be chosen only after this check, since a processor without these
    // instructions would fault on them.
    if (imaging::detail::hasFusedWideVectors()) return {&cubePositions256, &cubeColours256};
#endif
    return {&cubePositions128, &cubeColours128};
}

}  // namespace

imaging::Image applyCube(std::shared_ptr<const LutCube> shared, const imaging::Image& image) {
    const LutCube& cube = *shared;
    // The lookups index the table by size, so a cube whose entry count does not match leaves the
    // picture unchanged.
    if (cube.size < LutCube::kMinSize || cube.table.size() != std::size_t(cube.size) * cube.size * cube.size) return image;
    const WorkingSRGBMatrices matrices = WorkingSRGBMatrices::make();
    std::array<float, 3> minimum{}, scale{};
    for (int c = 0; c < 3; ++c) {
        minimum[c] = float(cube.minimum[c]);
        // Positions per unit of encoded colour: 33 points over the domain 0 to 2 give 16.
        scale[c] = float((cube.size - 1) / (cube.maximum[c] - cube.minimum[c]));
    }
    // Lower corner of the last cell along an axis: 31 for 33 points, whose upper neighbour 32 is
    // the last point.
    const float top = float(cube.size - 2);
    const CubeSteps steps = cubeSteps();
    // The function captures the shared pointer rather than the local reference, so the table lives
    // as long as the function does.
    return imaging::applyStraightSpan(image, [shared, matrices, minimum, scale, top, steps](const imaging::PlanarSpan& s) {
        steps.positions(s.r, s.g, s.b, s.count, matrices.toSRGB.data(), minimum.data(), scale.data());
        // Each step overwrites the planes the next one reads, which fixes their order. The table
        // is passed as a pointer to its first float.
        cubeLookups(s.r, s.g, s.b, s.count, shared->table.front().data(), shared->size, top);
        steps.colours(s.r, s.g, s.b, s.count, matrices.fromSRGB.data());
    });
}

}  // namespace kavri
