// The module that reads and writes picture files through OpenImageIO (see PictureLibrary.hpp):
// metadata, pictures and previews that are neither RAW nor HEIF, written files, signatures, and
// the in-memory PNG and WebP pictures of masks and documents.
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/tiffutils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "Platform/Imaging/ImageFileDecoding.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"
#include "Platform/Imaging/PictureLibrary.hpp"

namespace kavri::imaging {

namespace {

// "YYYY:MM:DD HH:MM:SS" in local time, as TIFF and EXIF write dates.
std::string tiffDateTime(Date date) {
    // Rounding down keeps times before 1970 in their own second: -0.5 becomes -1, where a bare
    // cast would give 0.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return {};
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
    // The full form has exactly 19 characters, as in "2024:03:09 14:05:07". A year of five digits
    // makes 20, so such a date gives an empty string, as does one localtime_r cannot convert.
    return n == 19 ? std::string(text, n) : std::string();
}

using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

// A missing attribute and one holding nothing but spaces or NULs both give nullopt; "ABC  " gives
// "ABC".
std::optional<std::string> textAttribute(const ImageSpec& spec, const char* name) {
    std::string v = spec.get_string_attribute(name);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.pop_back();
    if (v.empty()) return std::nullopt;
    return v;
}

std::optional<double> numberAttribute(const ImageSpec& spec, const char* name) {
    // Looked up first so that an absent attribute is told apart from one that is present but does
    // not convert.
    const OIIO::ParamValue* p = spec.find_attribute(name);
    if (!p) return std::nullopt;
    // NAN marks a value that has no float form. The number passes through single precision even
    // though the result is a double.
    double v = spec.get_float_attribute(name, NAN);
    if (!std::isfinite(v)) {
        // Integer types get a second try as int. Anything else that is not finite, such as a ratio
        // with a zero denominator, counts as no value.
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
    // A missing orientation reads as 1 (upright), and values outside the EXIF range are pulled in:
    // 0 becomes 1, 9 becomes 8.
    m.orientation = std::clamp(spec.get_int_attribute("Orientation", 1), 1, 8);
    m.make = textAttribute(spec, "Make");
    m.model = textAttribute(spec, "Model");
    m.lens = textAttribute(spec, "Exif:LensModel");
    m.isoSpeed = numberAttribute(spec, "Exif:PhotographicSensitivity");
    // The same fact can sit under either of two names, depending on the format and the reader. The
    // second is tried when the first yields no number; fNumber and exposureTime below work alike.
    if (!m.isoSpeed) m.isoSpeed = numberAttribute(spec, "Exif:ISOSpeedRatings");
    m.focalLength = numberAttribute(spec, "Exif:FocalLength");
    m.fNumber = numberAttribute(spec, "FNumber");
    if (!m.fNumber) m.fNumber = numberAttribute(spec, "Exif:FNumber");
    m.exposureTime = numberAttribute(spec, "ExposureTime");
    if (!m.exposureTime) m.exposureTime = numberAttribute(spec, "Exif:ExposureTime");
    if (const OIIO::ParamValue* icc = spec.find_attribute("ICCProfile")) {
        const auto* bytes = static_cast<const std::uint8_t*>(icc->data());
        // type().size() is the byte length of the whole array. The bytes are copied because the
        // attribute's memory belongs to the spec, which goes away with its reader.
        m.iccProfile.assign(bytes, bytes + icc->type().size());
    }
    return m;
}

// The first bytes of a file (fewer when it is shorter).
std::vector<std::uint8_t> filePrefix(const std::string& path, size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
    // Trimmed to what was really read; a file that does not open leaves an empty vector, which the
    // signature tests reject by their length checks.
    bytes.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

bool isJpeg(const std::vector<std::uint8_t>& prefix) {
    // The start-of-image marker FF D8, then the FF that begins the next marker.
    return prefix.size() >= 3 && prefix[0] == 0xff && prefix[1] == 0xd8 && prefix[2] == 0xff;
}

constexpr std::uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Each byte is widened before its shift, since a first byte of 0x80 or more shifted by 24 would
// overflow int. 00 00 01 00 gives 256.
std::uint32_t bigEndian32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]; }

// A PNG's chunks each say how long they are, and the reader takes room for a chunk before reading
// it: a damaged file of a few hundred bytes whose text chunk claims two gigabytes would have that
// much allocated. A chunk that claims more than the file still holds is refused before the reader
// sees it.
void checkPNGChunks(const std::string& path) {
    // Unbuffered: a seek then reads the eight bytes of a header alone, not the pixel data beside it.
    std::ifstream in;
    // Has to come before open: libstdc++ ignores the request once the file is open.
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(path, std::ios::binary);
    std::uint8_t header[8];
    // Files without the PNG signature pass through unjudged and are left to the reader.
    if (!in.read(reinterpret_cast<char*>(header), 8) || std::memcmp(header, kPNGSignature, 8) != 0) return;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) detail::refuse(ImageFileError::Reason::unreadable);
    std::uintmax_t at = 8;
    // Twelve bytes is the smallest chunk: length, type and CRC of four bytes each. The condition
    // also keeps the unsigned subtraction below from wrapping.
    while (at + 12 <= size) {
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(header), 8)) detail::refuse(ImageFileError::Reason::unreadable);
        const std::uint32_t length = bigEndian32(header);
        // With 100 bytes in the file and a chunk at 33, 100 - 33 - 12 leaves 55 for its data, so a
        // length of 56 is refused.
        if (length > size - at - 12) detail::refuse(ImageFileError::Reason::unreadable);
        // Whatever follows the end chunk is not looked at.
        if (std::memcmp(header + 4, "IEND", 4) == 0) return;
        // Added in the wide type, so a length near 4 GiB cannot wrap. Even an empty chunk moves on
        // by 12, so the walk ends.
        at += 12 + std::uintmax_t(length);
    }
}

std::unique_ptr<ImageInput> openInput(const std::string& path) {
    // Must run before the open, because opening already makes the reader go through chunks.
    checkPNGChunks(path);
    ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);  // straight alpha: colour is converted before premultiplying
    auto in = ImageInput::open(path, &config);
    if (!in) {
        (void)OIIO::geterror();
        // The callers use the returned reader without a null test, so they rely on refuse not
        // coming back.
        detail::refuse(ImageFileError::Reason::unreadable);
    }
    return in;
}

detail::SourceFormat formatOf(const ImageSpec& spec) {
    detail::SourceFormat f;
    f.width = spec.width;
    f.height = spec.height;
    // Channels past the fourth are never asked for: decodeOpened passes this count as the end of
    // the channel range.
    f.channels = std::min(spec.nchannels, 4);
    switch (spec.format.basetype) {
    case TypeDesc::UINT8:
    case TypeDesc::INT8: f.sample = detail::SampleType::uint8; break;
    case TypeDesc::UINT16:
    case TypeDesc::INT16: f.sample = detail::SampleType::uint16; break;
    // Everything else, including 32-bit integers, half and double, is read as float.
    default: f.sample = detail::SampleType::float32; break;
    }
    // Decided by the type in the file, not by the sample type chosen above: 32-bit integers are
    // read as float32 yet still count as sRGB encoded.
    bool isFloat = spec.format.basetype == TypeDesc::FLOAT || spec.format.basetype == TypeDesc::HALF ||
                   spec.format.basetype == TypeDesc::DOUBLE;
    f.encodedSpace = isFloat ? ColorSpace::extendedLinearSRGB : ColorSpace::sRGB;
    bool hasAlpha = f.channels == 2 || f.channels == 4;
    // Asked for straight alpha, the reader says when the file holds it; otherwise it is associated.
    f.premultipliedAlpha = hasAlpha && spec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0;
    return f;
}

// The layout of the rows the converter receives: it has to agree with f.sample, since OpenImageIO
// converts the file's samples to this type while reading.
TypeDesc sampleTypeDesc(detail::SampleType t) {
    switch (t) {
    case detail::SampleType::uint8: return TypeDesc::UINT8;
    case detail::SampleType::uint16: return TypeDesc::UINT16;
    case detail::SampleType::float32: break;
    }
    return TypeDesc::FLOAT;
}

// Rows are read band by band as the converter asks, so memory grows only as rows arrive.
DecodedImage decodeOpened(ImageInput& in, const ImageReadOptions& options, ImageMetadata metadata) {
    const ImageSpec& spec = in.spec();
    // Checked on the header's size, before any row is read.
    detail::checkPixelCount(spec.width, spec.height, options);
    detail::SourceFormat f = formatOf(spec);
    // The first scanline need not be 0. With top 10, a request for 32 rows from row 64 reads
    // scanlines 74 up to, but not including, 106.
    int top = spec.y;
    TypeDesc type = sampleTypeDesc(f.sample);
    detail::RowReader read = [&](int y0, int count, std::uint8_t* rows) {
        if (!in.read_scanlines(0, 0, top + y0, top + y0 + count, 0, 0, f.channels, type, rows)) {
            (void)in.geterror();
            detail::refuse(ImageFileError::Reason::unreadable);
        }
    };
    metadata.pixelWidth = spec.width;
    metadata.pixelHeight = spec.height;
    return detail::decodeRows(f, read, std::move(metadata), options);
}


// Deflate shrinks data at most 1032 times, so a PNG whose file cannot hold the pixel data its
// header declares is damaged: refused before anything is allocated for it.
void checkPNGDataFits(const std::string& path, const std::vector<std::uint8_t>& prefix) {
    // Needs 26 bytes: signature to 8, chunk length to 12, "IHDR" to 16, width to 20, height to 24,
    // then one byte each for bit depth and colour type. Any other file passes unjudged.
    if (prefix.size() < 26 || std::memcmp(prefix.data(), kPNGSignature, 8) != 0 || std::memcmp(prefix.data() + 12, "IHDR", 4) != 0) return;
    // Floating point, because two 32-bit sides times depth and samples can exceed 64 bits.
    long double w = bigEndian32(prefix.data() + 16), h = bigEndian32(prefix.data() + 20);
    // One sample per pixel stands for greyscale and palette pictures, which the switch leaves
    // alone.
    int depth = prefix[24], samples = 1;
    switch (prefix[25]) {
    case 2: samples = 3; break;
    case 4: samples = 2; break;
    case 6: samples = 4; break;
    default: break;
    }
    // The filter byte of each row is left out, so the estimate errs low and does not refuse a
    // sound file.
    long double dataBytes = w * h * depth * samples / 8;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) detail::refuse(ImageFileError::Reason::unreadable);
    // 20000 x 20000 pixels of 8-bit RGBA are 1.6 billion bytes, so a file under about 1.55 million
    // bytes is refused. The 4096 is slack for tiny files.
    if (dataBytes > (long double)size * 1032 + 4096) detail::refuse(ImageFileError::Reason::unreadable);
}

ImageMetadata readMetadata(const std::string& path) {
    auto in = openInput(path);
    return metadataOf(in->spec());
}

DecodedImage readPicture(const std::string& path, const ImageReadOptions& options) {
    auto in = openInput(path);
    ImageMetadata metadata = metadataOf(in->spec());
    detail::checkPixelCount(metadata.pixelWidth, metadata.pixelHeight, options);
    // Enough for both tests that follow: isJpeg needs 3 bytes and checkPNGDataFits 26.
    std::vector<std::uint8_t> prefix = filePrefix(path, 32);
    checkPNGDataFits(path, prefix);
    if (isJpeg(prefix)) {
        // The metadata is already copied out, so the reader can close its file before the JPEG
        // decoder goes to the path itself.
        in.reset();
        return detail::decodeJpegFile(path, std::move(metadata), options);
    }
    return decodeOpened(*in, options, std::move(metadata));
}

// nullopt means the picture carries no preview; a file that cannot be opened is refused instead.
std::optional<DecodedImage> readPreview(const std::string& path, const ImageReadOptions& options) {
    auto in = openInput(path);
    ImageMetadata main = metadataOf(in->spec());
    if (isJpeg(filePrefix(path, 4))) return detail::exifThumbnailPreview(path, main.orientation, options);
    OIIO::ImageBuf thumb;
    if (!in->get_thumbnail(thumb, 0) || !thumb.initialized()) return std::nullopt;
    const ImageSpec& spec = thumb.spec();
    // The thumbnail's size is also a claim of the file, so it is held to the same limits before
    // rows are converted.
    detail::checkPixelCount(spec.width, spec.height, options);
    detail::SourceFormat f;
    f.width = spec.width;
    f.height = spec.height;
    f.channels = std::min(spec.nchannels, 4);
    f.sample = detail::SampleType::float32;
    f.encodedSpace = ColorSpace::sRGB;
    detail::RowReader read = [&](int y0, int count, std::uint8_t* rows) {
        // Bounds are in the thumbnail's own pixel window, which need not start at 0; the ends are
        // exclusive, so depth runs from 0 to 1.
        OIIO::ROI roi(spec.x, spec.x + spec.width, spec.y + y0, spec.y + y0 + count, 0, 1, 0, f.channels);
        if (!thumb.get_pixels(roi, TypeDesc::FLOAT, rows)) detail::refuse(ImageFileError::Reason::unreadable);
    };
    ImageMetadata m = metadataOf(spec);
    // Size and other facts are the thumbnail's own, but it is turned like the main picture.
    m.orientation = main.orientation;
    return detail::decodeRows(f, read, m, options);
}

std::optional<ImageMetadata> cameraFactsOfExif(const std::vector<std::uint8_t>& exif) {
    ImageSpec spec;
    // The spec starts without dimensions, so pixelWidth and pixelHeight come out as 0 here; just
    // the camera facts carry meaning.
    if (exif.empty() || !OIIO::decode_exif(OIIO::cspan<std::uint8_t>(exif.data(), exif.size()), spec)) return std::nullopt;
    return metadataOf(spec);
}

void writePicture(const Image& image, const ImageContext& context, const std::string& path, const ImageWriteOptions& o) {
    Rect e = image.extent();
    // The extent becomes the bitmap's size, so it has to be finite and hold something.
    if (e.isEmpty() || e.isInfinite()) detail::refuse(ImageFileError::Reason::unwritable);
    bool jpeg = o.format == ImageFileFormat::jpeg;
    // A request for 16 bits is quietly met with 8 for JPEG and for greyscale.
    bool sixteen = o.bitsPerChannel == 16 && !jpeg && !o.grayscale;
    int channels = o.grayscale ? 1 : (jpeg || !o.writesAlpha ? 3 : 4);
    // The 16-bit case renders in float and is quantised further down. Except for gray8, the bitmap
    // has four channels per pixel, whatever the file will hold.
    Bitmap bm = context.render(image, e, o.grayscale ? PixelFormat::gray8 : (sixteen ? PixelFormat::rgbaFloat : PixelFormat::rgba8),
                               o.colorSpace, false);
    ImageSpec spec(bm.width, bm.height, channels, sixteen ? TypeDesc::UINT16 : TypeDesc::UINT8);
    if (channels == 4) {
        spec.alpha_channel = 3;
        // Declares the colour as straight. Otherwise OpenImageIO takes it as premultiplied and
        // divides it by alpha where the format stores straight colour, as PNG does.
        spec.attribute("oiio:UnassociatedAlpha", 1);
    }
    // A quality of 0.85 gives "jpeg:85"; 0 is raised to 1.
    if (jpeg) spec.attribute("Compression", "jpeg:" + std::to_string(std::clamp(int(std::lround(o.quality * 100)), 1, 100)));
    if (o.orientation != 1) spec.attribute("Orientation", std::clamp(o.orientation, 1, 8));
    if (o.dotsPerInch) {
        spec.attribute("XResolution", float(*o.dotsPerInch));
        spec.attribute("YResolution", float(*o.dotsPerInch));
        spec.attribute("ResolutionUnit", "in");
    }
    if (o.format == ImageFileFormat::tiff) {
        spec.attribute("compression", "lzw");
        // Set in either case: without a creation date the value is an empty string.
        spec.attribute("DateTime", o.created ? tiffDateTime(*o.created) : std::string());
    }
    if (o.format == ImageFileFormat::png && o.fastPNG) {
        // Trades file size for speed; PNG stays lossless, so the pixels are the same.
        spec.attribute("png:compressionLevel", 1);
        spec.attribute("png:filter", 0x08);  // PNG_FILTER_NONE
    }
    // Facts that are absent leave no attribute. The names are among those metadataOf looks up, so
    // they can be read back. Orientation is taken from the options, not from these facts.
    if (o.cameraFacts) {
        const ImageMetadata& m = *o.cameraFacts;
        if (m.make) spec.attribute("Make", *m.make);
        if (m.model) spec.attribute("Model", *m.model);
        if (m.lens) spec.attribute("Exif:LensModel", *m.lens);
        if (m.isoSpeed) spec.attribute("Exif:PhotographicSensitivity", int(*m.isoSpeed));
        if (m.focalLength) spec.attribute("Exif:FocalLength", float(*m.focalLength));
        if (m.fNumber) spec.attribute("FNumber", float(*m.fNumber));
        if (m.exposureTime) spec.attribute("ExposureTime", float(*m.exposureTime));
    }
    if (o.embedsColorProfile && !o.grayscale) {
        const std::vector<std::uint8_t>& icc = iccProfileData(o.colorSpace);
        // Typed as an array of bytes whose length is the profile's, the form metadataOf measures
        // when reading.
        if (!icc.empty()) spec.attribute("ICCProfile", TypeDesc(TypeDesc::UINT8, int(icc.size())), icc.data());
    }
    // Pack the rendered bitmap into the file's channel layout.
    size_t count = size_t(bm.width) * bm.height;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> words;
    if (sixteen) {
        words.resize(count * size_t(channels));
        const float* f = reinterpret_cast<const float*>(bm.data.data());
        // Source pixels are four floats apart, the packed ones `channels` words apart: with 3
        // channels, pixel 2's green goes from f[9] to words[7]. Values are clamped first, as a
        // float render can leave 0...1; 0.5 becomes 32768.
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                words[i * size_t(channels) + size_t(c)] = std::uint16_t(std::lround(std::clamp(f[i * 4 + size_t(c)], 0.0f, 1.0f) * 65535.0f));
    } else if (channels == 3) {
        bytes.resize(count * 3);
        // Drops the fourth byte of each pixel.
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c) bytes[i * 3 + c] = bm.data[i * 4 + c];
    }
    const char* formatName = jpeg ? "jpeg" : (o.format == ImageFileFormat::tiff ? "tiff" : "png");
    auto out = ImageOutput::create(formatName);
    if (!out || !out->open(path, spec)) {
        (void)OIIO::geterror();
        detail::refuse(ImageFileError::Reason::uncreatable);
    }
    // Sixteen bits is tested first, since it can have 3 channels too. Grey and RGBA bytes go out
    // straight from the bitmap, which needs its rows to follow each other without padding, as no
    // stride is passed.
    const void* data = sixteen ? static_cast<const void*>(words.data()) : (channels == 3 ? bytes.data() : bm.data.data());
    bool ok = out->write_image(sixteen ? TypeDesc::UINT16 : TypeDesc::UINT8, data);
    // close stands first so that it runs even after a failed write; it can fail by itself when the
    // last data goes out.
    ok = out->close() && ok;
    if (!ok) {
        (void)out->geterror();
        detail::refuse(ImageFileError::Reason::unwritable);
    }
}

bool isPicture(const std::string& path) {
    // Formats with a signature of their own; RAW and header-less formats are known by name only.
    static constexpr const char* kFormats[] = {"jpeg", "png", "tiff", "heif", "gif", "bmp", "webp", "jpeg2000", "openexr", "hdr", "psd"};
    for (const char* format : kFormats) {
        // A build of OpenImageIO may lack some of these formats, so a null reader is passed over.
        // valid_file goes by the content, not the file's extension.
        auto input = ImageInput::create(format);
        if (input && input->valid_file(path)) return true;
    }
    (void)OIIO::geterror();
    return false;
}

std::optional<EncodedPicture> decodeEncoded(const std::uint8_t* data, std::size_t size, const char* name, int maxSide,
                                            long long maxPixels) {
    // Declared before input, so it is destroyed after the reader that draws on it.
    OIIO::Filesystem::IOMemReader reader(const_cast<std::uint8_t*>(data), size);
    // The name merely hints at the format; the bytes come from memory. With no config, colour
    // arrives premultiplied, OpenImageIO's default, unlike in openInput.
    auto input = OIIO::ImageInput::open(name, nullptr, &reader);
    if (!input) return std::nullopt;
    // A copy, not a reference: the seeks below can change the reader's own spec.
    const OIIO::ImageSpec spec = input->spec();
    // All limits are tested before the buffer is sized from them. The area is computed in long
    // long, since two int sides can overflow int.
    if (spec.width < 1 || spec.height < 1 || spec.width > maxSide || spec.height > maxSide || spec.depth != 1 ||
        static_cast<long long>(spec.width) * spec.height > maxPixels || spec.nchannels < 1 || spec.nchannels > 4)
        return std::nullopt;
    // A second subimage means an animation or a multi-page file, which is turned away. The probe
    // may move the reader, so it is then set back to the first.
    if (input->seek_subimage(1, 0)) return std::nullopt;
    if (!input->seek_subimage(0, 0)) return std::nullopt;
    EncodedPicture picture{spec.width, spec.height, spec.nchannels, {}};
    picture.pixels.resize(std::size_t(spec.width) * std::size_t(spec.height) * std::size_t(spec.nchannels));
    // Deeper samples are converted to 8 bits here.
    if (!input->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::UINT8, picture.pixels.data())) return std::nullopt;
    return picture;
}

// The pixel vector must hold width x height x channels bytes in contiguous rows; the size is not
// checked here.
bool writePng(const EncodedPicture& picture, const std::string& path) {
    auto output = OIIO::ImageOutput::create("png");
    if (!output) return false;
    OIIO::ImageSpec spec(picture.width, picture.height, picture.channels, OIIO::TypeDesc::UINT8);
    // Alpha is the last channel: index 1 of 2, or 3 of 4. Its colour counts as premultiplied,
    // which matches what decodeEncoded returns.
    if (picture.channels == 4 || picture.channels == 2) spec.alpha_channel = picture.channels - 1;
    if (!output->open(path, spec)) return false;
    const bool written = output->write_image(OIIO::TypeDesc::UINT8, picture.pixels.data());
    return output->close() && written;
}

std::optional<GreyscalePngPixels> decodeGreyscale(const std::uint8_t* data, std::size_t size, int width, int height) {
    OIIO::Filesystem::IOMemReader reader(data, size);
    auto input = OIIO::ImageInput::open("mask.png", nullptr, &reader);
    // The name does not settle the format: OpenImageIO tries other readers when the content does
    // not fit the extension, so the one that answered is checked.
    if (!input || std::strcmp(input->format_name(), "png") != 0) return std::nullopt;
    const OIIO::ImageSpec& spec = input->spec();
    // A tRNS chunk turns into an alpha channel here.
    if (spec.nchannels != 1 || spec.alpha_channel >= 0 || spec.format != OIIO::TypeDesc::UINT8) return std::nullopt;
    // The size must be exactly the one the caller expects, which also bounds the allocation below.
    if (spec.width != width || spec.height != height || spec.depth != 1) return std::nullopt;
    std::vector<std::uint8_t> pixels(std::size_t(spec.width) * std::size_t(spec.height));
    if (!input->read_image(0, 0, 0, 1, OIIO::TypeDesc::UINT8, pixels.data())) return std::nullopt;
    return GreyscalePngPixels{spec.width, spec.height, std::move(pixels)};
}

}  // namespace

}  // namespace kavri::imaging

// C linkage keeps the symbol's name unmangled, so it can be looked up by this string when the
// module is loaded.
extern "C" const kavri::imaging::detail::PictureLibrary* kavriPictureLibrary() {
    using namespace kavri::imaging;
    // Built once, on the first call, even with several threads calling. The entries are matched by
    // position, so their order has to follow PictureLibrary's fields; two of the same type swapped
    // would still compile.
    static const detail::PictureLibrary library{readMetadata,           readPicture,    readPreview,       cameraFactsOfExif,
                                                writePicture,           isPicture,      decodeEncoded,     writePng,
                                                decodeGreyscale,        detail::heifFileMetadata,
                                                detail::decodeHeifFile, detail::holdsHeif, detail::rawFileMetadata,
                                                detail::rawFilePreview, detail::developRawFile};
    // The table is static, so callers must not free it, and the pointer holds as long as the
    // module stays loaded.
    return &library;
}
