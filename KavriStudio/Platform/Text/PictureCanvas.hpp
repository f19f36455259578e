#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kavri::text {

// sRGB components 0...1, not premultiplied.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// A rectangle in canvas units, measured from the canvas's top-left corner.
struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// 8-bit sRGB red, green, blue, alpha with premultiplied alpha; rows top to bottom, no padding.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

enum class FontWeight { regular, bold };

// One text's look: the system font (Noto Sans CJK KR) at `size` canvas units, lines wrapped at
// word boundaries (inside a word only when it is wider than the box), `lineSpacing` added
// between the lines of a paragraph and `paragraphSpacing` after each paragraph but the last.
struct TextStyle {
    FontWeight weight = FontWeight::regular;
    double size = 12;
    Color color;
    double lineSpacing = 0;
    double paragraphSpacing = 0;
};

// A picture of a fixed pixel size drawn on in canvas units (the canvas is scaled to the pixels):
// shapes, gradients, other pictures and laid-out text, anti-aliased. Text needs the
// application's GUI to be running (the font database lives there); without it drawing text fails
// with a StudioError. One canvas is used by one thread at a time.
class PictureCanvas {
public:
    // Throws StudioError when the pixels cannot be allocated.
    PictureCanvas(int pixelWidth, int pixelHeight, double canvasWidth, double canvasHeight);
    ~PictureCanvas();
    PictureCanvas(const PictureCanvas&) = delete;
    PictureCanvas& operator=(const PictureCanvas&) = delete;

    void fill(const Box& box, const Color& color, double cornerRadius = 0);
    void stroke(const Box& box, const Color& color, double cornerRadius, double lineWidth);
    void fillEllipse(const Box& box, const Color& color);
    // A linear gradient from (x0, y0) to (x1, y1), not extended past its ends, over `box`.
    void fillLinearGradient(const Box& box, double x0, double y0, const Color& c0, double x1, double y1, const Color& c1);
    // Draws the picture stretched over `target`, only inside `clip` (rounded by `clipRadius`).
    void drawPicture(const Picture& picture, const Box& target, const Box& clip, double clipRadius = 0);

    // Lays the text out in the box's width and, when every line fits the width (within `slack`)
    // and the lines fit the height, draws it and answers true; otherwise draws nothing.
    bool drawTextIfFits(std::string_view utf8, const TextStyle& style, const Box& box, double slack = 0.5);

    // The pixels drawn so far.
    Picture picture() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// True when text can be laid out here (the application's GUI is running).
bool canDrawText();

}  // namespace kavri::text
