// Reads arbitrary bytes as a caption style file and as the saved caption styles: a file that
// reads must encode and read back to the same record, and the library may refuse a document but
// must never crash on it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Captions/CaptionAppearancePresetLibrary.hpp"
#include "Captions/CaptionStyleFile.hpp"

namespace {

using namespace kavri;

void styleFile(std::string_view bytes) {
    CaptionStyleFile file;
    try {
        file = CaptionStyleFile::read(bytes);
    } catch (const UserFacingError&) {
        return;
    }
    if (CaptionStyleFile::read(file.encoded()) != file) std::abort();
    (void)CaptionStyleFile::fileName(file.name);
}

void savedStyles(std::string_view bytes) {
    Json document;
    try {
        document = json::parse(bytes, 64);
    } catch (const UserFacingError&) {
        return;
    }
    MemoryUserDefaults defaults;
    if (!defaults.setValue(CaptionAppearancePresetLibrary::kDefaultsKey, document)) return;
    try {
        (void)CaptionAppearancePresetLibrary(defaults).load();
    } catch (const UserFacingError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    styleFile(bytes);
    savedStyles(bytes);
    (void)CaptionStyleFile::fileName(bytes);
    return 0;
}
