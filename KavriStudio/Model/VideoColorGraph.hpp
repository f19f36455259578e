#pragma once

// The colour node graph as the project stores it in TimelineClip::colorGraph.

#include "Color/BasicVideoColorGraph.hpp"
#include "Masks/LayerMask.hpp"
#include "Model/Adjustments.hpp"

namespace kavri {

using VideoColorNode = BasicVideoColorNode<Adjustments, LayerMask>;
using VideoColorGraph = BasicVideoColorGraph<Adjustments, LayerMask>;

}  // namespace kavri
