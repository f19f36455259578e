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
    bool strict = false;  // every warning fails, as the picture module's header and start do
};

[[noreturn]] void onJpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); }

// Missing entropy data would be filled with flat grey: such a file is damaged, not decoded.
void onJpegMessage(j_common_ptr c, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(c->err);
    if (level < 0 && (errors->strict || c->err->msg_code == JWRN_JPEG_EOF || c->err->msg_code == JWRN_HIT_MARKER))
        std::longjmp(errors->jump, 1);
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
    // The segments that carry metadata are kept for segments(); before readHeader.
    bool keepMetadataSegments() {
        if (setjmp(errors_.jump)) return false;
        jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xffff);
        jpeg_save_markers(&info_, JPEG_APP0 + 2, 0xffff);
        return true;
    }
    void setStrict(bool strict) { errors_.strict = strict; }
    bool readHeader() {
        if (headerRead_) return true;
        if (setjmp(errors_.jump)) return false;
        headerRead_ = jpeg_read_header(&info_, TRUE) == JPEG_HEADER_OK;
        return headerRead_;
    }
    std::vector<JpegMarkerSegment> segments() const {
        std::vector<JpegMarkerSegment> out;
        for (jpeg_saved_marker_ptr m = info_.marker_list; m; m = m->next) out.push_back({m->marker, {m->data, m->data_length}});
        return out;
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
    bool headerRead_ = false;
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

// strictStart: warnings before the first row fail, as they fail the picture module's reading.
DecodedImage decodeStarted(JpegDecompressor& jpeg, ImageMetadata metadata, const ImageReadOptions& options, bool strictStart = false) {
    if (!jpeg.readHeader()) refuse(ImageFileError::Reason::unreadable);
    jpeg_decompress_struct& info = jpeg.info();
    checkPixelCount(info.image_width, info.image_height, options);
    metadata.pixelWidth = int(info.image_width);
    metadata.pixelHeight = int(info.image_height);
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    J_COLOR_SPACE out = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg.setStrict(strictStart);
    if (!jpeg.prepare(scaleEighths(info, options), out, long(std::min<long long>(options.maxByteCount, 1LL << 40))) || !jpeg.start())
        refuse(ImageFileError::Reason::unreadable);
    jpeg.setStrict(false);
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

namespace {

// The file opened with its header read strictly and its metadata taken from its segments; none
// when the picture module must read the metadata.
std::optional<ImageMetadata> openWithMetadata(JpegDecompressor& jpeg, const std::string& path) {
    if (!jpeg.openFile(path.c_str()) || !jpeg.keepMetadataSegments()) refuse(ImageFileError::Reason::unreadable);
    jpeg.setStrict(true);
    if (!jpeg.readHeader()) refuse(ImageFileError::Reason::unreadable);
    std::optional<ImageMetadata> m = jpegSegmentMetadata(jpeg.segments());
    if (m) {
        m->pixelWidth = int(jpeg.info().image_width);
        m->pixelHeight = int(jpeg.info().image_height);
    }
    return m;
}

}  // namespace

bool holdsJpeg(const std::string& path) {
    std::uint8_t head[3] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    size_t got = std::fread(head, 1, 3, f);
    std::fclose(f);
    return got == 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff;
}

std::optional<ImageMetadata> readJpegFileMetadata(const std::string& path) {
    JpegDecompressor jpeg;
    std::optional<ImageMetadata> m = openWithMetadata(jpeg, path);
    if (!m) return std::nullopt;
    // The module starts decoding before it answers: a file that cannot start is unreadable.
    jpeg_decompress_struct& info = jpeg.info();
    J_COLOR_SPACE out = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK ? JCS_CMYK : info.out_color_space;
    if (!jpeg.prepare(8, out, long(kDefaultMaxByteCount)) || !jpeg.start()) refuse(ImageFileError::Reason::unreadable);
    return m;
}

std::optional<DecodedImage> readJpegFile(const std::string& path, const ImageReadOptions& options) {
    JpegDecompressor jpeg;
    std::optional<ImageMetadata> m = openWithMetadata(jpeg, path);
    if (!m) return std::nullopt;
    return decodeStarted(jpeg, std::move(*m), options, true);
}

std::optional<DecodedImage> exifThumbnailPreview(const std::string& path, int orientation, const ImageReadOptions& options) {
    std::optional<std::vector<std::uint8_t>> thumbnail = exifThumbnail(path);
    if (!thumbnail) return std::nullopt;
    ImageMetadata m;
    m.orientation = orientation;
    try {
        return decodeJpeg(*thumbnail, m, options);
    } catch (const ImageFileError& e) {
        if (e.reason() == ImageFileError::Reason::tooLarge) throw;
        return std::nullopt;  // a damaged thumbnail is no preview; the picture itself may be fine
    }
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
