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

// The source monitor's selection: a range of a source whose whole length is `duration` seconds.
struct SourceSelection {
    SourceMediaRange range;
    double duration = 0;
    friend bool operator==(const SourceSelection&, const SourceSelection&) = default;
};

// JSON {"start", "end"}, both required; decoding checks no range (validated() does).
inline void to_json(Json& j, const SourceMediaRange& v) {
    j = Json::object();
    json::put(j, "start", v.start);
    json::put(j, "end", v.end);
}

inline void from_json(const Json& j, SourceMediaRange& v) {
    json::requireObject(j);
    v.start = json::required<double>(j, "start");
    v.end = json::required<double>(j, "end");
}

inline constexpr const char* kSourceRangeMessage = "원본의 시작·끝 범위를 확인하세요.";
// Slack above the asset's duration that a range's end may reach (seconds).
inline constexpr double kSourceRangeEndTolerance = 0.000001;

}  // namespace kavri
