/*
 * Defines the navigation rail's categories and the canvas pointer tools, each enumerator paired
 * with a raw string, and gives each category a Korean title and a symbol name through two plain
 * lookups without state.
 */
#pragma once

#include <string_view>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The categories of the editor's navigation rail.
enum class EditorNavigationCategory { media, adjustments, tools, effects, layers, motion, masks, controls };
// These strings are separate from the titles shown, so a title can be reworded without touching
// them. A new category needs an entry here and a case in both switches below.
KAVRI_ENUM(EditorNavigationCategory, {EditorNavigationCategory::media, "media"},
           {EditorNavigationCategory::adjustments, "adjustments"}, {EditorNavigationCategory::tools, "tools"},
           {EditorNavigationCategory::effects, "effects"}, {EditorNavigationCategory::layers, "layers"},
           {EditorNavigationCategory::motion, "motion"}, {EditorNavigationCategory::masks, "masks"},
           {EditorNavigationCategory::controls, "controls"})

// The rail's title of a category.
inline std::string_view navigationCategoryTitle(EditorNavigationCategory category) {
    // There is no `default`, which lets compilers that check switches over enumerations report a
    // category left out. The views point at string literals, so they stay valid for the whole run.
    switch (category) {
        case EditorNavigationCategory::media: return "미디어";
        case EditorNavigationCategory::adjustments: return "보정";
        case EditorNavigationCategory::tools: return "도구";
        case EditorNavigationCategory::effects: return "효과";
        case EditorNavigationCategory::layers: return "레이어";
        case EditorNavigationCategory::motion: return "모션";
        case EditorNavigationCategory::masks: return "마스크";
        case EditorNavigationCategory::controls: return "컨트롤";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return {};
}

// The rail's symbol of a category; adjustments and controls share one.
inline std::string_view navigationCategorySymbolName(EditorNavigationCategory category) {
    switch (category) {
        case EditorNavigationCategory::media: return "photo.on.rectangle";
        case EditorNavigationCategory::adjustments: return "slider.horizontal.3";
        case EditorNavigationCategory::tools: return "paintbrush.pointed";
        case EditorNavigationCategory::effects: return "camera.filters";
        case EditorNavigationCategory::layers: return "square.3.layers.3d";
        case EditorNavigationCategory::motion: return "point.topleft.down.to.point.bottomright.curvepath";
        case EditorNavigationCategory::masks: return "rectangle.dashed";
        case EditorNavigationCategory::controls: return "slider.horizontal.3";
    }
    // A default-made view has a null `data()`, so test for empty before handing it to code that
    // expects a C string.
    return {};
}

// The pointer tool of the photo canvas.
enum class CanvasNavigationTool { edit, hand, zoom };
KAVRI_ENUM(CanvasNavigationTool, {CanvasNavigationTool::edit, "edit"}, {CanvasNavigationTool::hand, "hand"},
           {CanvasNavigationTool::zoom, "zoom"})

}  // namespace kavri
