#pragma once

// The time limit and progress reports of one background audio analysis run of a controller
// (loudness, dialogue ducking). The controller owns `life` (a shared pointer to itself that it
// drops when it goes), `request_` (the current run), `cancelAnalysis()`, `error` and `progress`.

#include <functional>
#include <memory>
#include <string>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

inline constexpr const char* kAnalysisTimeoutMessage = "분석 시간이 초과되었습니다. 구간을 나눠 다시 분석하세요.";

// Cancels the run with the time-out message when `seconds` pass while it is still the current one.
template <class Controller>
dispatch::Timer startAnalysisDeadline(std::weak_ptr<Controller*> life, Uuid request, double seconds) {
    return dispatch::MainQueue::shared()->startTimer(seconds, [life, request] {
        const auto self = life.lock();
        if (!self || (*self)->request_ != request) return;
        (*self)->cancelAnalysis();
        (*self)->error = std::string(kAnalysisTimeoutMessage);
    });
}

// A progress callback for the worker: each fraction is published on the main queue while the run
// is still the current one.
template <class Controller>
std::function<void(double)> analysisProgressReporter(std::weak_ptr<Controller*> life, Uuid request) {
    const auto main = dispatch::MainQueue::shared();
    return [life, request, main](double fraction) {
        main->post([life, request, fraction] {
            const auto self = life.lock();
            if (self && (*self)->request_ == request) (*self)->progress = fraction;
        });
    };
}

}  // namespace kavri
