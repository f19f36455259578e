/*
 * Turns a photo into a colour recipe in three stages: the pixels become a thumbnail stack and 441
 * statistics, a predictor turns those into controls, curves and a gate, and the outputs are
 * checked and packed into a recipe. The predictor is either the installed network or a
 * formula-based estimate; both take the same path, so their outputs must share names and shapes.
 * Several helpers write the statistics into fixed index ranges and the estimator reads some of
 * them back by position, so a block that moves must move on both sides.
 */
#include "LocalAI/OwnColorPrediction.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnAIError.hpp"

namespace kavri {

namespace {

namespace R = OwnImageResampling;

constexpr int kPreparedSide = 512;
constexpr int kMinimumPreparedSide = 16;
// A prepared picture whose shorter side reaches this is sampled in 2 × 2 blocks, a smaller one
// pixel by pixel.
constexpr int kBlockSamplesFromSide = 128;
// With fewer valid samples the statistics drawn from them stay zero, which the estimator reads as
// no colour cast to correct.
constexpr std::size_t kMinimumValidSamples = 64;
// The lowest channel of a valid sample must reach this, which keeps all its channels above zero,
// as the logarithms of channel ratios need. For a single pixel, byte 8 gives 0.031372549, just
// under the bound, and byte 9 passes.
constexpr double kValidGammaMinimum = 0.03137255;

[[noreturn]] void invalidImage() { throw OwnAIError(OwnAIError::Case::invalidImage); }
[[noreturn]] void invalidModel() { throw OwnAIError(OwnAIError::Case::invalidModel); }

// The exact curve in double precision, not the imaging module's fast approximation: the statistics
// are the same on every machine.
double srgbDecode(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// Inverse of srgbDecode. The estimator needs the pair because an exposure gain multiplies linear
// light while the curve's end points lie on the gamma-coded scale.
double srgbEncode(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// The positions matter as much as the levels: the estimator takes the median from position 7, the
// 99th percentile from 12, and the 0.005 and 0.995 levels from 1 and 13.
const std::vector<double>& fifteenLevels() {
    static const std::vector<double> levels(std::begin(kOwnColorQuantileLevels), std::end(kOwnColorQuantileLevels));
    return levels;
}

// The picture reduced so that its longer side is at most 512.
std::vector<std::uint8_t> preparedRGB(const OwnRGBA8& picture, int& width, int& height) {
    std::vector<std::uint8_t> rgb = ownDropAlpha(picture.bytes, picture.width, picture.height);
    auto [w, h] = ownColorPreparedSize(picture.width, picture.height);
    width = w, height = h;
    if (w == picture.width && h == picture.height) return rgb;
    return R::downsampleRGB(rgb, picture.width, picture.height, w, h);
}

// The clip maps are made at the prepared size and reduced afterwards, so a thumbnail value tells
// roughly what share of its area is clipped; thresholding the small picture instead would lose
// lone clipped pixels. The picture is stretched to the square whatever its aspect ratio.
std::vector<float> thumbnailPlanes(const std::vector<std::uint8_t>& rgb, int width, int height) {
    constexpr int side = OwnColorFeatures::kThumbnailSide;
    constexpr std::size_t plane = std::size_t(side) * side;
    std::vector<std::uint8_t> high(rgb.size()), low(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        high[i] = rgb[i] > 252 ? 255 : 0;
        low[i] = rgb[i] < 3 ? 255 : 0;
    }
    std::vector<float> out(OwnColorFeatures::kThumbnailCount);
    const std::vector<std::uint8_t>* sources[3] = {&rgb, &high, &low};
    for (int s = 0; s < 3; ++s) {
        const std::vector<std::uint8_t> small = R::resampleBytes(*sources[s], width, height, 3, side, side, R::Filter::box);
        // Interleaved bytes become separate planes: source 1 (high clip) with channel 2 (blue)
        // lands in plane 1 * 3 + 2 = 5.
        for (std::size_t p = 0; p < plane; ++p)
            for (std::size_t c = 0; c < 3; ++c) out[(std::size_t(s) * 3 + c) * plane + p] = float(small[p * 3 + c]) / 255.0f;
    }
    return out;
}

// Copies without a bounds check, so the statistics must already have their full length.
void put(std::vector<float>& stats, std::size_t at, const std::vector<float>& values) {
    std::copy(values.begin(), values.end(), stats.begin() + std::ptrdiff_t(at));
}

// Indices 180-243: the cumulative tails of the five byte histograms and the clip fractions.
void histogramTails(const std::vector<std::uint8_t>& rgb, std::vector<float>& stats) {
    std::array<std::array<double, 256>, 5> histograms{};
    double whiteAll = 0, whiteAny = 0, blackAll = 0, blackAny = 0;
    const std::size_t n = rgb.size() / 3;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t r = rgb[i * 3], g = rgb[i * 3 + 1], b = rgb[i * 3 + 2];
        const std::uint8_t hi = std::max({r, g, b}), lo = std::min({r, g, b});
        const std::uint8_t values[5] = {r, g, b, hi, lo};
        for (std::size_t h = 0; h < 5; ++h) histograms[h][values[h]] += 1;
        // "All" counts pixels whose every channel is at the end, "any" those with at least one there.
        whiteAll += lo >= 253, whiteAny += hi >= 253, blackAll += hi <= 2, blackAny += lo <= 2;
    }
    const double count = double(n);
    // The added 0.0001 keeps the logarithm finite: an empty tail gives -4, a tail holding every
    // pixel nearly 0.
    auto logFraction = [count](double x) { return float(std::log10(x / count + 0.0001)); };
    constexpr int lowTails[6] = {1, 3, 6, 12, 24, 48};
    // Mirror images of the low bounds, 255 minus each. Both ends are inclusive, so the first pair
    // counts bytes 0 and 1 against 254 and 255.
    constexpr int highTails[6] = {254, 252, 249, 243, 231, 207};
    for (std::size_t h = 0; h < 5; ++h) {
        for (std::size_t t = 0; t < 6; ++t) {
            const auto& bins = histograms[h];
            // The + 1 makes the low bound part of the sum, as the end iterator is exclusive.
            const double below = std::accumulate(bins.begin(), bins.begin() + lowTails[t] + 1, 0.0);
            const double above = std::accumulate(bins.begin() + highTails[t], bins.end(), 0.0);
            stats[180 + h * 12 + t] = logFraction(below);
            stats[180 + h * 12 + 6 + t] = logFraction(above);
        }
    }
    stats[240] = logFraction(whiteAll);
    stats[241] = logFraction(whiteAny);
    stats[242] = logFraction(blackAll);
    stats[243] = logFraction(blackAny);
}

// One sample in linear light with its luminance.
struct ValidSample {
    double r, g, b, y;
};

// Indices 244-273, 274-417, 418-424 and 432-439 from the valid samples.
void validSampleStatistics(const std::vector<ValidSample>& valid, std::vector<float>& stats) {
    // Relies on the caller for a non-empty list: the shares below divide by n, and the median is
    // taken from the samples.
    const std::size_t n = valid.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Sorting indices leaves the samples in place for the later passes, and the stable sort fixes
    // which of several equally bright samples falls into which band.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return valid[a].y < valid[b].y; });
    std::vector<float> redGreen(n), blueGreen(n);
    for (std::size_t i = 0; i < n; ++i) {
        redGreen[i] = float(std::log2(valid[i].r / valid[i].g));
        blueGreen[i] = float(std::log2(valid[i].b / valid[i].g));
    }

    // Bands of the luminance order, from darkest to brightest. With 64 samples the cuts fall at 0,
    // 3, 22, 41, 60 and 64, so the outer bands describe the shadows and highlights apart from the
    // midtones.
    constexpr double edges[6] = {0, 0.05, 0.35, 0.65, 0.95, 1.0};
    const std::vector<double> quartiles{0.25, 0.5, 0.75};
    for (std::size_t band = 0; band < 5; ++band) {
        const auto first = std::size_t(edges[band] * double(n));
        const std::size_t end = std::max(first + 1, std::size_t(edges[band + 1] * double(n)));
        std::vector<float> rg, bg;
        for (std::size_t k = first; k < end && k < n; ++k) {
            rg.push_back(redGreen[order[k]]);
            bg.push_back(blueGreen[order[k]]);
        }
        put(stats, 244 + band * 6, ownQuantiles(std::move(rg), quartiles));
        put(stats, 244 + band * 6 + 3, ownQuantiles(std::move(bg), quartiles));
    }

    std::array<double, 144> chroma{};
    for (std::size_t s = 0; s < n; ++s) {
        // Bins are 0.15 wide and the first is centred on -0.825. A neutral sample has ratio 0 and
        // so position 0.9 / 0.15 - 0.5 = 5.5, halfway between bins 5 and 6; ratios beyond the
        // outer centres count in the end bins.
        const double u = std::clamp((double(redGreen[s]) + 0.9) / 0.15 - 0.5, 0.0, 11.0);
        const double v = std::clamp((double(blueGreen[s]) + 0.9) / 0.15 - 0.5, 0.0, 11.0);
        // Stopping at 10 keeps i + 1 and j + 1 inside the grid. At position 11 the fraction
        // becomes 1, so the whole weight still reaches the last bin.
        const int i = std::min(int(u), 10), j = std::min(int(v), 10);
        const double du = u - i, dv = v - j;
        // The four weights add up to 1, so the grid totals n. A neutral sample puts a quarter into
        // each of the four middle cells.
        chroma[std::size_t(i * 12 + j)] += (1 - du) * (1 - dv);
        chroma[std::size_t((i + 1) * 12 + j)] += du * (1 - dv);
        chroma[std::size_t(i * 12 + j + 1)] += (1 - du) * dv;
        chroma[std::size_t((i + 1) * 12 + j + 1)] += du * dv;
    }
    // Stores the square root of each cell's share; the estimator squares it to get the share back.
    for (std::size_t k = 0; k < chroma.size(); ++k)
        stats[OwnColorFeatures::kChromaHistogram + k] = float(std::sqrt(chroma[k] / double(n)));

    std::vector<float> saturation(n), lift(n), luminance(n);
    for (std::size_t s = 0; s < n; ++s) {
        const ValidSample& v = valid[s];
        const double hi = std::max({v.r, v.g, v.b}), lo = std::min({v.r, v.g, v.b});
        // Both ratios are 0 for a grey sample, and the 0.001 damps them in very dark ones.
        saturation[s] = float((hi - lo) / (hi + 0.001));
        lift[s] = float((v.y - lo) / (v.y + 0.001));
        luminance[s] = float(v.y);
    }
    put(stats, 418, ownQuantiles(saturation, {0.1, 0.25, 0.5, 0.75, 0.9, 0.95, 0.99}));
    const float median = ownQuantiles(luminance, {0.5})[0];
    std::vector<float> brightLift;
    // Keeps the brighter half, including samples equal to the median, so a flat picture keeps them
    // all.
    for (std::size_t s = 0; s < n; ++s)
        if (luminance[s] >= median) brightLift.push_back(lift[s]);
    const std::vector<double> liftLevels{0.5, 0.9, 0.99, 0.999};
    put(stats, 432, ownQuantiles(std::move(brightLift), liftLevels));
    // Comes last because it moves the list away.
    put(stats, 436, ownQuantiles(std::move(lift), liftLevels));
}

// Also compares the value count with the shape, so the caller can index the values once it has
// checked the shape.
vision::Tensor requiredOutput(const std::map<std::string, vision::Tensor>& outputs, const char* name) {
    auto it = outputs.find(name);
    if (it == outputs.end() || it->second.values.size() != it->second.elementCount()) invalidModel();
    return it->second;
}

}  // namespace

// Takes the list by value because it sorts it: a caller that needs its own order later passes a
// copy, the others move theirs in. Levels must lie in 0…1, as the position computed from them is
// used as an index unchecked.
std::vector<float> ownQuantiles(std::vector<float> values, const std::vector<double>& levels) {
    std::vector<float> out(levels.size(), 0.0f);
    if (values.empty()) return out;
    std::sort(values.begin(), values.end());
    const std::size_t last = values.size() - 1;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        // The level becomes a fractional position between sorted neighbours: for 0, 10, 20, 30 and
        // level 0.25 it is 0.75, which gives 7.5.
        const double a = levels[l] * double(last);
        const auto k = std::size_t(a);
        const std::size_t k2 = std::min(last, k + 1);
        const double f = a - double(k);
        out[l] = float((1 - f) * double(values[k]) + f * double(values[k2]));
    }
    return out;
}

std::pair<int, int> ownColorPreparedSize(int width, int height) {
    if (std::max(width, height) <= kPreparedSide) return {width, height};
    const double r = double(width) / double(height);
    // Compares the resulting aspect ratios rather than the distance to the exact length, and a tie
    // keeps the first candidate. Raising both candidates to 1 avoids a zero side and a division by
    // it.
    auto closer = [](double candidateA, double candidateB, auto ratioOf, double target) {
        const double a = std::max(1.0, candidateA), b = std::max(1.0, candidateB);
        return std::abs(ratioOf(b) - target) < std::abs(ratioOf(a) - target) ? b : a;
    };
    if (r >= 1) {
        // For 1000 × 667 the exact height is 341.504; 342 gives a ratio of 1.4971 and 341 gives
        // 1.5015, against 1.4993 wanted, so the result is 512 × 342.
        const double exact = kPreparedSide / r;
        const double h = closer(std::floor(exact), std::ceil(exact), [](double x) { return kPreparedSide / x; }, r);
        return {kPreparedSide, std::max(1, int(h))};
    }
    const double exact = kPreparedSide * r;
    const double w = closer(std::floor(exact), std::ceil(exact), [](double x) { return x / kPreparedSide; }, r);
    return {std::max(1, int(w)), kPreparedSide};
}

OwnColorFeatures ownColorFeatures(const imaging::Bitmap& picture) { return ownColorFeatures(ownReadRGBA8(picture)); }

OwnColorFeatures ownColorFeatures(const OwnRGBA8& picture) {
    // Must come first: the size computation divides by the height, and the pixel loops trust the
    // byte count.
    if (picture.width < 1 || picture.height < 1 || picture.bytes.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4)
        invalidImage();
    OwnColorFeatures features;
    int width = 0, height = 0;
    const std::vector<std::uint8_t> rgb = preparedRGB(picture, width, height);
    // Tests the reduced size, so a long strip can fail although it has enough pixels: 4000 × 100
    // becomes 512 × 13 and is refused.
    if (std::min(width, height) < kMinimumPreparedSide) invalidImage();
    features.preparedWidth = width;
    features.preparedHeight = height;
    features.thumbnail = thumbnailPlanes(rgb, width, height);

    std::vector<float>& stats = features.statistics;
    stats.assign(OwnColorFeatures::kStatisticsCount, 0.0f);
    histogramTails(rgb, stats);

    const bool blocks = std::min(width, height) >= kBlockSamplesFromSide;
    const int step = blocks ? 2 : 1;
    // Whole blocks only: an odd last column or row is left out, as with 341 pixels, which give 170
    // columns.
    const int columns = width / step, rows = height / step;
    const std::size_t sampleCount = std::size_t(columns) * std::size_t(rows);
    std::array<std::vector<float>, 6> gamma;  // r, g, b, Y', max, min
    for (auto& list : gamma) list.reserve(sampleCount);
    std::vector<float> range, luminance;
    range.reserve(sampleCount);
    luminance.reserve(sampleCount);
    std::vector<ValidSample> valid;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            double sum[3] = {0, 0, 0};
            bool clipped = false;
            for (int dy = 0; dy < step; ++dy)
                for (int dx = 0; dx < step; ++dx) {
                    const std::size_t at = (std::size_t(row * step + dy) * std::size_t(width) + std::size_t(column * step + dx)) * 3;
                    for (std::size_t c = 0; c < 3; ++c) {
                        sum[c] += rgb[at + c];
                        // One channel above 252 in any pixel marks the whole block, even when its
                        // average looks unclipped.
                        clipped = clipped || rgb[at + c] > 252;
                    }
                }
            const double cells = double(step * step);
            const double r = sum[0] / cells / 255.0, g = sum[1] / cells / 255.0, b = sum[2] / cells / 255.0;
            const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
            const double values[6] = {r, g, b, 0.2126 * r + 0.7152 * g + 0.0722 * b, hi, lo};
            for (std::size_t l = 0; l < 6; ++l) gamma[l].push_back(float(values[l]));
            range.push_back(float(hi - lo));
            // Averaging happens on the gamma-coded bytes, and only the mean is decoded. The fourth
            // gamma list weighs the coded channels, whereas y here weighs the linear ones, so the
            // two luminances differ for coloured samples.
            const double lr = srgbDecode(r), lg = srgbDecode(g), lb = srgbDecode(b);
            const double y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
            luminance.push_back(float(y));
            if (lo >= kValidGammaMinimum && !clipped) valid.push_back({lr, lg, lb, y});
        }
    }

    // Fills 0-89 with the gamma quantiles of the six lists and 90-179 with the same quantiles
    // decoded.
    for (std::size_t l = 0; l < 6; ++l) {
        const std::vector<float> q = ownQuantiles(gamma[l], fifteenLevels());
        put(stats, l * 15, q);
        for (std::size_t k = 0; k < q.size(); ++k) stats[90 + l * 15 + k] = float(srgbDecode(q[k]));
    }
    // Must follow the loop: it starts at 135 = 90 + 3 * 15, replacing the decoded quantiles of Y'
    // there with those of true linear luminance.
    put(stats, OwnColorFeatures::kLinearLuminanceQuantiles, ownQuantiles(luminance, fifteenLevels()));
    if (valid.size() >= kMinimumValidSamples) validSampleStatistics(valid, stats);
    put(stats, 425, ownQuantiles(range, {0.1, 0.25, 0.5, 0.75, 0.9, 0.95, 0.99}));
    stats[OwnColorFeatures::kValidFraction] = float(double(valid.size()) / double(sampleCount));

    if (!std::all_of(stats.begin(), stats.end(), [](float v) { return std::isfinite(v); })) invalidImage();
    return features;
}

// Works from the statistics alone and ignores the thumbnail.
std::map<std::string, vision::Tensor> OwnColorEstimator::predict(const vision::Tensor&, const vision::Tensor& statistics) {
    if (statistics.values.size() != OwnColorFeatures::kStatisticsCount) invalidModel();
    const std::vector<float>& s = statistics.values;
    constexpr auto& limits = OwnColorRecipe::kControlLimits;
    // Estimates stay a little inside the limits so that rounding never crosses them.
    auto within = [](double v, float limit) { return float(std::clamp(v, -0.98 * limit, 0.98 * limit)); };

    // Grey world: the mean chroma of the valid samples, read back from the bilinear histogram
    // (whose weighted bin position is each sample's exact position), is moved most of the way
    // to neutral by the gains warmth and tint make in the renderer.
    double weight = 0, rows = 0, columns = 0;
    // Squaring the stored roots restores the shares, whose weighted mean bin gives the average
    // cast. Without valid samples the weight stays 0, and so do warmth and tint.
    for (std::size_t i = 0; i < 12; ++i)
        for (std::size_t j = 0; j < 12; ++j) {
            const double w = double(s[OwnColorFeatures::kChromaHistogram + i * 12 + j]);
            weight += w * w, rows += w * w * double(i), columns += w * w * double(j);
        }
    double warmth = 0, tint = 0;
    if (weight > 0) {
        constexpr double kBalanceAmount = 0.8;
        // Undoes the bin mapping of the histogram: mean position 5.5 returns a log ratio of 0.
        const double redGreen = (rows / weight + 0.5) * 0.15 - 0.9, blueGreen = (columns / weight + 0.5) * 0.15 - 0.9;
        const double red = std::exp2(-kBalanceAmount * redGreen), blue = std::exp2(-kBalanceAmount * blueGreen);
        // gains R = 1 + w + t/2, G = 1 - t, B = 1 - w + t/2, relative to G equal to red and blue.
        tint = (red + blue - 2) / (1 + red + blue);
        // For a mean log2(R/G) of 0.5 and a neutral blue, red is 2^-0.4 = 0.758 and blue 1, giving
        // tint -0.088 and warmth -0.132. The gains are then about 0.824, 1.088 and 1.088, whose
        // red to green ratio is again 0.758.
        warmth = (red - blue) * (1 - tint) / 2;
    }

    // Exposure: the median linear luminance moves half of the way to mid grey beyond the first
    // half stop (a picture that near is left alone), and never so far that the 99th percentile
    // passes white.
    const double median = std::max(0.002, double(s[OwnColorFeatures::kLinearLuminanceQuantiles + 7]));
    const double bright = double(s[OwnColorFeatures::kLinearLuminanceQuantiles + 12]);
    // A median of 0.045 is 2 stops below 0.18, so the exposure becomes 0.5 * (2 - 0.5) = 0.75. The
    // floor of 0.002 on the median keeps a black picture from asking for an endless lift.
    const double stops = std::log2(0.18 / median);
    double exposure = 0.5 * (stops - std::clamp(stops, -0.5, 0.5));
    // Limits lifting only. With a 99th percentile of 0.9 at most log2(0.97 / 0.9) = 0.11 stops
    // remain, and the inner maximum stops an already brighter one from turning the lift into a
    // darkening.
    if (exposure > 0 && bright > 0) exposure = std::min(exposure, std::max(0.0, std::log2(0.97 / bright)));
    const float controls[5] = {within(exposure, limits[0]), within(warmth, limits[1]), within(tint, limits[2]), 0, 0};
    // Uses the limited exposure, so the curve fits the gain the recipe really carries.
    const double gain = std::exp2(double(controls[0]));

    // Curves: one black and white point stretch for all three channels, from the darkest of the
    // channel minima and the brightest of the maxima after the exposure, blended with the
    // identity at most 30% and never steeper than the recipe allows.
    // Ends that are nearly there already are left where they are.
    double black = std::min(0.08, srgbEncode(srgbDecode(double(s[75 + 1])) * gain));
    double white = std::max(0.9, srgbEncode(std::min(1.0, srgbDecode(double(s[60 + 13])) * gain)));
    if (black < 0.03) black = 0;
    if (white > 0.95) white = 1;
    const double steepness = 1 / (white - black);
    // The bounds on black and white keep the steepness at or below 1 / 0.82 = 1.22, so any stretch
    // is blended at 0.3; the other term takes over only beyond a steepness of 2.5.
    const double blend = steepness > 1 ? std::min(0.3, 0.45 / (steepness - 1)) : 0;
    std::vector<float> curve(OwnColorRecipe::kCurveLength, 0.0f);
    // Entries are offsets from the identity, and the two ends stay 0. With black 0.05 and white 1,
    // the middle entry is 0.3 * (0.4737 - 0.5) = -0.008.
    for (std::size_t j = 1; j + 1 < curve.size(); ++j) {
        const double x = double(j) / 32;
        curve[j] = float(blend * (std::clamp((x - black) * steepness, 0.0, 1.0) - x));
    }
    std::vector<float> curves;
    for (int c = 0; c < 3; ++c) curves.insert(curves.end(), curve.begin(), curve.end());

    // The gate is a constant 1, so an estimate is always applied, even when its offsets are all 0.
    return {{"controls", vision::Tensor{{1, 5}, std::vector<float>(std::begin(controls), std::end(controls))}},
            {"curves", vision::Tensor{{1, 3, 33}, std::move(curves)}},
            {"gate", vision::Tensor{{1}, {1.0f}}}};
}

OwnColorRecipe ownColorRecipeFromOutputs(const std::map<std::string, vision::Tensor>& outputs) {
    const vision::Tensor controls = requiredOutput(outputs, "controls");
    const vision::Tensor curves = requiredOutput(outputs, "curves");
    const vision::Tensor gate = requiredOutput(outputs, "gate");
    if (controls.shape != std::vector<int>{1, 5} || curves.shape != std::vector<int>{1, 3, 33} || gate.values.size() != 1 ||
        !std::isfinite(gate.values[0]))
        invalidModel();
    OwnColorRecipe recipe;
    // The fraction is cut off, so 0.9 still means no change while 1.0 means change. The finite
    // check above has to come before this.
    const bool change = std::trunc(gate.values[0]) != 0;
    // Starting from zeros makes a closed gate yield a neutral recipe, whatever the controls and
    // curves contain.
    recipe.controls.assign(OwnColorRecipe::kControlCount, 0.0f);
    recipe.curves.assign(OwnColorRecipe::kCurveCount, std::vector<float>(OwnColorRecipe::kCurveLength, 0.0f));
    if (change) {
        recipe.controls = controls.values;
        for (std::size_t i = 0; i < OwnColorRecipe::kCurveCount; ++i)
            for (std::size_t j = 0; j < OwnColorRecipe::kCurveLength; ++j)
                recipe.curves[i][j] = curves.values[i * OwnColorRecipe::kCurveLength + j];
    }
    recipe.strength = 1.0;
    recipe.modelID = Text(OwnColorRecipe::kModelID);
    // Runs once every field is filled, so that the finished recipe is what gets checked.
    recipe.validate();
    return recipe;
}

OwnColorRecipe ownPredictColorRecipe(const imaging::Bitmap& picture, OwnColorPredictor& predictor,
                                     const dispatch::CancellationToken& cancellation) {
    cancellation.throwIfCancelled();
    OwnColorFeatures features = ownColorFeatures(picture);
    const vision::Tensor thumbnail = makeOwnMultiArray(std::move(features.thumbnail), {1, 9, 64, 64});
    const vision::Tensor statistics = makeOwnMultiArray(std::move(features.statistics), {1, 441});
    std::map<std::string, vision::Tensor> outputs = predictor.predict(thumbnail, statistics);
    // A cancellation during the prediction discards its outputs here.
    cancellation.throwIfCancelled();
    return ownColorRecipeFromOutputs(outputs);
}

namespace {

// The installed "KavriColorV3" network, fed the two inputs by name.
class OwnColorNetwork : public OwnColorPredictor {
public:
    // Keeps references only, so the engine and the token must outlive the object; it is created
    // and used within a single call.
    OwnColorNetwork(OwnAIEngine& engine, const dispatch::CancellationToken& cancellation)
        : engine_(engine), cancellation_(cancellation) {}
    std::map<std::string, vision::Tensor> predict(const vision::Tensor& thumbnail, const vision::Tensor& statistics) override {
        return engine_.predict(OwnAIEngine::kColorModel, {{"thumbnail", thumbnail}, {"statistics", statistics}},
                               {"controls", "curves", "gate"}, cancellation_);
    }

private:
    OwnAIEngine& engine_;
    const dispatch::CancellationToken& cancellation_;
};

std::shared_ptr<OwnAIEngine> installedEngine() {
    try {
        return OwnAIInput::shared().loadEngine();
    } catch (const OwnAIError& e) {
        // Only absent models lead to the estimate; other failures go on to the caller.
        if (e.errorCase() != OwnAIError::Case::missingModels) throw;
        return nullptr;
    }
}

OwnColorRecipe estimatedRecipe(const imaging::Bitmap& picture, const dispatch::CancellationToken& cancellation) {
    OwnColorEstimator estimator;
    return ownPredictColorRecipe(picture, estimator, cancellation);
}

}  // namespace

OwnColorRecipe OwnAIEngine::predictColorRecipe(const imaging::Bitmap& picture, const dispatch::CancellationToken& cancellation) {
    // Looks at the manifest only. Once the network is named, a failure to load or run it is
    // reported instead of being covered by the estimate.
    if (!namesModel(kColorModel)) return estimatedRecipe(picture, cancellation);
    OwnColorNetwork network(*this, cancellation);
    return ownPredictColorRecipe(picture, network, cancellation);
}

OwnColorRecipe ownAutomaticColorRecipe(const imaging::Bitmap& picture, const dispatch::CancellationToken& cancellation) {
    // Holding the shared pointer keeps the engine alive until the prediction ends, even if another
    // model folder is chosen meanwhile.
    if (const std::shared_ptr<OwnAIEngine> engine = installedEngine()) return engine->predictColorRecipe(picture, cancellation);
    return estimatedRecipe(picture, cancellation);
}

bool ownColorModelInstalled() {
    try {
        const std::shared_ptr<OwnAIEngine> engine = installedEngine();
        return engine && engine->namesModel(OwnAIEngine::kColorModel);
    } catch (const OwnAIError&) {
        // A yes or no question for the caller, so an engine that fails to load counts as no
        // network.
        return false;
    }
}

}  // namespace kavri
