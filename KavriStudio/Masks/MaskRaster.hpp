#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// Which side of an automatic subject matte a raster holds.
enum class SubjectMaskSelection { subject, background };
KAVRI_ENUM(SubjectMaskSelection, {SubjectMaskSelection::subject, "subject"},
           {SubjectMaskSelection::background, "background"})

// The one failure of building a raster: the bytes are not an acceptable greyscale PNG.
class MaskRasterError : public UserFacingError {
public:
    MaskRasterError();
};

// A bitmap selection stored as an 8-bit greyscale PNG (bright pixels select) with its size and
// SHA-256 digest. Only `fromPNG` and `fromMatte` build one, so size and digest always describe the PNG. The
// bytes never change once built, so copies share them: copying a mask, evaluating it or keeping
// it in an undo snapshot costs a reference count, not megabytes.
class MaskRaster {
public:
    static constexpr std::size_t kMinBytes = 8;
    static constexpr std::size_t kMaxBytes = 8'388'608;
    static constexpr int kMaxSide = 2048;

    // Checks size, signature and pixel format before anything else; throws MaskRasterError.
    static MaskRaster fromPNG(Bytes pngData, SubjectMaskSelection source);
    // The raster of a matte made here (width × height bytes, row 0 at the top), encoded as PNG on
    // all cores; its pixels are known, so the PNG is not decoded again to be checked. Throws
    // MaskRasterError when a side is outside 1…kMaxSide, the bytes do not fill the matte or the
    // PNG would be larger than kMaxBytes.
    static MaskRaster fromMatte(const std::vector<std::uint8_t>& grey, int width, int height, SubjectMaskSelection source);

    const Bytes& pngData() const;
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& sha256() const { return sha256_; }  // 64 lower-case hexadecimal digits
    SubjectMaskSelection source() const { return source_; }

    // Same bytes (shared storage, else equal contents) and equal size, digest and source.
    friend bool operator==(const MaskRaster& a, const MaskRaster& b);

private:
    MaskRaster() = default;
    friend void from_json(const Json& j, MaskRaster& v);
    template <class T> friend T json::decode(const Json& v);

    std::shared_ptr<const Bytes> pngData_;
    int width_ = 0;
    int height_ = 0;
    std::string sha256_;
    SubjectMaskSelection source_ = SubjectMaskSelection::subject;
};

inline constexpr const char* kMaskRasterMismatchDescription = "Mask bitmap metadata or digest does not match its PNG.";

void to_json(Json& j, const MaskRaster& v);
// Rebuilds the raster from its PNG, passing a refusal on as the raster's own MaskRasterError, and
// refuses stored size or digest that disagree with the PNG as data corrupted at "sha256".
void from_json(const Json& j, MaskRaster& v);

}  // namespace kavri
