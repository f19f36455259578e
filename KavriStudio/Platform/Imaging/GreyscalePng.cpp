#include "Platform/Imaging/GreyscalePng.hpp"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <tbb/parallel_for.h>

#include "Platform/Imaging/PictureLibrary.hpp"

namespace kavri::imaging {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kGreyscaleColourType = 0;

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

struct Header {
    std::uint32_t width, height;
    std::uint8_t bitDepth, colourType;
};

// The first chunk of every PNG is IHDR: 13 bytes of width, height, depth and colour type.
std::optional<Header> readHeader(const std::uint8_t* data, std::size_t size) {
    if (size < 33 || std::memcmp(data, kSignature.data(), kSignature.size()) != 0) return std::nullopt;
    if (bigEndian32(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
    return Header{bigEndian32(data + 16), bigEndian32(data + 20), data[24], data[25]};
}

// An animated PNG (an "acTL" chunk before the pixel data) holds more than one picture.
bool isAnimated(const std::uint8_t* data, std::size_t size) {
    std::size_t at = kSignature.size();
    while (at + 8 <= size) {
        const std::uint32_t length = bigEndian32(data + at);
        const std::uint8_t* type = data + at + 4;
        if (std::memcmp(type, "acTL", 4) == 0) return true;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
        if (length > size - at - 8 || size - at - 8 - length < 4) return false;  // the decoder refuses it
        at += 12 + std::size_t(length);
    }
    return false;
}

// The encoder deflates bands of this many rows on all cores and joins them into the one zlib
// stream of the picture: every band but the last ends on a byte boundary (a sync flush), so the
// bands' outputs follow each other as they are. Each band starts without the previous band's
// window, which costs a few bytes per band on a matte.
constexpr int kBandRows = 32;
// Keeps a band's bytes within zlib's counts and the stream within a PNG chunk's length.
constexpr int kMaximumEncodedSide = 32'768;

void putBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    putBigEndian32(out, std::uint32_t(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    putBigEndian32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

std::uint8_t paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    return std::uint8_t(pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft);
}

// One row behind its filter byte: of PNG's five filters, the one whose bytes (read as signed)
// add up to the least, as libpng chooses; the first of equals. Each filter is its own loop over the
// row, and a filter whose bytes are all 0 is taken at once: none can do better.
void filterRow(const std::uint8_t* row, const std::uint8_t* above, int width, std::uint8_t* out, std::vector<std::uint8_t>& trial) {
    trial.resize(std::size_t(width));
    std::uint8_t* t = trial.data();
    const std::size_t n = std::size_t(width);
    long best = -1;
    auto consider = [&](std::uint8_t type) {
        long sum = 0;
        for (std::size_t x = 0; x < n; ++x) sum += std::abs(int(std::int8_t(t[x])));
        if (best < 0 || sum < best) {
            best = sum;
            out[0] = type;
            std::copy_n(t, n, out + 1);
        }
        return best == 0;
    };
    std::copy_n(row, n, t);
    if (consider(0)) return;
    t[0] = row[0];
    for (std::size_t x = 1; x < n; ++x) t[x] = std::uint8_t(row[x] - row[x - 1]);
    if (consider(1)) return;
    if (above)
        for (std::size_t x = 0; x < n; ++x) t[x] = std::uint8_t(row[x] - above[x]);
    else
        std::copy_n(row, n, t);
    if (consider(2)) return;
    if (above) {
        t[0] = std::uint8_t(row[0] - above[0] / 2);
        for (std::size_t x = 1; x < n; ++x) t[x] = std::uint8_t(row[x] - (row[x - 1] + above[x]) / 2);
    } else {
        t[0] = row[0];
        for (std::size_t x = 1; x < n; ++x) t[x] = std::uint8_t(row[x] - row[x - 1] / 2);
    }
    if (consider(3)) return;
    for (std::size_t x = 0; x < n; ++x) {
        const int left = x > 0 ? row[x - 1] : 0, up = above ? above[x] : 0, upLeft = above && x > 0 ? above[x - 1] : 0;
        t[x] = std::uint8_t(row[x] - paeth(left, up, upLeft));
    }
    consider(4);
}

// The filtered rows of one band as raw DEFLATE, ended by a sync flush or, for the last band, by
// the stream's end; its Adler-32 beside it. Nothing when zlib fails. A matte's filtered rows are
// mostly runs of one byte: matched as runs only, at the fastest level, they come out smaller than
// at the default level, and sooner.
struct Band {
    std::vector<std::uint8_t> deflated;
    uLong adler = 0;
    std::size_t filteredSize = 0;
    bool ok = false;
};

Band deflateBand(const std::uint8_t* pixels, int width, int y0, int y1, bool last) {
    Band band;
    const std::size_t stride = std::size_t(width) + 1;
    std::vector<std::uint8_t> filtered(stride * std::size_t(y1 - y0)), trial;
    for (int y = y0; y < y1; ++y)
        filterRow(pixels + std::size_t(y) * width, y > 0 ? pixels + std::size_t(y - 1) * width : nullptr, width,
                  &filtered[stride * std::size_t(y - y0)], trial);
    band.filteredSize = filtered.size();
    band.adler = adler32(adler32(0, nullptr, 0), filtered.data(), uInt(filtered.size()));
    z_stream s{};
    if (deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE) != Z_OK) return band;
    // The bound holds the whole band in one call; a sync flush adds its empty stored block.
    band.deflated.resize(deflateBound(&s, uLong(filtered.size())) + 16);
    s.next_in = filtered.data();
    s.avail_in = uInt(filtered.size());
    s.next_out = band.deflated.data();
    s.avail_out = uInt(band.deflated.size());
    const int result = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = (last ? result == Z_STREAM_END : result == Z_OK) && s.avail_in == 0 && s.avail_out > 0;
    band.deflated.resize(band.deflated.size() - s.avail_out);
    deflateEnd(&s);
    return band;
}

}  // namespace

std::optional<GreyscalePngSize> inspectGreyscalePng(const std::uint8_t* data, std::size_t size, int maxSide) {
    auto decoded = decodeGreyscalePng(data, size, maxSide);
    if (!decoded) return std::nullopt;
    return GreyscalePngSize{decoded->width, decoded->height};
}

std::optional<GreyscalePngPixels> decodeGreyscalePng(const std::uint8_t* data, std::size_t size, int maxSide) {
    auto header = readHeader(data, size);
    if (!header || header->bitDepth != 8 || header->colourType != kGreyscaleColourType) return std::nullopt;
    if (header->width < 1 || header->height < 1 || header->width > std::uint32_t(maxSide) ||
        header->height > std::uint32_t(maxSide))
        return std::nullopt;
    if (isAnimated(data, size)) return std::nullopt;

    const detail::PictureLibrary* library = detail::pictureLibrary();
    if (!library) return std::nullopt;
    return library->decodeGreyscalePng(data, size, int(header->width), int(header->height));
}

std::optional<std::vector<std::uint8_t>> encodeGreyscalePng(const std::uint8_t* pixels, int width, int height) {
    if (width < 1 || height < 1 || width > kMaximumEncodedSide || height > kMaximumEncodedSide || !pixels) return std::nullopt;
    const int bands = (height + kBandRows - 1) / kBandRows;
    std::vector<Band> deflated(static_cast<std::size_t>(bands));
    tbb::parallel_for(0, bands, [&](int b) {
        deflated[std::size_t(b)] = deflateBand(pixels, width, b * kBandRows, std::min(height, (b + 1) * kBandRows), b == bands - 1);
    });
    std::size_t total = 0;
    uLong adler = adler32(0, nullptr, 0);
    for (const Band& band : deflated) {
        if (!band.ok) return std::nullopt;
        total += band.deflated.size();
        adler = adler32_combine(adler, band.adler, z_off_t(band.filteredSize));
    }
    // The zlib stream: its header (deflate, 32 KiB window, fastest level), the bands, the Adler-32
    // of the filtered rows.
    std::vector<std::uint8_t> stream;
    stream.reserve(total + 6);
    stream.push_back(0x78), stream.push_back(0x01);
    for (const Band& band : deflated) stream.insert(stream.end(), band.deflated.begin(), band.deflated.end());
    putBigEndian32(stream, std::uint32_t(adler));

    std::vector<std::uint8_t> png(kSignature.begin(), kSignature.end());
    png.reserve(stream.size() + 64);
    std::vector<std::uint8_t> header;
    putBigEndian32(header, std::uint32_t(width));
    putBigEndian32(header, std::uint32_t(height));
    header.insert(header.end(), {8, kGreyscaleColourType, 0, 0, 0});  // depth, colour type, deflate, filters, no interlace
    putChunk(png, "IHDR", header.data(), header.size());
    putChunk(png, "IDAT", stream.data(), stream.size());
    putChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace kavri::imaging
