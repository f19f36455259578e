/*
 * Exports a photo project as one picture file, with the cheap refusals placed before the costly
 * render. exportProject fixes the output size, checks the destination and its extension, then has
 * the engine render the canvas. The picture is resampled if its size differs from the target,
 * flattened if needed, and written to a temporary file that is finally moved to the destination.
 * Each step turns its failure into a StudioError with that step's message.
 */
#include "ImageEngine/ImageExportService.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Imaging/GeometryFilters.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {

namespace fs = std::filesystem;

namespace {

// Compares without regard to case and expects the leading dot, as path::extension returns it:
// ".JPG" fits jpeg, while "jpg" fits nothing.
bool extensionFits(ImageExportFormat format, std::string extension) {
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    switch (format) {
    case ImageExportFormat::jpeg: return extension == ".jpg" || extension == ".jpeg";
    case ImageExportFormat::png: return extension == ".png";
    case ImageExportFormat::tiff: return extension == ".tif" || extension == ".tiff";
    }
    return false;
}

imaging::ImageFileFormat fileFormatOf(ImageExportFormat f) {
    switch (f) {
    case ImageExportFormat::jpeg: return imaging::ImageFileFormat::jpeg;
    case ImageExportFormat::png: return imaging::ImageFileFormat::png;
    case ImageExportFormat::tiff: return imaging::ImageFileFormat::tiff;
    }
    return imaging::ImageFileFormat::png;
}

// Removes the temporary file on every way out; a failed removal is ignored.
struct TemporaryFile {
    fs::path path;
    // The error_code overload does not throw, so cleanup is possible while another exception
    // unwinds. After a successful move nothing is left at this path and the removal does nothing.
    ~TemporaryFile() {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

}  // namespace

imaging::ColorSpace colorSpaceOf(ExportColorProfile profile) {
    switch (profile) {
    case ExportColorProfile::sRGB: return imaging::ColorSpace::sRGB;
    case ExportColorProfile::displayP3: return imaging::ColorSpace::displayP3;
    case ExportColorProfile::adobeRGB1998: return imaging::ColorSpace::adobeRGB1998;
    }
    return imaging::ColorSpace::sRGB;
}

void ImageExportService::exportProject(const StudioProject& project, const fs::path& destination,
                                       const ImageExportSettings& settings) {
    // Works on a copy because the photo canvas size replaces the project's canvas size; both the
    // output size and the render below must see the same dimensions.
    StudioProject source = project;
    if (source.workspace == Workspace::image && source.imageCanvas) {
        source.canvasWidth = source.imageCanvas->width;
        source.canvasHeight = source.imageCanvas->height;
    }
    // outputSize validates the settings first, so bad settings fail before the disk is touched or
    // anything is rendered.
    const ImageExportSettings::PixelSize target = settings.outputSize(source.canvasWidth, source.canvasHeight);

    const fs::path resolved = resolvedPath(destination.string());
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing still counts as a
    // taken name.
    if (fs::exists(fs::symlink_status(resolved, error)) || fs::exists(resolved, error)) throw StudioError(kExportNameTakenMessage);
    try {
        ProjectDocument::checkSaveDestination(resolved.string(), source);
    } catch (const StudioError&) {
        throw StudioError(kExportOverMediaMessage);
    }
    if (!extensionFits(settings.format, destination.extension().string())) throw StudioError(kExportExtensionMessage);

    ImageEngine::CanvasOptions canvas;
    canvas.insertsLayerIntermediates = settings.bitDepth == 16;
    imaging::Image picture = engine_->renderCanvas(source, canvas);
    const imaging::Rect e = picture.extent();
    if (!isUsableExtent(e)) throw StudioError(kExportRenderFailedMessage);
    if (std::trunc(e.width) != target.width || std::trunc(e.height) != target.height) {
        // The scale is vertical and the aspect corrects the width, because each side was rounded
        // separately. A 4000 × 2999 canvas at long edge 2560 becomes 2560 × 1919: scale 0.63988,
        // aspect about 1.0002.
        float scale = float(target.height / e.height);
        float aspect = float((target.width / e.width) / (target.height / e.height));
        picture = imaging::lanczosScaleTransform(picture, scale, aspect).cropped({0, 0, double(target.width), double(target.height)});
    }
    const bool flatten = settings.format == ImageExportFormat::jpeg || !settings.preserveAlpha;
    if (flatten) {
        float v = settings.matte == ExportMatte::white ? 1.0f : 0.0f;
        picture = picture.composited(imaging::Image::constant({v, v, v, 1}).cropped(picture.extent()));
    }

    // Declared before the write so that a failed encoding or move also removes the partial file.
    TemporaryFile temporary{resolved.parent_path() / (".kavri-image-" + Uuid::random().toString() + ".tmp")};
    imaging::ImageWriteOptions write;
    write.format = fileFormatOf(settings.format);
    write.colorSpace = colorSpaceOf(settings.colorProfile);
    write.bitsPerChannel = settings.bitDepth;
    write.quality = float(settings.quality);
    write.writesAlpha = !flatten;
    write.dotsPerInch = settings.dpi;
    write.created = project.modified;  // the same project gives the same file
    try {
        imaging::writeImage(picture, engine_->context(), temporary.path.string(), write);
    } catch (const imaging::ImageFileError& e) {
        throw StudioError(e.reason() == imaging::ImageFileError::Reason::uncreatable ? kExportFileUncreatableMessage
                                                                                    : kExportEncodingFailedMessage);
    }
    try {
        // The name may have been taken during the render, after the check above, so the move tests
        // it again.
        moveUnlessTaken(temporary.path, resolved);
    } catch (const NameTakenError&) {
        throw StudioError(kExportNameTakenMessage);
    } catch (const std::exception&) {
        throw StudioError(kExportMoveFailedMessage);
    }
}

}  // namespace kavri
