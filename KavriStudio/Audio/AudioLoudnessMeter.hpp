#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kavri {

// The integrated loudness and sample peak of a measured stereo signal at 48 kHz, kept as the mean
// energy of every 400 ms gating block (one starting every 100 ms) so that the loudness can be
// recomputed for any gain applied to the whole signal without reading the sound again.
struct AudioLoudnessMeasurement {
    std::int64_t frames = 0;
    std::vector<double> blockEnergies;
    double samplePeak = 0;  // linear, 1.0 = full scale

    friend bool operator==(const AudioLoudnessMeasurement&, const AudioLoudnessMeasurement&) = default;

    // Gated integrated loudness (LUFS) of the signal multiplied by `gain`: the absolute gate at
    // −70 LUFS and the relative gate 10 LU below the mean of the blocks above it, both applied to
    // the gained energies. None for a gain that is not finite and positive, fewer than 19,200
    // frames, or when no block passes the gates.
    std::optional<double> integratedLoudness(double gain) const;
};

// K-weighted loudness meter of two channels at 48 kHz (both channel weights 1). Fed frame by
// frame from the first frame on; throws StudioError for a sample that is not finite, past 30
// minutes of frames, or when a weighted energy overflows.
class AudioLoudnessMeter {
public:
    static constexpr std::int64_t kSampleRate = 48000;
    static constexpr std::int64_t kHopFrames = 4800;
    static constexpr std::int64_t kBlockFrames = 19200;
    static constexpr std::int64_t kFrameLimit = 86400000;
    static constexpr double kAbsoluteGate = 1.1724653045822981e-7;

    void process(double left, double right);
    std::int64_t frameCount() const { return frameCount_; }
    AudioLoudnessMeasurement measurement() const { return {frameCount_, energies_, peak_}; }

private:
    struct Filter {
        double b0, b1, b2, a1, a2;
        double z1 = 0, z2 = 0;
        double run(double x) {
            const double y = b0 * x + z1;
            z1 = z2 + (b1 * x - a1 * y);
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    struct KWeighting {
        // The two stages' published 48 kHz coefficients: the high shelf, then the RLB high-pass.
        Filter shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
        Filter highpass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
        double run(double x) { return highpass.run(shelf.run(x)); }
    };

    KWeighting left_;
    KWeighting right_;
    std::array<double, 4> hops_{0, 0, 0, 0};
    int position_ = 0;
    double hopEnergy_ = 0;
    std::int64_t accumulatedHopFrames_ = 0;
    std::int64_t frameCount_ = 0;
    double peak_ = 0;
    std::vector<double> energies_;
};

// The loudness a clip is matched to: integrated LUFS and the highest sample peak allowed after.
struct AudioLoudnessTarget {
    double lufs = -23;
    double samplePeakCeilingDBFS = -1;
    friend bool operator==(const AudioLoudnessTarget&, const AudioLoudnessTarget&) = default;
    // Throws StudioError unless −36 ≤ lufs ≤ −9 and −12 ≤ ceiling ≤ 0 (both finite).
    void validate() const;
};

// The clip volume that brings a measurement to a target, limited by the sample-peak ceiling and
// the largest clip volume (4).
struct AudioLoudnessMatch {
    enum class Limit { samplePeak, clipGain };

    double measuredLUFS = 0;
    double predictedLUFS = 0;
    double volume = 1;
    double gainDB = 0;
    double samplePeakDBFS = 0;
    std::optional<Limit> limit;

    friend bool operator==(const AudioLoudnessMatch&, const AudioLoudnessMatch&) = default;

    // Throws StudioError with the reason the match cannot be made.
    static AudioLoudnessMatch make(const AudioLoudnessMeasurement& measurement, double clipVolume,
                                   const AudioLoudnessTarget& target);
};

inline constexpr const char* kLoudnessSampleMessage = "오디오 샘플 또는 분석 길이를 확인하세요.";
inline constexpr const char* kLoudnessOverflowMessage = "오디오 샘플 값이 너무 큽니다.";
inline constexpr const char* kLoudnessTargetMessage = "목표 음량과 샘플 피크 한도를 확인하세요.";
inline constexpr const char* kLoudnessClipVolumeMessage = "클립 음량이 0입니다. 음량을 올린 뒤 다시 분석하세요.";
inline constexpr const char* kLoudnessTooShortMessage = "0.4초 이상인 클립을 선택하세요.";
inline constexpr const char* kLoudnessSilentMessage = "무음이거나 측정 기준보다 조용한 클립입니다.";
inline constexpr const char* kLoudnessUnmeasurableMessage = "이 클립은 목표 음량에서 측정할 수 없습니다.";

}  // namespace kavri
