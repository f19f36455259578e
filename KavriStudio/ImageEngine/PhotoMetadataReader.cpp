/*
 * Reads the metadata of a photo's file and reduces it to facts fit for display. Small helpers turn
 * blank texts and zero, negative or non-finite numbers into absent values, so exposureSummary can
 * format whatever is present without checking it again. A mutex in the shared reader makes reads
 * take turns.
 */
#include "ImageEngine/PhotoMetadataReader.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {

namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text->begin(), text->end(), space);
    auto end = std::find_if_not(text->rbegin(), text->rend(), space).base();
    // For text of only white space the two searches cross, begin ending up past end, so the result
    // is absent and not an empty string.
    if (begin >= end) return std::nullopt;
    return std::string(begin, end);
}

std::optional<double> positive(std::optional<double> v) {
    if (!v || !std::isfinite(*v) || !(*v > 0)) return std::nullopt;
    return v;
}

std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::optional<int> pixelSide(int v) {
    if (v <= 0) return std::nullopt;
    return std::min(v, 1'000'000);
}

std::string formatted(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

PhotoMetadataReader& PhotoMetadataReader::shared() {
    static PhotoMetadataReader reader;
    return reader;
}

PhotoMetadata PhotoMetadataReader::read(const MediaAsset& asset, const dispatch::CancellationToken& token) {
    std::lock_guard lock(oneAtATime_);
    // Checked after the lock is taken, so a request cancelled while it waited its turn never opens
    // the file.
    token.throwIfCancelled();
    imaging::ImageMetadata m;
    try {
        m = imaging::readImageMetadata(asset.path);
    } catch (const std::exception&) {
        throw PhotoAnalysisError(PhotoAnalysisError::Case::unavailableMetadata);
    }
    token.throwIfCancelled();
    PhotoMetadata p;
    std::optional<std::string> make = trimmed(m.make), model = trimmed(m.model);
    // The make is left out when the model already contains it, ignoring case: "ABC" with "abc X1"
    // gives "abc X1", while "ABC" with "X1" gives "ABC X1".
    if (make && model) p.camera = lowered(*model).find(lowered(*make)) != std::string::npos ? *model : *make + " " + *model;
    else p.camera = make ? make : model;
    p.lens = trimmed(m.lens);
    // The bound lies just under the largest long long; converting a larger double would be
    // undefined.
    if (auto iso = positive(m.isoSpeed); iso && *iso < 9.2e18) p.iso = (long long)(*iso);
    p.focalLength = positive(m.focalLength);
    p.aperture = positive(m.fNumber);
    p.exposureTime = positive(m.exposureTime);
    p.width = pixelSide(m.pixelWidth);
    p.height = pixelSide(m.pixelHeight);
    // Orientations 5 to 8 include a quarter turn, so the stored sides are exchanged to match the
    // displayed picture.
    if (m.orientation >= 5 && m.orientation <= 8) std::swap(p.width, p.height);
    return p;
}

std::string PhotoMetadata::exposureSummary() const {
    std::vector<std::string> parts;
    if (iso) parts.push_back("ISO " + std::to_string(*iso));
    if (focalLength) parts.push_back(formatted("%.4g mm", *focalLength));
    if (aperture) parts.push_back(formatted("f/%.3g", *aperture));
    if (exposureTime) {
        const double t = *exposureTime;
        std::string part = formatted("%.4g s", t);
        // Short times are shown as a fraction if 1 / t is close to a whole number. 0.0167 s gives
        // 59.88, within 0.5 percent of 60, so "1/60 s"; 0.3 s gives 3.33, too far from 3, and
        // stays "0.3 s".
        if (t < 0.5) {
            const double q = 1 / t, r = std::round(q);
            const double tolerance = std::max(0.005 * q, 0.01);
            if (r < 9.2e18 && std::abs(q - r) <= tolerance) part = "1/" + std::to_string((long long)r) + " s";
        }
        parts.push_back(part);
    }
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : " · ") + part;
    return joined;
}

}  // namespace kavri
