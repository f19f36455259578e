#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"

namespace kavri::test {

// Runs the installed virtual-time main queue until `finished` holds, waiting for work that
// worker threads post back; fails the test instead of hanging when nothing comes.
inline void runMainQueueUntil(const std::function<bool()>& finished) {
    auto queue = std::dynamic_pointer_cast<dispatch::ManualMainQueue>(dispatch::MainQueue::shared());
    ASSERT_TRUE(queue) << "a virtual-time main queue is installed";
    while (!finished()) {
        if (queue->runUntilIdle() > 0) continue;
        if (finished()) return;
        ASSERT_TRUE(queue->waitForWork()) << "background work never posted back";
    }
}

}  // namespace kavri::test
