#pragma once

// The colour node comparison: the program monitor shows the picture entering the selected
// correction node ("노드 전") or leaving it ("노드까지") instead of the end of the graph ("최종").
// Preview only: the stored graph never changes, and saving and export use the whole graph.

#include <array>
#include <optional>
#include <string_view>

#include "Color/ColorNodeComparison.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

class StudioStore;

// The three choices of the comparison control, in their order; a stored comparison holds only
// the last two (before is the node's input, through its output).
enum class ColorNodePreviewChoice { final, before, through };
inline constexpr std::array<ColorNodePreviewChoice, 3> kAllColorNodePreviewChoices{
    ColorNodePreviewChoice::final, ColorNodePreviewChoice::before, ColorNodePreviewChoice::through};
// "최종", "노드 전", "노드까지".
const char* colorNodePreviewChoiceTitle(ColorNodePreviewChoice choice);

// Whether the comparison still matches the store: its session, project and workspace (video or
// motion), the selected clip, the selected node (a correction node) of an enabled graph. The mode
// is not tested.
bool isColorNodeComparisonCurrent(const StudioStore& store, const ColorNodeComparison& comparison);
// Whether the selected node can be compared: a correction node of an enabled graph.
bool canCompareSelectedColorNode(const StudioStore& store);
// The choice in force: final while the before-and-after view is on or without a current comparison.
ColorNodePreviewChoice colorNodePreviewMode(const StudioStore& store);
// Ends text editing and an open gesture, then stores the comparison for the choice when the
// selected node can be compared (turning the before-and-after view off), otherwise clears it.
void setColorNodePreviewMode(StudioStore& store, ColorNodePreviewChoice choice);
// Rewrites a preview copy of the project: the compared clip's output node takes its picture from
// the compared node's input (before) or from the node itself (through). A missing clip or node,
// or a rewritten graph that fails validation, leaves the copy as it was.
void applyColorNodeComparison(const StudioStore& store, StudioProject& project);

}  // namespace kavri
