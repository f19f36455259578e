#include "Platform/Imaging/ImageFile.hpp"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "Platform/Imaging/GeometryFilters.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri::imaging {

namespace detail {
// Straight RGBA float pixels of a decoded file → premultiplied working image, oriented and scaled.
DecodedImage finishDecodedPixels(std::vector<float>&& rgba, int width, int height, ImageMetadata metadata,
                                 ColorSpace encodedSpace, const ImageReadOptions& options);
[[noreturn]] void refuse(ImageFileError::Reason reason);
ImageMetadata readRawMetadata(const std::string& path);                                          // ImageFileRaw.cpp
std::optional<DecodedImage> readRawPreview(const std::string& path, const ImageReadOptions& options);  // ImageFileRaw.cpp
std::optional<DecodedImage> decodeFromMemory(const std::vector<std::uint8_t>& bytes, const std::string& extension,
                                             const ImageReadOptions& options, int orientation);
}  // namespace detail

namespace {

using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

std::optional<std::string> textAttribute(const ImageSpec& spec, const char* name) {
    std::string v = spec.get_string_attribute(name);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.pop_back();
    if (v.empty()) return std::nullopt;
    return v;
}

std::optional<double> numberAttribute(const ImageSpec& spec, const char* name) {
    const OIIO::ParamValue* p = spec.find_attribute(name);
    if (!p) return std::nullopt;
    double v = spec.get_float_attribute(name, NAN);
    if (!std::isfinite(v)) {
        if (p->type().basetype == TypeDesc::UINT16 || p->type().basetype == TypeDesc::UINT32 || p->type().basetype == TypeDesc::INT32)
            v = spec.get_int_attribute(name, 0);
        else return std::nullopt;
    }
    return v;
}

ImageMetadata metadataOf(const ImageSpec& spec) {
    ImageMetadata m;
    m.pixelWidth = spec.width;
    m.pixelHeight = spec.height;
    m.orientation = std::clamp(spec.get_int_attribute("Orientation", 1), 1, 8);
    m.make = textAttribute(spec, "Make");
    m.model = textAttribute(spec, "Model");
    m.lens = textAttribute(spec, "Exif:LensModel");
    m.isoSpeed = numberAttribute(spec, "Exif:PhotographicSensitivity");
    if (!m.isoSpeed) m.isoSpeed = numberAttribute(spec, "Exif:ISOSpeedRatings");
    m.focalLength = numberAttribute(spec, "Exif:FocalLength");
    m.fNumber = numberAttribute(spec, "FNumber");
    if (!m.fNumber) m.fNumber = numberAttribute(spec, "Exif:FNumber");
    m.exposureTime = numberAttribute(spec, "ExposureTime");
    if (!m.exposureTime) m.exposureTime = numberAttribute(spec, "Exif:ExposureTime");
    if (const OIIO::ParamValue* icc = spec.find_attribute("ICCProfile")) {
        const auto* bytes = static_cast<const std::uint8_t*>(icc->data());
        m.iccProfile.assign(bytes, bytes + icc->type().size());
    }
    return m;
}

std::unique_ptr<ImageInput> openInput(const std::string& path) {
    ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);  // straight alpha: colour is converted before premultiplying
    auto in = ImageInput::open(path, &config);
    if (!in) {
        (void)OIIO::geterror();
        detail::refuse(ImageFileError::Reason::unreadable);
    }
    return in;
}

void checkPixelCount(long long w, long long h, long long limit) {
    if (w <= 0 || h <= 0) detail::refuse(ImageFileError::Reason::unreadable);
    if (w > limit / h) detail::refuse(ImageFileError::Reason::tooLarge);
}

// Expands 1...4 channels to straight RGBA.
std::vector<float> toRGBA(const std::vector<float>& src, int channels, int alphaChannel, size_t count) {
    std::vector<float> out(count * 4);
    tbb::parallel_for(size_t(0), count, [&](size_t i) {
        const float* p = src.data() + i * size_t(channels);
        float* o = out.data() + i * 4;
        if (channels >= 3) { o[0] = p[0]; o[1] = p[1]; o[2] = p[2]; }
        else { o[0] = o[1] = o[2] = p[0]; }
        o[3] = alphaChannel >= 0 && alphaChannel < channels ? p[alphaChannel] : 1.0f;
    });
    return out;
}

DecodedImage decodeOpened(ImageInput& in, const ImageReadOptions& options, const ImageMetadata& metadataOfMain) {
    const ImageSpec& spec = in.spec();
    checkPixelCount(spec.width, spec.height, options.maxPixelCount);
    int channels = std::min(spec.nchannels, 4);
    std::vector<float> raw(size_t(spec.width) * spec.height * size_t(channels));
    if (!in.read_image(0, 0, 0, channels, TypeDesc::FLOAT, raw.data())) {
        (void)in.geterror();
        detail::refuse(ImageFileError::Reason::unreadable);
    }
    int alpha = spec.alpha_channel;
    if (alpha < 0 && (channels == 4 || channels == 2)) alpha = channels - 1;
    std::vector<float> rgba = toRGBA(raw, channels, alpha, size_t(spec.width) * spec.height);
    raw = {};
    ImageMetadata m = metadataOfMain;
    bool isFloat = spec.format.basetype == TypeDesc::FLOAT || spec.format.basetype == TypeDesc::HALF;
    ColorSpace encoded = isFloat ? ColorSpace::extendedLinearSRGB : ColorSpace::sRGB;
    if (!m.iccProfile.empty() && channels >= 3 &&
        convertFromICCProfile(m.iccProfile, rgba.data(), size_t(spec.width) * spec.height, options.workingSpace))
        encoded = options.workingSpace;
    return detail::finishDecodedPixels(std::move(rgba), spec.width, spec.height, m, encoded, options);
}

}  // namespace

namespace detail {

void refuse(ImageFileError::Reason reason) {
    switch (reason) {
    case ImageFileError::Reason::unreadable: throw ImageFileError(reason, "사진을 읽지 못했습니다.");
    case ImageFileError::Reason::tooLarge: throw ImageFileError(reason, "사진 크기가 지원 범위를 넘습니다.");
    case ImageFileError::Reason::notRaw: throw ImageFileError(reason, "RAW 센서 파일이 아닙니다.");
    case ImageFileError::Reason::developmentFailed: throw ImageFileError(reason, "RAW 현상에 실패했습니다.");
    case ImageFileError::Reason::unwritable: throw ImageFileError(reason, "사진을 저장하지 못했습니다.");
    }
    throw ImageFileError(reason, "사진을 읽지 못했습니다.");
}

DecodedImage finishDecodedPixels(std::vector<float>&& rgba, int width, int height, ImageMetadata metadata,
                                 ColorSpace encodedSpace, const ImageReadOptions& options) {
    PixelBuffer buf(PixelRect{0, 0, width, height});
    std::memcpy(static_cast<void*>(buf.pixels.data()), rgba.data(), rgba.size() * sizeof(float));
    rgba = {};
    Image image = Image::fromPixels(std::move(buf));
    if (encodedSpace != options.workingSpace) image = convertToWorkingSpace(image, encodedSpace, options.workingSpace);
    else image = mapPixels(image, [](Color c) { return premultiplied(c); });
    if (options.applyOrientation && metadata.orientation != 1)
        image = image.transformed(orientationTransform(metadata.orientation, width, height), Sampling::nearest);
    Rect e = image.extent();
    if (options.maxPixelSize && *options.maxPixelSize > 0 && std::max(e.width, e.height) > *options.maxPixelSize) {
        float s = float(*options.maxPixelSize / std::max(e.width, e.height));
        image = lanczosScaleTransform(image, s);
    }
    return {materialized(image, PixelStorage::half), std::move(metadata)};
}

}  // namespace detail

AffineTransform orientationTransform(int o, int w, int h) {
    double W = w, H = h;
    switch (o) {
    case 2: return {-1, 0, 0, 1, W, 0};
    case 3: return {-1, 0, 0, -1, W, H};
    case 4: return {1, 0, 0, -1, 0, H};
    case 5: return {0, 1, 1, 0, 0, 0};
    case 6: return {0, 1, -1, 0, H, 0};
    case 7: return {0, -1, -1, 0, H, W};
    case 8: return {0, -1, 1, 0, 0, W};
    default: return {};
    }
}

bool isRawFileName(const std::string& path) {
    static const char* const kRaw[] = {".dng", ".cr2", ".cr3", ".crw", ".nef", ".nrw", ".arw", ".srf", ".sr2", ".raf",
                                       ".orf", ".rw2", ".pef", ".srw", ".x3f", ".3fr", ".iiq", ".erf", ".mos", ".mrw", ".raw", ".rwl"};
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(std::begin(kRaw), std::end(kRaw), [&](const char* e) { return ext == e; });
}

ImageMetadata readImageMetadata(const std::string& path) {
    if (isRawFileName(path)) return detail::readRawMetadata(path);
    auto in = openInput(path);
    return metadataOf(in->spec());
}

DecodedImage readImage(const std::string& path, const ImageReadOptions& options) {
    if (isRawFileName(path)) return developRaw(path, {}, options);
    auto in = openInput(path);
    return decodeOpened(*in, options, metadataOf(in->spec()));
}

std::optional<DecodedImage> detail::decodeFromMemory(const std::vector<std::uint8_t>& bytes, const std::string& extension,
                                                     const ImageReadOptions& options, int orientation) {
    OIIO::Filesystem::IOMemReader reader(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
    ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    void* proxy = &reader;
    config.attribute("oiio:ioproxy", TypeDesc::PTR, &proxy);
    auto in = ImageInput::open("preview" + extension, &config);
    if (!in) {
        (void)OIIO::geterror();
        return std::nullopt;
    }
    ImageMetadata m = metadataOf(in->spec());
    m.orientation = orientation;
    return decodeOpened(*in, options, m);
}

std::optional<DecodedImage> readEmbeddedPreview(const std::string& path, const ImageReadOptions& options) {
    if (isRawFileName(path)) return detail::readRawPreview(path, options);
    auto in = openInput(path);
    ImageMetadata main = metadataOf(in->spec());
    OIIO::ImageBuf thumb;
    if (!in->get_thumbnail(thumb, 0) || !thumb.initialized()) return std::nullopt;
    const ImageSpec& spec = thumb.spec();
    checkPixelCount(spec.width, spec.height, options.maxPixelCount);
    int channels = std::min(spec.nchannels, 4);
    std::vector<float> raw(size_t(spec.width) * spec.height * size_t(channels));
    if (!thumb.get_pixels(OIIO::ROI(spec.x, spec.x + spec.width, spec.y, spec.y + spec.height, 0, 1, 0, channels), TypeDesc::FLOAT, raw.data()))
        return std::nullopt;
    int alpha = channels == 4 || channels == 2 ? channels - 1 : -1;
    std::vector<float> rgba = toRGBA(raw, channels, alpha, size_t(spec.width) * spec.height);
    ImageMetadata m = metadataOf(spec);
    m.orientation = main.orientation;
    return detail::finishDecodedPixels(std::move(rgba), spec.width, spec.height, m, ColorSpace::sRGB, options);
}

void writeImage(const Image& image, const ImageContext& context, const std::string& path, const ImageWriteOptions& o) {
    Rect e = image.extent();
    if (e.isEmpty() || e.isInfinite()) detail::refuse(ImageFileError::Reason::unwritable);
    bool jpeg = o.format == ImageFileFormat::jpeg;
    bool sixteen = o.bitsPerChannel == 16 && !jpeg && !o.grayscale;
    int channels = o.grayscale ? 1 : (jpeg ? 3 : 4);
    Bitmap bm = context.render(image, e, o.grayscale ? PixelFormat::gray8 : (sixteen ? PixelFormat::rgbaFloat : PixelFormat::rgba8),
                               o.colorSpace, false);
    ImageSpec spec(bm.width, bm.height, channels, sixteen ? TypeDesc::UINT16 : TypeDesc::UINT8);
    if (channels == 4) {
        spec.alpha_channel = 3;
        spec.attribute("oiio:UnassociatedAlpha", 1);
    }
    if (jpeg) spec.attribute("Compression", "jpeg:" + std::to_string(std::clamp(int(std::lround(o.quality * 100)), 1, 100)));
    if (o.orientation != 1) spec.attribute("Orientation", std::clamp(o.orientation, 1, 8));
    std::vector<std::uint8_t> icc;
    if (o.embedsColorProfile && !o.grayscale) {
        icc = iccProfileData(o.colorSpace);
        if (!icc.empty()) spec.attribute("ICCProfile", TypeDesc(TypeDesc::UINT8, int(icc.size())), icc.data());
    }
    // Pack the rendered bitmap into the file's channel layout.
    size_t count = size_t(bm.width) * bm.height;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> words;
    if (sixteen) {
        words.resize(count * 4);
        const float* f = reinterpret_cast<const float*>(bm.data.data());
        for (size_t i = 0; i < count * 4; ++i) words[i] = std::uint16_t(std::lround(std::clamp(f[i], 0.0f, 1.0f) * 65535.0f));
    } else if (jpeg) {
        bytes.resize(count * 3);
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c) bytes[i * 3 + c] = bm.data[i * 4 + c];
    }
    auto out = ImageOutput::create(path);
    if (!out || !out->open(path, spec)) {
        (void)OIIO::geterror();
        detail::refuse(ImageFileError::Reason::unwritable);
    }
    const void* data = sixteen ? static_cast<const void*>(words.data()) : (jpeg ? bytes.data() : bm.data.data());
    bool ok = out->write_image(sixteen ? TypeDesc::UINT16 : TypeDesc::UINT8, data);
    ok = out->close() && ok;
    if (!ok) {
        (void)out->geterror();
        detail::refuse(ImageFileError::Reason::unwritable);
    }
}

bool isPictureFile(const std::string& path) {
    // Formats with a signature of their own; RAW and header-less formats are known by name only.
    static constexpr const char* kFormats[] = {"jpeg", "png", "tiff", "heif", "gif", "bmp", "webp", "jpeg2000", "openexr", "hdr", "psd"};
    for (const char* format : kFormats) {
        auto input = ImageInput::create(format);
        if (input && input->valid_file(path)) return true;
    }
    (void)OIIO::geterror();
    return false;
}

}  // namespace kavri::imaging
