// Reads arbitrary bytes as the photo preset library and as one preset file's adjustments: a
// library that decodes must write out and read back unchanged, and the preset check may refuse
// a decoded preset but must never crash on it.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "InspectorRows/SavedPhotoPreset.hpp"
#include "support/RecordRoundTrip.hpp"

namespace {

using namespace kavri;

void library(std::string_view text) {
    std::vector<SavedPhotoPreset> presets;
    try {
        presets = SavedPhotoPreset::decodeLibrary(text);
    } catch (const UserFacingError&) {
        return;
    }
    fuzzing::requireRoundTrip(presets);
}

void presetFile(std::string_view text) {
    Json j;
    try {
        j = json::parse(text);
    } catch (const UserFacingError&) {
        return;
    }
    auto preset = fuzzing::decoded<Adjustments>(j);
    if (!preset) return;
    fuzzing::requireRoundTrip(*preset);
    try {
        SavedPhotoPreset::validatePresetAdjustments(*preset);
    } catch (const UserFacingError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    library(text);
    presetFile(text);
    return 0;
}
