#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// Windows of a stereo file through one cached block of 65,536 frames; frames before 0 or past
// the end read as zeros.
class StereoWindowReader {
public:
    explicit StereoWindowReader(av::AudioFileReader& input, dispatch::CancellationToken token = {});
    // `count` ≤ 65,536 frames from `start` (may be negative) into `left` and `right`.
    void window(std::int64_t start, std::int64_t count, float* left, float* right);

private:
    av::AudioFileReader& input_;
    dispatch::CancellationToken token_;
    std::vector<float> block_;         // as read, interleaved
    std::vector<float> left_, right_;  // the same block as two channels
    std::int64_t cachedStart_ = 0;
    std::int64_t cachedCount_ = 0;
};

// Waveform-similarity overlap-add: the input played `rate` times as fast with its pitch kept.
// Output is built from 2048-sample Hann frames, each taken within 384 samples of where the rate
// puts it, at the offset that best continues the frame before, summed and normalised by the
// summed window. Produces exactly `outputFrames` frames, a hop at a time.
class TimeStretcher {
public:
    using WindowSource = std::function<void(std::int64_t start, std::int64_t count, float* left, float* right)>;

    static constexpr int kFrameLength = 2048;
    static constexpr int kTolerance = 384;
    static constexpr int kSearchLength = kFrameLength + 2 * kTolerance;

    TimeStretcher(double rate, std::int64_t outputFrames, WindowSource source);
    // The next run of output frames (at most hop() of them) into `left`/`right`; 0 once all are out.
    int next(float* left, float* right);
    int hop() const { return hop_; }
    // The chosen offset of the last frame, 0…768 (384 is the nominal position).
    int lastOffset() const { return lastOffset_; }

private:
    int chooseOffset();
    void score(int first, int count, int stride);
    // The previous frame, where it starts in the search window it was taken from.
    const float* previousLeft() const { return previousSearchLeft_.data() + previousOffset_; }
    const float* previousRight() const { return previousSearchRight_.data() + previousOffset_; }

    double rate_;
    std::int64_t outputFrames_;
    WindowSource source_;
    int hop_;
    int overlap_;
    std::int64_t position_;  // output position of the current frame
    bool hasPrevious_ = false;
    int lastOffset_ = kTolerance;
    double coarseTailEnergy_ = 0;  // the previous frame's tail on each grid, both channels
    double tailEnergy_ = 0;
    std::vector<float> window_, sumLeft_, sumRight_, sumWindow_;  // the sums a ring from head_
    int head_ = 0;
    std::vector<float> searchLeft_, searchRight_, previousSearchLeft_, previousSearchRight_;
    int previousOffset_ = 0;
    std::vector<float> sums_;  // of the candidates being scored
    std::vector<double> scores_;
    std::vector<float> coarseLeft_, coarseRight_, coarseTailLeft_, coarseTailRight_;
};

// Writes the stereo 48 kHz input at `rate` (0.1…10) with its pitch kept to a new float CAF at
// `output`, exactly speedAdjustedFrameCount frames. Throws StudioError, file errors, Cancelled.
void renderTimeStretchedAudio(av::AudioFileReader& input, const std::filesystem::path& output,
                              std::optional<std::int64_t> expectedFrames, double rate,
                              dispatch::CancellationToken token = {});

inline constexpr const char* kStretchFormatMessage = "피치 유지 오디오 형식을 확인하세요.";
inline constexpr const char* kStretchReadMessage = "피치 유지 원본 구간을 읽을 수 없습니다.";
inline constexpr const char* kStretchJoinMessage = "피치 유지 구간을 결합할 수 없습니다.";
inline constexpr const char* kStretchValueMessage = "피치 유지 오디오에 잘못된 값이 있습니다.";
inline constexpr const char* kStretchLengthMessage = "피치 유지 결과의 길이가 맞지 않습니다.";

}  // namespace kavri
