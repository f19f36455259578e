#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Text/PictureCanvas.hpp"

namespace kavri::text {

// The family of the system interface font: what an empty or unknown family name falls back to.
inline constexpr const char* kSystemFontFamily = "Noto Sans CJK KR";

// The installed font family names, in the font system's order. Empty when text cannot be laid
// out here (no GUI running).
std::vector<std::string> fontFamilies();

// A font: family name, weight on the −1…1 trait scale (0 regular, 0.4 bold), italic and size in
// pixels of the picture it is drawn into.
struct FontSpec {
    std::string family = kSystemFontFamily;
    double weightTrait = 0;
    bool italic = false;
    double size = 12;
};

// How the letters of one line are painted: fill, extra space between letters (pixels) and an
// optional outline whose width is a percentage of the font size.
struct LineStyle {
    FontSpec font;
    Color fill{1, 1, 1, 1};
    double kerning = 0;
    std::optional<Color> stroke;
    double strokeWidthPercent = 0;
};

// One line of text shaped in one font (with fallback fonts for letters it lacks), measured at
// full size with its baseline at the origin. Immutable and shareable between threads.
class ShapedLine {
public:
    // Throws StudioError when text cannot be laid out here (no GUI running).
    ShapedLine(std::string_view utf8, const LineStyle& style);

    double width() const;    // typographic advance width
    double ascent() const;   // above the baseline
    double descent() const;  // below the baseline, positive

private:
    friend class TextBitmap;
    struct State;
    std::shared_ptr<const State> state_;
};

// A drop shadow: offset in picture units with y upward, blur radius and colour.
struct Shadow {
    double dx = 0;
    double dy = 0;
    double blur = 0;
    Color color{0, 0, 0, 1};
};

// A transparent RGBA picture of `width` × `height` pixels that shows the part of a larger frame
// starting at (originX, originY). Coordinates are frame pixels with the origin at the lower left
// and y growing upward.
class TextBitmap {
public:
    // Nothing when the pixels cannot be allocated.
    static std::unique_ptr<TextBitmap> make(int width, int height, double originX, double originY);
    ~TextBitmap();

    // A rounded rectangle whose lower left corner is (x, y), without shadow.
    void fillRoundedRect(double x, double y, double width, double height, double radius, const Color& color);
    // The line drawn with its baseline starting at (x, baseline), scaled by `scale` about that
    // point: fill, then outline, the two together casting the shadow when one is given.
    void drawLine(const ShapedLine& line, double x, double baseline, double scale, const std::optional<Shadow>& shadow);

    // Premultiplied RGBA, rows top to bottom.
    Picture picture() const;

private:
    TextBitmap();
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kavri::text
