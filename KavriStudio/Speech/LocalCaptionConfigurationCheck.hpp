#pragma once

// Runs the inspection of a chosen Python environment and model folder, which may read slow or
// hung volumes, under three rules: one inspection at a time in the whole application, a caller
// waits no longer than its time-out, and an inspection that overran or was given up keeps the
// slot until it has really ended, so that inspections never pile up behind a hung file system.
// Main thread only; the inspection itself runs on the thread pool.

#include <functional>
#include <optional>
#include <string>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Speech/LocalCaptionASRRecords.hpp"

namespace kavri {

class LocalCaptionConfigurationCheck {
public:
    enum class Failure { inProgress, timedOut };
    class FailureError : public StudioError {
    public:
        explicit FailureError(Failure failure);
        Failure failure;
    };

    using Inspection = std::function<LocalCaptionASRConfiguration(const std::string& pythonPath, const std::string& modelPath)>;
    using Done = std::function<void(dispatch::Outcome<LocalCaptionASRConfiguration>)>;

    static LocalCaptionConfigurationCheck& shared();

    // Answers `done` exactly once, on a later turn of the main queue, never before this returns:
    // the inspection's outcome, inProgress when another holds the slot, or timedOut after
    // `timeoutSeconds`. Returns the inspection's identifier.
    Uuid inspect(const std::string& pythonPath, const std::string& modelPath, double timeoutSeconds,
                 Inspection inspection, Done done);
    // The caller gives up: answers it with a cancellation at once, inside this call; the slot
    // stays taken until the inspection returns.
    void cancel(const Uuid& id);

    bool isIdle() const { return !active_; }

private:
    void finish(const Uuid& id, dispatch::Outcome<LocalCaptionASRConfiguration> outcome);
    void expire(const Uuid& id);

    std::optional<Uuid> active_;
    Done waiter_;
    dispatch::Timer deadline_;
};

}  // namespace kavri
