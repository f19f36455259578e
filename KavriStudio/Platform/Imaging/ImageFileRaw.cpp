// Camera RAW files through LibRaw: header, development and embedded previews.
#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Platform/Imaging/ImageFileDecoding.hpp"

namespace kavri::imaging {

namespace {

// Any result other than LIBRAW_SUCCESS is refused as notRaw, so a missing file gives the same
// reason as one of another format. Only the header is parsed here; pixels and previews need unpack
// or unpack_thumb afterwards.
std::unique_ptr<LibRaw> openRaw(const std::string& path) {
    auto raw = std::make_unique<LibRaw>(0);
    if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS) detail::refuse(ImageFileError::Reason::notRaw);
    return raw;
}

// LibRaw's flip code → EXIF orientation.
int exifOrientation(int flip) {
    // The two numberings agree on 3 and 6, but LibRaw's 5, a quarter turn counterclockwise, is 8
    // in EXIF. Code 0 and unlisted ones count as upright.
    switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
    }
}

// s must be a terminated string. A field that is empty or holds only spaces gives none, so callers
// never see a blank name.
std::optional<std::string> text(const char* s) {
    std::string v(s);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    if (v.empty()) return std::nullopt;
    return v;
}

// LibRaw leaves unknown numbers at zero, which becomes none here; NaN fails the comparison and
// infinity the second test.
std::optional<double> positive(double v) { return v > 0 && std::isfinite(v) ? std::optional<double>(v) : std::nullopt; }

ImageMetadata rawMetadata(const LibRaw& raw) {
    const libraw_data_t& d = raw.imgdata;
    ImageMetadata m;
    m.pixelWidth = d.sizes.width;
    m.pixelHeight = d.sizes.height;
    m.orientation = exifOrientation(d.sizes.flip);
    m.make = text(d.idata.make);
    m.model = text(d.idata.model);
    m.lens = text(d.lens.Lens);
    m.isoSpeed = positive(d.other.iso_speed);
    m.focalLength = positive(d.other.focal_len);
    m.fNumber = positive(d.other.aperture);
    m.exposureTime = positive(d.other.shutter);
    m.isRaw = true;
    return m;
}

// Runs before unpack, so an oversized picture is refused before its pixels are read. Dividing the
// limit avoids the product: with h = 4000 and a limit of 24,000,000, w may be 6000 but not 6001.
// The zero test must come first because h is the divisor.
void checkSize(const LibRaw& raw, long long limit) {
    long long w = raw.imgdata.sizes.raw_width, h = raw.imgdata.sizes.raw_height;
    if (w <= 0 || h <= 0) detail::refuse(ImageFileError::Reason::developmentFailed);
    if (w > limit / h) detail::refuse(ImageFileError::Reason::tooLarge);
}

// Channel multipliers that make the illuminant's white neutral. rgb_cam takes white-balanced
// camera values to linear sRGB, and pre_mul is the daylight balance it was normalised with, so
// the raw response to a linear sRGB colour c is rgb_cam⁻¹·c ÷ pre_mul.
bool whiteBalanceMultipliers(const LibRaw& raw, const WhiteBalance& wb, float out[4]) {
    const libraw_colordata_t& c = raw.imgdata.color;
    ColorMatrix3 rgbCam;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rgbCam.m[i * 3 + j] = c.rgb_cam[i][j];
    double det = rgbCam.m[0] * (rgbCam.m[4] * rgbCam.m[8] - rgbCam.m[5] * rgbCam.m[7]) -
                 rgbCam.m[1] * (rgbCam.m[3] * rgbCam.m[8] - rgbCam.m[5] * rgbCam.m[6]) +
                 rgbCam.m[2] * (rgbCam.m[3] * rgbCam.m[7] - rgbCam.m[4] * rgbCam.m[6]);
    // A matrix this close to singular has no usable inverse, and rgbCam.inverted() is needed
    // below.
    if (std::abs(det) < 1e-9) return false;
    Chromaticity w = whitePoint(wb);
    // Chromaticity becomes XYZ at Y = 1: x = 0.3127, y = 0.3290 gives about (0.950, 1, 1.089).
    auto srgb = rgbToXYZ(ColorSpace::extendedLinearSRGB).inverted().apply({w.x / w.y, 1.0, (1 - w.x - w.y) / w.y});
    auto cam = rgbCam.inverted().apply(srgb);
    double mul[3];
    for (int i = 0; i < 3; ++i) {
        double pre = c.pre_mul[i] > 0 ? c.pre_mul[i] : 1.0;
        double response = cam[i] / pre;
        // Written as a negation so that NaN is refused along with zero and negative responses.
        if (!(response > 0)) return false;
        mul[i] = 1.0 / response;
    }
    // Scaled so that green is 1: responses 0.4, 0.8, 0.5 give multipliers 2.5, 1.25, 2 and so 2,
    // 1, 1.6. The fourth entry is the second green and must match the first.
    out[0] = float(mul[0] / mul[1]);
    out[1] = 1.0f;
    out[2] = float(mul[2] / mul[1]);
    out[3] = 1.0f;
    return true;
}

}  // namespace

namespace detail {

// A picture LibRaw made in memory (grey or RGB, rows without padding).
SourceFormat bitmapFormat(const libraw_processed_image_t& image, SampleType sample, ColorSpace space) {
    SourceFormat f;
    f.width = image.width;
    f.height = image.height;
    f.channels = image.colors;
    f.sample = sample;
    f.encodedSpace = space;
    return f;
}

// Must hold before bitmapRows is used, which copies without checking bounds. A 160 × 120 RGB
// picture of 8 bits needs 57,600 bytes.
bool bitmapComplete(const libraw_processed_image_t& image) {
    return image.width > 0 && image.height > 0 &&
           std::uint64_t(image.data_size) >= std::uint64_t(image.width) * image.height * image.colors * (image.bits / 8);
}

RowReader bitmapRows(const libraw_processed_image_t& image) {
    size_t rowBytes = size_t(image.width) * image.colors * (image.bits / 8);
    // The picture is captured by reference, so it must outlive the reader.
    return [&image, rowBytes](int y0, int count, std::uint8_t* rows) {
        std::memcpy(rows, image.data + size_t(y0) * rowBytes, rowBytes * size_t(count));
    };
}

ImageMetadata rawFileMetadata(const std::string& path) {
    auto raw = openRaw(path);
    return rawMetadata(*raw);
}

// A file that does not open is refused, while one without a usable preview returns none.
std::optional<DecodedImage> rawFilePreview(const std::string& path, const ImageReadOptions& options) {
    auto raw = openRaw(path);
    ImageMetadata main = rawMetadata(*raw);
    if (raw->imgdata.thumbnail.tlength == 0 || raw->unpack_thumb() != LIBRAW_SUCCESS) return std::nullopt;
    int err = 0;
    libraw_processed_image_t* t = raw->dcraw_make_mem_thumb(&err);
    if (!t) return std::nullopt;
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> thumb(t, [](libraw_processed_image_t* p) { LibRaw::dcraw_clear_mem(p); });
    if (thumb->type == LIBRAW_IMAGE_JPEG) {
        // The camera fields stay unset here; decodeJpeg fills in the size from the JPEG's own
        // header.
        ImageMetadata m;
        m.orientation = main.orientation;
        return decodeJpeg(std::span<const std::uint8_t>(thumb->data, thumb->data_size), m, options);
    }
    if (thumb->type != LIBRAW_IMAGE_BITMAP || thumb->bits != 8 || (thumb->colors != 1 && thumb->colors != 3) ||
        !bitmapComplete(*thumb))
        return std::nullopt;
    ImageMetadata m = main;
    m.pixelWidth = thumb->width;
    m.pixelHeight = thumb->height;
    return decodeRows(bitmapFormat(*thumb, SampleType::uint8, ColorSpace::sRGB), bitmapRows(*thumb), m, options);
}

}  // namespace detail

DecodedImage detail::developRawFile(const std::string& path, const RawDevelopOptions& develop, const ImageReadOptions& options) {
    auto raw = openRaw(path);
    checkSize(*raw, options.maxPixelCount);
    ImageMetadata metadata = rawMetadata(*raw);
    libraw_output_params_t& p = raw->imgdata.params;
    bool half = develop.halfSize;
    // Half size is taken only if it still reaches the size asked for: with a larger side of 6000,
    // a request for 2000 is halved to 3000, but one for 4000 is developed whole.
    if (options.maxPixelSize && *options.maxPixelSize > 0 &&
        *options.maxPixelSize * 2 <= std::max(metadata.pixelWidth, metadata.pixelHeight))
        half = true;
    p.half_size = half ? 1 : 0;
    p.output_color = 1;  // sRGB primaries
    p.gamm[0] = 1.0;     // linear output
    p.gamm[1] = 1.0;
    p.output_bps = 16;
    // Otherwise LibRaw would brighten each picture by its own histogram.
    p.no_auto_bright = 1;
    p.use_camera_wb = 1;
    if (develop.whiteBalance) {
        float mul[4];
        // Computed before dcraw_process, which overwrites the pre_mul values it reads.
        if (!whiteBalanceMultipliers(*raw, *develop.whiteBalance, mul)) detail::refuse(ImageFileError::Reason::developmentFailed);
        // The camera's balance would otherwise take precedence over user_mul.
        p.use_camera_wb = 0;
        std::copy(mul, mul + 4, p.user_mul);
    }
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        detail::refuse(ImageFileError::Reason::developmentFailed);
    int err = 0;
    libraw_processed_image_t* img = raw->dcraw_make_mem_image(&err);
    if (!img) detail::refuse(ImageFileError::Reason::developmentFailed);
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> image(img, [](libraw_processed_image_t* q) { LibRaw::dcraw_clear_mem(q); });
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 16 || image->colors < 1) detail::refuse(ImageFileError::Reason::developmentFailed);
    if ((image->colors != 1 && image->colors != 3) || !detail::bitmapComplete(*image)) detail::refuse(ImageFileError::Reason::developmentFailed);
    // LibRaw has already turned the pixels upright.
    ImageReadOptions finish = options;
    // The metadata still carries the file's orientation, so applying it would turn the picture
    // twice.
    finish.applyOrientation = false;
    // The sample type and colour space restate output_bps, output_color and gamm above; change
    // them together.
    return detail::decodeRows(detail::bitmapFormat(*image, detail::SampleType::uint16, ColorSpace::extendedLinearSRGB),
                              detail::bitmapRows(*image), metadata, finish);
}

}  // namespace kavri::imaging
