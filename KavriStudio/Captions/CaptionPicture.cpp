#include "Captions/CaptionPicture.hpp"

#include <algorithm>

#include "Captions/CaptionRenderer.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {

void writeCaptionPNG(const CaptionStyle& style, int width, int height, const std::string& path, bool forTextLayer) {
    const CaptionRenderer::Layout layout = CaptionRenderer::layout(style, width, height, forTextLayer);
    const imaging::Bitmap bitmap =
        CaptionRenderer::draw(layout, style.background, CaptionRect{0, 0, double(width), double(height)});
    const imaging::ImageContext context;
    try {
        imaging::ImageWriteOptions options;
        options.fastPNG = true;  // a run writes up to 500 of these, mostly transparent
        imaging::writeImage(context.image(bitmap), context, path, options);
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
