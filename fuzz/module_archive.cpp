// Feeds arbitrary bytes to the module archive reader and to the manifest decoder. An accepted
// archive must list only safe, accepted names within the limits; an accepted manifest must encode
// and decode back to the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Modules/ModuleZIP.hpp"
#include "Modules/ResourceModuleFormat.hpp"

namespace {

void checkArchive(std::string_view bytes) {
    using namespace kavri;
    try {
        const auto entries = ModuleZIP::entriesOfBytes(bytes);
        std::int64_t total = 0;
        bool manifest = false;
        for (const auto& e : entries) {
            if (!ModuleZIP::isSafePath(e.path) || e.path.ends_with("/")) std::abort();
            if (e.path != "manifest.json" && e.path != "signature.json" && !e.path.starts_with("resources/")) std::abort();
            if (e.bytes < 0 || e.bytes > ModuleZIP::kEntryByteLimit) std::abort();
            if (e.dataOffset < 0 || e.dataOffset + e.compressedBytes > static_cast<std::int64_t>(bytes.size())) std::abort();
            manifest |= e.path == "manifest.json";
            total += e.bytes;
        }
        if (!manifest || total > ModuleZIP::kTotalByteLimit) std::abort();
    } catch (const StudioError&) {
    }
}

void checkManifest(std::string_view bytes) {
    using namespace kavri;
    try {
        const ResourceModuleManifest manifest = decodeModuleManifest(bytes);
        if (decodeModuleManifest(json::writeDocument(json::encode(manifest))) != manifest) std::abort();
        manifest.validate(moduleHostVersion);
    } catch (const StudioError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkArchive(bytes);
    checkManifest(bytes);
    return 0;
}
