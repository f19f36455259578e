/*
 * Checks export settings, derives the output pixel size from them and converts them to and from
 * JSON. outputSize calls validate itself, so its callers need no separate check. Reading JSON does
 * not validate ranges; a stored value out of range is refused once validate or outputSize runs.
 */
#include "ImageEngine/ImageExportSettings.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

void ImageExportSettings::validate() const {
    if ((bitDepth != 8 && bitDepth != 16) || (format == ImageExportFormat::jpeg && bitDepth != 8))
        throw StudioError("JPEG는 8비트만 지원합니다. 16비트는 PNG 또는 TIFF를 선택하세요.");
    auto side = [](int v) { return v >= 1 && v <= 16384; };
    // All three sizes are checked whichever size mode is chosen, so a longEdge of 0 is refused
    // even for original. A NaN quality fails its comparisons.
    bool ok = quality >= 0 && quality <= 1 && std::isfinite(dpi) && dpi >= 1 && dpi <= 2400 && side(longEdge) &&
              side(width) && side(height) && !toString(colorProfile).empty();
    if (!ok) throw StudioError("이미지 크기·품질·DPI 또는 색공간 설정을 확인하세요.");
}

ImageExportSettings::PixelSize ImageExportSettings::outputSize(int w, int h) const {
    validate();
    if (w < 1 || h < 1) throw StudioError("원본 크기가 올바르지 않습니다.");
    double s = 1;
    if (size == ImageExportSize::longEdge) s = double(longEdge) / std::max(w, h);
    // The smaller ratio keeps both sides inside the box: 6000 × 4000 into 1920 × 1080 gives
    // min(0.32, 0.27) = 0.27, so 1620 × 1080.
    if (size == ImageExportSize::fitBounds) s = std::min(double(width) / w, double(height) / h);
    if (size != ImageExportSize::original && !allowUpscale) s = std::min(s, 1.0);
    double ow = std::round(s * w), oh = std::round(s * h);
    // Only original size can exceed this, since validate already holds the long edge and the
    // bounding box to 16,384.
    if (ow > 16384 || oh > 16384) throw StudioError("출력 크기는 각 변 16,384픽셀 이하여야 합니다.");
    // A very thin picture may round to 0: 10000 × 1 at long edge 2560 gives a height of 0.256,
    // which is raised to 1.
    return {std::max(1, int(ow)), std::max(1, int(oh))};
}

void to_json(Json& j, const ImageExportSettings& v) {
    j = Json::object();
    json::put(j, "format", v.format);
    json::put(j, "quality", v.quality);
    json::put(j, "bitDepth", v.bitDepth);
    json::put(j, "colorProfile", v.colorProfile);
    json::put(j, "size", v.size);
    json::put(j, "longEdge", v.longEdge);
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
    json::put(j, "allowUpscale", v.allowUpscale);
    json::put(j, "dpi", v.dpi);
    json::put(j, "preserveAlpha", v.preserveAlpha);
    json::put(j, "matte", v.matte);
}

void from_json(const Json& j, ImageExportSettings& v) {
    json::requireObject(j);
    v.format = json::required<ImageExportFormat>(j, "format");
    v.quality = json::required<double>(j, "quality");
    v.bitDepth = json::required<int>(j, "bitDepth");
    v.colorProfile = json::required<ExportColorProfile>(j, "colorProfile");
    v.size = json::required<ImageExportSize>(j, "size");
    v.longEdge = json::required<int>(j, "longEdge");
    v.width = json::required<int>(j, "width");
    v.height = json::required<int>(j, "height");
    v.allowUpscale = json::required<bool>(j, "allowUpscale");
    v.dpi = json::required<double>(j, "dpi");
    v.preserveAlpha = json::required<bool>(j, "preserveAlpha");
    v.matte = json::required<ExportMatte>(j, "matte");
}

}  // namespace kavri
