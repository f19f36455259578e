/*
 * Supplies the fixed title, letter and symbol name of each timeline tool from one switch, read
 * through three small accessors.
 */
#include "Workspace/TimelineTool.hpp"

namespace kavri {

namespace {

struct ToolText {
    std::string_view title;
    std::string_view letter;
    std::string_view symbol;
};

// The views point at string literals and outlive the returned struct. The letters equal the
// upper-cased default keys in the EditorShortcuts.cpp table and do not follow a changed binding,
// so a new default there must be entered here too.
ToolText text(TimelineTool tool) {
    switch (tool) {
    case TimelineTool::selection: return {"선택 · 가장자리 트림", "V", "cursorarrow"};
    case TimelineTool::razor: return {"면도날", "C", "scissors"};
    case TimelineTool::ripple: return {"리플 편집", "B", "arrow.right.to.line"};
    case TimelineTool::rolling: return {"롤링 편집", "N", "arrow.left.and.right"};
    case TimelineTool::slip: return {"슬립", "Y", "arrow.left.and.right.square"};
    case TimelineTool::slide: return {"슬라이드", "U", "rectangle.arrowtriangle.2.outward"};
    case TimelineTool::hand: return {"손 도구", "H", "hand.draw"};
    case TimelineTool::zoom: return {"확대 도구", "Z", "magnifyingglass"};
    case TimelineTool::type: return {"문자 도구", "T", "textformat"};
    }
    // Reached only by a value outside the enum; all three texts are then empty.
    return {};
}

}  // namespace

std::string_view timelineToolTitle(TimelineTool tool) { return text(tool).title; }
std::string_view timelineToolLetter(TimelineTool tool) { return text(tool).letter; }
std::string_view timelineToolSymbol(TimelineTool tool) { return text(tool).symbol; }

}  // namespace kavri
