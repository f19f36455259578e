/*
 * Measures a video frame for waveform, colour-channel and vector scopes. A picture is reduced to a
 * bounded sample grid, converted to the chosen signal's primaries and encoded with its transfer
 * curve, then counted into cells by level and by chroma. The counts are drawn as tinted density
 * pictures, and the same pass collects luma statistics and counts of samples beyond the nominal or
 * plotted range. The analysis can also be called directly with samples that are already code
 * values. The plotting functions, hue targets and vector colours share one set of weights and axis
 * limits, so changing one side alone misplaces colours on the map.
 */
#include "Store/VideoScopesEngine.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Imaging/ColorSpace.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri {

namespace {

// Together with the floor this sets the waveform scale: 0 lies a tenth of the way up from the
// bottom and 1 a tenth down from the top.
constexpr double kRange = 1.25;        // a waveform spans −0.125…1.125
constexpr double kFloor = 0.125;
constexpr double kChroma = 0.65;       // the vector map spans −0.65…+0.65 on both axes
// Slack for the nominal-range counters, so float rounding around exact 0 or 1 is not counted as an
// excursion.
constexpr double kTolerance = 0.00001;

// Nearest integer, halves away from zero.
int nearest(double v) { return static_cast<int>(std::lround(v)); }

// Row 0 is the top, at 1.125. A value of 0.5 gives (0.5 + 0.125) / 1.25 = 0.5, the middle row.
// Values beyond the scale land in the edge rows, and limiting them before rounding keeps huge
// floats out of the integer conversion. NaN must be filtered out by the caller.
int waveformRow(double value) {
    const double t = (value + kFloor) / kRange;
    const int row = t < 0 ? VideoScopesEngine::kLevels - 1 : nearest((1 - std::min(t, 1.0)) * (VideoScopesEngine::kLevels - 1));
    return std::clamp(row, 0, VideoScopesEngine::kLevels - 1);
}

// Cb runs left to right: −0.65 is column 0, zero the middle and +0.65 the last column; larger
// chroma sticks to the edge.
int vectorColumn(double cb) {
    const double x = (cb + kChroma) / (2 * kChroma);
    return std::clamp(x < 0 ? 0 : nearest(std::min(x, 1.0) * (VideoScopesEngine::kLevels - 1)), 0, VideoScopesEngine::kLevels - 1);
}

// Cr runs upward, so the row is flipped: +0.65 is the top row and −0.65 the bottom one.
int vectorRow(double cr) {
    const double y = (cr + kChroma) / (2 * kChroma);
    return std::clamp(y < 0 ? VideoScopesEngine::kLevels - 1 : nearest((1 - std::min(y, 1.0)) * (VideoScopesEngine::kLevels - 1)), 0,
                      VideoScopesEngine::kLevels - 1);
}

// The level a cell is drawn at: 0 for an empty cell, 0.38 for a single hit in a busy map, 1 at the peak.
struct DensityLevels {
    double logPeak = 1;
    explicit DensityLevels(const std::vector<std::uint32_t>& counts) {
        // Starting at 1 keeps the logarithm of the peak above zero, so a map without hits causes
        // no division by zero.
        std::uint32_t peak = 1;
        for (std::uint32_t c : counts) peak = std::max(peak, c);
        logPeak = std::log1p(static_cast<double>(peak));
    }
    // Logarithmic, so sparse cells stay visible beside crowded ones: with a peak of 99, a cell of
    // 9 gets 0.38 + 0.62 × ln 10 / ln 100 = 0.69. A count of 0 would give 0.38 here, so callers
    // skip empty cells first.
    double operator()(std::uint32_t n) const { return 0.38 + 0.62 * logOnePlus(n) / logPeak; }

    // ln(1 + n), from a table for the counts a busy map is made of.
    static double logOnePlus(std::uint32_t n) {
        // Built once, on first use, and shared by later maps; counts of 4096 and more are computed
        // directly.
        static const std::vector<double> table = [] {
            std::vector<double> t(4096);
            for (std::size_t i = 0; i < t.size(); ++i) t[i] = std::log1p(static_cast<double>(i));
            return t;
        }();
        return n < table.size() ? table[n] : std::log1p(static_cast<double>(n));
    }
};

// Zeroed bytes mean fully transparent, so the drawing loops need to write just the cells with
// hits. Pixels are premultiplied, and whoever fills them must scale the colour along with the
// alpha.
std::shared_ptr<imaging::Bitmap> blankPicture(int width, int height) {
    auto bitmap = std::make_shared<imaging::Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->format = imaging::PixelFormat::rgba8;
    bitmap->colorSpace = imaging::ColorSpace::sRGB;
    bitmap->premultiplied = true;
    bitmap->data.assign(bitmap->bytesPerRow() * static_cast<std::size_t>(std::max(height, 0)), 0);
    return bitmap;
}

// Rounds down: 0.5 × 255 = 127.5 becomes 127.
std::uint8_t byteOf(double v) { return static_cast<std::uint8_t>(std::clamp(std::floor(v), 0.0, 255.0)); }

// Where a signal's code values come from: its primaries (as a linear space) and its transfer.
struct SignalEncoding {
    imaging::ColorSpace primaries;
    imaging::TransferFunction transfer;
};

SignalEncoding signalEncoding(ScopeSignal signal) {
    switch (signal) {
        case ScopeSignal::rec709: {
            const imaging::ColorSpace space = videoengine::videoColorSpace(VideoColorMode::rec709);
            return {space, imaging::transferFunction(space)};
        }
        case ScopeSignal::rec2020:
            // The SDR Rec.2020 signal pairs the linear BT.2020 space, used for its primaries, with
            // the BT.709 curve; the other signals take both parts from one video colour space.
            return {imaging::ColorSpace::extendedLinearBT2020, imaging::TransferFunction::bt709};
        case ScopeSignal::pq2020: {
            const imaging::ColorSpace space = videoengine::videoColorSpace(VideoColorMode::pq);
            return {space, imaging::transferFunction(space)};
        }
        case ScopeSignal::hlg2020: {
            const imaging::ColorSpace space = videoengine::videoColorSpace(VideoColorMode::hlg);
            return {space, imaging::transferFunction(space)};
        }
    }
    // Reached just for a value outside the enumeration.
    throw ScopeAnalysisError(ScopeAnalysisErrorKind::colorSpaceUnavailable);
}

}  // namespace

ScopeSignalWeights scopeSignalWeights(ScopeSignal signal) {
    if (signal == ScopeSignal::rec709) return {0.2126, 0.0722};
    return {0.2627, 0.0593};
}

bool scopeSignalIsHDR(ScopeSignal signal) { return signal == ScopeSignal::pq2020 || signal == ScopeSignal::hlg2020; }

std::string scopeSignalLabel(ScopeSignal signal) {
    switch (signal) {
        case ScopeSignal::rec709: return "Rec.709";
        case ScopeSignal::rec2020: return "Rec.2020 SDR";
        case ScopeSignal::pq2020: return "Rec.2020 PQ";
        case ScopeSignal::hlg2020: return "Rec.2020 HLG";
    }
    return "Rec.709";
}

// HDR signals are plotted as encoded code values, so their label states a percentage of code value
// and says that it is not nits.
std::string scopeScaleLabel(ScopeSignal signal) {
    return scopeSignalIsHDR(signal) ? "코드값 % · 니트 아님" : "IRE · 0–100 기준";
}

ScopeAnalysisError::ScopeAnalysisError(ScopeAnalysisErrorKind kind) : UserFacingError(message(kind)), kind_(kind) {}

std::string ScopeAnalysisError::message(ScopeAnalysisErrorKind kind) {
    switch (kind) {
        case ScopeAnalysisErrorKind::invalidImage: return "스코프로 분석할 프레임이 없습니다.";
        case ScopeAnalysisErrorKind::invalidBuffer: return "스코프 픽셀 배열의 크기 또는 값이 올바르지 않습니다.";
        case ScopeAnalysisErrorKind::colorSpaceUnavailable: return "스코프 색공간을 만들 수 없습니다.";
    }
    return "스코프로 분석할 프레임이 없습니다.";
}

// Places the saturated primaries and secondaries with the same chroma formula as the analysis, so
// a pure colour of the signal plots on its target. The r, g and b values travel along with the
// position.
std::array<ScopeHueTarget, 6> scopeHueTargets(ScopeSignal signal) {
    const ScopeSignalWeights w = scopeSignalWeights(signal);
    auto target = [&](const char* label, double r, double g, double b) {
        const double y = w.kr * r + w.kg() * g + w.kb * b;
        return ScopeHueTarget{label, (b - y) / w.cbDivisor(), (r - y) / w.crDivisor(), r, g, b};
    };
    return {target("R", 1, 0, 0), target("Y", 1, 1, 0), target("G", 0, 1, 0),
            target("C", 0, 1, 1), target("B", 0, 0, 1), target("M", 1, 0, 1)};
}

VideoScopesEngine::VideoScopesEngine() : context_(videoengine::kVideoWorkingColorSpace) {}

// Shrinks to fit both limits with one factor and never enlarges. A picture twice the maximum width
// and within the height limit is halved both ways. Very thin pictures would floor to 0 on one
// side, hence the minimum of 1. Expects positive, finite sizes, which the snapshot checks
// beforehand.
VideoScopesEngine::Grid VideoScopesEngine::sampleGrid(double width, double height) {
    const double scale = std::min({1.0, kMaximumSampleWidth / width, kMaximumSampleHeight / height});
    return {std::max(1, static_cast<int>(std::floor(width * scale))), std::max(1, static_cast<int>(std::floor(height * scale)))};
}

VideoScopeSnapshot VideoScopesEngine::snapshot(const imaging::Image& picture, ScopeSignal signal) const {
    const imaging::Rect extent = picture.extent();
    // An infinite or empty extent has no grid to sample, and a non-finite origin would spoil the
    // translation below.
    if (extent.isEmpty() || extent.isInfinite() || !std::isfinite(extent.x) || !std::isfinite(extent.y) ||
        !std::isfinite(extent.width) || !std::isfinite(extent.height))
        throw ScopeAnalysisError(ScopeAnalysisErrorKind::invalidImage);
    const SignalEncoding encoding = signalEncoding(signal);

    const Grid grid = sampleGrid(extent.width, extent.height);
    const imaging::Rect sampleRect{0, 0, static_cast<double>(grid.width), static_cast<double>(grid.height)};
    // The extent's origin is moved to zero before scaling, as the render rectangle starts there.
    // The two axes have their own factors because flooring the grid sizes can change the aspect
    // slightly.
    const imaging::Image reduced =
        picture
            .transformed(AffineTransform::translation(-extent.x, -extent.y)
                             .then(AffineTransform::scale(grid.width / extent.width, grid.height / extent.height)))
            .cropped(sampleRect);
    const imaging::Bitmap working =
        context_.render(reduced, sampleRect, imaging::PixelFormat::rgbaFloat, context_.workingColorSpace(), true);
    const std::size_t count = static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.height);
    // The copy below takes the whole buffer, so its byte count must match exactly, without row
    // padding.
    if (working.width != grid.width || working.height != grid.height || working.data.size() != count * 4 * sizeof(float))
        throw ScopeAnalysisError(ScopeAnalysisErrorKind::invalidBuffer);

    // Opaque samples, then the signal's primaries and transfer with the range beyond 0…1 kept.
    std::vector<float> codes(count * 4);
    std::memcpy(codes.data(), working.data.data(), working.data.size());
    // The primaries are converted before the transfer curve is applied, because a primaries matrix
    // holds for linear light and not for encoded values.
    const imaging::ColorMatrix3 toSignal = imaging::conversionMatrix(context_.workingColorSpace(), encoding.primaries);
    for (std::size_t i = 0; i < count; ++i) {
        float* s = codes.data() + i * 4;
        const std::array<double, 3> rgb = toSignal.apply({s[0], s[1], s[2]});
        for (int c = 0; c < 3; ++c) s[c] = imaging::encodeTransfer(encoding.transfer, static_cast<float>(rgb[c]));
        s[3] = 1.0f;
    }
    return analyze(codes, grid.width, grid.height, signal);
}

// Expects encoded RGBA floats, row by row from the first sample, four per pixel: a 2×2 grid needs
// exactly 16. The size limits bound the maps' memory and keep the integer counters from
// overflowing.
VideoScopeSnapshot VideoScopesEngine::analyze(std::span<const float> samples, int width, int height, ScopeSignal signal) {
    if (width < 1 || width > kMaximumSampleWidth || height < 1 || height > kMaximumSampleHeight ||
        samples.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw ScopeAnalysisError(ScopeAnalysisErrorKind::invalidBuffer);

    // A waveform has one column per sample column and one row per level, so its width follows the
    // grid while the vector map is always square.
    const std::size_t waveformCells = static_cast<std::size_t>(width) * kLevels;
    std::vector<std::uint32_t> luma(waveformCells, 0), red(waveformCells, 0), green(waveformCells, 0), blue(waveformCells, 0);
    std::vector<std::uint32_t> vectors(static_cast<std::size_t>(kLevels) * kLevels, 0);
    const ScopeSignalWeights w = scopeSignalWeights(signal);
    const double kr = w.kr, kg = w.kg(), kb = w.kb, cbDivisor = w.cbDivisor(), crDivisor = w.crDivisor();

    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
    double sum = 0;
    int valid = 0, below = 0, above = 0, outside = 0, invalid = 0;
    const std::size_t total = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < total; ++i) {
        const float* s = samples.data() + i * 4;
        // One bad component, alpha included, discards the whole sample: it enters neither the maps
        // nor the statistics and is reported by its own count.
        if (!std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(s[2]) || !std::isfinite(s[3])) {
            ++invalid;
            continue;
        }
        ++valid;
        const double r = s[0], g = s[1], b = s[2];
        const double y = kr * r + kg * g + kb * b;
        minimum = std::min(minimum, y);
        maximum = std::max(maximum, y);
        sum += y;
        const double lo = std::min({r, g, b}), hi = std::max({r, g, b});
        // Counted per sample, not per channel, and one sample can be in both counts: (−0.1, 0.5,
        // 1.1) adds one to each.
        if (lo < -kTolerance) ++below;
        if (hi > 1 + kTolerance) ++above;
        // B′ − Y′ and R′ − Y′ written as weighted differences, so that a neutral sample at any
        // level gives exactly zero chroma and lands in the centre cell.
        const double cb = (kr * (b - r) + kg * (b - g)) / cbDivisor;
        const double cr = (kg * (r - g) + kb * (r - b)) / crDivisor;
        // Such samples are still plotted, pinned to the edge cells; this count tells how many
        // were.
        if (lo < -kFloor || hi > 1 + kFloor || std::abs(cb) > kChroma || std::abs(cr) > kChroma) ++outside;

        // The sample's horizontal position becomes the waveform column, so a spot on the trace can
        // be found in the picture; the vertical position is dropped.
        const std::size_t column = i % static_cast<std::size_t>(width);
        luma[static_cast<std::size_t>(waveformRow(y)) * width + column] += 1;
        red[static_cast<std::size_t>(waveformRow(r)) * width + column] += 1;
        green[static_cast<std::size_t>(waveformRow(g)) * width + column] += 1;
        blue[static_cast<std::size_t>(waveformRow(b)) * width + column] += 1;
        // A valid sample adds exactly one hit to each of the five maps, so each map's counts sum
        // to the valid sample count.
        vectors[static_cast<std::size_t>(vectorRow(cr)) * kLevels + vectorColumn(cb)] += 1;
    }
    // Without a valid sample the extremes would still be infinite and the average would divide by
    // zero.
    if (valid == 0) throw ScopeAnalysisError(ScopeAnalysisErrorKind::invalidBuffer);

    VideoScopeSnapshot snapshot;
    snapshot.id = Uuid::random();
    snapshot.signal = signal;
    snapshot.sampleWidth = width;
    snapshot.sampleHeight = height;
    snapshot.sampleCount = valid;
    snapshot.luma = makeDensityMap(std::move(luma), width, kLevels, kLumaTint);
    snapshot.red = makeDensityMap(std::move(red), width, kLevels, kRedTint);
    snapshot.green = makeDensityMap(std::move(green), width, kLevels, kGreenTint);
    snapshot.blue = makeDensityMap(std::move(blue), width, kLevels, kBlueTint);
    // Must run before the counts are moved into the density map on the next line, or it would find
    // an empty vector and return no picture.
    std::shared_ptr<const imaging::Bitmap> colour = makeVectorColorImage(vectors, kLevels, kLevels, signal);
    snapshot.vectors = makeDensityMap(std::move(vectors), kLevels, kLevels, kVectorTint);
    snapshot.vectors.colorImage = std::move(colour);
    snapshot.minimumLuma = minimum;
    snapshot.maximumLuma = maximum;
    snapshot.averageLuma = sum / valid;
    snapshot.belowNominalCount = below;
    snapshot.aboveNominalCount = above;
    snapshot.outsidePlotCount = outside;
    snapshot.invalidSampleCount = invalid;
    return snapshot;
}

// Takes over the counts and hands them back in the map along with their picture. When their number
// does not match the size, the map keeps the counts and size but has no image.
ScopeDensityMap VideoScopesEngine::makeDensityMap(std::vector<std::uint32_t> counts, int width, int height, ScopeTint tint) {
    ScopeDensityMap map;
    map.width = width;
    map.height = height;
    if (width > 0 && height > 0 && counts.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        const DensityLevels level(counts);
        std::shared_ptr<imaging::Bitmap> picture = blankPicture(width, height);
        std::uint8_t* out = picture->data.data();
        for (std::size_t i = 0; i < counts.size(); ++i, out += 4) {
            if (counts[i] == 0) continue;
            const double t = level(counts[i]);
            // The tint is on the 0–255 scale and is multiplied by the level just like the alpha,
            // which gives premultiplied pixels: at level 0.5 a tint of 200 becomes 100 with alpha
            // 127.
            out[0] = byteOf(t * tint.r);
            out[1] = byteOf(t * tint.g);
            out[2] = byteOf(t * tint.b);
            out[3] = byteOf(t * 255);
        }
        map.image = std::move(picture);
    }
    // Moved last, since the drawing above still reads the counts.
    map.counts = std::move(counts);
    return map;
}

// Draws the vector map with cells in the hue their position stands for, while the level still
// shows the density.
std::shared_ptr<const imaging::Bitmap> VideoScopesEngine::makeVectorColorImage(const std::vector<std::uint32_t>& counts,
                                                                               int width, int height, ScopeSignal signal) {
    // The cell positions are divided by width − 1 and height − 1, so a single row or column cannot
    // be mapped.
    if (width < 2 || height < 2 || counts.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return nullptr;
    const DensityLevels level(counts);
    const ScopeSignalWeights w = scopeSignalWeights(signal);
    // A fixed luma for rebuilding colours, because a vector cell holds chroma without any
    // brightness.
    constexpr double kLuma = 0.56;
    std::shared_ptr<imaging::Bitmap> picture = blankPicture(width, height);
    std::uint8_t* out = picture->data.data();
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column, out += 4) {
            const std::uint32_t n = counts[static_cast<std::size_t>(row) * width + column];
            if (n == 0) continue;
            const double t = level(n);
            // The inverse of the plotting functions: the first column is −0.65 and the last +0.65,
            // and rows run from +0.65 at the top down to −0.65. A change to either mapping must be
            // made in both.
            const double cb = static_cast<double>(column) / (width - 1) * 2 * kChroma - kChroma;
            const double cr = kChroma - static_cast<double>(row) / (height - 1) * 2 * kChroma;
            const double b = kLuma + w.cbDivisor() * cb;
            const double r = kLuma + w.crDivisor() * cr;
            // Red and blue follow from their chroma; green is whatever brings the weighted sum
            // back to the fixed luma.
            const double g = (kLuma - w.kr * r - w.kb * b) / w.kg();
            // Dividing by the largest channel brings hues to full brightness; the lower bound of
            // 0.01 keeps the divisor positive.
            const double peak = std::max({r, g, b, 0.01});
            auto channel = [peak](double v) {
                // Weak or negative channels are lifted to 0.24, so saturated hues come out
                // slightly softened: a channel at a tenth of the peak is drawn as 0.24 × 255 = 61
                // at full level.
                const double x = v / peak;
                return (std::isnan(x) ? 1.0 : std::clamp(x, 0.24, 1.0)) * 255;
            };
            out[0] = byteOf(t * channel(r));
            out[1] = byteOf(t * channel(g));
            out[2] = byteOf(t * channel(b));
            out[3] = byteOf(t * 255);
        }
    }
    return picture;
}

}  // namespace kavri
