/*
 * Reads a display's ICC profile from memory with lcms2 and reduces it to a UTF-8 description and a
 * Display P3 coverage flag. The size and colour space checks come first, then both results are
 * taken from the same open profile. ProfilePtr closes profiles on every return path, while the
 * transform is deleted by hand.
 */
#include "Platform/Imaging/DisplayProfile.hpp"

#include <lcms2.h>

#include <memory>
#include <vector>

#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri::imaging {

namespace {

using ProfilePtr = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

// Appends one code point as one to four bytes; values from 0x110000 up append nothing. For
// example, 0xE9 becomes 0xC3 0xA9.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c < 0xE000) return;  // a lone surrogate is no character
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string description(cmsHPROFILE profile) {
    // Called without a buffer, lcms2 returns the needed size in bytes, not characters.
    cmsUInt32Number size = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (size == 0 || size > 64 * 1024) return {};
    // The extra element covers the rounding down and leaves a terminator: 10 bytes with a 4-byte
    // wchar_t give 3 elements, or 12 bytes.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text.data(), size);
    std::string out;
    for (wchar_t c : text) {
        if (c == L'\0') break;
        if (c < 0x20) continue;  // control characters would break the one-line label
        appendUTF8(out, static_cast<char32_t>(c));
    }
    return out;
}

// Maps P3's pure primaries into the display's RGB; all three stay inside 0…1 when it covers them.
bool coversDisplayP3(cmsHPROFILE display) {
    const std::vector<std::uint8_t>& p3 = iccProfileData(ColorSpace::displayP3);
    ProfilePtr source(cmsOpenProfileFromMem(p3.data(), static_cast<cmsUInt32Number>(p3.size())), &cmsCloseProfile);
    if (!source) return false;
    // Float output can leave 0…1, which is what reveals a primary outside the display's gamut;
    // integer formats would clip it.
    cmsHTRANSFORM t = cmsCreateTransform(source.get(), TYPE_RGB_FLT, display, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    if (!t) return false;
    // Three pixels: pure red, green and blue.
    float in[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float out[9] = {};
    cmsDoTransform(t, in, out, 3);
    cmsDeleteTransform(t);
    constexpr float kTolerance = 0.02f;
    // The negated test also rejects NaN. A channel of −0.015 still counts as covered, −0.05 does
    // not.
    for (float v : out)
        if (!(v >= -kTolerance && v <= 1 + kTolerance)) return false;
    return true;
}

}  // namespace

std::optional<DisplayProfileSummary> summarizeDisplayProfile(std::span<const std::uint8_t> profile) {
    // The limit also guarantees that the size fits the 32-bit count lcms2 takes.
    if (profile.empty() || profile.size() > kMaximumDisplayProfileBytes) return std::nullopt;
    ProfilePtr h(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())), &cmsCloseProfile);
    if (!h || cmsGetColorSpace(h.get()) != cmsSigRgbData) return std::nullopt;
    return DisplayProfileSummary{description(h.get()), coversDisplayP3(h.get())};
}

}  // namespace kavri::imaging
