/*
 * Draws a caption style as a transparent picture and can save it as a PNG. drawPhotoTextPicture
 * validates the input, translates the style into the text block's pixel units and splits the text
 * into lines. writePhotoTextPicture wraps the drawn pixels in a bitmap and hands it to the image
 * writer. Both report their own failures as StudioError, with different messages for a bad size
 * and a failed write.
 */
#include "ImageEngine/PhotoTextPicture.hpp"

#include <cmath>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Text/TextBlock.hpp"

namespace kavri {

namespace {

constexpr int kMaxPictureSide = 16384;
constexpr double kFrameHeight = 1080;
constexpr double kSideMargin = 0.06;  // of the width, for left and right aligned text without a position

// The lines of a text, broken where captionLineCount counts a break.
std::vector<std::string> lines(const std::string& text) {
    // Starts with one line, so empty text gives one empty line, and a break at the very end adds
    // an empty last line.
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        bool breaks = c == '\n' || c == '\v' || c == '\f' || c == '\r';
        // Beyond the ASCII breaks, U+0085 (two bytes in UTF-8) and U+2028 and U+2029 (three bytes)
        // also end a line. The length checks keep a truncated sequence at the end from being read
        // past the text.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) breaks = true, length = 2;
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
            breaks = true, length = 3;
        if (breaks) out.emplace_back();
        else out.back().append(text, i, 1);
        // Other bytes are copied one at a time, which leaves multi-byte characters intact; a break
        // is skipped whole so that none of its bytes leak into the next line.
        i += breaks ? length : 1;
    }
    return out;
}

int fontWeight(CaptionTypographyWeight w) {
    switch (w) {
    case CaptionTypographyWeight::regular: return 400;
    case CaptionTypographyWeight::medium: return 500;
    case CaptionTypographyWeight::semibold: return 600;
    case CaptionTypographyWeight::bold: return 700;
    case CaptionTypographyWeight::heavy: return 800;
    }
    return 400;
}

text::Color textColor(const RGBColor& c, double opacity) { return {c.red, c.green, c.blue, opacity}; }

}  // namespace

text::Picture drawPhotoTextPicture(const CaptionStyle& style, int width, int height) {
    style.validate(/*usesTextLayerLimits=*/true);
    // The limit also bounds the memory a picture can ask for, so it must come before any drawing.
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        throw StudioError(kTextPictureSizeMessage);
    const CaptionTypography t = style.typography.value_or(CaptionTypography{});
    // At height 2160 the unit is 2, so a 40-point text is drawn 80 pixels high and keeps its
    // proportion to the frame. Width has no influence on text size.
    const double unit = height / kFrameHeight;  // pixels per point of the 1080-high frame

    text::TextBlockStyle block;
    block.fontFamily = t.fontFamily;
    block.weight = fontWeight(t.weight);
    block.italic = t.italic;
    block.size = style.size * unit;
    block.tracking = t.tracking * unit;
    block.lineHeight = t.lineSpacing;
    // Any value other than "left" or "right" is drawn centred.
    block.alignment = style.alignment == "left" ? text::TextAlignment::left
                      : style.alignment == "right" ? text::TextAlignment::right
                                                   : text::TextAlignment::center;
    block.fill = textColor(t.fill, t.fillOpacity);
    // strokeWidth is a percentage of the text size: 4 on 50-pixel text gives a 4-pixel pen, of
    // which 2 pixels show outside the glyph.
    if (t.strokeEnabled) {
        // The pen straddles the outline and the fill covers its inner half.
        block.strokeWidth = 2 * t.strokeWidth / 100 * block.size;
        block.stroke = textColor(t.stroke, t.strokeOpacity);
    }
    if (t.shadowEnabled) {
        block.shadow = textColor(t.shadow, t.shadowOpacity);
        block.shadowX = t.shadowX * unit;
        block.shadowY = t.shadowY * unit;
        block.shadowBlur = t.shadowBlur * unit;
    }
    block.background = style.background;
    block.backgroundColor = textColor(t.backgroundColor, t.backgroundOpacity);
    block.backgroundPadding = t.backgroundPadding * unit;
    block.backgroundRadius = t.backgroundRadius * unit;

    text::TextBlockPlacement placement;
    // bottom is a fraction of the height measured from the lower edge: 0.1 at height 1080 puts the
    // last baseline at 972.
    placement.lastBaseline = height - style.bottom * height;
    // An explicit position wins over the margins but leaves the alignment as set. Without one, a
    // width of 1920 anchors left text at 115.2, right text at 1804.8 and centred text at 960.
    if (style.positionX) placement.anchorX = *style.positionX * width;
    else if (block.alignment == text::TextAlignment::left) placement.anchorX = kSideMargin * width;
    else if (block.alignment == text::TextAlignment::right) placement.anchorX = (1 - kSideMargin) * width;
    else placement.anchorX = width / 2.0;
    return text::drawTextBlock(lines(style.text), block, placement, width, height);
}

namespace {
// Takes the picture by value so that its pixels are moved, not copied. The format fields only
// describe the pixels; nothing is converted here.
imaging::Bitmap bitmapOf(text::Picture picture) {
    imaging::Bitmap bitmap;
    bitmap.width = picture.width;
    bitmap.height = picture.height;
    bitmap.format = imaging::PixelFormat::rgba8;
    bitmap.colorSpace = imaging::ColorSpace::sRGB;
    bitmap.premultiplied = true;
    bitmap.data = std::move(picture.pixels);
    return bitmap;
}
}  // namespace

void writePhotoTextPicture(const CaptionStyle& style, int width, int height, const std::filesystem::path& file) {
    const imaging::ImageContext context;
    // Drawn outside the try block so that validation and size errors keep their own messages;
    // inside it they would all turn into the write message.
    const imaging::Image image = context.image(bitmapOf(drawPhotoTextPicture(style, width, height)));
    imaging::ImageWriteOptions options;
    options.format = imaging::ImageFileFormat::png;
    options.embedsColorProfile = false;
    try {
        imaging::writeImage(image, context, file.string(), options);
    } catch (...) {
        throw StudioError(kTextPictureWriteMessage);
    }
    std::error_code error;
    // Confirms that a file is really there after the write. With the error code overload a failed
    // query gives false instead of throwing, so it ends in the same message.
    if (!std::filesystem::is_regular_file(file, error)) throw StudioError(kTextPictureWriteMessage);
}

}  // namespace kavri
