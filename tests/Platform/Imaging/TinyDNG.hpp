/*
 * Builds a complete DNG file in memory from a colour function. The function is sampled into a
 * mosaic, the tags are collected in a map sorted by number, and a final step works out the offsets
 * and writes everything in order. A variant appends a second directory with a small preview,
 * switched on by a static flag that is read at the end of that step.
 */
#pragma once

// A tiny camera RAW file made in code, for the tests of everything that reads RAW pictures.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri::imaging::testing {

// A minimal little-endian DNG: one IFD with an uncompressed 16-bit RGGB mosaic whose camera
// colours are linear sRGB (ColorMatrix1 = XYZ → linear sRGB, D65).
class TinyDNG {
public:
    static constexpr int kSize = 64;  // LibRaw refuses mosaics under 22 pixels a side
    // Samples are scaled to this value and the same number is written as a tag, so the two must
    // change together.
    static constexpr int kWhite = 4095;

    // Writes the mosaic of a picture given by f(x, y) → linear sRGB (0...1) under D65.
    static std::vector<std::uint8_t> make(const std::function<std::array<double, 3>(int, int)>& f) {
        TinyDNG d;
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // For example (0, 0) gives 0, (1, 0) gives 1, (0, 1) gives 2 and (1, 1) gives 3.
                // Each pixel keeps only the one channel of its site.
                int site = (y % 2) * 2 + (x % 2);  // 0 R, 1 G, 2 G, 3 B
                auto c = f(x, y);
                double v = site == 0 ? c[0] : site == 3 ? c[2] : c[1];
                // 0.25 becomes 1023.75, rounded to 1024, and is stored low byte first as 00 04.
                // Clamping keeps values outside 0 to 1 from wrapping in 16 bits.
                auto s = std::uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * kWhite));
                pixels.push_back(std::uint8_t(s & 0xff));
                pixels.push_back(std::uint8_t(s >> 8));
            }
        auto xyzToRGB = rgbToXYZ(ColorSpace::sRGB).inverted().m;
        std::vector<std::int32_t> matrix;
        // Each coefficient becomes a signed fraction over 10000, so 1.5 is stored as 15000/10000;
        // negative ones are why the signed type is used.
        for (double m : xyzToRGB) matrix.insert(matrix.end(), {std::int32_t(std::lround(m * 10000)), 10000});
        d.longs(254, {0});  // NewSubfileType
        d.longs(256, {kSize});
        d.longs(257, {kSize});
        d.shorts(258, {16});
        d.shorts(259, {1});
        d.shorts(262, {32803});
        d.ascii(271, "Kavri");
        d.ascii(272, "Test Camera");
        // The entry has to exist before assemble() runs, because the directory's size is taken
        // from the number of entries before the offset is filled in.
        d.longs(273, {0});  // strip offset, patched below
        d.shorts(274, {1});
        d.shorts(277, {1});
        d.longs(278, {kSize});
        d.longs(279, {std::uint32_t(pixels.size())});
        d.shorts(284, {1});
        d.shorts(33421, {2, 2});
        d.bytes(33422, {0, 1, 1, 2});
        d.rationals(33434, {1, 125}, 5);
        d.rationals(33437, {28, 10}, 5);
        d.longs(34665, {0});  // EXIF IFD (holding the ISO speed), patched below
        d.rationals(37386, {50, 1}, 5);
        d.bytes(50706, {1, 4, 0, 0});
        d.ascii(50708, "Kavri Test Camera");
        d.shorts(50717, {kWhite});
        d.srationals(50721, matrix);
        d.rationals(50728, {1, 1, 1, 1, 1, 1}, 5);
        d.shorts(50778, {21});
        return d.assemble(pixels);
    }

    static std::vector<std::uint8_t> makeWithPreview(const std::function<std::array<double, 3>(int, int)>& f) {
        // make() has no parameter for the preview, so the flag carries the wish to assemble(). It
        // is shared by all calls, which therefore must not overlap in several threads.
        withPreview_ = true;
        auto bytes = make(f);
        withPreview_ = false;
        return bytes;
    }

private:
    static inline bool withPreview_ = false;

    // A second IFD holding a 16 × 12 8-bit RGB preview (orange), linked from IFD0.
    static void appendPreview(std::vector<std::uint8_t>& f, size_t nextPointerAt) {
        if (f.size() % 2) f.push_back(0);
        std::uint32_t ifd = std::uint32_t(f.size());
        for (int i = 0; i < 4; ++i) f[nextPointerAt + i] = std::uint8_t(ifd >> (8 * i));
        // n must equal the number of entry() calls below, as both offsets are computed from it.
        const int w = 16, h = 12, n = 11;
        // The three 16-bit depths take 6 bytes, too many for an entry, so they follow the
        // directory at ifd + 138 and the pixels follow them at ifd + 144.
        std::uint32_t bpsAt = ifd + 2 + n * 12 + 4, pixelsAt = bpsAt + 6;
        auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
            // The value is written with 32 bits even for a SHORT. In little endian the low half
            // comes first, so 3 becomes 03 00 00 00 and still reads as 3.
            put(f, tag); put(f, type); put(f, count); put(f, value);
        };
        put(f, std::uint16_t(n));
        entry(254, 4, 1, 1);
        entry(256, 4, 1, w);
        entry(257, 4, 1, h);
        entry(258, 3, 3, bpsAt);
        entry(259, 3, 1, 1);
        entry(262, 3, 1, 2);
        entry(273, 4, 1, pixelsAt);
        entry(277, 3, 1, 3);
        entry(278, 4, 1, h);
        entry(279, 4, 1, w * h * 3);
        entry(284, 3, 1, 1);
        put(f, std::uint32_t(0));
        for (int i = 0; i < 3; ++i) put(f, std::uint16_t(8));
        for (int i = 0; i < w * h; ++i) f.insert(f.end(), {230, 120, 20});
    }

    struct Entry { std::uint16_t type; std::uint32_t count; std::vector<std::uint8_t> data; };
    // TIFF wants entries in ascending tag order, which the map gives whatever the order of the
    // calls. Setting a tag again replaces its entry.
    std::map<std::uint16_t, Entry> entries_;

    template <class T>
    static void put(std::vector<std::uint8_t>& v, T x) {
        for (size_t i = 0; i < sizeof(T); ++i) v.push_back(std::uint8_t((std::uint64_t(x) >> (8 * i)) & 0xff));
    }
    // With type 4 the values come from asLong and v is ignored; longs() relies on that. The count
    // is in values, not bytes.
    void shorts(std::uint16_t tag, std::vector<std::uint16_t> v, int type = 3, std::vector<std::uint32_t> asLong = {}) {
        Entry e{std::uint16_t(type), 0, {}};
        if (type == 4) { for (auto x : asLong) put(e.data, x); e.count = std::uint32_t(asLong.size()); }
        else { for (auto x : v) put(e.data, x); e.count = std::uint32_t(v.size()); }
        entries_[tag] = e;
    }
    void longs(std::uint16_t tag, std::vector<std::uint32_t> v) { shorts(tag, {}, 4, v); }
    void bytes(std::uint16_t tag, std::vector<std::uint8_t> v) { entries_[tag] = {1, std::uint32_t(v.size()), v}; }
    void ascii(std::uint16_t tag, const std::string& s) {
        std::vector<std::uint8_t> v(s.begin(), s.end());
        v.push_back(0);
        entries_[tag] = {2, std::uint32_t(v.size()), v};
    }
    void rationals(std::uint16_t tag, std::vector<std::uint32_t> v, int type) {
        // Two numbers make one fraction, so {1, 125} has a count of 1 and v must hold an even
        // number of values.
        Entry e{std::uint16_t(type), std::uint32_t(v.size() / 2), {}};
        for (auto x : v) put(e.data, x);
        entries_[tag] = e;
    }
    void srationals(std::uint16_t tag, std::vector<std::int32_t> v) {
        Entry e{10, std::uint32_t(v.size() / 2), {}};
        for (auto x : v) put(e.data, std::uint32_t(x));
        entries_[tag] = e;
    }

    // The order in the file is header, IFD0, long values, mosaic, EXIF directory and then the
    // preview. All offsets follow from the sizes of what stands before.
    std::vector<std::uint8_t> assemble(const std::vector<std::uint8_t>& pixels) {
        std::vector<std::uint8_t> f = {'I', 'I', 42, 0};
        put(f, std::uint32_t(8));
        size_t ifdSize = 2 + entries_.size() * 12 + 4;
        size_t extra = 8 + ifdSize;
        std::vector<std::uint8_t> tail;
        for (auto& [tag, e] : entries_)
            if (e.data.size() > 4) {
                // Each long value starts at an even offset. The loop that writes the entries
                // repeats this rule to find the same positions, so the two must change together.
                if (tail.size() % 2) tail.push_back(0);
                tail.insert(tail.end(), e.data.begin(), e.data.end());
            }
        size_t pixelOffset = extra + tail.size() + (tail.size() % 2);
        // Clearing drops the four placeholder bytes, as put() appends. The new value is again four
        // bytes, so it stays inside its entry and the sizes computed above still hold.
        entries_[273].data.clear();
        put(entries_[273].data, std::uint32_t(pixelOffset));
        size_t exifOffset = pixelOffset + pixels.size();
        entries_[34665].data.clear();
        put(entries_[34665].data, std::uint32_t(exifOffset));
        put(f, std::uint16_t(entries_.size()));
        size_t at = extra;
        for (auto& [tag, e] : entries_) {
            put(f, tag);
            put(f, e.type);
            put(f, e.count);
            if (e.data.size() > 4) {
                // Follows the padding of tail: at - extra is the length tail had when this value
                // was added.
                if ((at - extra) % 2) ++at;
                put(f, std::uint32_t(at));
                at += e.data.size();
            } else {
                std::vector<std::uint8_t> v = e.data;
                // Short values stand at the start of the four-byte field, with zeros after them.
                v.resize(4, 0);
                f.insert(f.end(), v.begin(), v.end());
            }
        }
        // Zero ends the chain of directories; appendPreview() replaces it when there is a preview.
        put(f, std::uint32_t(0));
        f.insert(f.end(), tail.begin(), tail.end());
        // The same padding byte was counted in pixelOffset, so without it an odd tail would put
        // the mosaic one byte too early.
        if (tail.size() % 2) f.push_back(0);
        f.insert(f.end(), pixels.begin(), pixels.end());
        // EXIF IFD: ISOSpeedRatings = 200.
        put(f, std::uint16_t(1));
        put(f, std::uint16_t(34855));
        put(f, std::uint16_t(3));
        put(f, std::uint32_t(1));
        put(f, std::uint32_t(200));
        put(f, std::uint32_t(0));
        // This has to come last, since the preview directory is placed at the current end of the
        // file. The position passed is that of the zero written after IFD0's entries: 8 bytes of
        // header, 2 of count and 12 per entry.
        if (withPreview_) appendPreview(f, 8 + 2 + entries_.size() * 12);
        return f;
    }
};

}  // namespace kavri::imaging::testing
