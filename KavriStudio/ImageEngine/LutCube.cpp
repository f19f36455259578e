#include "ImageEngine/LutCube.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "Platform/Imaging/FastMath.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri {

namespace {

[[noreturn]] void refuse(const char* message) { throw StudioError(message); }

// One scalar of well-formed UTF-8 at `i`: its value and byte length; none for ill-formed bytes.
std::optional<std::pair<char32_t, std::size_t>> scalarAt(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) return std::pair<char32_t, std::size_t>{b0, 1};
    std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (n == 0 || b0 > 0xF4 || i + n > s.size()) return std::nullopt;
    char32_t c = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    return std::pair<char32_t, std::size_t>{c, n};
}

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
    if (start != std::string_view::npos) {
        std::size_t end = line.find('#', start);
        words.push_back(line.substr(start, (end == std::string_view::npos ? line.size() : end) - start));
    }
    return words;
}

std::optional<double> readDouble(std::string_view word) {
    std::string s(word);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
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
    if (values.size() != 3 || !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
        refuse(kLutDomainMessage);
    return {values[0], values[1], values[2]};
}

bool finiteAsFloat(double v) { return std::isfinite(static_cast<float>(v)); }

}  // namespace

LutCube parseCube(std::string_view text) {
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
            std::optional<long long> n = words.size() == 2 ? readInteger(words[1]) : std::nullopt;
            if (!n || *n < LutCube::kMinSize || *n > LutCube::kMaxSize) refuse(kLutSizeMessage);
            size = int(*n);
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
        std::vector<float> values;
        for (std::string_view w : words)
            if (auto v = readFloat(w)) values.push_back(*v);
        if (values.size() != 3 || !std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); }))
            refuse(kLutDataMessage);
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
    handleLine(text.substr(lineStart));

    if (!size || cube.table.size() != std::size_t(*size) * std::size_t(*size) * std::size_t(*size)) refuse(kLutMismatchMessage);
    for (int c = 0; c < 3; ++c) {
        double lo = cube.minimum[c], hi = cube.maximum[c];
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
        if (e.message() == kLutTooLargeMessage) throw;
        refuse(kLutUnreadableMessage);
    } catch (const std::exception&) {
        refuse(kLutUnreadableMessage);
    }
    return parseCube(bytes.view());
}

imaging::Image applyCube(const LutCube& cube, const imaging::Image& image) {
    using imaging::Color;
    if (cube.size < LutCube::kMinSize || cube.table.size() != std::size_t(cube.size) * cube.size * cube.size) return image;
    auto shared = std::make_shared<const LutCube>(cube);
    const auto toSRGB = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearDisplayP3, imaging::ColorSpace::extendedLinearSRGB);
    const auto fromSRGB = toSRGB.inverted();
    std::array<float, 9> to{}, from{};
    for (int i = 0; i < 9; ++i) {
        to[i] = float(toSRGB.m[i]);
        from[i] = float(fromSRGB.m[i]);
    }
    std::array<float, 3> minimum{}, scale{};
    for (int c = 0; c < 3; ++c) {
        minimum[c] = float(cube.minimum[c]);
        scale[c] = float((cube.size - 1) / (cube.maximum[c] - cube.minimum[c]));
    }
    const float top = float(cube.size - 2);
    // Inlined into the module's vector loop: a call out of it would run this body in the other instruction encoding.
    return imaging::mapStraightPixels(image, [shared, to, from, minimum, scale, top](Color u) __attribute__((always_inline)) {
        const float lin[3] = {to[0] * u.r + to[1] * u.g + to[2] * u.b, to[3] * u.r + to[4] * u.g + to[5] * u.b,
                              to[6] * u.r + to[7] * u.g + to[8] * u.b};
        float position[3], weight[3];
        int cell[3];
        for (int c = 0; c < 3; ++c) {
            float encoded = imaging::fastmath::srgbEncode(lin[c]);
            position[c] = (encoded - minimum[c]) * scale[c];
            float floorValue = std::floor(position[c]);
            // Only the cell is clamped: a weight outside 0…1 extends the slope of the edge cells.
            float clamped = std::clamp(std::isfinite(floorValue) ? floorValue : 0.0f, 0.0f, top);
            cell[c] = int(clamped);
            weight[c] = position[c] - clamped;
        }
        const LutCube& t = *shared;
        float out[3];
        for (int k = 0; k < 3; ++k) {
            auto corner = [&](int dr, int dg, int db) { return t.at(cell[0] + dr, cell[1] + dg, cell[2] + db)[k]; };
            auto mix = [](float a, float b, float w) { return a + (b - a) * w; };
            float low = mix(mix(corner(0, 0, 0), corner(1, 0, 0), weight[0]), mix(corner(0, 1, 0), corner(1, 1, 0), weight[0]), weight[1]);
            float high = mix(mix(corner(0, 0, 1), corner(1, 0, 1), weight[0]), mix(corner(0, 1, 1), corner(1, 1, 1), weight[0]), weight[1]);
            out[k] = imaging::fastmath::srgbDecode(mix(low, high, weight[2]));
        }
        return Color{from[0] * out[0] + from[1] * out[1] + from[2] * out[2], from[3] * out[0] + from[4] * out[1] + from[5] * out[2],
                     from[6] * out[0] + from[7] * out[1] + from[8] * out[2], u.a};
    });
}

}  // namespace kavri
