// Camera RAW files from outside: header, embedded preview and development (full and half size).
// Every input must end in a picture, no preview or an ImageFileError, never a crash or a huge
// allocation.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Imaging/ImageFile.hpp"
#include "support/ScratchFiles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    // The reader picks RAW decoding by file extension, so the input is a named file in the
    // process's scratch folder rather than an in-memory one.
    const std::filesystem::path path = kavri::fuzzing::scratchFolder() / "input.dng";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    kavri::imaging::ImageReadOptions options;
    options.maxPixelCount = 1 << 16;
    options.maxByteCount = 16 << 20;
    using kavri::imaging::ImageFileError;
    try {
        kavri::imaging::readImageMetadata(path.string());
    } catch (const ImageFileError&) {
    }
    try {
        kavri::imaging::readEmbeddedPreview(path.string(), options);
    } catch (const ImageFileError&) {
    }
    for (bool half : {false, true}) {
        try {
            kavri::imaging::developRaw(path.string(), {.whiteBalance = std::nullopt, .halfSize = half}, options);
        } catch (const ImageFileError&) {
        }
    }
    return 0;
}
