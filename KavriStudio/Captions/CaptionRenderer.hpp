#pragma once

#include <string>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/Image.hpp"
#include "Platform/Text/TextLines.hpp"

namespace kavri {

// A rectangle in caption frame coordinates: pixels, origin at the lower left, y upward.
struct CaptionRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    friend bool operator==(const CaptionRect&, const CaptionRect&) = default;
};

// What the readability checks read of a laid-out caption.
struct CaptionLayoutMeasurement {
    int lineCount = 0;           // pieces between line breaks, empty ones included
    double effectiveSize = 0;    // the style's size × the smallest scale any line is drawn at
    CaptionRect bounds;          // every line's box grown by the edge allowance; not rounded or clipped
    bool positionWasClamped = false;
    double resolvedBottom = 0;     // the last baseline's height ÷ frame height
    double resolvedPositionX = 0;  // the first line's anchor ÷ frame width
};

// Lays caption styles out and draws them into pictures. Stateless apart from a shared, thread-safe
// cache of whole-frame text pictures; every operation may be called from any thread.
namespace CaptionRenderer {

// One measured line before placement.
struct PreparedLine {
    text::ShapedLine line;
    double width = 0;  // typographic width at full size
    double fit = 1;    // horizontal shrink, at most 1
    double ascent = 0;   // × fit
    double descent = 0;  // × fit
};

// One placed line.
struct LinePlacement {
    text::ShapedLine line;
    double x = 0;    // left edge of the drawn line
    double y = 0;    // baseline above the lower frame edge
    double fit = 1;  // the scale the line is drawn at
    CaptionRect background;
};

struct Layout {
    std::vector<LinePlacement> lines;  // top line first
    CaptionRect bounds;                // what drawing can touch, whole pixels, inside the frame
    CaptionLayoutMeasurement measurement;
    double scale = 1;                  // frame height ÷ 1080
    CaptionTypography typography;      // the style's, or the defaults
};

inline constexpr const char* kFrameSizeMessage = "텍스트 이미지 크기를 확인하세요.";
inline constexpr const char* kDrawSizeMessage = "텍스트 렌더링 크기를 줄이세요.";
inline constexpr const char* kPictureMessage = "텍스트를 만들 수 없습니다.";
inline constexpr int kMaxFrameSide = 16384;
inline constexpr long long kMaxDrawnPixels = 33'554'432;

// The installed family matching the name without regard to case, as the font system writes it;
// the system interface font for an empty or unknown name.
std::string resolvedFontFamily(const std::string& family);
// The font of a typography at a size in pixels.
text::FontSpec makeFont(const CaptionTypography& typography, double size);

// Validates the style (text-layer or caption limits), then breaks, fits, places and measures its
// lines on a frame of width × height pixels. Throws StudioError.
Layout layout(const CaptionStyle& style, int width, int height, bool usesTextLayerLimits);
// Rasterises the layout's part inside `rect` (frame coordinates) into an sRGB RGBA bitmap of the
// rectangle's size (premultiplied, rows top to bottom), with the line boxes when asked.
imaging::Bitmap draw(const Layout& layout, bool drawsBoxes, const CaptionRect& rect);
// The style drawn over a transparent frame of width × height (text-layer limits), kept in a
// cache of at most 48 pictures and 64 MiB of drawn bitmaps; used for photo text layers.
imaging::Image cachedImage(const CaptionStyle& style, int width, int height);

}  // namespace CaptionRenderer

// The text split at every line-break character (LF, VT, FF, CR, NEL, U+2028, U+2029), CR LF being
// two breaks; nothing trimmed, empty pieces kept.
std::vector<std::string> captionLines(std::string_view text);

}  // namespace kavri
