#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ImageContext.hpp"

namespace kavri {

// The failures of the photo histogram and the photo information.
class PhotoAnalysisError : public UserFacingError {
public:
    enum class Case { invalidImage, unavailableMetadata };
    explicit PhotoAnalysisError(Case c) : UserFacingError(description(c)), case_(c) {}
    Case errorCase() const { return case_; }
    static const char* description(Case c) {
        return c == Case::invalidImage ? "사진 히스토그램을 계산할 수 없습니다." : "원본에서 사진 정보를 읽을 수 없습니다.";
    }

private:
    Case case_;
};

// The RGB histogram of a displayed photo: 256 bins per channel of unpremultiplied 8-bit sRGB
// values, counting every pixel of the sampled bitmap whose alpha is not 0.
struct PhotoHistogramSnapshot {
    std::vector<std::uint32_t> red;
    std::vector<std::uint32_t> green;
    std::vector<std::uint32_t> blue;
    int sampledPixelCount = 0;
    int width = 0;   // of the sampled bitmap, at least 1
    int height = 0;
    friend bool operator==(const PhotoHistogramSnapshot&, const PhotoHistogramSnapshot&) = default;
};

// Counts a picture reduced to at most 256 pixels on its longer side (never enlarged).
class PhotoHistogramEngine {
public:
    static constexpr int kMaxSide = 256;
    // Throws PhotoAnalysisError (invalidImage) for an unusable extent.
    PhotoHistogramSnapshot histogram(const imaging::Image& image) const;

private:
    imaging::ImageContext context_;
};

}  // namespace kavri
