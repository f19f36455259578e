#pragma once

#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// Which side of the selected colour node the monitor shows while comparing.
enum class ColorNodePreviewMode { input, output };

// A before/after comparison of one colour node, valid only for the session, project, workspace,
// clip and node it was made for.
struct ColorNodeComparison {
    Uuid sessionID;
    Uuid projectID;
    Workspace workspace = Workspace::video;
    Uuid clipID;
    Uuid nodeID;
    ColorNodePreviewMode mode = ColorNodePreviewMode::output;
    friend bool operator==(const ColorNodeComparison&, const ColorNodeComparison&) = default;
};

}  // namespace kavri
