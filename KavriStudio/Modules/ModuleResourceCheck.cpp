/*
 * Checks the content of one extracted module resource according to its kind. Presets are read with
 * a size bound, decoded into their settings record and validated; a LUT is parsed as a cube file;
 * an image is judged by its metadata, and an animated PNG is refused. The functions keep no shared
 * state and report a refusal by throwing, so a normal return means acceptance. The two preset
 * readers also hand back the decoded settings.
 */
#include "Modules/ModuleResourceCheck.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "ImageEngine/LutCube.hpp"
#include "Model/VideoColorGraph.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {
namespace {

// The read stays outside the try, so an oversized file keeps its own message and is not reported
// as unreadable.
template <class T>
T decodePreset(const std::filesystem::path& file) {
    const Bytes bytes = readRegularFile(file.string(), kModulePresetLimit, kModulePresetTooLargeMessage);
    try {
        return json::decodeText<T>(bytes.view(), 64);
    } catch (const std::exception&) {
        // The decoder's own texts are English and technical.
        throw StudioError(kModulePresetUnreadableMessage);
    }
}

// True when a PNG file announces an animation ("acTL" before the first image data): more than
// one frame. Other files, and PNG files that end early, answer false; the decoder judges them.
bool isAnimatedPNG(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::array<unsigned char, 8> signature{};
    bool animated = false;
    static constexpr unsigned char kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // pread takes explicit offsets, so a file shorter than eight bytes just gives a short count
    // and the answer false.
    if (::pread(fd, signature.data(), 8, 0) == 8 && std::memcmp(signature.data(), kPNG, 8) == 0) {
        off_t offset = 8;
        // The bound ends the walk through a file made of very many tiny chunks; such a file
        // answers false.
        for (int chunk = 0; chunk < 4096; ++chunk) {
            std::array<unsigned char, 8> header{};
            if (::pread(fd, header.data(), 8, offset) != 8) break;
            const std::uint32_t length = (std::uint32_t(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
            const std::string type(reinterpret_cast<const char*>(header.data() + 4), 4);
            if (type == "acTL") animated = true;
            if (type == "IDAT" || type == "IEND" || animated) break;
            // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC. An IHDR at offset 8
            // with 13 data bytes puts the next chunk at 8 + 12 + 13 = 33.
            offset += 12 + static_cast<off_t>(length);
        }
    }
    ::close(fd);
    return animated;
}

void checkImage(const std::filesystem::path& file) {
    imaging::ImageMetadata metadata;
    try {
        if (!imaging::isPictureFile(file.string()) || isAnimatedPNG(file)) throw StudioError(kModuleImageMessage);
        metadata = imaging::readImageMetadata(file.string());
    } catch (const std::exception&) {
        throw StudioError(kModuleImageMessage);
    }
    // The sides are tested before the product, which therefore stays at or below 16,384 × 16,384.
    // A picture of 16,384 × 4,882 (79,986,688 pixels) passes; one row more gives 80,003,072 and is
    // refused although both sides are allowed.
    const long long w = metadata.pixelWidth, h = metadata.pixelHeight;
    if (w < 1 || h < 1 || w > kModuleImageSideLimit || h > kModuleImageSideLimit || w * h > kModuleImagePixelLimit)
        throw StudioError(kModuleImageMessage);
}

}  // namespace

Adjustments readModuleColorPreset(const std::filesystem::path& file, const char* pathMessage) {
    Adjustments preset = decodePreset<Adjustments>(file);
    if (preset.lutPath) throw StudioError(pathMessage);
    (void)VideoColorGraph::startingFromClipCorrection(preset, false).validated();
    // The colour graph was built just for its validation; the caller gets the preset as decoded.
    return preset;
}

ClipAudioSettings readModuleAudioPreset(const std::filesystem::path& file) {
    ClipAudioSettings settings = decodePreset<ClipAudioSettings>(file);
    settings.validate();
    return settings;
}

void checkModuleResource(const ResourceModuleManifest::Resource& resource, const std::filesystem::path& file) {
    switch (resource.kind) {
        case ResourceModuleKind::colorPreset: (void)readModuleColorPreset(file, kModulePresetPathMessage); return;
        case ResourceModuleKind::audioPreset: (void)readModuleAudioPreset(file); return;
        case ResourceModuleKind::lut:
            // The size in the resource record is compared before the cube file is opened; exactly
            // 16,777,216 bytes still passes.
            if (resource.bytes > kModuleLutByteLimit) throw StudioError(kModuleArchiveMessage);
            (void)readCubeFile(file.string());
            return;
        case ResourceModuleKind::image: checkImage(file); return;
    }
}

}  // namespace kavri
