#pragma once

#include <memory>

#include "Platform/Dispatch/MainQueue.hpp"

namespace kavri::dispatch {

// The application's main queue: work runs in the Qt event loop of the thread that made it.
// Make it on the main thread once the application object exists, and destroy it there.
class QtMainQueue final : public MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;

    bool isMainThread() const override;
    double now() const override;

protected:
    void enqueue(double delaySeconds, Job job, std::shared_ptr<const Timer::State> timer) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavri::dispatch
