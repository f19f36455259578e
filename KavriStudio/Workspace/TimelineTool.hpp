#pragma once

#include <string_view>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The timeline's editing tools, in palette order; each tool's name is its raw value.
enum class TimelineTool { selection, razor, ripple, rolling, slip, slide, hand, zoom, type };
KAVRI_ENUM(TimelineTool, {TimelineTool::selection, "selection"}, {TimelineTool::razor, "razor"},
           {TimelineTool::ripple, "ripple"}, {TimelineTool::rolling, "rolling"}, {TimelineTool::slip, "slip"},
           {TimelineTool::slide, "slide"}, {TimelineTool::hand, "hand"}, {TimelineTool::zoom, "zoom"},
           {TimelineTool::type, "type"})

inline constexpr TimelineTool kTimelineTools[] = {TimelineTool::selection, TimelineTool::razor, TimelineTool::ripple,
                                                  TimelineTool::rolling,   TimelineTool::slip,  TimelineTool::slide,
                                                  TimelineTool::hand,      TimelineTool::zoom,  TimelineTool::type};

// What the palette and the edit readout call the tool.
std::string_view timelineToolTitle(TimelineTool tool);
// The key that chooses the tool, as shown beside its symbol.
std::string_view timelineToolLetter(TimelineTool tool);
// The symbol name the interface resolves to an icon.
std::string_view timelineToolSymbol(TimelineTool tool);

}  // namespace kavri
