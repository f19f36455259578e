#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The categories of the editor's navigation rail.
enum class EditorNavigationCategory { media, adjustments, tools, effects, layers, motion, masks, controls };
KAVRI_ENUM(EditorNavigationCategory, {EditorNavigationCategory::media, "media"},
           {EditorNavigationCategory::adjustments, "adjustments"}, {EditorNavigationCategory::tools, "tools"},
           {EditorNavigationCategory::effects, "effects"}, {EditorNavigationCategory::layers, "layers"},
           {EditorNavigationCategory::motion, "motion"}, {EditorNavigationCategory::masks, "masks"},
           {EditorNavigationCategory::controls, "controls"})

}  // namespace kavri
