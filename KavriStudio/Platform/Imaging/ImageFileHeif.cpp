// HEIF pictures through libheif. The decoded plane is checked against the size the file declares
// before a row is copied, since a file may declare more than it codes.
#include <libheif/heif.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "Platform/Imaging/ImageFileDecoding.hpp"

namespace kavri::imaging::detail {

namespace {

// Owns one open file: the context and the handle of its primary image. Members are destroyed in
// reverse order of declaration, so the handle is released before the context it came from; keep
// the context first.
struct HeifFile {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{heif_context_alloc(), &heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle{nullptr, &heif_image_handle_release};
};

// Each failure ends in refuse(), which throws, so a returned HeifFile holds both a context and a
// handle; whatever was opened before the throw is freed by the unique_ptrs.
HeifFile openHeif(const std::string& path) {
    HeifFile file;
    if (!file.context) refuse(ImageFileError::Reason::unreadable);
    if (heif_context_read_from_file(file.context.get(), path.c_str(), nullptr).code != heif_error_Ok)
        refuse(ImageFileError::Reason::unreadable);
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(file.context.get(), &handle).code != heif_error_Ok || !handle)
        refuse(ImageFileError::Reason::unreadable);
    file.handle.reset(handle);
    return file;
}

// libheif turns the picture by its own transform boxes, so sizes are upright and orientation is 1.
ImageMetadata metadataOfHandle(const heif_image_handle* handle) {
    ImageMetadata m;
    m.pixelWidth = heif_image_handle_get_width(handle);
    m.pixelHeight = heif_image_handle_get_height(handle);
    // These two types carry raw ICC bytes. With any other type iccProfile stays empty and the
    // colour comes from nclxSpace() instead.
    if (heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_prof ||
        heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_rICC) {
        size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        // The size comes from the file, so it is capped at 16 MB before allocating; a larger
        // profile is ignored and the picture still opens.
        if (size > 0 && size <= (1u << 24)) {
            m.iccProfile.resize(size);
            // After a failed read the buffer holds no usable profile, and clearing it makes the
            // picture count as having none.
            if (heif_image_handle_get_raw_color_profile(handle, m.iccProfile.data()).code != heif_error_Ok) m.iccProfile.clear();
        }
    }
    return m;
}

// Primaries and transfer named by an nclx box, when they are a space of ours; sRGB otherwise.
ColorSpace nclxSpace(const heif_image_handle* handle) {
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) return ColorSpace::sRGB;
    ColorSpace space = ColorSpace::sRGB;
    // Both must match: these primaries with another transfer curve still give sRGB.
    if (nclx->color_primaries == heif_color_primaries_SMPTE_EG_432_1 &&
        nclx->transfer_characteristics == heif_transfer_characteristic_IEC_61966_2_1)
        space = ColorSpace::displayP3;
    heif_nclx_color_profile_free(nclx);
    return space;
}

}  // namespace

// Reads only the first 12 bytes. A missing or shorter file gives false, and so does any answer
// from libheif other than full support.
bool holdsHeif(const std::string& path) {
    std::uint8_t head[12] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    return heif_check_filetype(head, int(sizeof head)) == heif_filetype_yes_supported;
}

ImageMetadata heifFileMetadata(const std::string& path, std::vector<std::uint8_t>* exif) {
    HeifFile file = openHeif(path);
    ImageMetadata m = metadataOfHandle(file.handle.get());
    heif_item_id id = 0;
    // Room for one ID is passed, so at most one Exif block is looked at. Without one, exif is left
    // as the caller gave it.
    if (exif && heif_image_handle_get_list_of_metadata_block_IDs(file.handle.get(), "Exif", &id, 1) == 1) {
        size_t size = heif_image_handle_get_metadata_size(file.handle.get(), id);
        std::vector<std::uint8_t> block(size);
        // The block starts with the offset of the TIFF header within it.
        if (size > 4 && size <= (1u << 20) && heif_image_handle_get_metadata(file.handle.get(), id, block.data()).code == heif_error_Ok) {
            // The offset is big-endian and counts from the byte after itself: 00 00 00 06 skips 4
            // + 6 bytes, so the copy starts at byte 10. size is above 4 here, so size - 4 cannot
            // wrap, and the test leaves at least one byte to copy.
            std::uint32_t skip = std::uint32_t(block[0]) << 24 | std::uint32_t(block[1]) << 16 | std::uint32_t(block[2]) << 8 | block[3];
            if (skip < size - 4) exif->assign(block.begin() + 4 + std::ptrdiff_t(skip), block.end());
        }
    }
    return m;
}

DecodedImage decodeHeifFile(const std::string& path, ImageMetadata metadata, const ImageReadOptions& options) {
    HeifFile file = openHeif(path);
    const heif_image_handle* handle = file.handle.get();
    int width = metadata.pixelWidth, height = metadata.pixelHeight;
    // Comes before heif_decode_image, so an oversized picture is refused without the cost of
    // decoding it.
    checkPixelCount(width, height, options);
    bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    // Deep samples are asked for low byte first, the order in which the reader below joins them.
    heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                              : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_RGB, chroma, nullptr).code != heif_error_Ok || !decoded)
        refuse(ImageFileError::Reason::unreadable);
    // Owns the memory that plane points into, so it has to live until decodeRows has returned.
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(decoded, &heif_image_release);

    SourceFormat f;
    f.width = width;
    f.height = height;
    f.channels = alpha ? 4 : 3;
    f.sample = deep ? SampleType::uint16 : SampleType::uint8;
    f.premultipliedAlpha = alpha && heif_image_handle_is_premultiplied_alpha(handle) != 0;
    f.encodedSpace = nclxSpace(handle);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    int planeWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    int planeHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    // Rows may be padded, so stride can exceed bytesPerRow() but never be less, or the copy would
    // run past a row. Deep samples need 9 to 16 bits for the scaling below.
    if (!plane || planeWidth != width || planeHeight != height || stride < 0 || size_t(stride) < f.bytesPerRow() ||
        (deep && (bits <= 8 || bits > 16)))
        refuse(ImageFileError::Reason::unreadable);
    // Captures locals by reference, which holds because decodeRows makes all its calls to it
    // before returning.
    RowReader read = [&](int y0, int count, std::uint8_t* rows) {
        size_t rowBytes = f.bytesPerRow();
        for (int r = 0; r < count; ++r) {
            const std::uint8_t* src = plane + size_t(y0 + r) * size_t(stride);
            std::uint8_t* dst = rows + size_t(r) * rowBytes;
            if (!deep) {
                std::copy(src, src + rowBytes, dst);
                continue;
            }
            // Little-endian samples of `bits` bits → the full 16-bit range.
            std::uint32_t top = (1u << bits) - 1;
            auto* out = reinterpret_cast<std::uint16_t*>(dst);
            for (size_t i = 0; i < rowBytes / 2; ++i) {
                // Values above top are clamped, since scaled they would pass 65535 and wrap in 16
                // bits.
                std::uint32_t v = std::min<std::uint32_t>(src[2 * i] | std::uint32_t(src[2 * i + 1]) << 8, top);
                // Adding top / 2 rounds to nearest. With 10 bits top is 1023: 512 gives (33553920
                // + 511) / 1023 = 32800, and 1023 gives 65535. Even at 16 bits the sum stays below
                // 2^32.
                out[i] = std::uint16_t((v * 65535u + top / 2) / top);
            }
        }
    };
    return decodeRows(f, read, std::move(metadata), options);
}

}  // namespace kavri::imaging::detail
