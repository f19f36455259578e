// ".cube" look-up tables are named by documents and presets from outside: any bytes must be
// refused with the LUT's own message or parsed into a table of size³ entries that applies.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "ImageEngine/LutCube.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavri;
    try {
        const LutCube cube = parseCube(std::string_view(reinterpret_cast<const char*>(data), size));
        if (cube.size < LutCube::kMinSize || cube.size > LutCube::kMaxSize ||
            cube.table.size() != std::size_t(cube.size) * cube.size * cube.size)
            std::abort();
        imaging::Image probe = imaging::Image::constant({0.5f, -0.2f, 2.0f, 1}).cropped({0, 0, 2, 1});
        (void)imaging::renderPixels(applyCube(std::make_shared<const LutCube>(cube), probe), {0, 0, 2, 1});
    } catch (const StudioError&) {
    }
    return 0;
}
