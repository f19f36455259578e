#include "Captions/CaptionPicture.hpp"

#include <algorithm>

#include "Captions/CaptionRenderer.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {

void writeCaptionPNG(const CaptionStyle& style, int width, int height, const std::string& path, bool forTextLayer) {
    const CaptionRenderer::Layout layout = CaptionRenderer::layout(style, width, height, forTextLayer);
    const imaging::ImageContext context;
    const imaging::Rect frame{0, 0, double(width), double(height)};
    imaging::Image picture = imaging::Image::constant({0, 0, 0, 0}).cropped(frame);
    // Only what drawing can touch is drawn, in whole pixels, so the frame is held once, not
    // three times; frame coordinates have y upward, pictures their first row at the top.
    if (!layout.bounds.isEmpty()) {
        const imaging::Bitmap text = CaptionRenderer::draw(layout, style.background, layout.bounds);
        const Point origin{layout.bounds.x, double(height) - layout.bounds.maxY()};
        picture = context.image(text, origin).composited(picture).cropped(frame);
    }
    try {
        imaging::ImageWriteOptions options;
        options.fastPNG = true;  // a run writes up to 500 of these, mostly transparent
        imaging::writeImage(picture, context, path, options);
    } catch (const std::exception&) {
        throw StudioError(kCaptionPictureWriteMessage);
    }
}

std::string captionLabel(const std::string& text) {
    std::string spaced = text;
    std::ranges::replace(spaced, '\n', ' ');
    return graphemePrefix(spaced, 40);
}

}  // namespace kavri
