#include "Platform/Vision/VisionModuleParts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace kavri::vision::detail {

namespace {

// Colour differences below about 0.03 (8 levels) count as texture, not as an edge.
constexpr double kRegularisation = 1e-3;
// A soft answer stays soft through the filter, only moved onto the edge: its transition is then
// steepened about 0.5 by this factor.
constexpr float kSteepening = 4.0f;

// The rows of the filter's planes are taken in bands of this many, a band to a task.
constexpr int kBandRows = 32;

// Where index i of a line of n lies when the line is reflected at its ends, the end values
// repeated (…cba|abc…xyz|zyx…).
int reflected(int i, int n) {
    if (n == 1) return 0;
    while (i < 0 || i >= n) i = i < 0 ? -i - 1 : 2 * n - i - 1;
    return i;
}

// Neighbourhood means over (2r + 1) × (2r + 1), the picture reflected at its edges, of `count`
// planes of width × height values, taken row by row down a band: each row's values are summed
// across first (`across` writes the sums of row y's planes into their `count` lines), and the
// sums of the rows above and below are kept running. Only the 2r + 1 rows' sums in use are stored.
class RunningMeans {
public:
    RunningMeans(int count, int width, int height, int radius)
        : count_(count), width_(width), height_(height), radius_(radius), window_(2 * radius + 1),
          rows_(std::size_t(window_) * count * width), sums_(std::size_t(count) * width),
          scale_(1.0 / (double(window_) * window_)) {}

    // Starts the band at row y: the rows y − r … y + r summed.
    template <class Across>
    void start(int y, Across&& across) {
        std::fill(sums_.begin(), sums_.end(), 0.0);
        for (int j = y - radius_; j <= y + radius_; ++j) add(j, across);
        row_ = y;
    }
    // Moves on to the next row: row y − r leaves the window, row y + r + 1 comes in.
    template <class Across>
    void next(Across&& across) {
        const float* leaving = slot(row_ - radius_);
        for (std::size_t i = 0; i < sums_.size(); ++i) sums_[i] -= leaving[i];
        add(row_ + radius_ + 1, across);
        ++row_;
    }
    // The means of plane k along the current row.
    void means(int k, float* out) const {
        const double* s = &sums_[std::size_t(k) * width_];
        for (int x = 0; x < width_; ++x) out[x] = float(s[x] * scale_);
    }

private:
    float* slot(int j) { return &rows_[std::size_t(((j % window_) + window_) % window_) * count_ * width_]; }
    template <class Across>
    void add(int j, Across&& across) {
        float* into = slot(j);
        across(reflected(j, height_), into);
        for (std::size_t i = 0; i < sums_.size(); ++i) sums_[i] += into[i];
    }

    int count_, width_, height_, radius_, window_;
    std::vector<float> rows_;
    std::vector<double> sums_;
    double scale_;
    int row_ = 0;
};

// The sums across lines of values, `count` lines side by side: out[k · width + x] =
// Σ line k [x − r … x + r], each line reflected at its ends. `lines` holds the reflected values
// from index −r on, value i of every line before value i + 1 (width + 2r values a line); `prefix`
// is room for one more value a line, in doubles.
void sumsAcross(const float* lines, int count, int width, int radius, double* prefix, float* out) {
    const std::size_t n = std::size_t(count), length = std::size_t(width) + 2 * std::size_t(radius);
    std::fill_n(prefix, n, 0.0);
    // The lines' running sums side by side, so that each addition waits for no other.
    for (std::size_t i = 0; i < length; ++i)
        for (std::size_t k = 0; k < n; ++k) prefix[(i + 1) * n + k] = prefix[i * n + k] + lines[i * n + k];
    const std::size_t span = 2 * std::size_t(radius) + 1;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t x = 0; x < std::size_t(width); ++x) out[k * std::size_t(width) + x] = float(prefix[(x + span) * n + k] - prefix[x * n + k]);
}

}  // namespace

// The fast form of the guided filter: the linear coefficients are found on a copy reduced by
// `step` and enlarged again, the output is formed at full size against the full-size picture.
void refineMatte(std::vector<float>& matte, const std::vector<std::uint8_t>& rgb, int width, int height, int radius) {
    if (width < 1 || height < 1 || radius < 1 || matte.size() != std::size_t(width) * height ||
        rgb.size() != std::size_t(width) * height * 3)
        return;
    const int step = std::max(1, radius / 4);
    const int rw = std::max(1, width / step), rh = std::max(1, height / step);
    const int r = std::max(1, radius / step);

    // The colours are read as bytes (reduced ones when the filter works on a reduced copy), each
    // byte's value in 0…1 looked up rather than divided out for every pixel.
    std::array<float, 256> colourUnit;
    for (int v = 0; v < 256; ++v) colourUnit[std::size_t(v)] = float(v) * float(1.0 / 255.0);
    cv::Mat picture(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb.data()));
    cv::Mat reducedBytes = picture;
    if (step > 1) cv::resize(picture, reducedBytes, cv::Size(rw, rh), 0, 0, cv::INTER_AREA);
    cv::Mat given(height, width, CV_32F, const_cast<float*>(matte.data()));
    cv::Mat p = given;
    if (step > 1) cv::resize(given, p, cv::Size(rw, rh), 0, 0, cv::INTER_AREA);

    // The linear coefficients of each reduced pixel from the neighbourhood means of thirteen
    // planes: the matte, the three colours, each colour times the matte and the six distinct
    // products of two colours (the colour covariance of a neighbourhood is a symmetric 3 × 3).
    // Bands of rows on all cores; the planes are formed a row at a time as the means need them.
    const int pairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    cv::Mat a[3] = {cv::Mat(rh, rw, CV_32F), cv::Mat(rh, rw, CV_32F), cv::Mat(rh, rw, CV_32F)};
    cv::Mat b(rh, rw, CV_32F);
    const std::size_t reflectedWidth = std::size_t(rw) + 2 * r;
    std::vector<int> columns(reflectedWidth);
    for (std::size_t i = 0; i < reflectedWidth; ++i) columns[i] = reflected(int(i) - r, rw);
    const int bands = (rh + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        RunningMeans running(13, rw, rh, r);
        std::vector<float> lines(13 * reflectedWidth), means(13 * std::size_t(rw));
        std::vector<double> prefix(13 * (reflectedWidth + 1));
        const auto across = [&](int y, float* into) {
            const std::uint8_t* colour = reducedBytes.ptr<std::uint8_t>(y);
            const float* matteRow = p.ptr<float>(y);
            for (std::size_t i = 0; i < reflectedWidth; ++i) {
                const int x = columns[i];
                const float c[3] = {colourUnit[colour[x * 3]], colourUnit[colour[x * 3 + 1]], colourUnit[colour[x * 3 + 2]]};
                const float m = matteRow[x];
                float* at = &lines[i * 13];
                at[0] = m;
                for (int k = 0; k < 3; ++k) {
                    at[1 + k] = c[k];
                    at[4 + k] = c[k] * m;
                }
                for (int k = 0; k < 6; ++k) at[7 + k] = c[pairs[k][0]] * c[pairs[k][1]];
            }
            sumsAcross(lines.data(), 13, rw, r, prefix.data(), into);
        };
        for (int band = range.start; band < range.end; ++band) {
            const int y0 = band * kBandRows, y1 = std::min(rh, y0 + kBandRows);
            for (int y = y0; y < y1; ++y) {
                if (y == y0) running.start(y, across);
                else running.next(across);
                for (int k = 0; k < 13; ++k) running.means(k, &means[std::size_t(k) * rw]);
                const float* meanP = &means[0];
                const float* meanI[3] = {&means[std::size_t(rw)], &means[2 * std::size_t(rw)], &means[3 * std::size_t(rw)]};
                const float* meanIp[3] = {&means[4 * std::size_t(rw)], &means[5 * std::size_t(rw)], &means[6 * std::size_t(rw)]};
                float* outA[3] = {a[0].ptr<float>(y), a[1].ptr<float>(y), a[2].ptr<float>(y)};
                float* outB = b.ptr<float>(y);
                for (int x = 0; x < rw; ++x) {
                    // The covariances in single precision, each product rounded before it is subtracted.
                    const float mP = meanP[x];
                    const float mI[3] = {meanI[0][x], meanI[1][x], meanI[2][x]};
                    float var[6], covIp[3];
                    for (int k = 0; k < 6; ++k) {
                        const float product = mI[pairs[k][0]] * mI[pairs[k][1]];
                        var[k] = means[std::size_t(7 + k) * rw + std::size_t(x)] - product;
                    }
                    for (int c = 0; c < 3; ++c) {
                        const float product = mI[c] * mP;
                        covIp[c] = meanIp[c][x] - product;
                    }
                    const double s00 = var[0] + kRegularisation, s01 = var[1], s02 = var[2], s11 = var[3] + kRegularisation,
                                 s12 = var[4], s22 = var[5] + kRegularisation;
                    // The inverse of the symmetric covariance by its cofactors.
                    const double c00 = s11 * s22 - s12 * s12, c01 = s02 * s12 - s01 * s22, c02 = s01 * s12 - s02 * s11;
                    const double c11 = s00 * s22 - s02 * s02, c12 = s01 * s02 - s00 * s12, c22 = s00 * s11 - s01 * s01;
                    const double det = s00 * c00 + s01 * c01 + s02 * c02;
                    const double v0 = covIp[0], v1 = covIp[1], v2 = covIp[2];
                    double a0 = 0, a1 = 0, a2 = 0;
                    if (std::abs(det) > 1e-18) {
                        a0 = (c00 * v0 + c01 * v1 + c02 * v2) / det;
                        a1 = (c01 * v0 + c11 * v1 + c12 * v2) / det;
                        a2 = (c02 * v0 + c12 * v1 + c22 * v2) / det;
                    }
                    outA[0][x] = float(a0);
                    outA[1][x] = float(a1);
                    outA[2][x] = float(a2);
                    outB[x] = float(mP - a0 * mI[0] - a1 * mI[1] - a2 * mI[2]);
                }
            }
        }
    });

    // The coefficients' neighbourhood means, enlarged bilinearly (pixel centres aligned) as each
    // output row is formed: bands of output rows on all cores, each taking the means of the
    // reduced rows it reads, so no plane of the means is ever stored.
    struct Tap {
        int i0 = 0, i1 = 0;
        float w = 0;
    };
    auto taps = [](int source, int destination) {
        std::vector<Tap> t(static_cast<std::size_t>(destination));
        const double scale = double(source) / double(destination);
        for (int d = 0; d < destination; ++d) {
            const double f = std::clamp((d + 0.5) * scale - 0.5, 0.0, double(source - 1));
            const int i0 = int(std::floor(f));
            t[std::size_t(d)] = {i0, std::min(i0 + 1, source - 1), float(f - i0)};
        }
        return t;
    };
    const std::vector<Tap> across = taps(rw, width), down = taps(rh, height);
    // Each byte's value in 0…1, looked up rather than divided out for every pixel.
    std::array<float, 256> unit;
    for (int v = 0; v < 256; ++v) unit[std::size_t(v)] = float(v) / 255.0f;
    const cv::Mat* coefficientPlanes[4] = {&a[0], &a[1], &a[2], &b};
    const int outputBands = (height + kBandRows - 1) / kBandRows;
    // The matte itself is not read again: the output is written over it.
    cv::parallel_for_(cv::Range(0, outputBands), [&](const cv::Range& range) {
        RunningMeans running(4, rw, rh, r);
        std::vector<float> lines(4 * reflectedWidth), meanRows, line(std::size_t(rw) * 4), coefficients(std::size_t(width) * 4);
        std::vector<double> prefix(4 * (reflectedWidth + 1));
        const auto sums = [&](int y, float* into) {
            for (int k = 0; k < 4; ++k) {
                const float* values = coefficientPlanes[k]->ptr<float>(y);
                for (std::size_t i = 0; i < reflectedWidth; ++i) lines[i * 4 + std::size_t(k)] = values[columns[i]];
            }
            sumsAcross(lines.data(), 4, rw, r, prefix.data(), into);
        };
        for (int band = range.start; band < range.end; ++band) {
            const int y0 = band * kBandRows, y1 = std::min(height, y0 + kBandRows);
            const int first = down[std::size_t(y0)].i0, last = down[std::size_t(y1 - 1)].i1;
            meanRows.resize(std::size_t(last - first + 1) * 4 * rw);
            for (int j = first; j <= last; ++j) {
                if (j == first) running.start(j, sums);
                else running.next(sums);
                for (int k = 0; k < 4; ++k) running.means(k, &meanRows[(std::size_t(j - first) * 4 + k) * rw]);
            }
            const auto mean = [&](int k, int j) { return &meanRows[(std::size_t(j - first) * 4 + k) * rw]; };
            for (int y = y0; y < y1; ++y) {
                const Tap& t = down[std::size_t(y)];
                for (int k = 0; k < 4; ++k) {
                    const float *top = mean(k, t.i0), *bottom = mean(k, t.i1);
                    for (int x = 0; x < rw; ++x) line[std::size_t(x) * 4 + k] = top[x] + (bottom[x] - top[x]) * t.w;
                }
                // The row's coefficients first, then the output from them in one straight run.
                for (int x = 0; x < width; ++x) {
                    const Tap& u = across[std::size_t(x)];
                    const float* l = &line[std::size_t(u.i0) * 4];
                    const float* h = &line[std::size_t(u.i1) * 4];
                    float* c = &coefficients[std::size_t(x) * 4];
                    for (int k = 0; k < 4; ++k) c[k] = l[k] + (h[k] - l[k]) * u.w;
                }
                const std::uint8_t* px = &rgb[std::size_t(y) * width * 3];
                float* o = &matte[std::size_t(y) * width];
                for (int x = 0; x < width; ++x) {
                    const float* c = &coefficients[std::size_t(x) * 4];
                    const float r0 = unit[px[x * 3]], g0 = unit[px[x * 3 + 1]], b0 = unit[px[x * 3 + 2]];
                    const float q = (c[0] * r0 + c[1] * g0 + c[2] * b0 + c[3] - 0.5f) * kSteepening + 0.5f;
                    o[x] = std::isfinite(q) ? std::clamp(q, 0.0f, 1.0f) : 0.0f;
                }
            }
        }
    });
}

namespace {

// Sets the regions' means, their areas set: addRow(y, sums) adds row y's values to their regions'
// sums. Each band of rows sums its own values and the bands are added in order, so the means do
// not depend on how the bands were shared out among the cores.
template <class AddRow>
void setMeans(MatteRegions& result, int height, AddRow&& addRow) {
    constexpr int kBands = 16;
    std::vector<std::vector<double>> bandSums(kBands);
    cv::parallel_for_(cv::Range(0, kBands), [&](const cv::Range& bands) {
        for (int band = bands.start; band < bands.end; ++band) {
            std::vector<double>& sums = bandSums[std::size_t(band)];
            sums.assign(result.regions.size(), 0.0);
            for (int y = height * band / kBands; y < height * (band + 1) / kBands; ++y) addRow(y, sums);
        }
    });
    std::vector<double> sums(result.regions.size(), 0.0);
    for (const std::vector<double>& band : bandSums)
        for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += band[k];
    for (std::size_t k = 0; k < result.regions.size(); ++k)
        result.regions[k].meanValue = result.regions[k].area ? sums[k] / double(result.regions[k].area) : 0;
}

// The regions labelled pixel by pixel, for a matte of many short runs (grain).
MatteRegions regionsOfPixels(const std::vector<float>& values, int width, int height, float threshold) {
    MatteRegions result;
    cv::Mat above(height, width, CV_8U);
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            std::uint8_t* row = above.ptr<std::uint8_t>(y);
            const float* v = &values[std::size_t(y) * width];
            for (int x = 0; x < width; ++x) row[x] = v[x] >= threshold ? 1 : 0;
        }
    });
    // The labels are written straight into the result's own memory.
    result.labels.resize(values.size());
    cv::Mat labels(height, width, CV_32S, result.labels.data()), stats, centroids;
    const int count = cv::connectedComponentsWithStats(above, labels, stats, centroids, 8, CV_32S);
    if (labels.data != reinterpret_cast<const std::uint8_t*>(result.labels.data()))
        std::copy_n(labels.ptr<int>(), values.size(), result.labels.data());
    result.regions.resize(std::size_t(std::max(count - 1, 0)));
    for (int k = 1; k < count; ++k) {
        MatteRegion& region = result.regions[std::size_t(k - 1)];
        region.area = std::size_t(stats.at<int>(k, cv::CC_STAT_AREA));
        region.minX = stats.at<int>(k, cv::CC_STAT_LEFT);
        region.minY = stats.at<int>(k, cv::CC_STAT_TOP);
        region.maxX = region.minX + stats.at<int>(k, cv::CC_STAT_WIDTH) - 1;
        region.maxY = region.minY + stats.at<int>(k, cv::CC_STAT_HEIGHT) - 1;
    }
    setMeans(result, height, [&](int y, std::vector<double>& sums) {
        const int* row = &result.labels[std::size_t(y) * width];
        const float* v = &values[std::size_t(y) * width];
        for (int x = 0; x < width; ++x)
            if (row[x] > 0) sums[std::size_t(row[x] - 1)] += v[x];
    });
    return result;
}

// Beyond one run in this many pixels (and this many runs), joining the runs one by one takes
// longer than labelling the pixels on all cores.
constexpr std::size_t kMostRunsShare = 32, kFewRuns = 4096;

}  // namespace

// The regions are found from each row's runs of pixels at or above the threshold: a matte holds
// few runs a row, so the runs, not the pixels, are joined. Runs touching across two rows (sides
// or corners) are one region. Regions are numbered in the order in which their first 2 × 2 block
// of pixels comes, blocks taken row of blocks by row of blocks, as OpenCV's block-based labelling
// numbers them.
MatteRegions matteRegions(const std::vector<float>& values, int width, int height, float threshold) {
    MatteRegions result;
    if (width < 1 || height < 1 || values.size() != std::size_t(width) * height) return result;
    struct Run {
        int x0, x1;  // x1 past the run's end
    };
    // Each row's runs, found on all cores into one list: counted first, then written where the
    // counts put them (the rows' own lists, made by the cores, would scatter the heap).
    const auto eachRun = [&](int y, auto&& run) {
        const float* v = &values[std::size_t(y) * width];
        for (int x = 0; x < width;) {
            if (!(v[x] >= threshold)) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < width && v[x] >= threshold) ++x;
            run(x0, x);
        }
    };
    std::vector<std::size_t> firstRun(static_cast<std::size_t>(height) + 1, 0);
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) eachRun(y, [&](int, int) { ++firstRun[std::size_t(y) + 1]; });
    });
    for (int y = 0; y < height; ++y) firstRun[std::size_t(y) + 1] += firstRun[std::size_t(y)];
    const std::size_t runCount = firstRun.back();
    if (runCount > std::max(values.size() / kMostRunsShare, kFewRuns)) return regionsOfPixels(values, width, height, threshold);
    std::vector<Run> runs(runCount);
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            std::size_t next = firstRun[std::size_t(y)];
            eachRun(y, [&](int x0, int x1) { runs[next++] = {x0, x1}; });
        }
    });
    // The runs of row y are runs[firstRun[y]] up to runs[firstRun[y + 1]].
    // The runs joined, each set led by its lowest run.
    std::vector<std::size_t> parent(runCount);
    for (std::size_t i = 0; i < runCount; ++i) parent[i] = i;
    const auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (int y = 1; y < height; ++y) {
        const std::size_t aboveEnd = firstRun[std::size_t(y)];
        std::size_t a = firstRun[std::size_t(y) - 1];
        for (std::size_t h = aboveEnd; h < firstRun[std::size_t(y) + 1]; ++h) {
            // The runs above reaching this one's columns or a column either side of them.
            while (a < aboveEnd && runs[a].x1 < runs[h].x0) ++a;
            for (std::size_t b = a; b < aboveEnd && runs[b].x0 <= runs[h].x1; ++b) {
                const std::size_t p = root(b), q = root(h);
                if (p != q) parent[std::max(p, q)] = std::min(p, q);
            }
        }
    }
    // Each set's first block, the sets numbered in its order.
    const std::size_t blocksAcross = (std::size_t(width) + 1) / 2;
    std::vector<std::size_t> firstBlock(runCount, SIZE_MAX);
    for (int y = 0; y < height; ++y)
        for (std::size_t i = firstRun[std::size_t(y)]; i < firstRun[std::size_t(y) + 1]; ++i) {
            const std::size_t set = root(i);
            firstBlock[set] = std::min(firstBlock[set], std::size_t(y / 2) * blocksAcross + std::size_t(runs[i].x0 / 2));
        }
    std::vector<std::size_t> leaders;
    for (std::size_t i = 0; i < runCount; ++i)
        if (parent[i] == i) leaders.push_back(i);
    std::ranges::sort(leaders, {}, [&](std::size_t i) { return firstBlock[i]; });
    std::vector<int> labelOfSet(runCount, 0);
    for (std::size_t k = 0; k < leaders.size(); ++k) labelOfSet[leaders[k]] = int(k) + 1;
    std::vector<int> runLabels(runCount);
    for (std::size_t i = 0; i < runCount; ++i) runLabels[i] = labelOfSet[root(i)];
    result.regions.resize(leaders.size());
    for (MatteRegion& r : result.regions) r.minX = width, r.minY = height, r.maxX = -1, r.maxY = -1;
    for (int y = 0; y < height; ++y)
        for (std::size_t i = firstRun[std::size_t(y)]; i < firstRun[std::size_t(y) + 1]; ++i) {
            const Run& run = runs[i];
            MatteRegion& region = result.regions[std::size_t(runLabels[i]) - 1];
            region.area += std::size_t(run.x1 - run.x0);
            region.minX = std::min(region.minX, run.x0), region.maxX = std::max(region.maxX, run.x1 - 1);
            region.minY = std::min(region.minY, y), region.maxY = std::max(region.maxY, y);
        }
    // The labels are written row by row on all cores, straight into the result's own memory.
    result.labels.resize(values.size());
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            int* labels = &result.labels[std::size_t(y) * width];
            for (std::size_t i = firstRun[std::size_t(y)]; i < firstRun[std::size_t(y) + 1]; ++i)
                std::fill(labels + runs[i].x0, labels + runs[i].x1, runLabels[i]);
        }
    });
    setMeans(result, height, [&](int y, std::vector<double>& sums) {
        const float* v = &values[std::size_t(y) * width];
        for (std::size_t i = firstRun[std::size_t(y)]; i < firstRun[std::size_t(y) + 1]; ++i) {
            double& sum = sums[std::size_t(runLabels[i]) - 1];
            for (int x = runs[i].x0; x < runs[i].x1; ++x) sum += v[x];
        }
    });
    return result;
}

}  // namespace kavri::vision::detail
