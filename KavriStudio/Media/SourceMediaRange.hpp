#pragma once

#include "Model/MediaAsset.hpp"

namespace kavri {

// A chosen In/Out range of a source file, in seconds of that file. A range that came from
// outside (a drag, a stored selection) is trusted only after validated().
struct SourceMediaRange {
    double start = 0;
    double end = 0;
    friend bool operator==(const SourceMediaRange&, const SourceMediaRange&) = default;

    // Throws StudioError kSourceRangeMessage unless the asset is a video or audio file and
    // 0 <= start < end <= duration (+1 µs), every number finite.
    void validated(const MediaAsset& asset) const;
};

inline constexpr const char* kSourceRangeMessage = "원본의 시작·끝 범위를 확인하세요.";
// Slack above the asset's duration that a range's end may reach (seconds).
inline constexpr double kSourceRangeEndTolerance = 0.000001;

}  // namespace kavri
