#pragma once

#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// In memory only: the colour range that receives the next colour picked on the photo.
struct MaskColorSampleTarget {
    Uuid projectID;
    Uuid layerID;
    Uuid maskID;
    Uuid componentID;
    friend bool operator==(const MaskColorSampleTarget&, const MaskColorSampleTarget&) = default;
};

}  // namespace kavri
