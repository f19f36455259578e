#pragma once

// The analysis behind the video scopes: one picture, read in the code values of a signal, becomes
// a snapshot of density maps (luma waveform, R′G′B′ parade, Cb/Cr vectors) ready to draw, with a
// few statistics. The analysis works on code values, not on light.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Platform/Imaging/Bitmap.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Store/PreviewRequest.hpp"

namespace kavri {

// Every signal, in the order the scopes list them.
inline constexpr std::array<ScopeSignal, 4> kAllScopeSignals{ScopeSignal::rec709, ScopeSignal::rec2020, ScopeSignal::pq2020,
                                                             ScopeSignal::hlg2020};

// The luma weights of a signal's Y′CbCr: Kr, Kb and what follows from them.
struct ScopeSignalWeights {
    double kr = 0;
    double kb = 0;
    double kg() const { return 1 - kr - kb; }
    double cbDivisor() const { return 2 * (1 - kb); }
    double crDivisor() const { return 2 * (1 - kr); }
};
ScopeSignalWeights scopeSignalWeights(ScopeSignal signal);
// PQ and HLG.
bool scopeSignalIsHDR(ScopeSignal signal);
// "Rec.709", "Rec.2020 SDR", "Rec.2020 PQ", "Rec.2020 HLG".
std::string scopeSignalLabel(ScopeSignal signal);
// "IRE · 0–100 기준" for SDR, "코드값 % · 니트 아님" for HDR.
std::string scopeScaleLabel(ScopeSignal signal);

enum class ScopeAnalysisErrorKind { invalidImage, invalidBuffer, colorSpaceUnavailable };

// A failed analysis; what() is the user's message for its kind.
class ScopeAnalysisError : public UserFacingError {
public:
    explicit ScopeAnalysisError(ScopeAnalysisErrorKind kind);
    ScopeAnalysisErrorKind kind() const { return kind_; }
    static std::string message(ScopeAnalysisErrorKind kind);

private:
    ScopeAnalysisErrorKind kind_;
};

// One histogram and its pictures. Cell (column c, row r) is counts[r × width + c], row 0 at the
// top. The pictures are width × height, 8-bit sRGB RGBA with premultiplied alpha.
struct ScopeDensityMap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> counts;
    std::shared_ptr<const imaging::Bitmap> image;       // drawn in the map's tint
    std::shared_ptr<const imaging::Bitmap> colorImage;  // every cell in the hue it stands for (vectors only)
};

// The result of one analysis, new id every time.
struct VideoScopeSnapshot {
    Uuid id;
    ScopeSignal signal = ScopeSignal::rec709;
    int sampleWidth = 0;   // 1…512
    int sampleHeight = 0;  // 1…288
    int sampleCount = 0;   // samples with four finite components
    ScopeDensityMap luma;  // sampleWidth × 512 cells, −12.5 % (bottom row) to 112.5 % (top row)
    ScopeDensityMap red;
    ScopeDensityMap green;
    ScopeDensityMap blue;
    ScopeDensityMap vectors;  // 512 × 512 cells, Cb and Cr −0.65…+0.65, Cb right, Cr up
    double minimumLuma = 0;   // code-value fractions: 1.0 is 100 %
    double maximumLuma = 0;
    double averageLuma = 0;
    int belowNominalCount = 0;   // smallest of R′G′B′ below −0.00001
    int aboveNominalCount = 0;   // largest of R′G′B′ above 1.00001
    int outsidePlotCount = 0;    // beyond −0.125…1.125, or |Cb| or |Cr| above 0.65
    int invalidSampleCount = 0;  // a component that is not finite
};
using ScopeSnapshot = VideoScopeSnapshot;

// One reference colour of the vectorscope.
struct ScopeHueTarget {
    std::string label;
    double cb = 0;
    double cr = 0;
    double red = 0;
    double green = 0;
    double blue = 0;
};
// R, Y, G, C, B, M at full level, placed with the signal's weights.
std::array<ScopeHueTarget, 6> scopeHueTargets(ScopeSignal signal);

struct ScopeTint {
    std::uint8_t r = 0, g = 0, b = 0;
};

// Analyses pictures holding linear values of the video working space (extended linear BT.2020).
// One analysis at a time per engine; each call is independent of the others.
class VideoScopesEngine {
public:
    static constexpr int kMaximumSampleWidth = 512;
    static constexpr int kMaximumSampleHeight = 288;
    static constexpr int kLevels = 512;  // rows of a waveform map; sides of the vector map

    static constexpr ScopeTint kLumaTint{230, 240, 245};
    static constexpr ScopeTint kRedTint{255, 104, 100};
    static constexpr ScopeTint kGreenTint{114, 241, 143};
    static constexpr ScopeTint kBlueTint{111, 170, 255};
    static constexpr ScopeTint kVectorTint{226, 245, 233};

    VideoScopesEngine();

    // Reduces the picture to a grid of at most 512 × 288 (never enlarged), reads it in the
    // signal's code values (range beyond 0…1 kept) and analyses it. Throws ScopeAnalysisError.
    VideoScopeSnapshot snapshot(const imaging::Image& picture, ScopeSignal signal) const;
    // The histogram pass over code values: interleaved R′, G′, B′, A floats, width × height of
    // them. Throws ScopeAnalysisError.
    static VideoScopeSnapshot analyze(std::span<const float> samples, int width, int height, ScopeSignal signal);
    static ScopeDensityMap makeDensityMap(std::vector<std::uint32_t> counts, int width, int height, ScopeTint tint);
    static std::shared_ptr<const imaging::Bitmap> makeVectorColorImage(const std::vector<std::uint32_t>& counts, int width,
                                                                       int height, ScopeSignal signal);

    // The grid a picture of this size is analysed on.
    struct Grid {
        int width = 0;
        int height = 0;
    };
    static Grid sampleGrid(double width, double height);

private:
    imaging::ImageContext context_;
};

}  // namespace kavri
