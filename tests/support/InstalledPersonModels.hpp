#pragma once
// The folder of the installed person networks, for the tests and benches that run the real ones.

#include <filesystem>

#include "Platform/Foundation/StudioResourceAnchor.hpp"

namespace kavri::testing {

// The installed models' folder; empty without the segmentation network or the people detector.
inline std::filesystem::path installedPersonModels() {
    const auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    if (!manifest) return {};
    const std::filesystem::path folder = manifest->parent_path();
    return std::filesystem::exists(folder / "selfie_segmentation.onnx") && std::filesystem::exists(folder / "people_detection.onnx")
               ? folder
               : std::filesystem::path();
}

}  // namespace kavri::testing
