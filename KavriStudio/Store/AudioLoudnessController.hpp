#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Audio/AudioLoudnessMeter.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Store/AudioAnalysisRun.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/Signal.hpp"

namespace kavri {

class StudioStore;

// Runs one loudness analysis at a time for the store's audio target clip and writes the matched
// clip volume as one undo step. An analysis ends silently when another starts, when the project,
// document session or selected clip changes, when the home screen shows or the store turns busy;
// after 120 s it ends with the time-out text. A result that arrives stale is dropped. The last
// match is kept until the project differs from the one it wrote or the selection is published.
// Main thread only; the store must outlive the controller.
class AudioLoudnessController {
public:
    // Measures a clip of a project off the main thread (default: the clip's rendered mix).
    using Analysis = std::function<AudioLoudnessMeasurement(const StudioProject&, const Uuid& clipID,
                                                            const std::function<void(double)>& progress,
                                                            const dispatch::CancellationToken&)>;

    explicit AudioLoudnessController(StudioStore& store, Analysis analysis = {});
    ~AudioLoudnessController();
    AudioLoudnessController(const AudioLoudnessController&) = delete;
    AudioLoudnessController& operator=(const AudioLoudnessController&) = delete;

    Published<bool> isAnalyzing{false};
    Published<double> progress{0.0};
    Published<std::optional<AudioLoudnessMatch>> result;
    Published<std::optional<std::string>> error;

    void analyzeLoudness(const AudioLoudnessTarget& target);
    void cancelAnalysis();
    void clearResult();

    static constexpr double kTimeLimit = 120;

private:
    struct Context {
        Uuid session;
        StudioProject project;
        std::optional<Uuid> selection;
    };
    void finish(const Uuid& request, const TimelineClip& clip, const AudioLoudnessTarget& target,
                dispatch::Outcome<AudioLoudnessMeasurement> outcome);

    StudioStore& store_;
    Analysis analysis_;
    std::vector<Connection> subscriptions_;
    dispatch::Task<AudioLoudnessMeasurement> task_;
    dispatch::Timer deadline_;
    std::optional<Uuid> request_;
    std::optional<Context> context_;
    std::optional<StudioProject> completedProject_;
    std::shared_ptr<AudioLoudnessController*> life_ = std::make_shared<AudioLoudnessController*>(this);
    template <class C>
    friend dispatch::Timer startAnalysisDeadline(std::weak_ptr<C*> life, Uuid request, double seconds);
    template <class C>
    friend std::function<void(double)> analysisProgressReporter(std::weak_ptr<C*> life, Uuid request);
};

inline constexpr const char* kLoudnessMutedMessage = "음소거를 해제한 뒤 다시 분석하세요.";

}  // namespace kavri
