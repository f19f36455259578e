#pragma once

#include <string>
#include <vector>

#include "Platform/Text/PictureCanvas.hpp"

namespace kavri::text {

enum class TextAlignment { left, center, right };

// The look of a block of lines. Lengths are pixels of the picture drawn into.
struct TextBlockStyle {
    std::string fontFamily;  // empty: the system font (Noto Sans CJK KR)
    int weight = 400;        // 100 (thin) … 900 (black)
    bool italic = false;
    double size = 48;        // pixel size of the font
    double tracking = 0;     // extra pixels between letters
    double lineHeight = 1.35;  // distance of baselines as a multiple of the size
    TextAlignment alignment = TextAlignment::center;
    Color fill{1, 1, 1, 1};
    double strokeWidth = 0;  // pixels; the outline is drawn under the fill
    Color stroke{0, 0, 0, 0};
    Color shadow{0, 0, 0, 0};
    double shadowX = 0;      // pixels to the right
    double shadowY = 0;      // pixels downwards
    double shadowBlur = 0;   // pixels
    bool background = false;  // a box behind every line
    Color backgroundColor{0, 0, 0, 0.6};
    double backgroundPadding = 0;
    double backgroundRadius = 0;
};

// Where the block sits: `anchorX` is the left edge, centre or right edge of every line (by the
// alignment), `lastBaseline` the baseline of the last line, both in pixels from the top left.
struct TextBlockPlacement {
    double anchorX = 0;
    double lastBaseline = 0;
};

// Draws the lines (no wrapping: each entry is one line) into a transparent picture of
// width × height pixels. Needs the application's GUI (the font database); throws StudioError
// when text cannot be drawn or the picture cannot be allocated.
Picture drawTextBlock(const std::vector<std::string>& lines, const TextBlockStyle& style, const TextBlockPlacement& placement,
                      int width, int height);

// The widths of the lines in pixels as drawTextBlock lays them out.
std::vector<double> measureTextLines(const std::vector<std::string>& lines, const TextBlockStyle& style);

}  // namespace kavri::text
