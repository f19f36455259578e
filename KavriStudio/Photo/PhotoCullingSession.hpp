#pragma once

#include <optional>

#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The identity of one open culling window: the store document session, project and workspace
// it was opened for. Its undo acts only while all three are still the store's.
struct PhotoCullingSession {
    Uuid id = Uuid::random();
    Uuid projectID;
    Uuid sessionID;
    Workspace workspace = Workspace::image;
    std::optional<Uuid> initialAssetID;

    bool isCurrent(const Uuid& storeSession, const Uuid& storeProjectID, Workspace storeWorkspace) const {
        return sessionID == storeSession && projectID == storeProjectID && workspace == storeWorkspace;
    }

    friend bool operator==(const PhotoCullingSession&, const PhotoCullingSession&) = default;
};

}  // namespace kavri
