#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// What one import adds to a project. Each file is added on its own: a file that fails leaves no
// trace and the others are still added.
struct MediaImportResult {
    StudioProject project;
    std::optional<Uuid> selectedAsset{};  // the last asset added or brought back
    std::optional<Uuid> selectedClip{};   // the first clip of the last asset that made clips
    std::optional<Uuid> selectedLayer{};  // the layer of the last photo that made one
    int count = 0;                      // assets brought back plus new assets added
    std::vector<std::string> failures{};  // "name: message" per failed new asset, in input order
};

// Adds probed assets (in import order) to the target folder (the top level when it names no
// folder) and, by workspace, as photo layers and timeline clips; brings back rendered assets the
// user imported again. Pure: never throws, every failure ends in `failures`.
MediaImportResult applyMediaImportTransaction(const StudioProject& project, const std::vector<MediaAsset>& newAssets,
                                              const std::vector<Uuid>& restoredAssetIDs,
                                              const std::optional<Uuid>& targetBinID);

// A photo layer as an import makes it: visible, opaque, normal blending, default adjustments.
ImageLayer importedPhotoLayer(const MediaAsset& photo);

inline constexpr const char* kPhotoSizeUnknownMessage = "사진 크기를 확인할 수 없습니다.";

}  // namespace kavri
