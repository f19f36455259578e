// A model folder may be one the user chose: its manifest is outside input. Any bytes must be
// refused with ModelError or give entries that name plain files with well-formed digests.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Vision/NeuralNetwork.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavri::vision;
    try {
        const ModelManifest m = ModelManifest::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
        for (const ModelManifestEntry& e : m.models) {
            if (e.name.empty() || e.file.find('/') != std::string::npos || e.sha256.size() != 64) std::abort();
            if (m.entry(e.name) != &e) std::abort();
        }
    } catch (const ModelError&) {
    }
    return 0;
}
