#pragma once

#include <memory>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"

namespace kavri::test {

// Installs a virtual-time main queue for the life of a test and puts the previous one back.
class ScopedMainQueue {
public:
    ScopedMainQueue()
        : queue_(std::make_shared<dispatch::ManualMainQueue>()), previous_(dispatch::MainQueue::install(queue_)) {}
    ~ScopedMainQueue() { dispatch::MainQueue::install(previous_); }
    ScopedMainQueue(const ScopedMainQueue&) = delete;
    ScopedMainQueue& operator=(const ScopedMainQueue&) = delete;

    dispatch::ManualMainQueue& operator*() const { return *queue_; }
    dispatch::ManualMainQueue* operator->() const { return queue_.get(); }

private:
    std::shared_ptr<dispatch::ManualMainQueue> queue_;
    std::shared_ptr<dispatch::MainQueue> previous_;
};

}  // namespace kavri::test
