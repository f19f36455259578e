#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Store/AudioAnalysisRun.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/Signal.hpp"
#include "VideoEngine/DialogueDuckingAnalyzer.hpp"

namespace kavri {

class StudioStore;

// Runs one dialogue ducking analysis at a time for the music clip the audio panels edit and
// writes its curve into that clip (automation switched on, manual points kept) as one undo step.
// An analysis ends silently when another starts, when the project, document session or selected
// clip changes or the home screen shows; after 120 s it ends with the time-out text. A result
// that arrives stale is dropped. Main thread only; the store must outlive the controller.
class AudioAutomationController {
public:
    using Analysis = std::function<videoengine::DialogueDuckingAnalyzer::Result(
        const StudioProject&, const Uuid& target, const std::set<Uuid>& dialogue, const DialogueDuckingSettings&,
        const std::function<void(double)>& progress, const dispatch::CancellationToken&)>;

    explicit AudioAutomationController(StudioStore& store, Analysis analysis = {});
    ~AudioAutomationController();
    AudioAutomationController(const AudioAutomationController&) = delete;
    AudioAutomationController& operator=(const AudioAutomationController&) = delete;

    Published<bool> isAnalyzing{false};
    Published<double> progress{0.0};
    Published<std::optional<std::string>> error;

    void analyzeDucking(const Uuid& targetClipID, const std::set<Uuid>& dialogue, const DialogueDuckingSettings& settings);
    void cancelAnalysis();

    static constexpr double kTimeLimit = 120;

private:
    struct Context {
        Uuid session;
        StudioProject project;
        std::optional<Uuid> selection;
    };
    void finish(const Uuid& request, const Uuid& target, dispatch::Outcome<videoengine::DialogueDuckingAnalyzer::Result> outcome);

    StudioStore& store_;
    Analysis analysis_;
    std::vector<Connection> subscriptions_;
    dispatch::Task<videoengine::DialogueDuckingAnalyzer::Result> worker_;
    dispatch::Timer deadline_;
    std::optional<Uuid> request_;
    std::optional<Context> context_;
    std::shared_ptr<AudioAutomationController*> life_ = std::make_shared<AudioAutomationController*>(this);
    template <class C>
    friend dispatch::Timer startAnalysisDeadline(std::weak_ptr<C*> life, Uuid request, double seconds);
    template <class C>
    friend std::function<void(double)> analysisProgressReporter(std::weak_ptr<C*> life, Uuid request);
};

}  // namespace kavri
