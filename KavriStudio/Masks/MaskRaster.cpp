/*
 * Builds bitmap selections from PNG bytes or raw grey pixels, and writes and reads them as JSON.
 * Both builders check first, then take the digest, and only then move the bytes into shared
 * constant storage. Reading JSON goes through the same PNG checks, so stored width, height and
 * digest are only compared with the rebuilt values, never adopted.
 */
#include "Masks/MaskRaster.hpp"

#include <algorithm>
#include <array>

#include "Platform/Foundation/Sha256.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"

namespace kavri {

namespace {
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
}

MaskRasterError::MaskRasterError()
    : UserFacingError("마스크 이미지가 손상되었거나 지원 범위를 벗어났습니다. 2048픽셀 이하의 8비트 흑백 PNG가 필요합니다.") {}

MaskRaster MaskRaster::fromPNG(Bytes pngData, SubjectMaskSelection source) {
    const auto& bytes = pngData.data;
    // The lower bound of 8 bytes also keeps the signature comparison below from reading past the
    // end.
    if (bytes.size() > kMaxBytes || bytes.size() < kMinBytes) throw MaskRasterError();
    if (!std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) throw MaskRasterError();
    auto size = imaging::inspectGreyscalePng(bytes.data(), bytes.size(), kMaxSide);
    if (!size) throw MaskRasterError();
    MaskRaster raster;
    raster.sha256_ = sha256Hex(bytes.data(), bytes.size());
    raster.width_ = size->width;
    raster.height_ = size->height;
    raster.source_ = source;
    // This move must come last: `bytes` refers into `pngData`, so the digest has to be taken
    // before it.
    raster.pngData_ = std::make_shared<const Bytes>(std::move(pngData));
    return raster;
}

MaskRaster MaskRaster::fromMatte(const std::vector<std::uint8_t>& grey, int width, int height, SubjectMaskSelection source) {
    // Sides are checked before the product, which is formed in size_t; a 3 × 2 matte needs exactly
    // 6 bytes.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || grey.size() != std::size_t(width) * std::size_t(height))
        throw MaskRasterError();
    std::optional<std::vector<std::uint8_t>> png = imaging::encodeGreyscalePng(grey.data(), width, height);
    if (!png || png->size() > kMaxBytes) throw MaskRasterError();
    MaskRaster raster;
    // The digest covers the encoded PNG, not the grey input, so it matches what fromPNG computes
    // from the same bytes.
    raster.sha256_ = sha256Hex(png->data(), png->size());
    raster.width_ = width;
    raster.height_ = height;
    raster.source_ = source;
    raster.pngData_ = std::make_shared<const Bytes>(Bytes(std::move(*png)));
    return raster;
}

// A raster without storage, such as one moved from, yields a static empty value, so the reference
// stays valid.
const Bytes& MaskRaster::pngData() const {
    static const Bytes kNone;
    return pngData_ ? *pngData_ : kNone;
}

bool operator==(const MaskRaster& a, const MaskRaster& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_ || a.source_ != b.source_ || a.sha256_ != b.sha256_) return false;
    // Shared storage settles equality without comparing contents byte by byte.
    return a.pngData_ == b.pngData_ || a.pngData() == b.pngData();
}

void to_json(Json& j, const MaskRaster& v) {
    j = Json::object();
    json::put(j, "pngData", v.pngData());
    json::put(j, "width", v.width());
    json::put(j, "height", v.height());
    json::put(j, "sha256", v.sha256());
    json::put(j, "source", v.source());
}

void from_json(const Json& j, MaskRaster& v) {
    json::requireObject(j);
    auto png = json::required<Bytes>(j, "pngData");
    auto source = json::required<SubjectMaskSelection>(j, "source");
    MaskRaster built = MaskRaster::fromPNG(std::move(png), source);
    const auto mismatch = [] {
        return JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, "sha256", kMaskRasterMismatchDescription);
    };
    // Compared as 64-bit, so 4294967297 is refused rather than narrowed to 1.
    if (json::required<std::int64_t>(j, "width") != built.width()) throw mismatch();
    if (json::required<std::int64_t>(j, "height") != built.height()) throw mismatch();
    if (json::required<std::string>(j, "sha256") != built.sha256()) throw mismatch();
    // Assigned only after every check, so a throw leaves `v` as it was.
    v = std::move(built);
}

}  // namespace kavri
