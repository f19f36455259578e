// JPEG pictures through libjpeg: rows straight into the band converter, DCT scaling for smaller
// pictures, truncated files refused, and the EXIF thumbnail.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include "Platform/Imaging/ImageFileDecoding.hpp"

namespace kavri::imaging::detail {

namespace {

// libjpeg reports errors by calling back; they jump back to the guarded call that was running.
struct JpegErrors {
    jpeg_error_mgr manager;  // first, so that the library's pointer is ours
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); }

// Missing entropy data would be filled with flat grey: such a file is damaged, not decoded.
void onJpegMessage(j_common_ptr c, int level) {
    if (level < 0 && (c->err->msg_code == JWRN_JPEG_EOF || c->err->msg_code == JWRN_HIT_MARKER))
        std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1);
}

// Each method runs one libjpeg step under its own setjmp and says whether it succeeded; no
// object with a destructor lives in these frames, so jumping out of them is safe.
class JpegDecompressor {
public:
    JpegDecompressor() {
        std::memset(&info_, 0, sizeof info_);
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = onJpegError;
        errors_.manager.emit_message = onJpegMessage;
    }
    ~JpegDecompressor() {
        if (created_) jpeg_destroy_decompress(&info_);
        if (file_) std::fclose(file_);
    }
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    bool openFile(const char* path) {
        file_ = std::fopen(path, "rb");
        if (!file_ || !create()) return false;
        if (setjmp(errors_.jump)) return false;
        jpeg_stdio_src(&info_, file_);
        return true;
    }
    bool openMemory(const std::uint8_t* data, size_t size) {
        if (size == 0 || !create()) return false;
        if (setjmp(errors_.jump)) return false;
        jpeg_mem_src(&info_, data, static_cast<unsigned long>(size));
        return true;
    }
    bool readHeader() {
        if (setjmp(errors_.jump)) return false;
        return jpeg_read_header(&info_, TRUE) == JPEG_HEADER_OK;
    }
    // Scale n/8 and the output colour; then the output size is known.
    bool prepare(int eighths, J_COLOR_SPACE out, long memoryLimit) {
        if (setjmp(errors_.jump)) return false;
        info_.scale_num = static_cast<unsigned>(eighths);
        info_.scale_denom = 8;
        info_.out_color_space = out;
        info_.mem->max_memory_to_use = memoryLimit;
        jpeg_calc_output_dimensions(&info_);
        return true;
    }
    bool start() {
        if (setjmp(errors_.jump)) return false;
        return jpeg_start_decompress(&info_) == TRUE;
    }
    bool readRows(JSAMPROW* rows, int count) {
        if (setjmp(errors_.jump)) return false;
        for (int done = 0; done < count;) {
            JDIMENSION got = jpeg_read_scanlines(&info_, rows + done, JDIMENSION(count - done));
            if (got == 0) return false;
            done += int(got);
        }
        return true;
    }

    jpeg_decompress_struct& info() { return info_; }

private:
    bool create() {
        if (setjmp(errors_.jump)) return false;
        jpeg_create_decompress(&info_);
        created_ = true;
        return true;
    }

    JpegErrors errors_;
    jpeg_decompress_struct info_;
    bool created_ = false;
    std::FILE* file_ = nullptr;
};

// The smallest scale n/8 whose larger side still reaches the size asked for.
int scaleEighths(const jpeg_decompress_struct& info, const ImageReadOptions& options) {
    if (!options.maxPixelSize || *options.maxPixelSize <= 0) return 8;
    long long larger = std::max(info.image_width, info.image_height);
    for (int n = 1; n < 8; ++n)
        if ((larger * n + 7) / 8 >= *options.maxPixelSize) return n;
    return 8;
}

DecodedImage decodeStarted(JpegDecompressor& jpeg, ImageMetadata metadata, const ImageReadOptions& options) {
    if (!jpeg.readHeader()) refuse(ImageFileError::Reason::unreadable);
    jpeg_decompress_struct& info = jpeg.info();
    checkPixelCount(info.image_width, info.image_height, options);
    metadata.pixelWidth = int(info.image_width);
    metadata.pixelHeight = int(info.image_height);
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    J_COLOR_SPACE out = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    if (!jpeg.prepare(scaleEighths(info, options), out, long(std::min<long long>(options.maxByteCount, 1LL << 40))) || !jpeg.start())
        refuse(ImageFileError::Reason::unreadable);
    SourceFormat f;
    f.width = int(info.output_width);
    f.height = int(info.output_height);
    f.fullWidth = int(info.image_width);
    f.fullHeight = int(info.image_height);
    f.channels = grey ? 1 : 3;
    f.sample = SampleType::uint8;
    f.encodedSpace = ColorSpace::sRGB;
    // CMYK rows are read into scratch and turned into RGB the way Adobe stores them (inverted).
    std::vector<std::uint8_t> scratch;
    std::vector<JSAMPROW> pointers;
    RowReader read = [&](int, int count, std::uint8_t* rows) {
        pointers.resize(size_t(count));
        size_t stride = cmyk ? size_t(f.width) * 4 : f.bytesPerRow();
        if (cmyk && scratch.size() < stride * size_t(count)) scratch.resize(stride * size_t(count));
        std::uint8_t* target = cmyk ? scratch.data() : rows;
        for (int r = 0; r < count; ++r) pointers[size_t(r)] = target + size_t(r) * stride;
        if (!jpeg.readRows(pointers.data(), count)) refuse(ImageFileError::Reason::unreadable);
        if (!cmyk) return;
        for (size_t i = 0, n = size_t(f.width) * size_t(count); i < n; ++i) {
            const std::uint8_t* p = scratch.data() + i * 4;
            for (int c = 0; c < 3; ++c) rows[i * 3 + size_t(c)] = std::uint8_t((p[c] * p[3] + 127) / 255);
        }
    };
    return decodeRows(f, read, std::move(metadata), options);
}

std::uint32_t read16(const std::uint8_t* p, bool little) { return little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]; }
std::uint32_t read32(const std::uint8_t* p, bool little) {
    return little ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
                  : std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// The JPEG stored by IFD1 (the thumbnail directory) of an EXIF block laid out as TIFF.
std::optional<std::vector<std::uint8_t>> thumbnailOfExif(const std::uint8_t* tiff, size_t size) {
    if (size < 8) return std::nullopt;
    bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return std::nullopt;
    if (read16(tiff + 2, little) != 42) return std::nullopt;
    auto entriesAt = [&](std::uint32_t ifd) -> std::optional<std::uint32_t> {
        if (ifd < 8 || ifd > size - 2) return std::nullopt;
        std::uint32_t count = read16(tiff + ifd, little);
        if (size_t(ifd) + 2 + size_t(count) * 12 + 4 > size) return std::nullopt;
        return count;
    };
    std::uint32_t ifd0 = read32(tiff + 4, little);
    std::optional<std::uint32_t> count0 = entriesAt(ifd0);
    if (!count0) return std::nullopt;
    std::uint32_t ifd1 = read32(tiff + ifd0 + 2 + size_t(*count0) * 12, little);
    std::optional<std::uint32_t> count1 = entriesAt(ifd1);
    if (!count1 || ifd1 == ifd0) return std::nullopt;
    std::uint32_t offset = 0, length = 0;
    for (std::uint32_t i = 0; i < *count1; ++i) {
        const std::uint8_t* e = tiff + ifd1 + 2 + size_t(i) * 12;
        std::uint32_t tag = read16(e, little), type = read16(e + 2, little);
        std::uint32_t value = type == 3 ? read16(e + 8, little) : read32(e + 8, little);
        if (tag == 0x0201) offset = value;
        if (tag == 0x0202) length = value;
    }
    if (offset == 0 || length < 4 || offset > size || length > size - offset) return std::nullopt;
    const std::uint8_t* jpeg = tiff + offset;
    if (jpeg[0] != 0xff || jpeg[1] != 0xd8) return std::nullopt;
    return std::vector<std::uint8_t>(jpeg, jpeg + length);
}

}  // namespace

DecodedImage decodeJpeg(std::span<const std::uint8_t> bytes, ImageMetadata metadata, const ImageReadOptions& options) {
    JpegDecompressor jpeg;
    if (!jpeg.openMemory(bytes.data(), bytes.size())) refuse(ImageFileError::Reason::unreadable);
    return decodeStarted(jpeg, std::move(metadata), options);
}

DecodedImage decodeJpegFile(const std::string& path, ImageMetadata metadata, const ImageReadOptions& options) {
    JpegDecompressor jpeg;
    if (!jpeg.openFile(path.c_str())) refuse(ImageFileError::Reason::unreadable);
    return decodeStarted(jpeg, std::move(metadata), options);
}

std::optional<std::vector<std::uint8_t>> exifThumbnail(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint8_t head[4];
    if (!in.read(reinterpret_cast<char*>(head), 2) || head[0] != 0xff || head[1] != 0xd8) return std::nullopt;
    // Walk the marker segments before the picture data; EXIF is an APP1 segment starting "Exif\0\0".
    for (int segment = 0; segment < 256; ++segment) {
        if (!in.read(reinterpret_cast<char*>(head), 4) || head[0] != 0xff) return std::nullopt;
        std::uint8_t marker = head[1];
        size_t length = size_t(head[2]) << 8 | head[3];
        if (marker == 0xda || marker == 0xd9 || length < 2) return std::nullopt;
        if (marker != 0xe1) {
            in.seekg(std::streamoff(length - 2), std::ios::cur);
            continue;
        }
        std::vector<std::uint8_t> data(length - 2);
        if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()))) return std::nullopt;
        if (data.size() < 6 || std::memcmp(data.data(), "Exif\0\0", 6) != 0) continue;
        return thumbnailOfExif(data.data() + 6, data.size() - 6);
    }
    return std::nullopt;
}

}  // namespace kavri::imaging::detail
