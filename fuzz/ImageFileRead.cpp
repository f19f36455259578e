// Picture files from outside: the first byte picks the file kind, the rest is the file.
// Every input must end in a decoded picture or an ImageFileError, never a crash or a huge allocation.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Imaging/ImageFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const char* const kExtensions[] = {".png", ".jpg", ".tif", ".dng", ".heic"};
    const char* ext = kExtensions[data[0] % 5];
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("kavri-fuzz-image-" + std::to_string(::getpid()) + ext);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    kavri::imaging::ImageReadOptions options;
    options.maxPixelCount = 1 << 20;
    try {
        kavri::imaging::readImageMetadata(path.string());
        kavri::imaging::readImage(path.string(), options);
    } catch (const kavri::imaging::ImageFileError&) {
    }
    try {
        kavri::imaging::readEmbeddedPreview(path.string(), options);
    } catch (const kavri::imaging::ImageFileError&) {
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return 0;
}
