// Mask bitmaps arrive inside documents from outside: any bytes must be refused or accepted
// cleanly, and an accepted raster must survive its own JSON form.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Masks/MaskRaster.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavri;
    try {
        const MaskRaster raster =
            MaskRaster::fromPNG(Bytes(std::vector<std::uint8_t>(data, data + size)), SubjectMaskSelection::subject);
        if (json::decode<MaskRaster>(json::encode(raster)) != raster) std::abort();
    } catch (const MaskRasterError&) {
    }
    return 0;
}
