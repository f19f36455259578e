#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/Task.hpp"

namespace kavri {

// The exact span of one video frame of a source, in seconds from the file's own start:
// 0 <= start < end <= the asset's duration.
struct SourceFrameBounds {
    double start = 0;
    double end = 0;
    friend bool operator==(const SourceFrameBounds&, const SourceFrameBounds&) = default;
};

// The timing of one stored video sample, in seconds; a duration counts only when finite and > 0.
struct SourceSampleTiming {
    double start = 0;
    double duration = 0;
    std::int64_t sampleCount = 1;
};

// Which frame a source shows at a time, from the timing of its stored samples (nothing decoded).
// Throws StudioError "원본 시간을 확인하세요." for a time that is not finite or a duration that
// is not finite and positive, and "현재 위치의 원본 프레임을 찾을 수 없습니다." when no frame is left.
// A time on a frame boundary resolves to the frame that starts there.
SourceFrameBounds sourceFrameBounds(std::vector<SourceSampleTiming> timings, double duration, double time);

// Reads the samples within 2 s of the (clamped) time from the file's first video track and
// resolves them. `fileStart` is the time (seconds) the file's own clock starts at, which asset
// times count from; the file is probed for it when absent. Blocks; checks `token` before each
// sample. Throws the Korean StudioErrors of the checks, "영상 프레임을 찾을 수 없습니다." without a
// video track, and media errors unchanged.
SourceFrameBounds readSourceFrameBounds(const std::string& path, double time, double duration,
                                        const dispatch::CancellationToken& token = {},
                                        std::optional<double> fileStart = std::nullopt);

// The same on the shared thread pool; the outcome comes back on the main queue.
dispatch::Task<SourceFrameBounds> resolveSourceFrame(std::string path, double duration, double time,
                                                     std::optional<double> fileStart,
                                                     std::function<void(dispatch::Outcome<SourceFrameBounds>)> completion);

inline constexpr const char* kSourceTimeMessage = "원본 시간을 확인하세요.";
inline constexpr const char* kNoSourceFrameMessage = "현재 위치의 원본 프레임을 찾을 수 없습니다.";
inline constexpr const char* kNoVideoFrameMessage = "영상 프레임을 찾을 수 없습니다.";
inline constexpr const char* kTooManySamplesMessage = "이 원본의 프레임 시간 정보를 처리할 수 없습니다.";
// The most samples one resolution reads.
inline constexpr std::size_t kMaxSourceSamples = 20000;

}  // namespace kavri
