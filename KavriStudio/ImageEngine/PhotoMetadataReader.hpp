#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "ImageEngine/PhotoHistogramEngine.hpp"
#include "Model/MediaAsset.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// Camera, lens and exposure facts of a photo's source file; absent where the file gives no usable value.
struct PhotoMetadata {
    std::optional<std::string> camera;
    std::optional<std::string> lens;
    std::optional<long long> iso;
    std::optional<double> focalLength;   // millimetres
    std::optional<double> aperture;      // f-number
    std::optional<double> exposureTime;  // seconds
    std::optional<int> width;            // pixels, as displayed (turned by the orientation), at most 1,000,000
    std::optional<int> height;

    // "ISO 400 · 50 mm · f/2.8 · 1/250 s" from the facts present; empty without any.
    std::string exposureSummary() const;
    friend bool operator==(const PhotoMetadata&, const PhotoMetadata&) = default;
};

// Reads photo facts from the file header, one read at a time for the whole process.
class PhotoMetadataReader {
public:
    static PhotoMetadataReader& shared();
    // Throws PhotoAnalysisError (unavailableMetadata) when the file is not a readable picture, and
    // dispatch::Cancelled when the token is cancelled before the file is opened or after it was read.
    PhotoMetadata read(const MediaAsset& asset, const dispatch::CancellationToken& token = {});

private:
    std::mutex oneAtATime_;
};

}  // namespace kavri
