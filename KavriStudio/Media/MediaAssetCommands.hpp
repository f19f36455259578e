#pragma once

#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// The asset list with `moving` put before (or after) `target` among the assets the user sees
// (`visibleOrder`: unknown and repeated ids are ignored); assets the user does not see keep their
// slots. Unchanged when either id is not visible or both are the same.
//   visible: A B C   stored: A x B y C      move C before A
//   visible: C A B   stored: C x A y B
CowList<MediaAsset> reorderedAssets(const CowList<MediaAsset>& assets, const Uuid& moving, const Uuid& target,
                                    bool after, const std::vector<Uuid>& visibleOrder);

// Whether a layer, a clip (as its asset or as an angle of its multicam source) or a carousel
// page shows the asset; such an asset stays in the library.
bool isMediaAssetInUse(const StudioProject& project, const Uuid& assetID);

}  // namespace kavri
