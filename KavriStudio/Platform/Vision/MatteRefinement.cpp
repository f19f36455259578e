#include "Platform/Vision/VisionModuleParts.hpp"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace kavri::vision::detail {

namespace {

// Colour differences below about 0.03 (8 levels) count as texture, not as an edge.
constexpr double kRegularisation = 1e-3;
// A soft answer stays soft through the filter, only moved onto the edge: its transition is then
// steepened about 0.5 by this factor.
constexpr float kSteepening = 4.0f;

cv::Mat box(const cv::Mat& m, int radius) {
    cv::Mat out;
    cv::boxFilter(m, out, CV_32F, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    return out;
}

}  // namespace

// The fast form of the guided filter: the linear coefficients are found on a copy reduced by
// `step` and enlarged again, the output is formed at full size against the full-size picture.
std::vector<float> refineMatte(const std::vector<float>& matte, const std::vector<std::uint8_t>& rgb, int width, int height,
                               int radius) {
    if (width < 1 || height < 1 || radius < 1 || matte.size() != std::size_t(width) * height ||
        rgb.size() != std::size_t(width) * height * 3)
        return {};
    const int step = std::max(1, radius / 4);
    const int rw = std::max(1, width / step), rh = std::max(1, height / step);
    const int r = std::max(1, radius / step);

    cv::Mat picture(height, width, CV_8UC3, const_cast<std::uint8_t*>(rgb.data()));
    cv::Mat full;
    picture.convertTo(full, CV_32FC3, 1.0 / 255.0);
    cv::Mat reduced;
    cv::resize(full, reduced, cv::Size(rw, rh), 0, 0, cv::INTER_AREA);
    cv::Mat given(height, width, CV_32F, const_cast<float*>(matte.data()));
    cv::Mat p;
    cv::resize(given, p, cv::Size(rw, rh), 0, 0, cv::INTER_AREA);

    cv::Mat I[3];
    cv::split(reduced, I);
    cv::Mat meanI[3], meanIp[3], covIp[3];
    const cv::Mat meanP = box(p, r);
    for (int c = 0; c < 3; ++c) {
        meanI[c] = box(I[c], r);
        meanIp[c] = box(I[c].mul(p), r);
        covIp[c] = meanIp[c] - meanI[c].mul(meanP);
    }
    // The colour covariance of each neighbourhood, the six distinct entries of a symmetric 3 × 3.
    const int pairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    cv::Mat var[6];
    for (int k = 0; k < 6; ++k) {
        const int i = pairs[k][0], j = pairs[k][1];
        var[k] = box(I[i].mul(I[j]), r) - meanI[i].mul(meanI[j]);
    }
    cv::Mat a[3] = {cv::Mat(rh, rw, CV_32F), cv::Mat(rh, rw, CV_32F), cv::Mat(rh, rw, CV_32F)};
    cv::Mat b(rh, rw, CV_32F);
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x) {
            const double s00 = var[0].at<float>(y, x) + kRegularisation, s01 = var[1].at<float>(y, x),
                         s02 = var[2].at<float>(y, x), s11 = var[3].at<float>(y, x) + kRegularisation,
                         s12 = var[4].at<float>(y, x), s22 = var[5].at<float>(y, x) + kRegularisation;
            // The inverse of the symmetric covariance by its cofactors.
            const double c00 = s11 * s22 - s12 * s12, c01 = s02 * s12 - s01 * s22, c02 = s01 * s12 - s02 * s11;
            const double c11 = s00 * s22 - s02 * s02, c12 = s01 * s02 - s00 * s12, c22 = s00 * s11 - s01 * s01;
            const double det = s00 * c00 + s01 * c01 + s02 * c02;
            const double v0 = covIp[0].at<float>(y, x), v1 = covIp[1].at<float>(y, x), v2 = covIp[2].at<float>(y, x);
            double a0 = 0, a1 = 0, a2 = 0;
            if (std::abs(det) > 1e-18) {
                a0 = (c00 * v0 + c01 * v1 + c02 * v2) / det;
                a1 = (c01 * v0 + c11 * v1 + c12 * v2) / det;
                a2 = (c02 * v0 + c12 * v1 + c22 * v2) / det;
            }
            a[0].at<float>(y, x) = float(a0);
            a[1].at<float>(y, x) = float(a1);
            a[2].at<float>(y, x) = float(a2);
            b.at<float>(y, x) = float(meanP.at<float>(y, x) - a0 * meanI[0].at<float>(y, x) -
                                      a1 * meanI[1].at<float>(y, x) - a2 * meanI[2].at<float>(y, x));
        }
    cv::Mat meanA[3], meanB;
    for (int c = 0; c < 3; ++c) cv::resize(box(a[c], r), meanA[c], cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    cv::resize(box(b, r), meanB, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);

    // The output is formed at the analysed size, a video frame's every pixel: rows on all cores.
    std::vector<float> out(std::size_t(width) * height);
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const cv::Vec3f* px = full.ptr<cv::Vec3f>(y);
            const float *a0 = meanA[0].ptr<float>(y), *a1 = meanA[1].ptr<float>(y), *a2 = meanA[2].ptr<float>(y),
                        *b0 = meanB.ptr<float>(y);
            for (int x = 0; x < width; ++x) {
                const float q = (a0[x] * px[x][0] + a1[x] * px[x][1] + a2[x] * px[x][2] + b0[x] - 0.5f) * kSteepening + 0.5f;
                out[std::size_t(y) * width + x] = std::isfinite(q) ? std::clamp(q, 0.0f, 1.0f) : 0.0f;
            }
        }
    });
    return out;
}

MatteRegions matteRegions(const std::vector<float>& values, int width, int height, float threshold) {
    MatteRegions result;
    if (width < 1 || height < 1 || values.size() != std::size_t(width) * height) return result;
    cv::Mat above(height, width, CV_8U);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) above.at<std::uint8_t>(y, x) = values[std::size_t(y) * width + x] >= threshold ? 1 : 0;
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(above, labels, stats, centroids, 8, CV_32S);
    result.regions.resize(std::size_t(std::max(count - 1, 0)));
    std::vector<double> sums(result.regions.size(), 0.0);
    result.labels.assign(values.size(), 0);
    for (int y = 0; y < height; ++y) {
        const int* row = labels.ptr<int>(y);
        for (int x = 0; x < width; ++x) {
            if (row[x] <= 0) continue;
            const std::size_t i = std::size_t(y) * width + x;
            result.labels[i] = row[x];
            sums[std::size_t(row[x] - 1)] += values[i];
        }
    }
    for (int k = 1; k < count; ++k) {
        MatteRegion& region = result.regions[std::size_t(k - 1)];
        region.area = std::size_t(stats.at<int>(k, cv::CC_STAT_AREA));
        region.meanValue = region.area ? sums[std::size_t(k - 1)] / double(region.area) : 0;
        region.minX = stats.at<int>(k, cv::CC_STAT_LEFT);
        region.minY = stats.at<int>(k, cv::CC_STAT_TOP);
        region.maxX = region.minX + stats.at<int>(k, cv::CC_STAT_WIDTH) - 1;
        region.maxY = region.minY + stats.at<int>(k, cv::CC_STAT_HEIGHT) - 1;
    }
    return result;
}

std::vector<std::uint8_t> dilatedMask(const std::vector<std::uint8_t>& mask, int width, int height, int radius) {
    if (width < 1 || height < 1 || mask.size() != std::size_t(width) * height || radius < 1) return mask;
    cv::Mat in(height, width, CV_8U, const_cast<std::uint8_t*>(mask.data()));
    cv::Mat out;
    cv::dilate(in, out, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * radius + 1, 2 * radius + 1)));
    return std::vector<std::uint8_t>(out.datastart, out.dataend);
}

}  // namespace kavri::vision::detail
