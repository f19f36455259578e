#pragma once

#include <array>
#include <string_view>

#include "Values/ModelEnums.hpp"

namespace kavri {

// How a workspace is named wherever the five are listed: the workspace tabs, the home screen,
// the new-project sheet and new windows. Titles are shown as they stand (not translated).
struct WorkspaceLabel {
    Workspace workspace;
    std::string_view number;  // "01" … "05"
    std::string_view symbol;  // the symbol name of its icon
    std::string_view title;
};

inline constexpr std::array<WorkspaceLabel, 5> kWorkspaceLabels{{
    {Workspace::video, "01", "film", "Edit"},
    {Workspace::motion, "02", "sparkles.rectangle.stack", "Effect"},
    {Workspace::image, "03", "square.3.layers.3d", "이미지 편집"},
    {Workspace::raw, "04", "camera.aperture", "색보정"},
    {Workspace::audio, "05", "waveform", "오디오"},
}};

constexpr const WorkspaceLabel& workspaceLabel(Workspace workspace) {
    for (const WorkspaceLabel& label : kWorkspaceLabels)
        if (label.workspace == workspace) return label;
    return kWorkspaceLabels[0];
}

}  // namespace kavri
